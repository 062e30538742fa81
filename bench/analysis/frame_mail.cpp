// A result screen's "Email": its report page loaded and filled, the PDF and CSV written under new names
// and renamed, copied under the report's name and put into a .eml message, against the report writer
// and the CSV writer alone on the same filled view and the same lines (target: at most 1.2x). Beside
// them, for the record, the least a durable write of the same two files costs: the same writers into
// new files, flushed to the disk together, put in place and their folder flushed; the writers alone
// flush nothing, so on a disk slow to flush the Email cannot come nearer to them than that.
#include "analysis/AnalysisDetailViewController.h"
#include "analysis/QVPDFWriter.h"
#include "bench/BenchTiming.h"
#include "bench/ScratchFolder.h"
#include "platform/foundation/FileWriting.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 300;
constexpr int kRuns = 11;

// A screen whose result is a list of values shown as a table of labelled rows and written as CSV.
class ValuesScreen : public AnalysisDetailScreen<std::vector<double>>,
                     ui::TableViewDataSource,
                     ui::TableViewDelegate {
  public:
    void loadView() override {
        AnalysisDetailViewController::loadView();
        table_ = std::make_shared<ui::TableView>(ui::Rect{20, contentTop(), 400, 600});
        table_->registerCellFactory("row", [](const std::string& id) {
            auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
            for (int c = 0; c < 3; ++c) {
                auto label = std::make_shared<ui::Label>(ui::Rect{c * 130.0, 0, 130, 15});
                label->setFont(gfx::Font::system(10));
                label->setTag(c + 1);
                cell->contentView().addSubview(label);
            }
            return cell;
        });
        table_->setDataSource(this);
        table_->setTableDelegate(this);
        view().addSubview(table_);
    }
    void displayFinal() override { table_->reloadData(); }
    std::shared_ptr<AnalysisDetailViewController> viewControllerForOutput() const override {
        return std::make_shared<ValuesScreen>();
    }
    void writeCSVLines(CHCSVWriter& writer) override { writeLines(graphData(), writer); }
    static void writeLines(const std::vector<double>& values, CHCSVWriter& writer) {
        writer.writeLineOfFields({"Row", "Value", "Square"});
        for (size_t i = 0; i < values.size(); ++i)
            writer.writeLineOfFields({CHCSVWriter::Field(int64_t(i + 1)), CHCSVWriter::Field(values[i]),
                                      CHCSVWriter::Field(values[i] * values[i])});
    }
    int numberOfRowsInSection(ui::TableView&, int) override { return int(graphData().size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row", ip);
        const double v = graphData()[size_t(ip.row)];
        const std::string texts[] = {std::to_string(ip.row + 1), std::to_string(v), std::to_string(v * v)};
        for (int c = 0; c < 3; ++c)
            static_cast<ui::Label*>(cell->contentView().viewWithTag(c + 1))->setText(texts[c]);
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 15; }

  protected:
    Computation computation() const override { return {}; }

  private:
    std::shared_ptr<ui::TableView> table_;
};

} // namespace

int main() {
    benchfiles::ScratchFolder folder("frame-mail");
    const std::string privateFolder = folder.file("private");
    std::filesystem::create_directory(privateFolder);
    ui::Environment::shared().temporaryFolder = privateFolder;
    host::RecordingLauncher launcher;
    host::EmlMailService mail(folder.file("mail"), launcher);
    std::filesystem::create_directory(folder.file("mail"));

    std::vector<double> values;
    for (int i = 0; i < kRows; ++i)
        values.push_back(i * 0.37 + 1);
    auto screen = std::make_shared<ValuesScreen>();
    screen->setMailService(&mail);
    screen->setGraphData(values);
    screen->view();
    gfx::fontsAvailable();

    // Rounds in turn; each round's baseline draws a page controller filled just before (a page drawn
    // again and again grows slower, which no export does: each makes its own).
    const std::string pdf = folder.file("alone.pdf"), csv = folder.file("alone.csv");
    const std::string durableFolder = folder.file("durable");
    std::filesystem::create_directory(durableFolder);
    bool written = true;
    std::vector<double> alone, email, durable;
    auto writeBoth = [&](ui::View& view, const std::string& pdfPath, const std::string& csvPath) {
        written = QVPDFWriter().pdfOfView(view, pdfPath) && written;
        CHCSVWriter writer(csvPath);
        ValuesScreen::writeLines(values, writer);
        written = !writer.closeStream() && written;
    };
    for (int round = 0; round < kRuns; ++round) {
        auto filled = screen->makeOutputController();
        auto runAlone = [&] {
            alone.push_back(benchtiming::seconds([&] { writeBoth(filled->view(), pdf, csv); }));
        };
        auto runEmail = [&] { email.push_back(benchtiming::seconds([&] { screen->mailOutput(); })); };
        auto runDurable = [&] {
            durable.push_back(benchtiming::seconds([&] {
                namespace files = foundation::files;
                files::NewFile pdfFile(durableFolder + "/report.pdf"),
                    csvFile(durableFolder + "/results.csv");
                writeBoth(filled->view(), pdfFile.writePath(), csvFile.writePath());
                std::error_code ec;
                written = files::commitTogether({&pdfFile, &csvFile}, true, ec) && written;
            }));
        };
        // Either goes first in turn, so neither always finds the caches the other warmed; the durable write
        // after both.
        if (round % 2) {
            runAlone();
            runEmail();
        } else {
            runEmail();
            runAlone();
        }
        runDurable();
    }
    using benchtiming::median;
    const double t[] = {median(alone), median(email), median(durable)};
    if (!written || launcher.opened.empty()) {
        std::printf("the report or the message could not be written\n");
        return 1;
    }
    std::printf("mail of a report with a %d-row table and its CSV\n", kRows);
    auto size = [](const std::string& file) { return std::uintmax_t(std::filesystem::file_size(file)); };
    std::printf(
        "  writer and CSV writer alone %8.1f ms (%ju + %ju bytes)   Email %8.1f ms (%ju + %ju bytes)   "
        "ratio %5.2fx (target <= 1.2x)\n",
        t[0] * 1e3, size(pdf), size(csv), t[1] * 1e3, size(privateFolder + "/export.pdf"),
        size(privateFolder + "/results.csv"), t[1] / t[0]);
    std::printf(
        "  (a durable write of the same two files %8.1f ms: %5.2fx the writers alone; the Email %5.2fx "
        "it)\n",
        t[2] * 1e3, t[2] / t[0], t[1] / t[2]);
    return 0;
}
