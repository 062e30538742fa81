// The regression screen on a 100,000-row workspace with ten numeric regressors: from the screen's
// appearance (its variables chosen) to the window's picture after its result is shown, for a linear
// model of a numeric dependent (target: at most 1.5x) and a logistic model of a two-valued one (at most
// 1.2x, the fit dominates). Judged against the run's computation (the filter's rows and the fit) in a
// Model of its own, on the pool the screen runs its analyses on, together with the floor of the picture: the
// linear fit chart's 100,000 points alone, stamped bare on a window-sized image, or the logistic model's ROC
// curve alone, stroked bare. The screen cannot be cheaper than computing its points and drawing them; the
// ratio against the computation alone follows for information. Also the linear report's export time and PDF
// size.
#include "analysis/AnalysisScreens.h"
#include "analysis/RegressionViewController.h"
#include "bench/AnalysisScreenBench.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kRegressors = 10;
// Rounds of the computation, the screen and its picture in turn, after one untimed round; the judged
// ratio is the median of the rounds' own ratios (five rounds' medians taken apart swung from 0.8x to
// 1.4x between runs of one build).
constexpr int kRuns = 21;

void writeWorkspace(Model& m) {
    std::vector<std::string> names{"y", "b"};
    for (int k = 1; k <= kRegressors; ++k)
        names.push_back("x" + std::to_string(k));
    benchscreens::writeRows(m, names, kRows, [&names](int r) {
        std::vector<std::string> texts(names.size());
        double y = 0;
        for (int k = 1; k <= kRegressors; ++k) {
            const double x = double((r * (31 + 6 * k)) % 997) / 10.0;
            texts[size_t(k) + 1] = std::to_string(x);
            y += (k % 3 == 0 ? -0.5 : 0.3) * x;
        }
        y += std::sin(r) * 15;
        texts[0] = std::to_string(y);
        texts[1] = y + std::cos(3.0 * r) * 20 > 10 ? "yes" : "no";
        return texts;
    });
}

std::shared_ptr<Analysis> addRegression(Model& m, const std::string& dependent, int64_t distribution) {
    auto analysis =
        m.addAnalysis(distribution == 2 ? "Logistic Regression Model" : "Linear Regression Model");
    analysis->setType(4);
    analysis->setDistribution(distribution);
    for (const auto& c : m.columns()) {
        if (c->name() == dependent)
            analysis->setLeft(c.get());
        else if (c->name()[0] == 'x')
            analysis->addColumnsObject(*c);
    }
    m.saveContext();
    return analysis;
}

struct Figures {
    double alone = 0, screen = 0, picture = 0, floor = 0;
    size_t points = 0;
    benchtiming::Spread judged; // (screen + picture) / (computation + floor), round by round
    bool curve = false;         // the floor is the ROC curve, not the fit chart's points
    bool shown = false;
};

Figures measure(host::HeadlessHost& host, ui::Driver& driver, RegressionViewController& screen,
                const std::string& file, const std::string& dependent) {
    Figures f;
    auto alone = benchworkspace::openModel(file);
    std::shared_ptr<Analysis> aloneAnalysis;
    for (const auto& a : alone->analyses())
        if (a->left() && a->left()->name() == dependent)
            aloneAnalysis = a;
    auto isShown = [&] {
        return screen.textViewEquation().text() != "Calculating..." && screen.graphData().result.has_value();
    };
    f.shown = host.runUntil(isShown, 300);
    auto fit = [&] {
        auto rows = alone->rowsWhereAnalysis(*aloneAnalysis);
        auto columns = aloneAnalysis->columns();
        std::sort(columns.begin(), columns.end(),
                  [](const auto& a, const auto& b) { return a->num() < b->num(); });
        FactorCodes levels{{"yes", 1}, {"no", 0}};
        const bool logistic = aloneAnalysis->distribution() == 2;
        return alone->ols(*aloneAnalysis->left(), columns, rows, logistic, logistic ? &levels : nullptr);
    };
    const auto t = benchtiming::secondsByRound(
        kRuns, {[&] {
                    benchscreens::onAnalysisThread([&] {
                        auto result = fit();
                        f.shown = f.shown && result.N > 0;
                    });
                },
                [&] {
                    screen.viewWillAppear(false);
                    f.shown = host.runUntil(isShown, 300) && f.shown;
                },
                [&] { f.shown = driver.screenshot().pixelWidth() > 0 && f.shown; }});
    f.alone = benchtiming::median(t[0]);
    f.screen = benchtiming::median(t[1]);
    f.picture = benchtiming::median(t[2]);
    // The floor of the picture: the fit chart's points at their places, stamped bare; for a logistic
    // model the ROC curve through its points, stroked bare.
    const auto result = fit();
    const gfx::Rect chart{{560, 100}, {420, 300}};
    if (result.roc) {
        std::vector<double> falsePositive, truePositive;
        for (const auto& point : *result.roc) {
            falsePositive.push_back(point[1]);
            truePositive.push_back(point[0]);
        }
        f.points = result.roc->size();
        f.curve = true;
        f.floor = benchscreens::lineStrokedBareSeconds(
            kRuns, benchscreens::placedInBox(falsePositive, truePositive, chart));
    } else {
        f.points = result.yhat.size();
        f.floor = benchscreens::pointsStampedBareSeconds(
            kRuns, {benchscreens::placedInBox(result.yhat, result.residuals, chart)});
    }
    f.shown = f.shown && f.floor > 0;
    // The judged ratio round by round: the screen and its computation ran within the same moment.
    std::vector<double> judged;
    for (size_t round = 0; round < size_t(kRuns); ++round)
        judged.push_back((t[1][round] + t[2][round]) / (t[0][round] + f.floor));
    f.judged = benchtiming::spreadOf(judged);
    return f;
}

} // namespace

static int run() {
    benchfiles::ScratchFolder folder("regression");
    const std::string file = benchscreens::openSharedWorkspace(folder);
    Model& shared = Model::sharedModel();
    writeWorkspace(shared);
    const std::pair<const char*, int64_t> kinds[] = {{"y", 0}, {"b", 2}};
    std::vector<std::shared_ptr<Analysis>> analyses;
    for (const auto& [dependent, distribution] : kinds)
        analyses.push_back(addRegression(shared, dependent, distribution));

    host::HeadlessHost host({1024, 768}, ui::UserInterfaceIdiom::Pad);
    ui::Driver driver(host.window(), host);
    const double targets[] = {1.5, 1.2};
    int failed = 0;
    for (size_t i = 0; i < analyses.size(); ++i) {
        auto screen = std::make_shared<RegressionViewController>();
        screen->setAnalysis(analyses[i]);
        screen->setModel(&shared);
        auto nav = benchscreens::showScreen(host, screen);
        const Figures f = measure(host, driver, *screen, file, kinds[i].first);
        if (!f.shown) {
            std::printf("the %s screen did not show its result\n", i == 0 ? "linear" : "logistic");
            ++failed;
            continue;
        }
        std::printf("%s regression screen on %d rows, %d regressors\n", i == 0 ? "linear" : "logistic", kRows,
                    kRegressors);
        std::printf("  computation alone %8.1f ms   screen to picture %8.1f ms (run and display %8.1f ms, "
                    "picture %8.1f ms)\n",
                    f.alone * 1e3, (f.screen + f.picture) * 1e3, f.screen * 1e3, f.picture * 1e3);
        const std::string floorName =
            !f.curve ? "the chart's " + std::to_string(f.points) + " points stamped bare"
                     : "the ROC curve through " + std::to_string(f.points) + " points stroked bare";
        benchscreens::printJudgedRatios("screen to picture", f.judged.median,
                                        (f.screen + f.picture) / f.alone, f.floor, floorName.c_str(),
                                        targets[i]);
        benchscreens::printJudgedSpread(f.judged, kRuns);
        if (i == 0) {
            const std::string pdf = folder.file("report.pdf");
            bool written = true;
            const double exportSeconds =
                benchtiming::seconds([&] { written = screen->writePDFOutputAtPath(pdf); });
            if (!written) {
                std::printf("the linear report was not written\n");
                ++failed;
            } else {
                std::printf("  report export %8.1f ms, PDF %ju bytes\n", exportSeconds * 1e3,
                            std::uintmax_t(std::filesystem::file_size(pdf)));
            }
        }
        host.window().setRootViewController(nullptr);
        host.drain();
    }
    shared.closeStores();
    return failed == 0 ? 0 : 1;
}

int main() {
    return benchscreens::endingOnThrow("the regression screen benchmark", run);
}
