// The variable detail page on a 100,000-row workspace: from the tap on a Variables row (the list at
// rest, its own figures worked out) to the window's picture after the page has shown its result (the numeric
// column's QQ plot draws 100,000 points), for a numeric and a categorical column. Judged against the page's
// computation (the rows and the one-variable summary) in a Model of its own, timed on a thread of the pool
// the page runs it on (its hand-over there and back included, as the page's own run has it), together with
// the floor of the picture: the shown page's picture taken again, at rest (target: at most 2x). The ratio
// against the computation alone, round by round, follows for information: a level column's counts are kept in
// the workspace, so that computation is a fraction of a millisecond and the page's fixed drawing is most of
// it. Also the report's export time and PDF size for the numeric column.
#include "analysis/AnalysisScreens.h"
#include "analysis/VariableDetailViewController.h"
#include "app/HelpTip.h"
#include "app/VariablesViewController.h"
#include "bench/AnalysisScreenBench.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"
#include "platform/ui/PageViewController.h"
#include "tests/WorkersIdle.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
// Rounds of the page against its computation, one after the other: a single round swings by half
// either way on a machine whose cores share their caches unevenly.
constexpr int kRuns = 31;

void writeWorkspace(Model& m) {
    benchscreens::writeRows(m, {"number", "level"}, kRows, [](int r) {
        const double x = r * 0.731 + (r * 7919 % 1000) / 1000.0;
        return std::vector<std::string>{std::to_string(x), "level " + std::to_string(r * 37 % 50)};
    });
}

} // namespace

int main() {
    benchfiles::ScratchFolder folder("variable-detail");
    const std::string file = benchscreens::openSharedWorkspace(folder);
    incrementTimesSeenHelpKey("newVariable");
    Model& shared = Model::sharedModel();
    writeWorkspace(shared);

    host::HeadlessHost host({1024, 768}, ui::UserInterfaceIdiom::Pad);
    ui::Driver driver(host.window(), host);
    auto variables = std::make_shared<VariablesViewController>();
    auto nav = std::make_shared<ui::NavigationController>(variables);
    host.window().setRootViewController(nav);
    host.drain();
    // The list works out its own figures of each variable on the workers whenever it shows; the page's
    // timing starts with the list at rest: every worker taken by one waiting block at once.
    auto workersIdle = [&] {
        workers::waitIdle(&host, 60);
        host.drain();
    };
    auto backToTheList = [&] {
        nav->popToRootViewControllerAnimated(false);
        host.drain();
        workersIdle();
    };
    workersIdle();

    auto alone = benchworkspace::openModel(file);
    bool ok = true;
    // The page shown last, and the one before: a page closed is let go between rounds, untimed, as the
    // app lets it go when the list comes back rather than at the next tap.
    std::shared_ptr<VariableDetailViewController> kept, closed;
    for (int row = 0; row < 2; ++row) {
        auto aloneColumn = alone->columns()[size_t(row)];
        int64_t records = 0;
        int64_t pixels = 0;
        std::vector<double> display, picture;
        const auto t = benchtiming::ratioSpread(
            kRuns,
            [&] {
                benchscreens::onAnalysisThread([&] {
                    auto rows = alone->rowsWhere(std::vector<WhereClauseObj>{});
                    auto result = alone->varDetailForColumn(*aloneColumn, rows);
                    records = result.sorted ? int64_t(result.sorted->size()) : result.obs.value_or(0);
                });
            },
            [&] {
                ui::TableViewCell* cell = variables->tableView().cellForRowAtIndexPath({0, row});
                if (!cell) {
                    ok = false;
                    return;
                }
                driver.tap(cell);
                host.drain();
                auto* pages = dynamic_cast<ui::PageViewController*>(nav->topViewController());
                auto page = pages && !pages->viewControllers().empty()
                                ? std::dynamic_pointer_cast<VariableDetailViewController>(
                                      pages->viewControllers().front())
                                : nullptr;
                ok = ok && page &&
                     host.runUntil([&] { return page->shareItem() && page->shareItem()->isEnabled(); }, 120);
                pixels += driver.screenshot().pixelWidth();
                kept = page;
            },
            [&] {
                // The page's picture at rest, then its own share on the main thread: its texts, table and
                // charts of the result it has, laid out. Then back to the list for the next round.
                if (kept)
                    picture.push_back(
                        benchtiming::seconds([&] { pixels += driver.screenshot().pixelWidth(); }));
                if (kept)
                    display.push_back(benchtiming::seconds([&] {
                        kept->displayInitial();
                        kept->displayFinal();
                        host.drain();
                    }));
                backToTheList();
                closed = std::move(kept);
            });
        std::nth_element(display.begin(), display.begin() + display.size() / 2, display.end());
        const double displayAlone = display.empty() ? 0 : display[display.size() / 2];
        std::nth_element(picture.begin(), picture.begin() + picture.size() / 2, picture.end());
        const double pictureAlone = picture.empty() ? 0 : picture[picture.size() / 2];
        if (!ok || pixels == 0) {
            std::printf("the page did not show its result\n");
            return 1;
        }
        std::printf("variable detail page, %s column of %d rows (%lld values)\n",
                    row == 0 ? "numeric" : "categorical", kRows, static_cast<long long>(records));
        std::printf("  computation alone %8.1f ms   tap to picture %8.1f ms (the display of its result alone "
                    "%8.1f ms)\n",
                    t.baseline * 1e3, t.measured * 1e3, displayAlone * 1e3);
        benchscreens::printRatios("tap to picture", t.measured, t.baseline, pictureAlone,
                                  "the page's picture taken again at rest", 2);
        std::printf(
            "  (ratio against the computation alone per round over %d rounds: median %5.2fx, quartiles "
            "%5.2fx to %5.2fx)\n",
            kRuns, t.median, t.lowQuartile, t.highQuartile);
        if (row == 0 && closed) {
            const std::string pdf = folder.file("report.pdf");
            bool written = true;
            const double exportSeconds =
                benchtiming::seconds([&] { written = closed->writePDFOutputAtPath(pdf); });
            if (!written) {
                std::printf("the report was not written\n");
                return 1;
            }
            std::printf("  report export %8.1f ms, PDF %ju bytes\n", exportSeconds * 1e3,
                        std::uintmax_t(std::filesystem::file_size(pdf)));
        }
    }
    kept.reset();
    closed.reset();
    nav.reset();
    variables.reset();
    shared.closeStores();
    return 0;
}
