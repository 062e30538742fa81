// The registry of theme kinds, the XY theme and the five built-in themes' styles.
#include "plot/axes_plots/CPTXYTheme.h"

#include "plot/axes_plots/CPTXYAxis.h"
#include "plot/axes_plots/CPTXYGraph.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTException.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTGradient.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisSet.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <algorithm>
#include <cctype>
#include <mutex>

// ---- the registry

namespace {

// The mutex guards both classes and builtInsRegistered. Classes stay in registration order and are
// sorted only when read through themeClasses.
struct Registry {
    std::mutex mutex;
    std::vector<CPTThemeClass> classes;
    bool builtInsRegistered = false;
};

Registry& registry() {
    // A function-local static is built on first call, with thread-safe initialisation, so no
    // static-order issue arises across files.
    static Registry instance;
    return instance;
}

// A throwaway default-constructed theme supplies the class name and display name, so every
// registered theme type must be default-constructible. The factory makes a fresh instance on each
// call.
template <class Theme> CPTThemeClass themeClass() {
    const Theme prototype;
    return {prototype.className(), prototype.name(), [] { return std::make_shared<Theme>(); }};
}

// Called with the registry's lock held.
void addTheme(Registry& r, const CPTThemeClass& themeClass) {
    // Only class names must be unique; display names are not checked, so themeNamed returns the
    // first match.
    for (const CPTThemeClass& known : r.classes)
        if (known.className == themeClass.className)
            throw CPTException(CPTExceptionName, "Theme class already registered: " + themeClass.className);
    r.classes.push_back(themeClass);
}

// The built-in themes join on the registry's first use, so no linker can leave them out unseen.
Registry& lockedRegistry(std::unique_lock<std::mutex>& lock) {
    Registry& r = registry();
    // The lock is taken before the flag is tested, so the built-ins are added exactly once across
    // threads. The caller's lock stays held after return and covers its own read or write.
    lock = std::unique_lock<std::mutex>(r.mutex);
    if (!r.builtInsRegistered) {
        // registerTheme, themeClasses and themeNamed all come through here, so the five built-ins
        // always come before any other registered theme.
        r.builtInsRegistered = true;
        for (const CPTThemeClass& builtIn :
             {themeClass<CPTDarkGradientTheme>(), themeClass<CPTPlainBlackTheme>(),
              themeClass<CPTPlainWhiteTheme>(), themeClass<CPTSlateTheme>(), themeClass<CPTStocksTheme>()})
            addTheme(r, builtIn);
    }
    return r;
}

// Lowercases byte by byte for a case-insensitive sort. The unsigned char cast keeps tolower away
// from negative char values.
std::string folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

void CPTTheme::registerTheme(const CPTThemeClass& themeClass) {
    std::unique_lock<std::mutex> lock;
    addTheme(lockedRegistry(lock), themeClass);
}

std::vector<CPTThemeClass> CPTTheme::themeClasses() {
    std::vector<CPTThemeClass> classes;
    {
        std::unique_lock<std::mutex> lock;
        // The list is copied under the lock and sorted after release. The stable sort keeps
        // registration order for names that differ only in case.
        classes = lockedRegistry(lock).classes;
    }
    std::stable_sort(classes.begin(), classes.end(), [](const CPTThemeClass& a, const CPTThemeClass& b) {
        return folded(a.name) < folded(b.name);
    });
    return classes;
}

std::shared_ptr<CPTTheme> CPTTheme::themeNamed(std::string_view name) {
    // The factory is copied under the lock and called after release, so a theme constructor that
    // uses the registry does not deadlock on the non-recursive mutex. Matching here is exact and
    // case-sensitive, and an unknown name gives null.
    std::function<std::shared_ptr<CPTTheme>()> make;
    {
        std::unique_lock<std::mutex> lock;
        for (const CPTThemeClass& themeClass : lockedRegistry(lock).classes)
            if (themeClass.name == name) {
                make = themeClass.make;
                break;
            }
    }
    return make ? make() : nullptr;
}

// ---- graph classes

namespace {
// Captureless lambdas convert to these plain function pointers, which lets the table below be
// constexpr.
struct GraphClass {
    const char* name;
    std::shared_ptr<CPTGraph> (*make)(const CGRect& frame);
};

// The proper subclasses of CPTGraph.
constexpr GraphClass kGraphClasses[] = {
    {"CPTXYGraph",
     [](const CGRect& frame) -> std::shared_ptr<CPTGraph> { return CPTXYGraph::graphWithFrame(frame); }},
    {"CPTDerivedXYGraph",
     [](const CGRect& frame) -> std::shared_ptr<CPTGraph> {
         return CPTGraph::make<CPTDerivedXYGraph>(frame);
     }},
};

// An exact name match is required; an unknown name gives null.
const GraphClass* graphClassNamed(std::string_view name) {
    for (const GraphClass& graphClass : kGraphClasses)
        if (name == graphClass.name)
            return &graphClass;
    return nullptr;
}
} // namespace

bool CPTTheme::isGraphClass(std::string_view name) {
    return graphClassNamed(name) != nullptr;
}

void CPTTheme::setGraphClass(const std::optional<std::string>& graphClass) {
    // An unchanged value returns first, even when it is empty. Otherwise an empty or unknown class
    // throws and leaves graphClass_ as it was.
    if (graphClass == graphClass_)
        return;
    if (!graphClass || !isGraphClass(*graphClass))
        throw CPTException(CPTExceptionName, "Invalid graph class for theme; must be a subclass of CPTGraph");
    graphClass_ = graphClass;
}

// ---- archiving

void CPTTheme::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString(name(), "CPTTheme.name");
    // The graph class key is written only when one is set; themeWithCoder checks for its presence.
    if (graphClass_)
        coder.encodeString(*graphClass_, "CPTTheme.graphClass");
}

std::shared_ptr<CPTTheme> CPTTheme::themeWithCoder(foundation::KeyedUnarchiver& coder) {
    const std::string name = coder.decodeStringForKey("CPTTheme.name");
    // Presence is checked separately, so an absent key keeps the theme's own graph class instead
    // of validating whatever decodeStringForKey returns.
    const bool hasGraphClass = coder.containsValueForKey("CPTTheme.graphClass");
    const std::string graphClass = coder.decodeStringForKey("CPTTheme.graphClass");
    if (coder.failed())
        return nullptr;
    auto theme = themeNamed(name);
    // An unknown theme name gives null without marking the coder failed. A theme archived without
    // a graph class keeps its default.
    if (!theme || !hasGraphClass)
        return theme;
    // A bad archived class fails the coder and returns null, instead of letting setGraphClass
    // throw.
    if (!isGraphClass(graphClass)) {
        coder.failWithError("The archived graph class \"" + graphClass +
                            "\" of a theme is not a subclass of CPTGraph.");
        return nullptr;
    }
    theme->setGraphClass(graphClass);
    return theme;
}

// ---- the XY theme

CPTXYTheme::CPTXYTheme() {
    graphClass_ = "CPTXYGraph";
}

std::shared_ptr<CPTGraph> CPTXYTheme::newGraph() {
    // An empty or unknown graph class falls back to the first table entry, CPTXYGraph.
    const GraphClass* graphClass = graphClassNamed(graphClass_.value_or("CPTXYGraph"));
    if (graphClass == nullptr)
        graphClass = &kGraphClasses[0];
    auto graph = graphClass->make(CGRect(0, 0, 200, 200));
    graph->setPaddingLeft(60.0);
    graph->setPaddingTop(60.0);
    graph->setPaddingRight(60.0);
    graph->setPaddingBottom(60.0);
    // Only an XY plot space gets the ranges; any other space keeps its own.
    if (auto space = std::dynamic_pointer_cast<CPTXYPlotSpace>(graph->defaultPlotSpace())) {
        space->setXRange(CPTPlotRange::plotRangeWithLocation(-1.0, 1.0));
        space->setYRange(CPTPlotRange::plotRangeWithLocation(-1.0, 1.0));
    }
    // The theme is applied last, after the frame, padding and ranges are set.
    applyThemeToGraph(*graph);
    return graph;
}

void CPTXYTheme::applyThemeToBackground(CPTGraph& graph) {
    // A null background fill leaves the graph's current fill in place.
    if (auto fill = backgroundFill())
        graph.setFill(fill);
}

void CPTXYTheme::applyThemeToPlotArea(CPTPlotAreaFrame& frame) {
    const auto style = frameStyle();
    // Without a frame style, the plot area frame is left untouched.
    if (!style)
        return;
    frame.setFill(style->fill);
    frame.setBorderLineStyle(style->borderLineStyle);
    frame.setCornerRadius(style->cornerRadius);
}

void CPTXYTheme::applyThemeToAxisSet(CPTAxisSet& axisSet) {
    const auto style = axisStyle();
    if (!style)
        return;
    // Every axis gets the same settings, but only XY axes get an orthogonal position. With a major
    // interval of 0.5 and 4 minor ticks per interval, a minor tick falls every 0.5/5 = 0.1. The
    // major line style also draws the axis line.
    for (const auto& axis : axisSet.axes()) {
        axis->setLabelingPolicy(CPTAxisLabelingPolicyFixedInterval);
        axis->setMajorIntervalLength(foundation::Value(0.5));
        if (auto* xy = dynamic_cast<CPTXYAxis*>(axis.get()))
            xy->setOrthogonalPosition(foundation::Value(0.0));
        axis->setTickDirection(CPTSignNone);
        axis->setMinorTicksPerInterval(4);
        axis->setMajorTickLineStyle(style->majorLine);
        axis->setMinorTickLineStyle(style->minorLine);
        axis->setAxisLineStyle(style->majorLine);
        axis->setMajorTickLength(7.0);
        axis->setMinorTickLength(5.0);
        axis->setLabelTextStyle(style->majorText);
        axis->setMinorTickLabelTextStyle(style->minorText);
        axis->setTitleTextStyle(style->majorText);
    }
}

// ---- the built-in themes' styles

namespace {

constexpr CGLineCap kButt = 0;
constexpr CGLineCap kRound = 1;
constexpr CGLineCap kSquare = 2;

std::shared_ptr<CPTColor> gray(double g) {
    return CPTColor::colorWithGenericGray(g);
}

std::shared_ptr<CPTColor> rgba(double r, double g, double b, double a) {
    return CPTColor::colorWithComponentRed(r, g, b, a);
}

// A nullopt cap leaves the line style's default cap.
std::shared_ptr<CPTLineStyle> line(std::optional<CGLineCap> cap, const std::shared_ptr<CPTColor>& color,
                                   double width) {
    auto style = CPTMutableLineStyle::lineStyle();
    if (cap)
        style->setLineCap(*cap);
    style->setLineColor(color);
    style->setLineWidth(width);
    return style;
}

std::shared_ptr<CPTTextStyle> text(const std::shared_ptr<CPTColor>& color, double size) {
    auto style = CPTMutableTextStyle::textStyle();
    style->setColor(color);
    style->setFontSize(size);
    return style;
}

std::shared_ptr<CPTFill> gradientFill(std::shared_ptr<CPTGradient> gradient, double angle) {
    // The angle is set on the gradient passed in, so a shared gradient would change for every fill
    // made from it.
    gradient->setAngle(angle);
    return CPTFill::fillWithGradient(std::move(gradient));
}

std::shared_ptr<CPTGradient> slateGradient() {
    // A new gradient is built on each call, so the slate background and frame never share one
    // object.
    return CPTGradient::gradientWithBeginningColor(*rgba(0.43, 0.51, 0.63, 1.0), *rgba(0.7, 0.73, 0.8, 1.0));
}

} // namespace

std::shared_ptr<CPTFill> CPTDarkGradientTheme::backgroundFill() const {
    // Stops at 0.3, 0.5 and 0.6 lighten the middle against the 0.1 gray at both ends.
    auto gradient = CPTGradient::gradientWithBeginningColor(*gray(0.1), *gray(0.1))
                        ->addColorStop(*gray(0.2), 0.3)
                        ->addColorStop(*gray(0.3), 0.5)
                        ->addColorStop(*gray(0.2), 0.6);
    return gradientFill(gradient, 90.0);
}

std::optional<CPTXYTheme::FrameStyle> CPTDarkGradientTheme::frameStyle() const {
    // The fields are the fill, border line style and corner radius, in the order
    // applyThemeToPlotArea reads them.
    return FrameStyle{gradientFill(CPTGradient::gradientWithBeginningColor(*gray(0.1), *gray(0.3)), 90.0),
                      line(std::nullopt, gray(0.2), 4.0), 10.0};
}

std::optional<CPTXYTheme::AxisStyle> CPTDarkGradientTheme::axisStyle() const {
    // The order is major line, minor line, major text and minor text, as applyThemeToAxisSet reads
    // them.
    return AxisStyle{line(kSquare, gray(0.5), 2.0), line(kSquare, CPTColor::darkGrayColor(), 1.0),
                     text(CPTColor::whiteColor(), 14.0), text(CPTColor::whiteColor(), 12.0)};
}

std::shared_ptr<CPTFill> CPTPlainBlackTheme::backgroundFill() const {
    return CPTFill::fillWithColor(CPTColor::blackColor());
}

std::optional<CPTXYTheme::FrameStyle> CPTPlainBlackTheme::frameStyle() const {
    return FrameStyle{CPTFill::fillWithColor(CPTColor::blackColor()),
                      line(std::nullopt, CPTColor::whiteColor(), 1.0), 0.0};
}

std::optional<CPTXYTheme::AxisStyle> CPTPlainBlackTheme::axisStyle() const {
    return AxisStyle{line(kRound, CPTColor::whiteColor(), 3.0),
                     line(std::nullopt, CPTColor::whiteColor(), 3.0), text(CPTColor::whiteColor(), 14.0),
                     text(CPTColor::whiteColor(), 12.0)};
}

std::shared_ptr<CPTFill> CPTPlainWhiteTheme::backgroundFill() const {
    return CPTFill::fillWithColor(CPTColor::whiteColor());
}

std::optional<CPTXYTheme::FrameStyle> CPTPlainWhiteTheme::frameStyle() const {
    return FrameStyle{CPTFill::fillWithColor(CPTColor::whiteColor()),
                      line(std::nullopt, CPTColor::blackColor(), 1.0), 0.0};
}

std::optional<CPTXYTheme::AxisStyle> CPTPlainWhiteTheme::axisStyle() const {
    return AxisStyle{line(kButt, gray(0.5), 1.0), line(kButt, CPTColor::blackColor(), 1.0),
                     text(CPTColor::blackColor(), 14.0), text(CPTColor::blackColor(), 12.0)};
}

std::shared_ptr<CPTFill> CPTSlateTheme::backgroundFill() const {
    return gradientFill(slateGradient(), 90.0);
}

std::optional<CPTXYTheme::FrameStyle> CPTSlateTheme::frameStyle() const {
    return FrameStyle{gradientFill(slateGradient(), 90.0), line(std::nullopt, gray(0.2), 1.0), 5.0};
}

std::optional<CPTXYTheme::AxisStyle> CPTSlateTheme::axisStyle() const {
    return AxisStyle{line(kSquare, rgba(0.0, 0.25, 0.5, 1.0), 2.0),
                     line(kSquare, CPTColor::blackColor(), 1.0), text(CPTColor::blackColor(), 14.0),
                     text(CPTColor::blackColor(), 12.0)};
}

std::shared_ptr<CPTFill> CPTStocksTheme::backgroundFill() const {
    return CPTFill::fillWithColor(CPTColor::blackColor());
}

std::optional<CPTXYTheme::FrameStyle> CPTStocksTheme::frameStyle() const {
    // The two stops at 0.5 with different colours give a hard edge halfway, and the last two stops
    // keep the lower half one flat colour.
    auto gradient = std::make_shared<CPTGradient>()
                        ->addColorStop(*rgba(0.21569, 0.28627, 0.44706, 1.0), 0.0)
                        ->addColorStop(*rgba(0.09412, 0.17255, 0.36078, 1.0), 0.5)
                        ->addColorStop(*rgba(0.05882, 0.13333, 0.33333, 1.0), 0.5)
                        ->addColorStop(*rgba(0.05882, 0.13333, 0.33333, 1.0), 1.0);
    // The border line style has width 0.0 and the corners are rounded by 14.
    return FrameStyle{gradientFill(gradient, 270.0), line(std::nullopt, gray(0.2), 0.0), 14.0};
}

std::optional<CPTXYTheme::AxisStyle> CPTStocksTheme::axisStyle() const {
    return AxisStyle{line(kRound, CPTColor::whiteColor(), 3.0),
                     line(std::nullopt, CPTColor::whiteColor(), 3.0), text(CPTColor::whiteColor(), 14.0),
                     text(CPTColor::whiteColor(), 12.0)};
}
