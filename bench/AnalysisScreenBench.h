// What the analysis screens' benchmarks set up before they write their workspace: a scratch folder's
// defaults, the en_US locale, a private temporary folder for the reports, the screens' kinds, and the
// shared Model opened on a new workspace file in the folder; then the workspace's rows, an analysis of
// its first two columns, and the screen shown on a headless host.
#pragma once

#include "analysis/AnalysisScreens.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Output.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace benchscreens {

// Runs `work` on a thread of the pool the screens run their analyses on, and waits for it: a
// computation timed there lands on the processors the screen's own run lands on, where the main thread
// may stay on one processor of its own for a whole run, up to twice as fast or as slow on this kind of
// virtual machine. What `work` throws is thrown here, to the waiting thread.
inline void onAnalysisThread(const std::function<void()>& work) {
    std::promise<void> finished;
    auto done = finished.get_future();
    dispatch::globalQueue(dispatch::Priority::high).async([&] {
        try {
            work();
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });
    done.get();
}

// Runs a benchmark's whole body and answers its status: what the body throws ends the benchmark with
// the message on the error output and status 1, its scratch files removed on the way out.
inline int endingOnThrow(const char* benchmark, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fflush(stdout); // the figures printed so far come first
        std::fprintf(stderr, "%s failed: %s\n", benchmark, e.what());
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s failed: an exception of an unknown type\n", benchmark);
    }
    return 1;
}

// Answers the workspace file's path.
inline std::string openSharedWorkspace(benchfiles::ScratchFolder& folder) {
    foundation::UserDefaults::setStandardPath(folder.file("defaults.json"));
    foundation::setCurrentLocale("en_US");
    const std::string privateFolder = folder.file("private");
    std::filesystem::create_directory(privateFolder);
    ui::Environment::shared().temporaryFolder = privateFolder;
    registerAnalysisScreens();
    const std::string file = folder.file("Bench.ov");
    Model::sharedModel().openStore(file);
    return file;
}

// Fills the open workspace with columns of these names and `rows` rows, row r (from 1) holding
// `row(r)`, then each column's statistics and guessed type, as an import leaves them.
inline void writeRows(Model& m, const std::vector<std::string>& names, int rows,
                      const std::function<std::vector<std::string>(int)>& row) {
    benchworkspace::writeRows(m, names, rows, [&row](int64_t r) { return row(int(r)); });
    for (const auto& c : m.columns()) {
        m.basicStatsForColumn(*c);
        c->setVariableType(Model::guessTypeOfColumn(*c));
    }
    m.saveContext();
}

// A new analysis of the name and type, its left and right the workspace's first two columns, saved.
inline std::shared_ptr<Analysis> addAnalysisOfFirstTwo(Model& m, const std::string& name, int64_t type) {
    auto analysis = m.addAnalysis(name);
    analysis->setType(type);
    analysis->setLeft(m.columns()[0].get());
    analysis->setRight(m.columns()[1].get());
    m.saveContext();
    return analysis;
}

// Shows the screen as the root of a navigation controller in the host's window, drained; answers the
// navigation controller, which holds the screen.
inline std::shared_ptr<ui::NavigationController> showScreen(host::HeadlessHost& host,
                                                            std::shared_ptr<ui::ViewController> screen) {
    auto nav = std::make_shared<ui::NavigationController>(std::move(screen));
    host.window().setRootViewController(nav);
    host.drain();
    return nav;
}

// Each value's place in a chart-sized box at whole pixels, as the charts place their points.
inline std::vector<gfx::Point> placedInBox(const std::vector<double>& xs, const std::vector<double>& ys,
                                           gfx::Rect box) {
    auto extent = [](const std::vector<double>& v) { return std::minmax_element(v.begin(), v.end()); };
    const auto [xLow, xHigh] = extent(xs);
    const auto [yLow, yHigh] = extent(ys);
    std::vector<gfx::Point> points;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
        points.push_back({std::round(box.origin.x + (xs[i] - *xLow) / (*xHigh - *xLow) * box.size.width),
                          std::round(box.origin.y + (ys[i] - *yLow) / (*yHigh - *yLow) * box.size.height)});
    return points;
}

// The median seconds of `draw` on a window-sized white image with a black one-pixel pen, the image then
// taken: a picture's floor when `draw` strokes what the screen shows, bare.
inline double drawnBareSeconds(int runs, const std::function<void(gfx::Context&)>& draw) {
    int64_t pixels = 0;
    const double seconds =
        benchtiming::medianSeconds(runs, {[&] {
                                       gfx::BitmapContext bitmap(1024, 768, 1, gfx::Color::white());
                                       auto& c = bitmap.context();
                                       c.setLineWidth(1);
                                       c.setStrokeColor(gfx::Color::black());
                                       draw(c);
                                       pixels += bitmap.takeImage().pixelWidth();
                                   }})[0];
    return pixels > 0 ? seconds : 0;
}

// The floor of a picture of charts of many points: the median seconds of stamping the points (placed
// beforehand) bare, as a plus of the screens' symbol, on a window-sized image.
inline double pointsStampedBareSeconds(int runs, const std::vector<std::vector<gfx::Point>>& charts) {
    gfx::Path plus;
    plus.moveTo({-4, 0});
    plus.lineTo({4, 0});
    plus.moveTo({0, -4});
    plus.lineTo({0, 4});
    return drawnBareSeconds(runs, [&](gfx::Context& c) {
        for (const auto& points : charts)
            c.strokePathCopiesAtPoints(plus, points);
    });
}

// The floor of a picture of a chart drawn as one line through many points: the median seconds of
// stroking the line (its points placed beforehand) bare, one pixel wide, on a window-sized image.
inline double lineStrokedBareSeconds(int runs, const std::vector<gfx::Point>& points) {
    gfx::Path line;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            line.moveTo(points[i]);
        else
            line.lineTo(points[i]);
    }
    return drawnBareSeconds(runs, [&](gfx::Context& c) {
        c.beginPath();
        c.addPath(line);
        c.strokePath();
    });
}

// The screen's two ratios. The judged one sets the screen against what it cannot do without: its
// computation and the floor of its picture (`floorName`, in `floor` seconds), the target beside it. The
// ratio against the computation alone follows for information: where the computation reads figures
// kept from before, it is small and the screen's fixed drawing makes most of that ratio.
// The two ratios as given: `judged` the screen's against the computation and the floor, `alone` its
// against the computation alone.
inline void printJudgedRatios(const char* screenPart, double judged, double alone, double floor,
                              const char* floorName, double target) {
    std::printf("  %s against the computation and %s (%.1f ms): ratio %5.2fx (target <= %gx)\n", screenPart,
                floorName, floor * 1e3, judged, target);
    std::printf("  (%s against the computation alone: ratio %5.2fx, for information)\n", screenPart, alone);
}

inline void printRatios(const char* screenPart, double screen, double computation, double floor,
                        const char* floorName, double target) {
    printJudgedRatios(screenPart, screen / (computation + floor), screen / computation, floor, floorName,
                      target);
}

// The spread over the rounds of the judged ratio, round by round, for information.
inline void printJudgedSpread(const benchtiming::Spread& judged, int runs) {
    std::printf("  (judged ratio per round over %d rounds: median %5.2fx, quartiles %5.2fx to %5.2fx)\n",
                runs, judged.median, judged.lowQuartile, judged.highQuartile);
}

// A part of a screen whose charts have few points: its times, the judged ratio (its floor the picture
// taken again at rest in each round, target 1.5x, the median of the rounds' ratios) and the spread over
// the rounds of the ratio against the computation.
inline void printFewPointsPart(const char* name, const benchtiming::RatioSpread& t, int runs) {
    std::printf("  %s: computation alone %8.1f ms   screen to picture %8.1f ms\n", name, t.baseline * 1e3,
                t.measured * 1e3);
    printJudgedRatios("screen to picture", t.judged.median, t.measured / t.baseline, t.floor,
                      "the picture taken again at rest", 1.5);
    printJudgedSpread(t.judged, runs);
    std::printf("  (ratio against the computation alone per round over %d rounds: median %5.2fx, quartiles "
                "%5.2fx to %5.2fx)\n",
                runs, t.median, t.lowQuartile, t.highQuartile);
}

} // namespace benchscreens
