// Tick locations under the labeling policies on every scale, exclusion filtering, the interval
// functions of the automatic policy and the bound on tick counts.
#include "AxisFixtures.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

using axistest::range;
using axistest::texts;
using foundation::Value;
using Texts = std::vector<std::string>;

// Each case builds its own chart, so no setting carries over between cases. The x range is given
// as a location and a signed length: the first case covers 0.3 to 4.2. With interval 1 and origin
// 0 the majors are 1 to 4. One minor per interval halves each step, so 0.5 comes from the partial
// interval below 1. 4.5 lies past 4.2 and is dropped.
TEST(CPTAxisTicks, GeneratorsByPolicyScaleAndRange) {
    // Interval and origin shape the fixed policy, and preferred is the asked-for major count. The
    // equal-division cases show that 0 and 1 both yield two ends, and minors counts the ticks
    // placed inside each major interval.
    struct Case {
        const char* name;
        CPTAxisLabelingPolicy policy;
        CPTScaleType scale;
        double location, length;
        Value interval;
        Value origin;
        std::uint64_t minors;
        std::uint64_t preferred;
        Texts major, minor;
    };
    // Shared values for cases where interval or origin plays no part. A default-constructed Value
    // is the "no interval" case, which yields no ticks like zero and negative intervals do.
    const Value one(1.0), zero(0.0);
    const Case cases[] = {
        {"fixed: minors in the partial intervals at both ends",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         0.3,
         3.9,
         one,
         zero,
         1,
         0,
         {"1", "2", "3", "4"},
         {"0.5", "1.5", "2.5", "3.5"}},
        {"fixed: shifted by the origin",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         0,
         3,
         one,
         Value(0.25),
         1,
         0,
         {"0.25", "1.25", "2.25"},
         {"0.75", "1.75", "2.75"}},
        {"fixed: a zero interval",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         0,
         3,
         zero,
         zero,
         1,
         0,
         {},
         {}},
        {"fixed: a negative interval",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         0,
         3,
         Value(-1.0),
         zero,
         1,
         0,
         {},
         {}},
        {"fixed: no interval",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         0,
         3,
         Value(),
         zero,
         1,
         0,
         {},
         {}},
        // Summed as doubles, the fourth tick would be 0.30000000000000004 and fall outside.
        {"fixed: 0.1 in decimals",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         0,
         0.3,
         Value(0.1),
         zero,
         0,
         0,
         {"0", "0.1", "0.2", "0.3"},
         {}},
        {"fixed: a reversed range",
         CPTAxisLabelingPolicyFixedInterval,
         CPTScaleTypeLinear,
         3,
         -3,
         one,
         zero,
         0,
         0,
         {"0", "1", "2", "3"},
         {}},
        {"automatic: five nice ticks",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLinear,
         0,
         97,
         one,
         zero,
         1,
         0,
         {"0", "20", "40", "60", "80"},
         {"10", "30", "50", "70", "90"}},
        {"automatic: two ticks truncate",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLinear,
         0,
         87.3,
         one,
         zero,
         0,
         2,
         {"0", "87"},
         {}},
        {"automatic: one tick reads as two",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLinear,
         0,
         87.3,
         one,
         zero,
         0,
         1,
         {"0", "87"},
         {}},
        // Over [-7, 5] the interval is 5 either way round; multiples from -10 up, kept inside the range.
        {"automatic: a reversed range across zero",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLinear,
         5,
         -12,
         one,
         zero,
         1,
         0,
         {"-5", "0", "5"},
         {"-2.5", "2.5"}},
        {"automatic: zero length",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLinear,
         5,
         0,
         one,
         zero,
         1,
         0,
         {},
         {}},
        {"automatic: log decades",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLog,
         3,
         1997,
         one,
         zero,
         1,
         0,
         {"10", "100", "1000"},
         {"5.5", "55", "550"}},
        {"automatic: log with eight minors",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLog,
         1,
         9,
         one,
         zero,
         8,
         0,
         {"1", "10"},
         {"2", "3", "4", "5", "6", "7", "8", "9"}},
        {"automatic: log from zero",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLog,
         0,
         100,
         one,
         zero,
         1,
         0,
         {},
         {}},
        // By hand from the steps: p = 100, u = 1, lo = -3, hi = 3, minor step 4.5 growing tenfold per decade.
        {"automatic: log-modulus",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLogModulus,
         -150,
         300,
         one,
         zero,
         1,
         0,
         {"-100", "-10", "0", "10", "100"},
         {"-55", "-5.5", "5.5", "55"}},
        // p = 1000, u = 1, lo = 0: the positive side alone; the first decade's minor counts from 1.
        {"automatic: log-modulus above zero",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLogModulus,
         2,
         1998,
         one,
         zero,
         1,
         0,
         {"10", "100", "1000"},
         {"5.5", "55", "550"}},
        // p = 0.1 < 1: u = 0.1, lo = -2, hi = 2, decade i at 0.1 * 10^(|i| - 1) and the first minor step
        // 0.045.
        {"automatic: log-modulus over a short range",
         CPTAxisLabelingPolicyAutomatic,
         CPTScaleTypeLogModulus,
         -0.5,
         0.8,
         one,
         zero,
         1,
         0,
         {"-0.1", "0", "0.1"},
         {"-0.055", "0.055"}},
        {"equal: no preference",
         CPTAxisLabelingPolicyEqualDivisions,
         CPTScaleTypeLinear,
         10,
         10,
         one,
         zero,
         0,
         0,
         {"10", "20"},
         {}},
        {"equal: one",
         CPTAxisLabelingPolicyEqualDivisions,
         CPTScaleTypeLinear,
         10,
         10,
         one,
         zero,
         0,
         1,
         {"10", "20"},
         {}},
        {"equal: two",
         CPTAxisLabelingPolicyEqualDivisions,
         CPTScaleTypeLinear,
         10,
         10,
         one,
         zero,
         0,
         2,
         {"10", "20"},
         {}},
        {"equal: three with minors",
         CPTAxisLabelingPolicyEqualDivisions,
         CPTScaleTypeLinear,
         10,
         10,
         one,
         zero,
         1,
         3,
         {"10", "15", "20"},
         {"12.5", "17.5"}},
        {"equal: zero length",
         CPTAxisLabelingPolicyEqualDivisions,
         CPTScaleTypeLinear,
         10,
         0,
         one,
         zero,
         1,
         3,
         {},
         {}},
    };
    // The trace names the failing case, since every case runs through the same expectations.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale applies to the x axis only. The y range stays 0 to 1 because only x ticks are
        // checked.
        auto chart = axistest::chart(400, 300, range(c.location, c.length), range(0, 1), c.scale);
        auto& x = *chart.x;
        x.setLabelingPolicy(c.policy);
        x.setMajorIntervalLength(c.interval);
        x.setLabelingOrigin(c.origin);
        x.setMinorTicksPerInterval(c.minors);
        x.setPreferredNumberOfMajorTicks(c.preferred);
        // Relabels at once, so the tick lists read below reflect the five settings just made.
        // Without this the expectations could see stale or empty lists.
        axistest::relabelNow(x);
        // Ticks are compared as formatted text. A value such as 0.30000000000000004 would
        // therefore show up as a mismatch instead of passing a tolerance check.
        EXPECT_EQ(texts(x.majorTickLocations()), c.major);
        EXPECT_EQ(texts(x.minorTickLocations()), c.minor);
    }
}

// Automatic ticks on a linear scale come back as exact decimals, while log ticks come back as
// doubles. The log range 3 to 2000 holds decades 10, 100 and 1000.
TEST(CPTAxisTicks, LinearTicksAreDecimalsAndLogTicksDoubles) {
    auto linear = axistest::chart(400, 300, range(0, 97), range(0, 1));
    linear.x->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    axistest::relabelNow(*linear.x);
    for (const auto& v : linear.x->majorTickLocations())
        EXPECT_EQ(v.kind(), Value::Kind::Decimal);
    auto log = axistest::chart(400, 300, range(3, 1997), range(0, 1), CPTScaleTypeLog);
    log.x->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    axistest::relabelNow(*log.x);
    // Guards against the loop below passing with nothing in it.
    ASSERT_FALSE(log.x->majorTickLocations().empty());
    for (const auto& v : log.x->majorTickLocations())
        EXPECT_EQ(v.kind(), Value::Kind::Double);
}

// The visible range 2.5 to 5.5 replaces the full 0 to 10 for tick generation, so only 3, 4 and 5
// fall inside it.
TEST(CPTAxisTicks, VisibleRangeCutsTheWorkingRange) {
    auto chart = axistest::chart(400, 300, range(0, 10), range(0, 1));
    chart.x->setVisibleRange(range(2.5, 3));
    axistest::relabelNow(*chart.x);
    EXPECT_EQ(texts(chart.x->majorTickLocations()), (Texts{"3", "4", "5"}));
}

// The exclusion range runs from -0.1 to 0.1 and so covers the tick at 0. With caller-given
// locations, the tick and the label at 0 both stay. Under each generating policy both are removed.
// On the range -2 to 2, equal divisions with three preferred ticks give -2, 0 and 2.
TEST(CPTAxisTicks, ExclusionRangesRemoveTicksLabelsAndGridLinesUnderGeneratingPolicies) {
    struct Case {
        CPTAxisLabelingPolicy policy;
        bool keepsZero;
    };
    const Case cases[] = {{CPTAxisLabelingPolicyLocationsProvided, true},
                          {CPTAxisLabelingPolicyFixedInterval, false},
                          {CPTAxisLabelingPolicyAutomatic, false},
                          {CPTAxisLabelingPolicyEqualDivisions, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        auto chart = axistest::chart(400, 300, range(-2, 4), range(0, 1));
        auto& x = *chart.x;
        x.setLabelingPolicy(c.policy);
        x.setPreferredNumberOfMajorTicks(3);
        // Only this policy takes its ticks from the caller. The other policies generate 0
        // themselves from the range.
        if (c.policy == CPTAxisLabelingPolicyLocationsProvided)
            x.setMajorTickLocations({Value(-2.0), Value(0.0), Value(2.0)});
        x.setLabelExclusionRanges({range(-0.1, 0.2)});
        axistest::relabelNow(x);
        const auto major = texts(x.majorTickLocations());
        EXPECT_EQ(std::count(major.begin(), major.end(), "0"), c.keepsZero ? 1 : 0);
        // labelAt finds the label placed at that location. The label at 2 sits outside the
        // exclusion range, so it must survive under every policy.
        EXPECT_EQ(axistest::labelAt(x.axisLabels(), 0) != nullptr, c.keepsZero);
        EXPECT_NE(axistest::labelAt(x.axisLabels(), 2), nullptr);
    }
}

// The truncated interval keeps two significant digits and cuts toward zero: 8.76 gives 8.7 and
// -8.76 gives -8.7. The nice interval maps to 1, 2, 5 or 10 times a power of ten and keeps the
// sign, as in 24.25 to 20, 2.9 to 2 and 6.99 to 5. Zero stays zero under both.
TEST(CPTAxisTicks, IntervalFunctions) {
    struct Case {
        const char* x;
        const char* truncated;
        const char* nice;
    };
    const Case cases[] = {
        {"8.76", "8.7", "10"}, {"0.0345", "0.034", "0.05"}, {"24.25", "24", "20"}, {"-8.76", "-8.7", "-10"},
        {"87.3", "87", "100"}, {"10", "10", "10"},          {"1.4", "1.4", "1"},   {"0", "0", "0"},
        {"2.9", "2.9", "2"},   {"6.99", "6.9", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Parsing from text keeps inputs such as 0.0345 exact, where a double literal would carry
        // binary error.
        const NSDecimal x = CPTDecimalFromString(c.x);
        EXPECT_EQ(CPTAxisTruncatedInterval(x).toString(), c.truncated);
        EXPECT_EQ(CPTAxisNiceInterval(x).toString(), c.nice);
    }
}

// When generation would exceed the tick bound, the axis makes no major ticks, no minor ticks and
// no labels. It logs exactly one line that names the axis and says whether the major or the minor
// ticks overflowed. The log-scale case starts at 1, because a log range starting at 0 gives no
// ticks at all.
TEST(CPTAxisTicks, TooManyTicksMakeNoneAndSaySo) {
    struct Case {
        const char* name;
        CPTAxisLabelingPolicy policy;
        double length;
        std::uint64_t minors;
        std::uint64_t preferred;
        const char* kind;
        // Defaults let most cases list only the first six fields.
        CPTScaleType scale = CPTScaleTypeLinear;
        double location = 0;
    };
    const Case cases[] = {
        {"a second apart over a date axis", CPTAxisLabelingPolicyFixedInterval, 1.7e9, 1, 0, "major"},
        {"a billion minors per interval", CPTAxisLabelingPolicyFixedInterval, 10, 1000000000, 0, "minor"},
        {"a trillion equal divisions", CPTAxisLabelingPolicyEqualDivisions, 10, 1, 1000000000000ull, "major"},
        {"automatic with a billion minors", CPTAxisLabelingPolicyAutomatic, 10, 1000000000, 0, "minor"},
        {"automatic on a log scale with a billion minors", CPTAxisLabelingPolicyAutomatic, 10, 1000000000, 0,
         "minor", CPTScaleTypeLog, 1},
        {"automatic on a log-modulus scale with a billion minors", CPTAxisLabelingPolicyAutomatic, 10,
         1000000000, 0, "minor", CPTScaleTypeLogModulus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chart = axistest::chart(400, 300, range(c.location, c.length), range(0, 1), c.scale);
        auto& x = *chart.x;
        x.setLabelingPolicy(c.policy);
        x.setMinorTicksPerInterval(c.minors);
        x.setPreferredNumberOfMajorTicks(c.preferred);
        // The capture starts right before relabeling, so the single expected line comes from that
        // call.
        foundation::LogCapture log;
        axistest::relabelNow(x);
        EXPECT_TRUE(x.majorTickLocations().empty());
        EXPECT_TRUE(x.minorTickLocations().empty());
        EXPECT_TRUE(x.axisLabels().empty());
        ASSERT_EQ(log.lines().size(), 1u);
        // The found text is printed on failure, so the actual message is visible.
        EXPECT_NE(log.lines()[0].find("CPTXYAxis (x axis)"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(std::string(c.kind) + " ticks are too many"), std::string::npos)
            << log.lines()[0];
    }
    // Caller's own locations are not limited.
    auto chart = axistest::chart(400, 300, range(0, 1e6), range(0, 1));
    chart.x->setLabelingPolicy(CPTAxisLabelingPolicyLocationsProvided);
    CPTAxis::TickLocations many;
    for (int i = 0; i < 12000; ++i)
        many.emplace_back(static_cast<double>(i));
    // No label text style is set before the many locations are supplied.
    chart.x->setLabelTextStyle(nullptr);
    chart.x->setMajorTickLocations(many);
    axistest::relabelNow(*chart.x);
    EXPECT_EQ(chart.x->majorTickLocations().size(), 12000u);
}

// A NaN location, a NaN length or an infinite length must give no major ticks under every
// generating policy. The range is set on the plot space after the chart is built.
TEST(CPTAxisTicks, BadRangesGiveNoTicks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto policy : {CPTAxisLabelingPolicyFixedInterval, CPTAxisLabelingPolicyAutomatic,
                        CPTAxisLabelingPolicyEqualDivisions}) {
        for (const auto& r : {range(nan, 1), range(0, nan), range(0, inf)}) {
            SCOPED_TRACE(policy);
            auto chart = axistest::chart(400, 300, range(0, 1), range(0, 1));
            chart.space->setXRange(r);
            chart.x->setLabelingPolicy(policy);
            axistest::relabelNow(*chart.x);
            // Traces the range as the space reports it back, so a failure shows what the axis
            // actually worked from.
            SCOPED_TRACE(chart.space->xRange()->description());
            EXPECT_TRUE(chart.x->majorTickLocations().empty())
                << axistest::texts(chart.x->majorTickLocations()).size();
        }
    }
}
