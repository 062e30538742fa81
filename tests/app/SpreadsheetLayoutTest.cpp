// The Browse grid's layout on a real collection view: origins, content size, pinned headers, the
// rectangle cache and when sizes are asked again.
#include "app/SpreadsheetLayout.h"
#include "platform/host/HeadlessHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace ui;

// The Browse sizes by default: column 0 50 wide, the others 150; row 0 50 high, the others 40.
struct Sizes : SpreadsheetLayoutDelegate {
    // Both size functions can be swapped per case; the fractional cases and the width-change test
    // replace them before or after show().
    std::function<double(uint64_t)> widthOf = [](uint64_t c) { return c == 0 ? 50.0 : 150.0; };
    std::function<double(uint64_t)> heightOf = [](uint64_t r) { return r == 0 ? 50.0 : 40.0; };
    int widthsAsked = 0;
    // Counts every width query in widthsAsked before answering from widthOf; heights are not
    // counted.
    double width(uint64_t column, CollectionView*) override {
        ++widthsAsked;
        return widthOf(column);
    }
    double height(uint64_t row, CollectionView*) override { return heightOf(row); }
};

// Each section is a grid row and each item a column: frameOf(2, 3) lands at column 3's origin 350
// and row 2's origin 90. The defaults give 30 rows and 20 columns, so the content is 50 + 19 * 150
// = 2900 wide and 50 + 29 * 40 = 1210 high.
struct Grid : CollectionViewDataSource {
    int sections = 30;
    int items = 20;
    std::function<int(int)> itemsOf; // a section's own count, where sections differ
    int numberOfSectionsInCollectionView(CollectionView&) override { return sections; }
    // When itemsOf is set, it overrides the uniform count section by section; the rectangle test
    // resets it to nullptr before each case so a ragged grid does not leak into the next.
    int numberOfItemsInSection(CollectionView&, int s) override { return itemsOf ? itemsOf(s) : items; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath ip) override {
        return view.dequeueReusableCellWithReuseIdentifier("Cell", ip);
    }
};

struct SpreadsheetLayoutTest : ::testing::Test {
    host::HeadlessHost host{{320, 480}};
    Sizes sizes;
    Grid grid;
    // The layout exists before any view, so a test can ask it for origins before show() ever runs.
    std::shared_ptr<SpreadsheetLayout> layout = std::make_shared<SpreadsheetLayout>();
    std::shared_ptr<CollectionView> view;

    // The delegate is set before the view is built. The host is drained only after the data source
    // is attached, so the first layout pass sees both the sizes and the counts.
    void show() {
        layout->setDelegate(&sizes);
        view = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, layout);
        host.window().addSubview(view);
        view->setDataSource(&grid);
        host.drain();
    }
    Rect frameOf(int section, int item) const {
        // Asks the layout itself, not an on-screen cell, so it answers for items outside the
        // bounds too.
        return layout->layoutAttributesForItemAtIndexPath({section, item})->frame;
    }
};

// A lone cell is both the header row and the header column, so it is the corner with zIndex 2, and
// the content is its own 50 by 50.
TEST_F(SpreadsheetLayoutTest, TheCornerAloneIsTheWholeGrid) {
    grid.sections = 1;
    grid.items = 1;
    show();
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{50, 50}));
    auto all = layout->layoutAttributesForElementsInRect({0, 0, 320, 480});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->zIndex, 2);
    EXPECT_EQ(all[0]->frame, (Rect{0, 0, 50, 50}));
}

TEST_F(SpreadsheetLayoutTest, OriginsAreTheSumsOfTheExtentsBeforeWhetherOrNotTheContentSizeWasAsked) {
    layout->setDelegate(&sizes);
    // Not yet in a collection view: nothing computed, origins filled on demand.
    EXPECT_EQ(layout->originForColumn(3), 350);
    EXPECT_EQ(layout->originForRow(2), 90);
    EXPECT_EQ(layout->originForColumn(1), 50);
    EXPECT_EQ(layout->originForRow(1), 50);
    EXPECT_EQ(layout->originForColumn(0), 0);
    show();
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{50 + 19 * 150, 50 + 29 * 40}));
    // Once the content size is computed, there is one origin per column (20) and one per row (30).
    EXPECT_EQ(layout->columnOrigins().size(), 20u);
    EXPECT_EQ(layout->rowOrigins().size(), 30u);
    EXPECT_EQ(layout->originForColumn(3), 350);
    EXPECT_EQ(layout->originForRow(2), 90);
    EXPECT_EQ(frameOf(2, 3), (Rect{350, 90, 150, 40}));
}

TEST_F(SpreadsheetLayoutTest, ALongGridFillsItsOriginsWithoutDeepRecursion) {
    layout->setDelegate(&sizes);
    // Row 100,000 starts at 50 + 99,999 * 40 = 4,000,010. Filling it leaves origins for rows 0
    // through 100,000 (100,001 entries), so the later row 50,000 is read from what is already
    // stored.
    EXPECT_EQ(layout->originForRow(100'000), 50 + 99'999 * 40.0);
    EXPECT_EQ(layout->rowOrigins().size(), 100'001u);
    EXPECT_EQ(layout->originForRow(50'000), 50 + 49'999 * 40.0);
}

TEST_F(SpreadsheetLayoutTest, HeadersArePinnedToTheContentOffsetAndTheBodyStays) {
    show();
    view->setContentOffset({500, 300});
    host.drain();
    struct Case {
        IndexPath ip;
        Point origin;
        int zIndex;
    };
    // At offset (500, 300), header-row items keep their x and have y pinned to 300. Header-column
    // items keep their y and have x pinned to 500. Column 2 starts at 200 and row 3 at 50 + 40 +
    // 40 = 130. The body item (10, 5) sits at 50 + 4 * 150 = 650, 50 + 9 * 40 = 410.
    const Case cases[] = {
        {{0, 0}, {500, 300}, 2}, // corner
        {{0, 2}, {200, 300}, 1}, // header row, column 2
        {{3, 0}, {500, 130}, 1}, // header column, row 3
        {{3, 2}, {200, 130}, 0}, // body
        {{10, 5}, {650, 410}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ip.section << "," << c.ip.row);
        auto a = layout->layoutAttributesForItemAtIndexPath(c.ip);
        EXPECT_EQ(a->frame.origin, c.origin);
        EXPECT_EQ(a->zIndex, c.zIndex);
        // The cells on screen show the same.
        if (auto* cell = view->cellForItemAtIndexPath(c.ip)) {
            EXPECT_EQ(cell->frame().origin, c.origin);
        }
    }
    // Drawn in zIndex order: the corner is the front-most cell.
    EXPECT_EQ(view->subviews().back().get(), view->cellForItemAtIndexPath({0, 0}));
}

TEST_F(SpreadsheetLayoutTest, TheSameRectangleGivesTheSameAttributesUntilAnInvalidation) {
    show();
    const Rect r = view->bounds();
    auto first = layout->layoutAttributesForElementsInRect(r);
    // In 320 by 480 at offset zero, columns 0 to 2 (edges 0, 50, 200, 350) and rows 0 to 11 (row
    // 11 starts at 450) meet the bounds.
    ASSERT_EQ(first.size(), 12u * 3u); // the rows and columns in view
    auto again = layout->layoutAttributesForElementsInRect(r);
    ASSERT_EQ(again.size(), first.size());
    // Identical pointers show that the second call handed back the cached objects rather than
    // building new ones.
    EXPECT_EQ(again.front().get(), first.front().get());
    EXPECT_EQ(again.back().get(), first.back().get());
    EXPECT_EQ(layout->layoutAttributesInRectCache(), r);

    // A bounds change (a scroll step) rebuilds them.
    view->setContentOffset({0, 40});
    host.drain();
    auto scrolled = layout->layoutAttributesForElementsInRect(view->bounds());
    EXPECT_NE(scrolled.front().get(), first.front().get());
    // After scrolling to (0, 40), the first answer is the corner, pinned to the new offset.
    EXPECT_EQ(scrolled.front()->frame.origin, (Point{0, 40}));

    // So does a reload with the bounds unchanged.
    view->reloadData();
    host.drain();
    auto reloaded = layout->layoutAttributesForElementsInRect(view->bounds());
    EXPECT_NE(reloaded.front().get(), scrolled.front().get());

    // Answers that nobody holds any more may be filled again; they still say what a fresh one says.
    first.clear();
    again.clear();
    scrolled.clear();
    reloaded.clear();
    for (Point o : {Point{150, 80}, Point{0, 0}, Point{300, 45}}) {
        view->setContentOffset(o);
        host.drain();
        for (const auto& a : layout->layoutAttributesForElementsInRect(view->bounds())) {
            auto fresh = layout->layoutAttributesForItemAtIndexPath(a->indexPath);
            ASSERT_EQ(a->frame, fresh->frame);
            ASSERT_EQ(a->zIndex, fresh->zIndex);
        }
    }

    // The invalidation clears only the attributes.
    layout->invalidateLayout();
    EXPECT_TRUE(layout->layoutAttributesCache().empty());
    EXPECT_EQ(layout->layoutAttributesInRectCache(), Rect{});
    // The content size survives an invalidation; only the attribute and rectangle caches are
    // emptied.
    EXPECT_NE(layout->contentSizeCache(), Size{});
}

// What a rectangle is answered: every item whose frame (where a header is, where it is pinned) meets it,
// by section and item, as a search of the whole grid finds them.
TEST_F(SpreadsheetLayoutTest, ARectangleGetsTheItemsWhoseFramesMeetIt) {
    struct Case {
        const char* name;
        Point offset;
        Rect rect; // the bounds where empty
        bool ragged = false, fractional = false;
    };
    const Case cases[] = {
        {"at the start", {0, 0}, {}},
        {"scrolled", {425, 333}, {}},
        {"at the end", {50 + 19 * 150 - 320, 50 + 29 * 40 - 480}, {}},
        {"a point in the body", {150, 80}, {400, 300, 1, 1}},
        {"a point on a border", {0, 0}, {200, 90, 1, 1}},
        {"a point in the pinned corner", {700, 400}, {710, 410, 1, 1}},
        {"a point under the pinned header row", {0, 200}, {260, 220, 1, 1}},
        {"past the content", {0, 0}, {5000, 5000, 100, 100}},
        {"wider than the content", {0, 0}, {-100, -100, 4000, 2000}},
        {"sections longer and shorter than the header row", {300, 0}, {}, true},
        {"fractional sizes", {401.5, 222.25}, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid.itemsOf = nullptr;
        if (c.ragged)
            grid.itemsOf = [](int s) { return s == 0 ? 20 : s % 3 == 0 ? 24 : s % 3 == 1 ? 5 : 0; };
        if (c.fractional) {
            sizes.widthOf = [](uint64_t col) { return col == 0 ? 50.5 : 150.25; };
            sizes.heightOf = [](uint64_t r) { return r == 0 ? 50.5 : 40.4; };
        }
        // A fresh layout and view per case keep caches and sizes from crossing cases; the old view
        // leaves the window at the end of each pass.
        layout = std::make_shared<SpreadsheetLayout>();
        show();
        view->setContentOffset(c.offset);
        host.drain();
        const Rect rect = c.rect.isEmpty() ? view->bounds() : c.rect;
        std::vector<std::pair<IndexPath, Rect>> expected, answered;
        // A brute-force walk over every index path, in section then item order, so the layout's
        // answer must come in that same order.
        for (int s = 0; s < grid.sections; ++s)
            for (int item = 0; item < (grid.itemsOf ? grid.itemsOf(s) : grid.items); ++item) {
                const Rect frame = frameOf(s, item);
                if (frame.intersects(rect))
                    expected.emplace_back(IndexPath{s, item}, frame);
            }
        for (const auto& a : layout->layoutAttributesForElementsInRect(rect))
            answered.emplace_back(a->indexPath, a->frame);
        EXPECT_EQ(answered, expected);
        // The cells on screen are those of the bounds' answer.
        if (c.rect.isEmpty()) {
            size_t shown = 0;
            for (const auto& [ip, frame] : expected) {
                auto* cell = view->cellForItemAtIndexPath(ip);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->frame(), frame);
                ++shown;
            }
            EXPECT_EQ(view->visibleCells().size(), shown);
        }
        view->removeFromSuperview();
    }
}

TEST_F(SpreadsheetLayoutTest, ANewRowRebuildsTheContentSizeAWidthChangeAloneDoesNot) {
    show();
    const Size before = layout->collectionViewContentSize();
    grid.sections = 31;
    view->reloadData();
    host.drain();
    EXPECT_EQ(layout->rowCountCache(), 31u);
    // The new row 30 is 40 high, so only the height grows, by 40.
    EXPECT_EQ(view->contentSize(), (Size{before.width, before.height + 40}));

    // Wider columns without a change of counts: the cached size and origins stay.
    sizes.widthOf = [](uint64_t c) { return c == 0 ? 50.0 : 200.0; };
    sizes.widthsAsked = 0;
    view->reloadData();
    host.drain();
    // The counts are unchanged, so the cached content width and column origins stay at the old
    // sizes: column 3 still starts at 350.
    EXPECT_EQ(view->contentSize().width, before.width);
    EXPECT_EQ(layout->originForColumn(3), 350);
    // Until the delegate clears the size itself.
    layout->setContentSizeCache({});
    layout->invalidateLayout();
    host.drain();
    // With the size cleared, the layout recomputes: 50 + 19 * 200 = 3850 wide, and column 3 now
    // starts at 50 + 200 + 200 = 450.
    EXPECT_EQ(view->contentSize().width, 50 + 19 * 200);
    EXPECT_EQ(layout->originForColumn(3), 450);
}

TEST_F(SpreadsheetLayoutTest, FractionalSizesGiveFramesWidenedToWholePoints) {
    sizes.widthOf = [](uint64_t c) { return c == 0 ? 50.5 : 150.25; };
    sizes.heightOf = [](uint64_t r) { return r == 0 ? 50.5 : 40.4; };
    show();
    struct Case {
        IndexPath ip;
        Rect frame;
    };
    // Each origin is rounded down and each far edge up. For item (2, 2), x runs 200.75 to 351,
    // giving 200 and a width of 151. y runs 90.9 to 131.3, giving 90 and a height of 42.
    const Case cases[] = {
        {{1, 1}, {50, 50, 151, 41}},  // (50.5, 50.5, 150.25, 40.4)
        {{2, 2}, {200, 90, 151, 42}}, // (200.75, 90.9, 150.25, 40.4)
        {{0, 0}, {0, 0, 51, 51}},     // (0, 0, 50.5, 50.5)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ip.section << "," << c.ip.row);
        EXPECT_EQ(frameOf(c.ip.section, c.ip.row), c.frame);
    }
}

} // namespace
