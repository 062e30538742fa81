// A result screen's "Email": its report page loaded and filled, the PDF and CSV written under new names
// and renamed, copied under the report's name and put into a .eml message, against the least any Email
// that keeps its files whole can come to: a durable write of the same two files (the report writer and
// the CSV writer into new files, flushed to the disk together, put in place and their folder flushed).
// Target: at most 1.2x, the median of the rounds' own ratios (the two run within the same moment, in
// turn). Beside it, for the record, the writers alone, which flush nothing: on a disk slow to flush no
// Email that keeps its files whole comes near them.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 300;
constexpr int kRuns = 18; // a multiple of 6: each order of the three variants as often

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
    std::vector<double> alone, email, durable, emailToDurable;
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
        // The three in every order in turn, so that none always finds the caches another warmed or the
        // disk busy with another's flushes.
        std::function<void()> variants[] = {runAlone, runEmail, runDurable};
        std::rotate(variants, variants + round % 3, variants + 3);
        if (round / 3 % 2)
            std::swap(variants[1], variants[2]);
        for (auto& variant : variants)
            variant();
        emailToDurable.push_back(email.back() / durable.back());
    }
    using benchtiming::median;
    const double t[] = {median(alone), median(email), median(durable)};
    if (!written || launcher.opened.empty()) {
        std::printf("the report or the message could not be written\n");
        return 1;
    }
    const auto judged = benchtiming::spreadOf(emailToDurable);
    std::printf("mail of a report with a %d-row table and its CSV\n", kRows);
    auto size = [](const std::string& file) { return std::uintmax_t(std::filesystem::file_size(file)); };
    std::printf(
        "  durable write of the two files %8.1f ms (%ju + %ju bytes)   Email %8.1f ms (%ju + %ju bytes)   "
        "ratio %5.2fx (target <= 1.2x; quartiles %.2f-%.2f of %d rounds)\n",
        t[2] * 1e3, size(pdf), size(csv), t[1] * 1e3, size(privateFolder + "/export.pdf"),
        size(privateFolder + "/results.csv"), judged.median, judged.lowQuartile, judged.highQuartile, kRuns);
    std::printf("  (the writers alone, flushing nothing, %8.1f ms: the durable write %5.2fx them, the Email "
                "%5.2fx)\n",
                t[0] * 1e3, t[2] / t[0], t[1] / t[0]);
    return 0;
}
