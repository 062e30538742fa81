// The grouped-summary screen on a 100,000-row workspace, a number summarised by a text variable of 20
// levels: from the screen's appearance (both variables chosen) to the window's picture after its result
// is shown, with the box plots and with the density curves. Judged against the run's computation (the
// filter's rows and the grouped summary) in a Model of its own, timed on a thread of the pool the screen
// runs its analysis on, together with the floor of the picture:
// its charts have few points, so the floor is the window's picture taken again at rest (target: at most
// 1.5x). The ratio against the computation alone, round by round, follows for information. Also the
// report's export time.
#include "analysis/AnalysisScreens.h"
#include "analysis/TabSummarizeViewController.h"
#include "bench/AnalysisScreenBench.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;
// Rounds of the screen against its computation, one after the other: a single round swings by half
// either way on a machine whose cores share their caches unevenly.
constexpr int kRuns = 31;

void writeWorkspace(Model& m) {
    benchscreens::writeRows(m, {"value", "region"}, kRows, [](int r) {
        // Twenty regions, unevenly filled, whose values differ in level and spread.
        const int g = (r * 7 % 210) % 20;
        const double v = 50 + 2 * g + (1 + g % 5) * std::sin(r * 0.7) * 10;
        return std::vector<std::string>{std::to_string(v), "region " + std::to_string(g)};
    });
}

} // namespace

int main() {
    benchfiles::ScratchFolder folder("group-summary");
    const std::string file = benchscreens::openSharedWorkspace(folder);
    Model& shared = Model::sharedModel();
    writeWorkspace(shared);
    auto analysis = benchscreens::addAnalysisOfFirstTwo(shared, "Summaries by Group", 2);

    host::HeadlessHost host({1024, 768}, ui::UserInterfaceIdiom::Pad);
    ui::Driver driver(host.window(), host);
    auto screen = std::make_shared<TabSummarizeViewController>();
    screen->setModel(&shared);
    screen->setAnalysis(analysis);
    auto nav = benchscreens::showScreen(host, screen);
    auto done = [&] { return !screen->labelF().isHidden(); };
    bool shown = host.runUntil(done, 120);

    auto alone = benchworkspace::openModel(file);
    auto aloneAnalysis = alone->analyses().front();
    uint64_t observations = 0;
    auto computation = [&] {
        auto rows = alone->rowsWhereAnalysis(*aloneAnalysis);
        auto result = alone->tabColumn(*aloneAnalysis->right(), *aloneAnalysis->left(), 20, rows);
        observations = 0;
        for (const auto& group : result.summary)
            observations += group.obs;
    };
    int64_t pixels = 0;
    struct Figures {
        benchtiming::RatioSpread t; // its floor: the picture taken again at rest
        int64_t atRest = 0;
    };
    auto measure = [&](bool density) {
        analysis->setTwoWayPercDisplay(density ? 1 : 0);
        shared.saveContext();
        Figures f;
        f.t = benchtiming::ratioSpread(
            kRuns, [&] { benchscreens::onAnalysisThread(computation); },
            [&] {
                screen->viewWillAppear(false);
                shown = host.runUntil(done, 120) && shown;
                pixels += driver.screenshot().pixelWidth();
            },
            {}, [&] { f.atRest += driver.screenshot().pixelWidth(); });
        return f;
    };
    const auto box = measure(false);
    const auto density = measure(true);
    const std::string pdf = folder.file("report.pdf");
    bool written = true;
    const double exportSeconds = benchtiming::seconds([&] { written = screen->writePDFOutputAtPath(pdf); });
    if (!shown || !written || pixels == 0 || box.atRest == 0 || density.atRest == 0 ||
        observations != uint64_t(kRows) || screen->graphData().result->summary.size() != 20) {
        std::printf("the screen did not show its result or its report was not written\n");
        return 1;
    }
    std::printf("grouped-summary screen on %d rows (a number by a text variable of 20 levels)\n", kRows);
    for (const auto& [name, f] : {std::pair{"box plots", box}, std::pair{"density curves", density}}) {
        benchscreens::printFewPointsPart(name, f.t, kRuns);
    }
    std::printf("  report export %8.1f ms, PDF %ju bytes\n", exportSeconds * 1e3,
                std::uintmax_t(std::filesystem::file_size(pdf)));
    screen.reset();
    nav.reset();
    shared.closeStores();
    return 0;
}
