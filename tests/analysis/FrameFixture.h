// A result screen made for the frame's tests: its computation reads the left column's numbers and waits
// at a gate the test opens run by run; it shows a count, a line of values and a chart of dots, writes
// its CSV and has a page-layout variant with one smaller metric. Every call the frame makes is noted.
#pragma once

#include "analysis/AnalysisDetailViewController.h"
#include "analysis/ChartRanges.h"
#include "common/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/host/Services.h"
#include "plot/axes_plots/CPTXYGraph.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/graph/CPTPlot.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTXYPlotSpace.h"
#include "plot/hosting/CPTGraphHostingView.h"
#include "tests/app/PrivateFolderFixture.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <numeric>
#include <set>

namespace frameTest {

// Fill colour of every dot DotsPlot draws.
inline const gfx::Color kDotColor{0.85, 0.10, 0.10, 1};

// Graph data of one TestScreen run: which run produced it and the left column's cells that parsed
// as numbers, in the order the model returns them.
struct TestResult {
    int ticket = -1; // which run computed it, from 0
    std::vector<double> values;
};

// What the test sees of its screens and their runs. Gate and counters are shared with the workers.
struct Probe {
    // Guards started, released and releaseAll; each worker's wait in computation() holds it.
    std::mutex mutex;
    // Notified when a run takes its ticket and on each release, so waiting workers recheck their
    // gate.
    std::condition_variable changed;
    // Runs that have entered the computation; each run takes the current value as its ticket
    // before incrementing, so tickets go 0, 1, 2 in start order.
    int started = 0;
    // Tickets let through while releaseAll is false; a ticket released before its run starts stays
    // here, so that run passes the gate at once.
    std::set<int> released;
    // True by default, so runs pass the gate immediately until hold() is called.
    bool releaseAll = true;
    // Atomic because workers increment it outside the mutex while waitComputed reads it from the
    // test's thread.
    std::atomic<int> computed{0};

    // Main thread only.
    std::vector<std::string> calls;
    // When true, writePDF returns false without calling the base writer.
    bool failWriter = false;
    // Handed back by glossaryTerms(); nullopt unless a test sets it.
    std::optional<std::vector<std::string>> terms;

    // From now on each new run waits until release(ticket) or releaseEverything().
    void hold() {
        std::lock_guard lock(mutex);
        releaseAll = false;
    }
    // notify_all wakes every waiting worker, but only the one whose ticket is now in the set gets
    // past its predicate.
    void release(int ticket) {
        std::lock_guard lock(mutex);
        released.insert(ticket);
        changed.notify_all();
    }
    // Reopens the gate for every waiting and future run; TearDown relies on this so no worker
    // stays blocked.
    void releaseEverything() {
        std::lock_guard lock(mutex);
        releaseAll = true;
        changed.notify_all();
    }
    // Read under the mutex because workers write started.
    int startedRuns() {
        std::lock_guard lock(mutex);
        return started;
    }
    void clearCalls() { calls.clear(); }
};

// Dots at (record index, value), mapped through the plot space.
class DotsPlot : public CPTPlot {
  public:
    // Set by displayFinal; value i is drawn at x = i, so {5, 7} gives dots at (0, 5) and (1, 7).
    std::vector<double> values;
    const char* className() const override { return "DotsPlot"; }
    // The base plot draws first, then each dot as an 8×8 ellipse centred on the point that the
    // plot space maps. Without a plot space no dots are drawn.
    void renderAsVectorInContext(gfx::Context& ctx) override {
        CPTPlot::renderAsVectorInContext(ctx);
        if (!plotSpace())
            return;
        ctx.setFillColor(kDotColor);
        for (size_t i = 0; i < values.size(); ++i) {
            double point[2] = {double(i), values[i]};
            CGPoint v = plotSpace()->plotAreaViewPointForDoublePrecisionPlotPoint(point);
            ctx.fillEllipseInRect(CGRect(v.x - 4, v.y - 4, 8, 8));
        }
    }
};

// The fixture's result screen; it records each call it gets in the shared Probe's calls.
class TestScreen : public AnalysisDetailScreen<TestResult> {
  public:
    explicit TestScreen(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}

    ui::Label& labelMessage() { return *labelMessage_; }
    ui::Label& labelResult() { return *labelResult_; }
    CPTGraphHostingView& graphHost() { return *graphHost_; }
    DotsPlot& plot() { return *plot_; }
    // Assumes the graph's default plot space is a CPTXYPlotSpace and dereferences the cast without
    // a check.
    CPTXYPlotSpace& plotSpace() {
        return *std::dynamic_pointer_cast<CPTXYPlotSpace>(graph_->defaultPlotSpace());
    }

    // Lays out three 110-wide buttons at x = 12, 126 and 240 along contentTop; tags 1 to 3 tell
    // them apart, and all of them go to chooseVariable. Under them it places two labels and a
    // graph whose side is capped at 400, with a height of three quarters of that side (a 320-wide
    // root gives 280 × 210).
    void loadView() override {
        AnalysisDetailViewController::loadView();
        auto& root = view();
        const double w = root.bounds().width(), top = contentTop();
        auto button = [&](const char* id, int tag, double x) {
            auto b = std::make_shared<ui::Button>(ui::Rect{x, top, 110, 32});
            b->setIdentifier(id);
            b->setTag(tag);
            b->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { chooseVariable(sender); });
            root.addSubview(b);
            return b;
        };
        buttonLeft_ = button("buttonLeft", 1, 12);
        buttonRight_ = button("buttonRight", 2, 126);
        buttonColumns_ = button("buttonColumns", 3, 240);
        auto label = [&](const char* id, ui::Rect frame) {
            auto l = std::make_shared<ui::Label>(frame);
            l->setIdentifier(id);
            l->setFont(gfx::Font::system(15));
            l->setNumberOfLines(2);
            l->setAutoresizingMask(ui::FlexibleWidth);
            root.addSubview(l);
            return l;
        };
        // Both labels share one frame; displayInitial and displayFinal keep exactly one of them
        // visible.
        labelMessage_ = label("labelMessage", {20, top + 40, w - 40, 40});
        labelResult_ = label("labelResult", {20, top + 40, w - 40, 40});
        const double side = std::min(w - 40, 400.0);
        graphHost_ = std::make_shared<CPTGraphHostingView>(ui::Rect{20, top + 90, side, side * 0.75});
        graphHost_->setIdentifier("graphHost");
        graph_ = CPTXYGraph::graphWithFrame(CGRect(0, 0, side, side * 0.75));
        auto border = CPTMutableLineStyle::lineStyle();
        border->setLineWidth(1);
        border->setLineColor(CPTColor::blackColor());
        graph_->plotAreaFrame()->setBorderLineStyle(border);
        plot_ = std::make_shared<DotsPlot>();
        graph_->addPlot(plot_);
        graphHost_->setHostedGraph(graph_);
        root.addSubview(graphHost_);
    }

    // Titles the buttons from the analysis's columns, or "Choose" where none is set, then shows
    // only the message label.
    void displayInitial() override {
        AnalysisDetailViewController::displayInitial();
        probe_->calls.push_back("displayInitial");
        labelType()->setText(foundation::tr("Type: Test"));
        auto left = analysis() ? analysis()->left() : nullptr;
        auto right = analysis() ? analysis()->right() : nullptr;
        buttonLeft_->setTitle(left ? left->name() : foundation::tr("Choose"));
        buttonRight_->setTitle(right ? right->name() : foundation::tr("Choose"));
        buttonColumns_->setTitle(foundation::tr("Columns"));
        labelResult_->setHidden(true);
        graphHost_->setHidden(true);
        labelMessage_->setHidden(false);
    }

    // Valid only once the analysis has a left column; otherwise it fills an error with code -1.
    bool isValid(AnalysisError& error) const override {
        if (analysis() && analysis()->left())
            return true;
        error = {errorDomain, -1, foundation::tr("Choose a variable to count.")};
        return false;
    }

    void showMessage(const std::string& text) override {
        probe_->calls.push_back("message: " + text);
        labelMessage_->setText(text);
    }

    // Logs the run's ticket, then shows N and the dots. lo and hi start as NaN so the first value
    // sets both. Each axis is padded by a tenth of its length on both sides: a chart range of
    // location 0 and length 10 becomes a plot range from -1 that is 12 long. With no values, lo
    // and hi stay NaN when they reach chartRangeOfValues.
    void displayFinal() override {
        probe_->calls.push_back("displayFinal " + std::to_string(graphData().ticket));
        const auto& values = graphData().values;
        labelResult_->setText(formatText(foundation::tr("N = %d"), {std::to_string(values.size())}));
        labelResult_->setHidden(false);
        labelMessage_->setHidden(true);
        graphHost_->setHidden(false);
        plot_->values = values;
        double lo = std::numeric_limits<double>::quiet_NaN(), hi = lo;
        for (double v : values) {
            lo = std::isnan(lo) ? v : std::min(lo, v);
            hi = std::isnan(hi) ? v : std::max(hi, v);
        }
        const ChartRange x = chartRangeOfValues(0, double(values.size()) - 1);
        const ChartRange y = chartRangeOfValues(lo, hi);
        auto& space = plotSpace();
        space.setXRange(CPTPlotRange::plotRangeWithLocation(foundation::Value(x.location - 0.1 * x.length),
                                                            foundation::Value(1.2 * x.length)));
        space.setYRange(CPTPlotRange::plotRangeWithLocation(foundation::Value(y.location - 0.1 * y.length),
                                                            foundation::Value(1.2 * y.length)));
        plot_->setNeedsDisplay();
    }

    std::optional<std::vector<std::string>> glossaryTerms() const override { return probe_->terms; }

    // One header row and one data row; the mean is sum over count, so an empty result divides 0.0
    // by 0.0.
    void writeCSVLines(CHCSVWriter& writer) override {
        writer.writeLineOfFields({"Analysis", "N", "Mean"});
        const auto& values = graphData().values;
        const double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
        writer.writeLineOfFields({CHCSVWriter::Field(analysis() ? analysis()->name() : std::string()),
                                  CHCSVWriter::Field(int64_t(values.size())), CHCSVWriter::Field(mean)});
    }

    // Defined after TestScreen_PDF, which it constructs.
    std::shared_ptr<AnalysisDetailViewController> viewControllerForOutput() const override;
    // The page-layout controller of the latest export.
    mutable std::shared_ptr<AnalysisDetailViewController> lastOutput;

    double rowHeight() const override { return 30; }

  protected:
    // The lambda keeps its own copy of the probe pointer, so the gate and counters outlive the
    // screen while a run is still waiting.
    Computation computation() const override {
        return [probe = probe_](AnalysisRunner::Run& run, Analysis& analysis,
                                const std::optional<std::vector<int64_t>>& rows, bool) {
            int ticket = 0;
            {
                std::unique_lock lock(probe->mutex);
                ticket = probe->started++;
                probe->changed.notify_all();
                // Blocks, with the mutex released, until releaseAll is set or this run's ticket
                // has been released.
                probe->changed.wait(lock, [&] { return probe->releaseAll || probe->released.count(ticket); });
            }
            Results results;
            results.graphData.ticket = ticket;
            // Cells whose data does not parse as a decimal are skipped, so N counts only the
            // numeric cells.
            if (auto left = analysis.left())
                for (const auto& cell : run.model().cellsForColumn(*left, {{"rowNum", true}}, rows))
                    if (auto v = run.model().decimalNumberForString(cell->data()))
                        results.graphData.values.push_back(*v);
            // Counted only once the results are complete, which lets waitComputed treat the count
            // as "results built".
            ++probe->computed;
            return results;
        };
    }

    // With failWriter set, ec is left untouched and false is returned.
    bool writePDF(ui::View& view, const std::string& path, std::error_code& ec) override {
        if (probe_->failWriter)
            return false;
        return AnalysisDetailScreen::writePDF(view, path, ec);
    }

    std::shared_ptr<Probe> probe_;
    std::shared_ptr<ui::Button> buttonLeft_, buttonRight_, buttonColumns_;
    std::shared_ptr<ui::Label> labelMessage_, labelResult_;
    std::shared_ptr<CPTGraphHostingView> graphHost_;
    std::shared_ptr<CPTXYGraph> graph_;
    std::shared_ptr<DotsPlot> plot_;
};

// The report's page layout: rows half as high; it notes its appearances to show it never has any.
class TestScreen_PDF : public TestScreen {
  public:
    using TestScreen::TestScreen;
    // Half of TestScreen's 30.
    double rowHeight() const override { return 15; }
    void viewWillAppear(bool animated) override {
        probe_->calls.push_back("output viewWillAppear");
        TestScreen::viewWillAppear(animated);
    }
    void displayInitial() override {
        TestScreen::displayInitial();
        // The base call has just pushed "displayInitial", so replacing the last entry tags it as
        // coming from the output controller. The base must stay the last to push.
        probe_->calls.back() = "output displayInitial";
        // Keeps the trait collection in effect when the layout is built.
        seenTraits = traitCollection();
    }
    void displayFinal() override {
        TestScreen::displayFinal();
        // Same rewrite as above, for the entry that carries the ticket.
        probe_->calls.back() = "output displayFinal " + std::to_string(graphData().ticket);
    }
    ui::TraitCollection seenTraits;
};

// Each export gets a fresh layout controller that shares the probe, so its calls land in the same
// list; lastOutput is mutable so this const method can keep it.
inline std::shared_ptr<AnalysisDetailViewController> TestScreen::viewControllerForOutput() const {
    auto output = std::make_shared<TestScreen_PDF>(probe_);
    lastOutput = output;
    return output;
}

// The frame's tests: a workspace of three columns (x and y numbers, g levels), an analysis over it, the
// recording mail and print services, and a private temporary folder of the test's own.
class FrameTest : public PrivateFolderScreenTest {
  protected:
    // Opens the gate before dropping the screen so no worker is left waiting on the probe's gate.
    void TearDown() override {
        probe->releaseEverything();
        screen.reset();
        PrivateFolderScreenTest::TearDown();
    }

    // Four rows in each of three columns; leftName renames only the first column. The new analysis
    // has no left column yet, so isValid fails until setLeft.
    void openData(const std::string& leftName = "x") {
        openWorkspace({{leftName, {"1", "2", "3", "4"}, std::nullopt},
                       {"y", {"5", "6", "7", "9"}, std::nullopt},
                       {"g", {"a", "b", "a", "b"}, std::nullopt}});
        analysis = model().addAnalysis("Test");
    }
    // Saves so the change reaches the model's stored context.
    void setLeft(const std::string& name) {
        analysis->setLeft(columnNamed(name).get());
        model().saveContext();
    }
    void show(const Idiom& idiom = kIdioms[0]) {
        makeHost(idiom.screen, idiom.idiom);
        screen = std::make_shared<TestScreen>(probe);
        screen->setModel(&model());
        screen->setAnalysis(analysis);
        screen->setMailService(&mail);
        screen->setPrintService(&print);
        showInTab(screen);
    }
    // Counts entries that begin with "displayFinal", which leaves out the output controller's
    // "output displayFinal …".
    int finals() const {
        return int(std::count_if(probe->calls.begin(), probe->calls.end(),
                                 [](const std::string& c) { return c.rfind("displayFinal", 0) == 0; }));
    }
    // Exact match on a whole entry, not on a prefix.
    bool has(const std::string& call) const {
        return std::find(probe->calls.begin(), probe->calls.end(), call) != probe->calls.end();
    }
    // Waits until `n` computations have ended and their hops (if any) have run.
    void waitComputed(int n) {
        // Waiting for the count alone is not enough: the results' hop back to the main thread runs
        // only after background work is done and the host is drained.
        ASSERT_TRUE(runUntil([&] { return probe->computed.load() >= n; }));
        waitForBackgroundWork();
        host->drain();
    }
    // Waits only for runs to reach the gate, so held runs are still blocked when it returns.
    void waitStarted(int n) {
        ASSERT_TRUE(runUntil([&] { return probe->startedRuns() >= n; }));
    }
    // Null both when there is no screen and when what it presents is not an alert.
    ui::AlertController* shownAlert() const {
        return dynamic_cast<ui::AlertController*>(screen ? screen->presentedViewController() : nullptr);
    }

    // One probe for the whole test, shared by every screen and output controller that show() and
    // exports create.
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::shared_ptr<Analysis> analysis;
    std::shared_ptr<TestScreen> screen;
    host::RecordingMailService mail;
    host::RecordingPrintService print;
};

} // namespace frameTest
