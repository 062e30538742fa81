// The plot's data cache: the order in which data-source operations are tried, what each answer becomes,
// categories, precision, insertion and deletion in place, reading back, extents, and bad answers.
#include "FakeDataSource.h"
#include "GraphFixtures.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "tests/plot/SpecialNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using foundation::Decimal;
using foundation::Value;

namespace {

// Each test builds a fresh fixture, so no cache or source state carries over between tests. The
// members are initialised before the constructor body runs, so the plot joins the graph and only
// then gets the fake source. Tests change the source's records, answers and fields afterwards and
// then call reloadData or another cache method themselves.
struct PlotWithSource {
    std::shared_ptr<TestGraph> graph = graphWithPlotArea(200, 100);
    std::shared_ptr<FieldPlot> plot = std::make_shared<FieldPlot>();
    std::shared_ptr<FakeDataSource> source = std::make_shared<FakeDataSource>();
    PlotWithSource() {
        graph->addPlot(plot);
        plot->setDataSource(source);
    }
};

// Reads samples 0 to count-1 of one field through the double accessor, for comparison with
// expectSamples. A count past the cached samples is allowed, because those reads give NaN.
std::vector<double> doublesOf(const CPTPlot& plot, std::uint64_t field, std::uint64_t count) {
    std::vector<double> out;
    for (std::uint64_t i = 0; i < count; ++i)
        out.push_back(plot.cachedDoubleForField(field, i));
    return out;
}

// NaN equal to NaN, for whole-list comparisons.
void expectSamples(const std::vector<double>& actual, const std::vector<double>& expected) {
    // ASSERT stops this helper on a size mismatch, so the loop below never indexes past the
    // shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Tags each failure with the sample index, so a mismatch deep in a list can be found.
        SCOPED_TRACE(i);
        // NaN never compares equal to itself, so EXPECT_DOUBLE_EQ would fail on a missing sample;
        // a NaN expected is checked with isnan instead.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i]));
        else
            EXPECT_DOUBLE_EQ(actual[i], expected[i]);
    }
}

} // namespace

// The fake source records a call string for each operation it answers. Each case offers a set of
// answers and expects the richest one offered to deliver the x field. It also expects no cheaper
// operation to be tried. Whichever operation answers, the cache must end up with the same samples.
TEST(CPTPlotCache, TheFirstOperationAnsweredIsTheOneAsked) {
    struct Case {
        std::set<Answer> answers;
        const char* asked; // the one operation that delivers the x field
        std::vector<const char*> notAsked;
    };
    // The trailing space in "double " and "number " keeps the per-record prefixes from matching
    // "doubles" and "numbers". The per-record cases name record 2, the last of the 3 records.
    const Case cases[] = {
        {{Answer::Data, Answer::Doubles, Answer::Numbers}, "data 0 {0, 3}", {"doubles", "numbers"}},
        {{Answer::Doubles, Answer::Numbers}, "doubles 0 {0, 3}", {"numbers", "double ", "number "}},
        {{Answer::Numbers, Answer::Double, Answer::Number}, "numbers 0 {0, 3}", {"double ", "number "}},
        {{Answer::Double, Answer::Number}, "double 0 2", {"number "}},
        {{Answer::Number}, "number 0 2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        PlotWithSource p;
        p.source->records = 3;
        p.source->answers = c.answers;
        p.source->fields = {{0, numbers({1, 2, 3})}, {1, numbers({4, 5, 6})}};
        p.plot->reloadData();
        const auto& calls = p.source->calls;
        // The asked call must appear verbatim somewhere in the log, with the field and range
        // exactly as written.
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.asked), calls.end());
        for (const char* other : c.notAsked)
            EXPECT_TRUE(p.source->callsStartingWith(other).empty()) << other;
        EXPECT_EQ(p.plot->cachedDataCount(), 3u);
        expectSamples(doublesOf(*p.plot, 0, 3), {1, 2, 3});
        expectSamples(doublesOf(*p.plot, 1, 3), {4, 5, 6});
    }
}

// A NaN delivered one record at a time is cached as a missing sample. The extent covers only 1, 2
// and 4, giving location 1 and length 4 - 1 = 3.
TEST(CPTPlotCache, ANilNumberIsAMissingSampleThatTheExtentSkips) {
    PlotWithSource p;
    p.source->records = 4;
    p.source->answers = {Answer::Number};
    p.source->fields = {{0, numbers({1, 2, kNaN, 4})}, {1, numbers({1, 9, 3, 2})}};
    p.plot->reloadData();
    expectSamples(doublesOf(*p.plot, 0, 4), {1, 2, kNaN, 4});
    auto range = p.plot->plotRangeForField(0);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->locationDouble(), 1);
    EXPECT_EQ(range->lengthDouble(), 3);
}

// The fake is given no answers, only a record count of 3. Each field is still cached as 3 decimal
// zeros, and the cache stays in decimal precision. The extent of a field of zeros has zero
// location and zero length.
TEST(CPTPlotCache, ACountAloneGivesDecimalZeros) {
    PlotWithSource p;
    p.source->records = 3;
    p.plot->reloadData();
    auto x = p.plot->cachedNumbersForField(0);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(CPTNumericDataTypeEqual(x->dataType(), CPTPlot::decimalDataType()));
    EXPECT_EQ(x->numberOfSamples(), 3u);
    EXPECT_FALSE(p.plot->doublePrecisionCache());
    for (std::uint64_t i = 0; i < 3; ++i)
        EXPECT_TRUE(p.plot->cachedDecimalForField(0, i).isZero());
    auto range = p.plot->plotRangeForField(1);
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->locationDecimal().isZero());
    EXPECT_TRUE(range->lengthDecimal().isZero());
}

// After the test drops its only handle, dataSource() returns null, so the plot does not keep the
// source alive. Reloading without a source empties the cache, leaving no field numbers and no
// coordinate extent.
TEST(CPTPlotCache, NoSourceOrAGoneSourceGivesNoData) {
    PlotWithSource p;
    p.source->records = 3;
    p.source->answers = {Answer::Numbers};
    p.source->fields = {{0, numbers({1, 2, 3})}, {1, numbers({1, 2, 3})}};
    p.plot->reloadData();
    EXPECT_EQ(p.plot->cachedDataCount(), 3u);
    p.source.reset();
    EXPECT_EQ(p.plot->dataSource(), nullptr);
    p.plot->reloadData();
    EXPECT_EQ(p.plot->cachedDataCount(), 0u);
    EXPECT_EQ(p.plot->cachedNumbersForField(0), nullptr);
    EXPECT_EQ(p.plot->plotRangeForCoordinate(CPTCoordinateX), nullptr);
}

// Decimal answers keep the cache decimal. Caching plain numbers into field 1 converts every field
// to doubles, field 0 included. Here 2.25 survives that conversion exactly.
TEST(CPTPlotCache, DecimalsStayDecimalUntilADoubleFieldArrives) {
    PlotWithSource p;
    p.source->records = 2;
    p.source->answers = {Answer::Numbers};
    p.source->fields = {{0, {Value(Decimal::fromString("1.5")), Value(Decimal::fromString("2.25"))}},
                        {1, {Value(Decimal::fromString("3")), Value(Decimal::fromString("4"))}}};
    p.plot->reloadData();
    EXPECT_TRUE(
        CPTNumericDataTypeEqual(p.plot->cachedNumbersForField(0)->dataType(), CPTPlot::decimalDataType()));
    EXPECT_EQ(p.plot->cachedDecimalForField(0, 1), Decimal::fromString("2.25"));
    // The same values as plain numbers are cached as doubles, and the last field cached decides.
    p.plot->cacheNumbers(Value(numbers({7, 8})), 1);
    EXPECT_TRUE(
        CPTNumericDataTypeEqual(p.plot->cachedNumbersForField(0)->dataType(), CPTPlot::doubleDataType()));
    EXPECT_TRUE(p.plot->doublePrecisionCache());
    EXPECT_EQ(p.plot->cachedDoubleForField(0, 1), 2.25);
    // Decimal precision converts in place; automatic again converts nothing back.
    p.plot->setCachePrecision(CPTPlotCachePrecisionDecimal);
    EXPECT_TRUE(
        CPTNumericDataTypeEqual(p.plot->cachedNumbersForField(1)->dataType(), CPTPlot::decimalDataType()));
    EXPECT_FALSE(p.plot->doublePrecisionCache());
    // Returning to automatic leaves the decimals as they are, so field 1 still reads back 7 as a
    // decimal.
    p.plot->setCachePrecision(CPTPlotCachePrecisionAuto);
    EXPECT_TRUE(
        CPTNumericDataTypeEqual(p.plot->cachedNumbersForField(1)->dataType(), CPTPlot::decimalDataType()));
    EXPECT_EQ(p.plot->cachedDecimalForField(1, 0), Decimal::fromInt64(7));
}

// Two-dimensional data is tried before per-field numbers, so no "numbers" call is made. Each field
// must come out right whether the fake lays its values out rows first or columns first.
TEST(CPTPlotCache, TwoDimensionalDataInBothOrders) {
    for (CPTDataOrder order : {CPTDataOrderRowsFirst, CPTDataOrderColumnsFirst}) {
        // The trace shows which data order failed, because the loop body is the same for both
        // orders.
        SCOPED_TRACE(order);
        PlotWithSource p;
        p.source->records = 4;
        p.source->answers = {Answer::Data2D, Answer::Numbers};
        p.source->order = order;
        p.source->fields = {
            {0, numbers({1, 2, 3, 4})}, {1, numbers({5, 6, 7, 8})}, {2, numbers({9, 10, 11, 12})}};
        p.plot->reloadData();
        EXPECT_TRUE(p.source->callsStartingWith("numbers").empty());
        expectSamples(doublesOf(*p.plot, 0, 4), {1, 2, 3, 4});
        expectSamples(doublesOf(*p.plot, 1, 4), {5, 6, 7, 8});
        expectSamples(doublesOf(*p.plot, 2, 4), {9, 10, 11, 12});
        // An empty cache under automatic precision takes two-dimensional data as decimals.
        EXPECT_FALSE(p.plot->doublePrecisionCache());
    }
}

// With a category scale on x, each new string gets the next index in the order first seen. Here
// "b" becomes 0 and "a" becomes 1, and the space's category list records that order. Reload runs
// first with no records, so the cached count of 3 comes from this write alone.
TEST(CPTPlotCache, CategoryStringsBecomeIndexes) {
    PlotWithSource p;
    auto space = p.graph->xySpace();
    space->setXScaleType(CPTScaleTypeCategory);
    p.plot->reloadData(); // the source has no records yet
    p.plot->cacheNumbers(Value(Value::Array{Value("b"), Value("a"), Value("b")}), 0);
    expectSamples(doublesOf(*p.plot, 0, 3), {0, 1, 0});
    EXPECT_EQ(space->categoriesForCoordinate(CPTCoordinateX), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(p.plot->cachedDataCount(), 3u);
    // A block adds unknown strings at the end first, so they take the next indexes.
    p.source->records = 4;
    // A write of 2 values starting at record 2 touches only records 2 and 3. "c" is new and takes
    // index 2, "a" keeps 1, and records 0 and 1 keep their earlier samples.
    p.plot->cacheNumbers(Value(Value::Array{Value("c"), Value("a")}), 0, 2);
    expectSamples(doublesOf(*p.plot, 0, 4), {0, 1, 2, 1});
    EXPECT_EQ(space->categoriesForCoordinate(CPTCoordinateX), (std::vector<std::string>{"b", "a", "c"}));
    // A value that is not a category string is missing.
    p.plot->cacheNumbers(Value(Value::Array{Value("a"), Value(3.0)}), 0);
    expectSamples(doublesOf(*p.plot, 0, 2), {0, kNaN});
}

// The source grows from 3 to 5 records with the new ones at indexes 1 and 2. The cache must shift
// the old samples 11 and 12 up to indexes 3 and 4. It must fetch only the range {1, 2} for each
// field, and ask for labels of records 1 and 2 only.
TEST(CPTPlotCache, InsertingMovesSamplesAndFetchesOnlyTheNewRecords) {
    PlotWithSource p;
    p.source->records = 3;
    p.source->answers = {Answer::Numbers, Answer::Label};
    p.source->fields = {{0, numbers({10, 11, 12})}, {1, numbers({20, 21, 22})}};
    p.plot->reloadData();
    // Clearing the log before the insert leaves only the calls made by the insert.
    p.source->calls.clear();
    p.source->records = 5;
    p.source->fields = {{0, numbers({10, 13, 14, 11, 12})}, {1, numbers({20, 23, 24, 21, 22})}};
    p.plot->insertDataAtIndex(1, 2);
    EXPECT_EQ(p.plot->cachedDataCount(), 5u);
    expectSamples(doublesOf(*p.plot, 0, 5), {10, 13, 14, 11, 12});
    expectSamples(doublesOf(*p.plot, 1, 5), {20, 23, 24, 21, 22});
    EXPECT_EQ(p.source->callsStartingWith("numbers"),
              (std::vector<std::string>{"numbers 0 {1, 2}", "numbers 1 {1, 2}"}));
    EXPECT_EQ(p.source->callsStartingWith("label"), (std::vector<std::string>{"label 1", "label 2"}));
}

// Three labels L0 to L2 come from the source and relabel turns them into annotations. Deleting
// record 0 must drop its sample and its label together. The label that was second then sits first,
// and the annotation and data-label lists shrink to 2.
TEST(CPTPlotCache, DeletingDropsSamplesAndLabels) {
    PlotWithSource p;
    p.source->records = 3;
    p.source->answers = {Answer::Numbers, Answer::Label};
    p.source->fields = {{0, numbers({10, 11, 12})}, {1, numbers({20, 21, 22})}};
    for (int i = 0; i < 3; ++i)
        p.source->labels.push_back(
            std::make_shared<CPTTextLayer>(std::optional<std::string>("L" + std::to_string(i))));
    p.plot->reloadData();
    p.plot->relabel();
    ASSERT_TRUE(p.plot->labelAnnotations());
    auto second = (*p.plot->labelAnnotations())[1];
    p.plot->deleteDataInIndexRange(NSMakeRange(0, 1));
    EXPECT_EQ(p.plot->cachedDataCount(), 2u);
    expectSamples(doublesOf(*p.plot, 0, 2), {11, 12});
    ASSERT_EQ(p.plot->labelAnnotations()->size(), 2u);
    EXPECT_EQ((*p.plot->labelAnnotations())[0], second);
    EXPECT_EQ(p.plot->annotations().size(), 2u);
    EXPECT_EQ(p.plot->dataLabels().size(), 2u);
}

// With 3 records, index 4 lies past the end, so it cannot be an insert point. The range from 2 of
// length 2 ends past the last record. A length of UINT64_MAX makes location plus length wrap
// around. Each must raise NSRangeException and leave the count and samples as before.
TEST(CPTPlotCache, WritesOutsideTheRecordsRaiseAndChangeNothing) {
    PlotWithSource p;
    p.source->records = 3;
    p.source->answers = {Answer::Numbers};
    p.source->fields = {{0, numbers({1, 2, 3})}, {1, numbers({4, 5, 6})}};
    p.plot->reloadData();
    const std::vector<std::function<void()>> misuse = {
        [&] { p.plot->insertDataAtIndex(4, 1); },
        [&] { p.plot->deleteDataInIndexRange(NSMakeRange(2, 2)); },
        [&] { p.plot->deleteDataInIndexRange(NSMakeRange(1, UINT64_MAX)); },
    };
    for (const auto& call : misuse) {
        try {
            call();
            // Reached only when the call returned normally, so it marks a missing exception as a
            // failure.
            ADD_FAILURE() << "no exception";
        } catch (const CPTException& e) {
            EXPECT_EQ(e.name(), NSRangeException);
        }
        // Checked after every call, so a partial change made before throwing would show up here.
        EXPECT_EQ(p.plot->cachedDataCount(), 3u);
        expectSamples(doublesOf(*p.plot, 0, 3), {1, 2, 3});
    }
    // Inserting at the end is fine.
    p.source->records = 4;
    // The appended 9 is the value the insert below fetches for record 3 of field 0.
    p.source->fields[0].push_back(Value(9.0));
    // Index 3 equals the record count, so this appends rather than raising.
    p.plot->insertDataAtIndex(3, 1);
    expectSamples(doublesOf(*p.plot, 0, 4), {1, 2, 3, 9});
}

// Only 2 samples are cached, so index 2 is one past the end. Such reads give NaN for doubles and
// decimals and no value for numbers. The same holds for field 7, which was never cached.
TEST(CPTPlotCache, ReadingBeyondTheSamplesGivesNaN) {
    PlotWithSource p;
    p.plot->cacheNumbers(Value(numbers({1, 2})), 0);
    EXPECT_TRUE(std::isnan(p.plot->cachedDoubleForField(0, 2)));
    EXPECT_TRUE(p.plot->cachedDecimalForField(0, 2).isNaN());
    EXPECT_EQ(p.plot->cachedNumberForField(0, 2), std::nullopt);
    EXPECT_TRUE(std::isnan(p.plot->cachedDoubleForField(7, 0)));
    EXPECT_EQ(p.plot->cachedNumberForField(7, 0), std::nullopt);
}

// "<i4" is a little-endian 4-byte integer type. The cache reads only its double and decimal
// formats, so both accessors must raise with this reason rather than reinterpret the bytes.
TEST(CPTPlotCache, AFieldOfAnotherFormatRaisesWhenRead) {
    PlotWithSource p;
    p.plot->cacheNumbers(Value(numbers({1, 2})), 0);
    p.plot->cachedNumbersForField(0)->setDataType(CPTNumericDataTypeFromString("<i4"));
    for (const auto& read : {std::function<void()>([&] { p.plot->cachedDoubleForField(0, 0); }),
                             std::function<void()>([&] { p.plot->cachedDecimalForField(0, 0); })}) {
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const CPTException& e) {
            EXPECT_EQ(e.reason(), "Unsupported data type format");
        }
    }
}

// The fake's answers are overridden per case to check what the cache does with answers of the
// wrong type or length.
TEST(CPTPlotCache, AnswersOfTheWrongKindOrSize) {
    // A string for a list of numbers is refused.
    {
        // Answers the numbers request with a string instead of a list of numbers, which reloadData
        // must reject.
        struct StringSource : FakeDataSource {
            std::optional<Value> numbersForPlot(CPTPlot&, std::uint64_t, NSRange) override {
                return Value("1, 2");
            }
        };
        PlotWithSource p;
        // The local handle keeps this source alive for the block, since the plot does not.
        auto source = std::make_shared<StringSource>();
        source->records = 2;
        p.plot->setDataSource(source);
        try {
            p.plot->reloadData();
            ADD_FAILURE() << "no exception";
        } catch (const CPTException& e) {
            EXPECT_EQ(e.reason(), "Unsupported number array format");
        }
    }
    // Short answers are padded with missing values, long ones cut; strings inside are missing.
    for (Answer answer : {Answer::Doubles, Answer::Numbers, Answer::Data}) {
        SCOPED_TRACE(int(answer));
        PlotWithSource p;
        p.source->records = 4;
        p.source->answers = {answer};
        p.source->fields = {{0, {Value(1.0), Value("two")}}, {1, numbers({1, 2, 3, 4})}};
        p.plot->reloadData();
        expectSamples(doublesOf(*p.plot, 0, 4), {1, kNaN, kNaN, kNaN});
    }
    // Nothing behind the doubles is no data.
    PlotWithSource p;
    p.source->records = 2;
    p.source->answers = {Answer::Doubles};
    // The fake answers the doubles request with nothing. That leaves no field 0 and a count of 0,
    // not 2 records of NaN.
    p.source->nullDoubles = true;
    p.plot->reloadData();
    EXPECT_EQ(p.plot->cachedNumbersForField(0), nullptr);
    EXPECT_EQ(p.plot->cachedDataCount(), 0u);
}

// With 2 records, writing one fill at index 1 makes a list of 2, with a null entry at index 0.
// There is no fake answer here, so the count comes from the records alone.
TEST(CPTPlotCache, ListsAtAnIndexGrowToTheRecordCount) {
    PlotWithSource p;
    p.source->records = 2;
    auto fill = CPTFill::fillWithColor(CPTColor::redColor());
    p.plot->cacheArray({CPTPlotObject(fill)}, "fills", 1);
    ASSERT_NE(p.plot->cachedArrayForKey("fills"), nullptr);
    EXPECT_EQ(p.plot->cachedArrayForKey("fills")->size(), 2u);
    EXPECT_TRUE(p.plot->cachedValueForKey("fills", 0)->isNull());
    // The records grew: the list grows with null entries before it is written past its old end.
    p.source->records = 4;
    // The records grew to 4, so the list first grows to 4. The three entries go to indexes 2, 3
    // and 4, and the one at 4 is dropped. Index 1 keeps the first fill and index 3 holds the nil
    // marker.
    p.plot->cacheArray({CPTPlotObject(fill), CPTPlotObject::nilData(), CPTPlotObject(fill)}, "fills", 2);
    const CPTPlotObjectList& list = *p.plot->cachedArrayForKey("fills");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].object<CPTFill>(), fill);
    EXPECT_TRUE(list[3].isNilData());
    EXPECT_EQ(p.plot->cachedDataCount(), 4u);
    // Index 4 is past the list and "strokes" was never cached, so both reads give no value.
    EXPECT_EQ(p.plot->cachedValueForKey("fills", 4), std::nullopt);
    EXPECT_EQ(p.plot->cachedValueForKey("strokes", 0), std::nullopt);
    // The nil marker is one object, distinct from the null entry.
    EXPECT_EQ(CPTPlotObject::nilData(), CPTPlotObject(CPTPlotObject::NilData{}));
    EXPECT_FALSE(CPTPlotObject::nilData() == CPTPlotObject());
}

// Field 0 holds only NaN, so it has no extent. Field 1 skips infinity and spans 2 to 5, giving
// location 2 and length 3. The y coordinate follows field 1, and x, with no extent in field 0, has
// none.
TEST(CPTPlotCache, ExtentsOfFieldsAndCoordinates) {
    PlotWithSource p;
    p.plot->reloadData(); // the source has no records
    p.plot->cacheNumbers(Value(numbers({kNaN, kNaN})), 0);
    p.plot->cacheNumbers(Value(numbers({3, 5, 2, std::numeric_limits<double>::infinity()})), 1);
    EXPECT_EQ(p.plot->plotRangeForField(0), nullptr);
    auto y = p.plot->plotRangeForCoordinate(CPTCoordinateY);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->locationDouble(), 2);
    EXPECT_EQ(y->lengthDouble(), 3);
    EXPECT_EQ(p.plot->plotRangeForCoordinate(CPTCoordinateX), nullptr);
    // The same in decimals.
    p.plot->setCachePrecision(CPTPlotCachePrecisionDecimal);
    y = p.plot->plotRangeForField(1);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->locationDecimal(), Decimal::fromInt64(2));
    EXPECT_EQ(y->lengthDecimal(), Decimal::fromInt64(3));
}

// Each case writes raw doubles into field 1 and checks the extent for both precisions.
TEST(CPTPlotCache, ExtentsSkipMissingAndInfiniteSamplesAnywhere) {
    // The samples go in as raw doubles, so NaN, infinities and signed zeros reach the cache as they are.
    auto bytesOf = [](const std::vector<double>& values) {
        CPTNumericData::Bytes bytes(values.size() * sizeof(double));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A long field: the least value in the last place, the greatest early, missing and infinite ones
    // between them, and a count that leaves a few samples past whole groups of four.
    std::vector<double> longField;
    longField.reserve(1001);
    // Every seventh sample is NaN, and other multiples of 11 are plus infinity for odd i and minus
    // infinity for even i. The rest lie between 10 and 90. 1001 samples are 250 groups of four
    // plus one.
    for (int i = 0; i < 1001; ++i)
        longField.push_back(i % 7 == 0 ? kNaN : i % 11 == 0 ? (i % 2 ? inf : -inf) : 50 + 40 * std::sin(i));
    // Index 2 is neither a multiple of 7 nor of 11, so 1e6 replaces a finite sample and becomes
    // the greatest. The last index, 1000, is neither either, so -1e6 becomes the least, giving
    // length 2e6.
    longField[2] = 1e6;
    longField.back() = -1e6;
    struct Case {
        const char* name;
        std::vector<double> samples;
        bool none;
        double location, length;
        bool negativeZeroLocation;
    };
    // In the first case the finite samples are 4, -3, 7, 2 and 5, so the extent runs from -3 to 7,
    // with length 10. In the last-places case -9 sits at index 8 and 10 at index 9, giving length
    // 19. A single sample gives length 0.
    const Case cases[] = {
        {"missing and infinite skipped", {kNaN, inf, -inf, 4, -3, kNaN, 7, 2, 5}, false, -3, 10, false},
        {"only missing and infinite", {kNaN, inf, -inf, kNaN, inf}, true, 0, 0, false},
        {"one sample", {5}, false, 5, 0, false},
        {"least and greatest in the last places", {1, 2, 3, 4, 5, 6, 7, 8, -9, 10}, false, -9, 19, false},
        {"a long field", longField, false, -1e6, 2e6, false},
        // Zeros of both signs compare equal; the first one in the field is the extent's end.
        {"the first zero kept: positive", {5, 0.0, 7, 8, -0.0, 9}, false, 0, 9, false},
        {"the first zero kept: negative", {5, -0.0, 7, 8, 0.0, 9}, false, 0, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotWithSource p;
        // The reload with no records comes first, so the raw write below is all field 1 holds.
        p.plot->reloadData();
        p.plot->cacheNumbers(bytesOf(c.samples), 1);
        auto range = p.plot->plotRangeForField(1);
        if (c.none) {
            EXPECT_EQ(range, nullptr);
            continue;
        }
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->locationDouble(), c.location);
        EXPECT_EQ(range->lengthDouble(), c.length);
        // Only zero locations can differ in sign, and EXPECT_EQ treats 0.0 and -0.0 as equal, so
        // signbit tells which zero was kept.
        if (c.location == 0) {
            EXPECT_EQ(std::signbit(range->locationDouble()), c.negativeZeroLocation);
        }
        // Decimals skip the missing samples too and find the same extent.
        p.plot->setCachePrecision(CPTPlotCachePrecisionDecimal);
        auto decimal = p.plot->plotRangeForField(1);
        ASSERT_NE(decimal, nullptr);
        EXPECT_EQ(decimal->locationDouble(), c.location);
        EXPECT_EQ(decimal->lengthDouble(), c.length);
    }
}

// A new plot starts out needing a reload. Reading the count reloads it and clears the flag, and
// marking it stale makes the next extent read fetch the new 5.
TEST(CPTPlotCache, StaleDataReloadsWhenItIsRead) {
    PlotWithSource p;
    p.source->records = 2;
    p.source->answers = {Answer::Numbers};
    p.source->fields = {{0, numbers({1, 2})}, {1, numbers({3, 4})}};
    EXPECT_TRUE(p.plot->dataNeedsReloading());
    EXPECT_EQ(p.plot->cachedDataCount(), 2u);
    EXPECT_FALSE(p.plot->dataNeedsReloading());
    p.source->fields[0] = numbers({5, 9});
    p.plot->setDataNeedsReloading();
    auto x = p.plot->plotRangeForField(0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->locationDouble(), 5);
    // Drawing reloads too, and tells the delegate when it is done.
    struct Delegate : CPTPlotDelegate {
        int finished = 0;
        bool didFinishDrawing(CPTPlot&) override { return ++finished; }
    };
    auto delegate = std::make_shared<Delegate>();
    p.plot->setDelegate(delegate);
    p.source->fields[0] = numbers({6, 9});
    p.plot->setDataNeedsReloading();
    auto rc = gfx::makeRecordingContext();
    // Drawing in a recording context must reload the stale data first, so field 0 reads 6
    // afterwards.
    p.plot->drawInContext(*rc.context);
    EXPECT_EQ(p.plot->cachedDoubleForField(0, 0), 6);
    EXPECT_EQ(delegate->finished, 1);
}

// Field 1 starts as {4, 5, 6}, with location 4 and length 2. After reloading with {-4, 5, 6} it
// runs from -4 to 6, length 10. Writing 30 at record 1 gives {4, 30, 6}, length 26. Inserting 40
// gives {4, 40, 5, 6}, length 36. Deleting record 0 leaves {5, 6}, length 1.
TEST(CPTPlotCache, AFieldsExtentFollowsEveryChangeOfItsNumbers) {
    // Each change comes after the extent was asked for once (and kept); the next answer is the new one.
    struct Case {
        const char* name;
        std::function<void(PlotWithSource&)> change;
        double location, length;
    };
    const Case cases[] = {
        {"reloaded from the source",
         [](PlotWithSource& p) {
             p.source->fields[1] = numbers({-4, 5, 6});
             p.plot->reloadData();
         },
         -4, 10},
        {"the field replaced",
         [](PlotWithSource& p) {
             p.plot->cacheNumbers(Value(numbers({7, 9, 8})), 1);
         },
         7, 2},
        {"samples written in place",
         [](PlotWithSource& p) { p.plot->cacheNumbers(Value(numbers({30})), 1, 1); }, 4, 26},
        {"records inserted",
         [](PlotWithSource& p) {
             p.source->records = 4;
             p.source->fields[1] = numbers({4, 40, 5, 6});
             p.plot->insertDataAtIndex(1, 1);
         },
         4, 36},
        {"records deleted", [](PlotWithSource& p) { p.plot->deleteDataInIndexRange(NSMakeRange(0, 1)); }, 5,
         1},
        {"the fields' data dropped and fetched again",
         [](PlotWithSource& p) {
             p.source->fields[1] = numbers({1, 2, 3});
             p.plot->reloadPlotData();
         },
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotWithSource p;
        p.source->records = 3;
        p.source->answers = {Answer::Doubles};
        p.source->fields = {{0, numbers({1, 2, 3})}, {1, numbers({4, 5, 6})}};
        p.plot->reloadData();
        // Asking twice gives the plot a chance to keep the extent, so the change below must
        // replace any kept answer.
        for (int asked = 0; asked < 2; ++asked) {
            auto before = p.plot->plotRangeForField(1);
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(before->locationDouble(), 4);
            EXPECT_EQ(before->lengthDouble(), 2);
        }
        c.change(p);
        auto after = p.plot->plotRangeForField(1);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->locationDouble(), c.location);
        EXPECT_EQ(after->lengthDouble(), c.length);
        // The y coordinate's extent follows field 1 through the same change.
        EXPECT_EQ(p.plot->plotRangeForCoordinate(CPTCoordinateY)->locationDouble(), c.location);
    }
}
