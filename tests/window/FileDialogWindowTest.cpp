// Files in and out of the real window through Qt's file dialog: "Open…" answered by a path typed into
// the dialog, a report saved with "Save…" and read back with pdftotext, the question before a replace,
// and the print sheet's PDF file where no printer is set up.
#include "tests/window/AppWindow.h"

#include "app/NewFileViewController.h"
#include "platform/host/PrintSheetViewController.h"
#include "platform/host/Services.h"
#include "tests/RenderChecks.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace window_test;

class FileDialogWindow : public AppWindow {
  protected:
    void SetUp() override {
        AppWindow::SetUp();
        if (folder.empty())
            return;
        userDocuments = (fs::path(folder) / "My Documents").string();
        fs::create_directories(userDocuments);
        const char* before = std::getenv("XDG_DOCUMENTS_DIR");
        documentsBefore = before ? std::optional<std::string>(before) : std::nullopt;
        ::setenv("XDG_DOCUMENTS_DIR", userDocuments.c_str(), 1);
    }
    void TearDown() override {
        if (documentsBefore)
            ::setenv("XDG_DOCUMENTS_DIR", documentsBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DOCUMENTS_DIR");
        AppWindow::TearDown();
    }

    // The file dialog once it is up, or null.
    QFileDialog* dialog() const { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }
    QFileDialog* waitForDialog() {
        QFileDialog* shown = nullptr;
        until([&] { return (shown = dialog()) != nullptr && shown->isVisible(); }, 20);
        return shown;
    }
    // Types the path into the dialog's file name field as a user would (over what it holds), then Return.
    void answer(QFileDialog& shown, const std::string& path) {
        auto* field = shown.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromStdString(path));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(until([&] { return dialog() == nullptr; }, 20)) << "the dialog stayed";
        settle();
    }
    // The whole screen (the dialog is a window of its own), kept under the name.
    void keepScreen(const std::string& name) {
        settle();
        host().advance(0.3);
        keep(window()->screen()->grabWindow(0).toImage(), name);
    }

    std::string userDocuments;
    std::optional<std::string> documentsBefore;
};

TEST_F(FileDialogWindow, OpenTakesAPathTypedIntoTheFileDialog) {
    const fs::path data = fs::path(folder) / "Downloads" / "data.csv";
    fs::create_directories(data.parent_path());
    writeFile(data.string(), "Name,Score\nAda,3\nBo,4\n");
    start({1024, 768});
    ui::View* open = find("buttonOpenFile");
    ASSERT_NE(open, nullptr);
    click(*open);
    QFileDialog* shown = waitForDialog();
    ASSERT_NE(shown, nullptr);
    // In the user's documents folder (nothing was opened before), for workspaces and data files.
    EXPECT_EQ(fs::path(shown->directory().absolutePath().toStdString()), fs::path(userDocuments));
    EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptOpen);
    ASSERT_FALSE(shown->nameFilters().isEmpty());
    EXPECT_EQ(shown->nameFilters().front().toStdString(),
              "Workspaces and data files (*.ov *.csv *.txt *.tsv *.xls *.xlsx)");
    keepScreen("open-dialog.png");
    answer(*shown, data.string());

    // The data file is handed over: copied in, then its sheet; Create makes the workspace, which the
    // window's title names.
    ASSERT_TRUE(until([&] { return find("fieldOutput") != nullptr && !delegate().copyingHandOvers(); }, 30));
    EXPECT_EQ(driver().text("fieldOutput"), "data");
    EXPECT_EQ(readAll(doc("Inbox/data.csv")), "Name,Score\nAda,3\nBo,4\n");
    ui::View* create = findText("Create");
    ASSERT_NE(create, nullptr);
    click(*create);
    ASSERT_TRUE(until([&] { return tabs().selectedIndex() == 1 && !front(); }, 60));
    EXPECT_EQ(window()->title().toStdString(), "data \u2014 Ovrida");
    EXPECT_EQ(readAll(data.string()), "Name,Score\nAda,3\nBo,4\n");

    // The next time the dialog starts where the file was.
    tabs().setSelectedIndex(0);
    settle();
    click(*find("buttonOpenFile"));
    shown = waitForDialog();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(fs::path(shown->directory().absolutePath().toStdString()), data.parent_path());
    shown->reject();
    ASSERT_TRUE(until([&] { return dialog() == nullptr; }));
    settle();
    EXPECT_EQ(front(), nullptr);
}

// The variable page's report through Share, "Save…" and the save dialog: the PDF reads back as the
// summary, its CSV beside it; saving again over both asks first (the app's question, not the dialog's).
TEST_F(FileDialogWindow, SaveWritesAReportThatReadsBack) {
    start({1024, 768});
    openWorkspace("scores.ov", {"score"}, {{"4"}, {"8"}, {"15"}, {"16"}, {"23"}, {"42"}});
    tabs().setSelectedIndex(2);
    settle();
    ui::View* row = findText("score");
    ASSERT_NE(row, nullptr);
    click(*row);
    // Share is enabled once the page has its figures.
    ASSERT_TRUE(until([&] { return variablePageHasFigures(*tabs().selectedViewController()); }, 30));
    settle();
    const std::string reports = (fs::path(folder) / "Reports").string();
    fs::create_directories(reports);
    const std::string pdf = reports + "/Summary of score.pdf", csv = reports + "/Summary of score.csv";
    auto saveFromShare = [&]() -> QFileDialog* {
        click(*findText("Share"));
        ui::View* save = findText("Save\u2026");
        EXPECT_NE(save, nullptr);
        if (!save)
            return nullptr;
        click(*save);
        return waitForDialog();
    };

    QFileDialog* shown = saveFromShare();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(shown->selectedFiles().isEmpty());
    EXPECT_EQ(fs::path(shown->selectedFiles().front().toStdString()).filename(), "Summary of score.pdf");
    keepScreen("save-dialog.png");
    answer(*shown, pdf);
    ASSERT_TRUE(until([&] { return fs::exists(pdf) && fs::exists(csv); }, 30));
    const std::string text = renderChecks::pdfText(pdf);
    EXPECT_NE(text.find("score"), std::string::npos) << text;
    EXPECT_NE(text.find("Observations"), std::string::npos) << text;
    EXPECT_NE(readAll(csv).find("Observations,6"), std::string::npos) << readAll(csv);

    // Again over both: the app asks; Replace writes them afresh.
    writeFile(csv, "old");
    shown = saveFromShare();
    ASSERT_NE(shown, nullptr);
    answer(*shown, pdf);
    ASSERT_TRUE(until([&] { return findText("Replace Existing Files?") != nullptr; }, 20));
    keepScreen("replace-question.png");
    click(*findText("Replace"));
    ASSERT_TRUE(until([&] { return readAll(csv) != "old"; }, 30));
    EXPECT_NE(readAll(csv).find("Observations,6"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(reports))
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "a temporary file was left: " << entry.path();
}

// Where no printer is set up (as on this machine), the print sheet says so and offers a PDF file, saved
// through the save dialog.
TEST_F(FileDialogWindow, PrintWithoutAPrinterSavesAPDFFile) {
    start({1024, 768});
    if (!host::QtPrintService().printers().empty())
        GTEST_SKIP() << "a printer is set up here";
    openWorkspace("scores.ov", {"score"}, {{"4"}, {"8"}, {"15"}});
    tabs().setSelectedIndex(2);
    settle();
    click(*findText("score"));
    // Share is enabled once the page has its figures.
    ASSERT_TRUE(until([&] { return variablePageHasFigures(*tabs().selectedViewController()); }, 30));
    settle();
    click(*findText("Share"));
    click(*findText("Print"));
    ASSERT_TRUE(until([&] { return find("labelNoPrinter") != nullptr; }, 20));
    EXPECT_EQ(driver().text("labelNoPrinter"), "No printer is set up.");
    EXPECT_NE(findText("PDF File"), nullptr);
    keepScreen("print-sheet-no-printer.png");
    click(*findText("Save\u2026"));
    QFileDialog* shown = waitForDialog();
    ASSERT_NE(shown, nullptr);
    const std::string pdf = (fs::path(folder) / "Printed.pdf").string();
    answer(*shown, pdf);
    ASSERT_TRUE(until([&] { return fs::exists(pdf); }, 30));
    EXPECT_NE(renderChecks::pdfText(pdf).find("Observations"), std::string::npos);
    EXPECT_FALSE(fs::exists((fs::path(folder) / "Printed.csv").string()));
}

} // namespace
