// Tables driven headless: only visible cells exist, taps select, a swipe offers deletion, rich text views.
#include "platform/ui/TableView.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

// A data source and delegate over the vector names: row counts and cell texts follow it, row 0
// asks for a taller height, every row can be edited, and a committed delete changes the vector and
// then the table.
struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> names;
    std::vector<IndexPath> selected;
    // Counts each cell this object configures, including cells built by a direct call rather than
    // one from the table.
    int made = 0;
    int numberOfRowsInSection(TableView&, int) override { return int(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Row", ip);
        cell->textLabel().setText(names[size_t(ip.row)]);
        ++made;
        return cell;
    }
    bool canEditRowAtIndexPath(TableView&, IndexPath) override { return true; }
    // Only Delete acts. The name is erased before deleteRowsAtIndexPaths so that, when the table
    // asks again, numberOfRowsInSection already returns one row fewer (9999 after one delete).
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, IndexPath ip) override {
        if (style != TableViewCellEditingStyle::Delete)
            return;
        names.erase(names.begin() + ip.row);
        table.deleteRowsAtIndexPaths({ip}, true);
    }
    // Row 0 is 60 points. The -1 leaves every other row at the table's own height, which the
    // content-size check below shows to be 44.
    double heightForRowAtIndexPath(TableView&, IndexPath ip) override { return ip.row == 0 ? 60 : -1; }
    void didSelectRowAtIndexPath(TableView&, IndexPath ip) override { selected.push_back(ip); }
};

// Each test starts with a 10000-row table filling the 320 by 480 window, with its identifier set
// and its rows loaded by the drain.
struct Table : ::testing::Test {
    host::HeadlessHost host{{320, 480}};
    Driver driver{host.window(), host};
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
    Rows rows;
    void SetUp() override {
        for (int i = 0; i < 10000; ++i)
            rows.names.push_back("Row " + std::to_string(i));
        table->setIdentifier("table");
        host.window().addSubview(table);
        // The data source and delegate are raw pointers to rows, which lives as long as the
        // fixture and so outlives each test.
        table->setDataSource(&rows);
        table->setTableDelegate(&rows);
        host.drain();
    }
};

TEST_F(Table, OnlyTheVisibleRowsHaveCellsWhileScrollingFiftyScreens) {
    // One 60-point row plus 9999 rows of 44 points: 60 + 439956 = 440016.
    EXPECT_EQ(table->contentSize().height, 60 + 9999 * 44);
    // 480 / 44 is 10 in integer division. The 2 allows for rows cut off at the top and bottom
    // edges, so at most 12 cells.
    size_t fit = size_t(480 / 44) + 2;
    EXPECT_LE(table->visibleCells().size(), fit);
    for (int screen = 1; screen <= 50; ++screen) {
        // Offsets run from 480 to 24000 in steps of one screen, and each drain lets the table
        // recycle cells before they are counted.
        table->setContentOffset({0, screen * 480.0});
        host.drain();
        ASSERT_LE(table->cellCount(), fit) << "screen " << screen;
    }
    auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // 50 screens down: 24000 points, minus the taller first row.
    EXPECT_EQ(visible.front().row, (24000 - 60) / 44 + 1);
    EXPECT_EQ(driver.text(table->cellForRowAtIndexPath(visible.front())),
              rows.names[size_t(visible.front().row)]);
}

TEST_F(Table, ACellAskedDirectlyIsSizedToTheTableAndTheRow) {
    // The data source is called directly, yet the dequeued cell is still sized from the index
    // path: 320 wide and 60 high for row 0, with a label 290 wide.
    auto cell = rows.cellForRowAtIndexPath(*table, {0, 0});
    EXPECT_EQ(cell->bounds().size, (Size{320, 60}));
    EXPECT_EQ(cell->textLabel().frame().size.width, 320 - 30);
}

// Selection is single: a second tap replaces the first, and the delegate hears each tap in order.
TEST_F(Table, ATapSelectsTheRowUnderTheFinger) {
    driver.tapText("Row 3");
    ASSERT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(rows.selected[0], (IndexPath{0, 3}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    driver.tapText("Row 1");
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
    // Without animation, the drain is enough for row 500 to become the first visible row at the
    // top edge.
    table->scrollToRowAtIndexPath({0, 500}, TableViewScrollPosition::Top, false);
    host.drain();
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, 500}));
}

// A left swipe only offers the delete button, without selecting the row. Tapping the confirmation
// runs Rows::commitEditingStyle, which moves later rows up so "Row 3" now sits at row 2.
TEST_F(Table, SwipeToDeleteRemovesTheRow) {
    TableViewCell* cell = table->cellForRowAtIndexPath({0, 2});
    ASSERT_NE(cell, nullptr);
    driver.swipe(cell, SwipeLeft);
    ASSERT_EQ(table->rowShowingDelete(), (IndexPath{0, 2}));
    EXPECT_TRUE(rows.selected.empty());
    driver.tap("deleteConfirmation");
    EXPECT_EQ(rows.names.size(), 9999u);
    EXPECT_EQ(driver.text(table->cellForRowAtIndexPath({0, 2})), "Row 3");
    EXPECT_FALSE(table->rowShowingDelete());
    EXPECT_TRUE(rows.selected.empty());
}

// Twenty lines overflow a 100-point view. A 50-point wheel scroll moves the offset by exactly 50.
// A 10-point image drawn at scale 2 is 20 pixels wide, red at its centre pixel and transparent in
// the corner outside the ellipse.
TEST(TextViewTest, RichTextSetsTheContentHeightAndDraws) {
    host::HeadlessHost host{{200, 100}};
    auto view = std::make_shared<TextView>(Rect{0, 0, 200, 100});
    host.window().addSubview(view);
    gfx::RichText text;
    for (int i = 0; i < 20; ++i)
        text.append("A line of help text\n");
    view->setAttributedText(text);
    host.drain();
    EXPECT_GT(view->contentSize().height, 200);
    Driver driver(host.window(), host);
    EXPECT_TRUE(driver.scrollWheel(view.get(), {0, 50}));
    EXPECT_EQ(view->contentOffset().y, 50);
    gfx::Image badge = drawImage({10, 10}, 2, [](gfx::Context& ctx) {
        ctx.setFillColor(gfx::Color{1, 0, 0, 1});
        ctx.fillEllipseInRect({0, 0, 10, 10});
    });
    EXPECT_EQ(badge.pixelWidth(), 20);
    EXPECT_EQ(badge.pixel(10, 10), (gfx::Color{1, 0, 0, 1}));
    EXPECT_EQ(badge.pixel(0, 0).alpha, 0);
}

// The content height is measured again both when new text is set and when the frame width changes.
TEST(TextViewTest, ANewTextOrWidthIsLaidOutAfresh) {
    host::HeadlessHost host{{400, 300}};
    auto view = std::make_shared<TextView>(Rect{0, 0, 400, 100});
    host.window().addSubview(view);
    auto lines = [](int n) {
        gfx::RichText text;
        for (int i = 0; i < n; ++i)
            text.append("A line of result text\n");
        return text;
    };
    view->setAttributedText(lines(20));
    host.drain();
    const double tall = view->contentSize().height;
    view->setAttributedText(lines(2));
    host.drain();
    const double shortText = view->contentSize().height;
    // Two lines against twenty: four times the short height still falls below the tall one.
    EXPECT_LT(shortText * 4, tall);
    // One long paragraph wraps onto more lines in a narrower view.
    gfx::RichText paragraph;
    // Three unbreakable 40-character words joined by spaces, so line breaks can only fall at the
    // two spaces.
    paragraph.append(std::string(40, 'w') + " " + std::string(40, 'w') + " " + std::string(40, 'w'));
    view->setAttributedText(paragraph);
    host.drain();
    const double wide = view->contentSize().height;
    // At 120 points the words can no longer share lines as they did at 400.
    view->setFrame({0, 0, 120, 100});
    host.drain();
    EXPECT_GT(view->contentSize().height, wide);
}

// A screen sets its texts again on every run, a message while it computes and then its result: an
// equal text keeps its layout, while a text that differs in any one detail is laid out and drawn anew.
TEST(TextViewTest, AnEqualTextKeepsItsLayoutAndAnyDifferenceIsDrawn) {
    host::HeadlessHost host{{300, 200}};
    auto view = std::make_shared<TextView>(Rect{0, 0, 300, 200});
    host.window().addSubview(view);
    Driver driver(host.window(), host);
    // A solid 12 by 12 bitmap at scale 1, so two dots differ only in colour.
    auto dot = [](gfx::Color c) {
        return drawImage({12, 12}, 1, [c](gfx::Context& ctx) {
            ctx.setFillColor(c);
            ctx.fillRect({0, 0, 12, 12});
        });
    };
    const gfx::Image red = dot({1, 0, 0, 1});
    // Builds the same text on every call: a tab-stop paragraph, one attributed line, a two-row
    // table and an image. The change is applied to those parts first, so each case alters exactly
    // one detail.
    auto make = [&](const std::function<void(gfx::TextAttributes&, gfx::ParagraphStyle&, gfx::TableBlock&,
                                             gfx::Image&)>& change) {
        gfx::TextAttributes a;
        gfx::ParagraphStyle p;
        p.tabStops = {{120, gfx::TextAlignment::Left}};
        gfx::TableBlock t;
        t.rows = {{"", "Sample"}, {"Obs.", "5"}};
        // Copies red. Only the "image" case swaps in a new bitmap of the same size.
        gfx::Image image = red;
        change(a, p, t, image);
        gfx::RichText text;
        text.setParagraphStyle(p);
        text.append("Test\tstatistics\n", a);
        text.appendTable(t);
        text.append("\n");
        text.appendImage(image, {0, 0, 12, 12});
        return text;
    };
    const auto same = [](gfx::TextAttributes&, gfx::ParagraphStyle&, gfx::TableBlock&, gfx::Image&) {};
    // Drains before the screenshot so any pending layout and drawing is included.
    auto picture = [&] {
        host.drain();
        return driver.screenshot();
    };
    // Compares pixel by pixel over a's size. Both images are screenshots of the same window.
    auto differs = [](const gfx::Image& a, const gfx::Image& b) {
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return true;
        return false;
    };
    struct Case {
        const char* name;
        std::function<void(gfx::TextAttributes&, gfx::ParagraphStyle&, gfx::TableBlock&, gfx::Image&)> change;
    };
    const std::vector<Case> cases{
        {"colour",
         [](auto& a, auto&, auto&, auto&) {
             a.color = {0, 0, 1, 1};
         }},
        {"bold", [](auto& a, auto&, auto&, auto&) { a.bold = true; }},
        {"tab stop",
         [](auto&, auto& p, auto&, auto&) {
             p.tabStops = {{200, gfx::TextAlignment::Left}};
         }},
        {"table cell", [](auto&, auto&, auto& t, auto&) { t.rows[1][1] = "6"; }},
        {"header background",
         [](auto&, auto&, auto& t, auto&) {
             t.headerBackground = gfx::Color{1, 1, 0, 1};
         }},
        // Another bitmap of the same size is another image, whatever pixels it has.
        {"image",
         [&](auto&, auto&, auto&, auto& image) {
             image = dot({0, 0.6, 0, 1});
         }},
    };
    // Each case starts again from the unchanged text, so "before" is the same picture for every
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setAttributedText(make(same));
        const gfx::Image before = picture();
        // Built again alike, the text is the same text: the view keeps what it laid out, also across
        // a message shown in between.
        EXPECT_TRUE(make(same) == view->attributedText());
        view->setAttributedText(make(same));
        EXPECT_FALSE(differs(before, picture()));
        // Plain text replaces the rich text, so the message gives a different picture that later
        // steps compare against.
        view->setText("Calculating...");
        EXPECT_EQ(view->text(), "Calculating...");
        const gfx::Image message = picture();
        EXPECT_TRUE(differs(before, message));
        view->setAttributedText(make(same));
        EXPECT_FALSE(differs(before, picture()));
        // The changed text must compare unequal, otherwise the view could keep its old layout.
        const gfx::RichText changed = make(c.change);
        EXPECT_FALSE(changed == view->attributedText());
        view->setAttributedText(changed);
        EXPECT_TRUE(view->attributedText() == changed);
        const gfx::Image after = picture();
        EXPECT_TRUE(differs(before, after));
        // Back to the message, then to the changed text: each is drawn as it was.
        view->setText("Calculating...");
        // The message is drawn exactly as before, whatever text preceded it.
        EXPECT_FALSE(differs(message, picture()));
        view->setAttributedText(changed);
        EXPECT_FALSE(differs(after, picture()));
    }
}

} // namespace

namespace {

// Row 0 offers Insert and the other rows offer Delete. An insert commit is only recorded, while a
// delete commit goes through Rows and erases the name.
TEST_F(Table, EditingShowsDeleteAndInsertControlsThatCommit) {
    struct Styles : Rows {
        std::vector<IndexPath> inserted;
        TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath ip) override {
            return ip.row == 0 ? TableViewCellEditingStyle::Insert : TableViewCellEditingStyle::Delete;
        }
        void commitEditingStyle(TableView& t, TableViewCellEditingStyle style, IndexPath ip) override {
            if (style == TableViewCellEditingStyle::Insert)
                inserted.push_back(ip);
            else
                Rows::commitEditingStyle(t, style, ip);
        }
    } styles;
    styles.names = {"A", "B", "C"};
    table->setDataSource(&styles);
    table->setTableDelegate(&styles);
    // Editing is switched on without animation, and the drain lays out the controls before they
    // are read.
    table->setEditing(true, false);
    host.drain();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->editingControl(), TableViewCellEditingStyle::Insert);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->editingControl(), TableViewCellEditingStyle::Delete);
    // The text moves right to make room for the control.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel().convertPointToView({0, 0}, table.get()).x,
              38 + 15);
    // Tapping the insert control commits straight away, without a confirmation step.
    driver.tap(table->cellForRowAtIndexPath({0, 0})->viewWithIdentifier("editingInsert"));
    EXPECT_EQ(styles.inserted, (std::vector<IndexPath>{{0, 0}}));
    // The delete control on row 2 ("C") only shows the confirmation. The name is removed only
    // after the confirmation tap.
    driver.tap(table->cellForRowAtIndexPath({0, 2})->viewWithIdentifier("editingDelete"));
    ASSERT_EQ(table->rowShowingDelete(), (IndexPath{0, 2}));
    driver.tap("deleteConfirmation");
    EXPECT_EQ(styles.names, (std::vector<std::string>{"A", "B"}));
    table->setEditing(false, false);
    host.drain();
    // Leaving editing takes the controls away from every row.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->editingControl(), TableViewCellEditingStyle::None);
    // None of the taps on editing controls or confirmations selected a row.
    EXPECT_TRUE(styles.selected.empty());
}

} // namespace
