// The Browse grid on a table of 100,000 rows in the real window, used as a user would: Ctrl+End, Ctrl+Home,
// PageDown and the arrows, the wheel, the scroll bar's thumb dragged and its track clicked, the window
// resized. Whatever brings them into view, the rows shown are drawn whole, every cell with its text (read
// from the window's picture). A filter applied while the grid is scrolled down, and a workspace opened after
// another, show the grid from its first row with nothing selected.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include "app/BrowseGridCells.h"
#include "app/BrowseViewController.h"
#include "platform/ui/ScrollBar.h"

#include <QMouseEvent>

namespace {

using namespace window_test;

const std::vector<std::string> kLongNames = {"Id", "Even", "A", "B", "C", "D"};

std::string longValue(int64_t row, size_t column) {
    if (column == 1)
        return row % 2 == 0 ? "yes" : "no";
    return kLongNames[column] + std::to_string(row);
}

// A workspace of `rows` rows of the columns above, written as an import writes its rows.
void makeLongWorkspace(const std::string& file, int64_t rows) {
    Model m;
    openWorkspaceFile(m, file);
    m.setWritesWithoutSync(true);
    m.addColumns(kLongNames);
    const auto columns = m.columns();
    Model::RowBatch batch;
    batch.start(1, columns);
    std::vector<std::string> data(kLongNames.size());
    for (int64_t r = 1; r <= rows; ++r) {
        for (size_t k = 0; k < kLongNames.size(); ++k)
            data[k] = longValue(r, k);
        batch.add(data);
        if (batch.rows() == Model::rowsPerCellRecord() || r == rows) {
            m.addRows(batch);
            m.saveContext();
            batch.start(uint64_t(r + 1), columns);
        }
    }
    m.setWritesWithoutSync(false);
    for (auto& column : m.columns()) {
        m.basicStatsForColumn(*column);
        column->setVariableType(Model::guessTypeOfColumn(*column));
    }
    m.saveContext();
    m.closeStores();
}

class LongTable : public AppWindow {
  public:
    BrowseViewController& browse() { return *delegate().browseViewController(); }
    ui::CollectionView& grid() { return browse().collectionView(); }
    std::optional<ui::IndexPath> selected() { return browse().selectedCell(); }
    ui::ScrollBar& bar(const char* identifier) {
        auto* found = dynamic_cast<ui::ScrollBar*>(find(identifier));
        EXPECT_NE(found, nullptr) << identifier;
        return *found;
    }

    void open(const std::string& name) {
        delegate().applicationOpenURL(doc(name), {});
        ASSERT_TRUE(until([&] { return tabs().selectedIndex() == 1; })) << "Browse was not shown";
        settle();
    }

    // The data rows wholly in view below the names, by section.
    std::vector<int> sectionsInView() {
        grid().layoutIfNeeded();
        std::vector<int> out;
        const ui::Rect b = grid().bounds();
        for (auto* cell : grid().visibleCells()) {
            auto ip = grid().indexPathForCell(cell);
            if (!ip || ip->section == 0 || ip->row != 0)
                continue;
            const ui::Rect f = cell->frame();
            if (f.minY() >= b.minY() + BrowseViewController::kNamesHeight - 0.5 && f.maxY() <= b.maxY() + 0.5)
                out.push_back(ip->section);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every row in view is drawn whole: its number and each cell's text in the tree and in ink in the
    // window's picture (the columns wholly in view; the one cut at an edge in the tree). Answers the numbers
    // of the rows in view.
    std::vector<int64_t> rowsDrawnWhole(const std::string& picture) {
        const auto sections = sectionsInView();
        EXPECT_FALSE(sections.empty()) << "no row in view";
        const QImage image = shot(picture);
        const ui::Rect b = grid().bounds();
        std::vector<int64_t> rows;
        for (int s : sections) {
            auto text = [&](int item) -> std::string {
                auto* cell = grid().cellForItemAtIndexPath({s, item});
                auto* label = cell ? dynamic_cast<ui::Label*>(cell->viewWithIdentifier("label")) : nullptr;
                return label ? label->text() : "<no cell>";
            };
            // A text in ink where its cell shows it.
            auto drawn = [&](int item, const std::string& expected) {
                auto* cell = grid().cellForItemAtIndexPath({s, item});
                return cell && holds(checkTexts(image, *cell), expected);
            };
            const int64_t row = std::stoll(text(0));
            rows.push_back(row);
            EXPECT_TRUE(drawn(0, std::to_string(row))) << "row number " << row << " not drawn";
            for (size_t k = 0; k < kLongNames.size(); ++k) {
                const double left =
                    BrowseViewController::kRowNumbersWidth + double(k) * BrowseViewController::kColumnWidth;
                const double right = left + BrowseViewController::kColumnWidth;
                if (right <= b.minX() + BrowseViewController::kRowNumbersWidth || left >= b.maxX())
                    continue;
                EXPECT_EQ(text(int(k) + 1), longValue(row, k))
                    << "row " << row << ", column " << kLongNames[k];
                if (left >= b.minX() + BrowseViewController::kRowNumbersWidth && right <= b.maxX()) {
                    EXPECT_TRUE(drawn(int(k) + 1, longValue(row, k))) << longValue(row, k) << " not drawn";
                }
            }
        }
        return rows;
    }

    // A press, moves and a release of the left button, as a drag with the mouse sends them.
    void drag(ui::Point from, ui::Point to, int steps = 8) {
        auto send = [&](QEvent::Type type, ui::Point p, Qt::MouseButtons buttons) {
            const QPointF at(p.x, p.y);
            QMouseEvent e(type, at, window()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &e);
            settle();
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove,
                 {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
                 Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

TEST_F(LongTable, EveryRowIsReachableByKeysWheelAndScrollBarAndDrawnWhole) {
    start();
    makeLongWorkspace(doc("long.ov"), 100000);
    open("long.ov");
    EXPECT_NE(browse().labelFileInfo().text().find("100000"), std::string::npos)
        << browse().labelFileInfo().text();
    ASSERT_EQ(grid().numberOfSections(), 100001);
    EXPECT_EQ(rowsDrawnWhole("long-top.png").front(), 1);

    // Keys: Ctrl+End selects the last cell and brings the last row into view, drawn whole.
    click(*grid().cellForItemAtIndexPath({1, 1}));
    EXPECT_EQ(selected(), (ui::IndexPath{1, 1}));
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(selected(), (ui::IndexPath{100000, 6}));
    EXPECT_EQ(rowsDrawnWhole("long-end.png").back(), 100000);
    // The last row stays the last: Down and PageDown go no further.
    press(Qt::Key_Down);
    press(Qt::Key_PageDown);
    EXPECT_EQ(selected(), (ui::IndexPath{100000, 6}));
    // Ctrl+Home back to the first cell; PageDown a view's worth of rows down, Down one more.
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(selected(), (ui::IndexPath{1, 1}));
    EXPECT_EQ(grid().contentOffset(), (ui::Point{0, 0}));
    press(Qt::Key_PageDown);
    const int page = selected()->section - 1;
    EXPECT_GE(page, 10);
    EXPECT_EQ(page, int((grid().bounds().height() - BrowseViewController::kNamesHeight) /
                        BrowseViewController::kRowHeight));
    press(Qt::Key_Down);
    EXPECT_EQ(selected(), (ui::IndexPath{page + 2, 1}));
    const auto afterKeys = rowsDrawnWhole("long-page-down.png");
    EXPECT_NE(std::find(afterKeys.begin(), afterKeys.end(), page + 2), afterKeys.end());

    // The wheel: ten notches down over the grid, then back up.
    const ui::Point over = middle(grid());
    const double before = grid().contentOffset().y;
    wheel(over, 10);
    EXPECT_GT(grid().contentOffset().y, before);
    rowsDrawnWhole("long-wheel.png");
    wheel(over, -1000);
    EXPECT_EQ(grid().contentOffset().y, 0);

    // The scroll bar: the thumb dragged to the bottom of its track shows the last row; a click on the
    // track above the thumb goes a page back.
    ui::ScrollBar& vertical = bar("verticalScrollBar");
    ASSERT_TRUE(vertical.thumbRect());
    const ui::Rect track = inWindow(vertical);
    const ui::Rect thumb = vertical.convertRectToView(*vertical.thumbRect(), nullptr);
    EXPECT_LT(thumb.height(), 40) << "the thumb of 100,000 rows is short";
    drag({thumb.midX(), thumb.midY()}, {thumb.midX(), track.maxY() + 20});
    EXPECT_EQ(grid().contentOffset().y, grid().clampedOffset({0, 1e12}).y);
    EXPECT_EQ(rowsDrawnWhole("long-bar-end.png").back(), 100000);
    const double atEnd = grid().contentOffset().y;
    click({track.midX(), track.minY() + 10});
    EXPECT_NEAR(atEnd - grid().contentOffset().y, grid().bounds().height() * 0.9, 1);
    const auto afterTrack = rowsDrawnWhole("long-bar-page.png");
    EXPECT_LT(afterTrack.back(), 100000);
    // Half way down the track: rows near the middle of the table.
    const ui::Rect thumbNow = vertical.convertRectToView(*vertical.thumbRect(), nullptr);
    drag({thumbNow.midX(), thumbNow.midY()}, {thumbNow.midX(), track.midY()});
    const auto middleRows = rowsDrawnWhole("long-bar-middle.png");
    EXPECT_NEAR(double(middleRows.front()), 50000, 2000);

    // Another window size: the rows in view are drawn whole there too, the last one included.
    for (auto [width, height] : {std::pair{800, 600}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_TRUE(resize(width, height));
        settle();
        rowsDrawnWhole("long-" + std::to_string(width) + ".png");
        // Where the columns are wider than the window, the bottom bar's thumb takes the grid across.
        ui::ScrollBar& horizontal = bar("horizontalScrollBar");
        EXPECT_EQ(horizontal.thumbRect().has_value(), width == 800);
        if (auto across = horizontal.thumbRect()) {
            const ui::Rect from = horizontal.convertRectToView(*across, nullptr);
            drag({from.midX(), from.midY()}, {inWindow(horizontal).maxX() + 20, from.midY()});
            EXPECT_EQ(grid().contentOffset().x, grid().clampedOffset({1e12, 0}).x);
            EXPECT_GT(grid().contentOffset().x, 0);
            rowsDrawnWhole("long-" + std::to_string(width) + "-across.png");
        }
        press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(rowsDrawnWhole("long-" + std::to_string(width) + "-end.png").back(), 100000);
    }
}

TEST_F(LongTable, AFilterAndAnotherWorkspaceShowTheGridFromItsFirstRowWithNothingSelected) {
    start();
    makeLongWorkspace(doc("first.ov"), 3000);
    makeLongWorkspace(doc("second.ov"), 200);
    open("first.ov");

    // Ten pages down with a cell selected, then a filter on Even through its editor.
    click(*grid().cellForItemAtIndexPath({1, 2}));
    for (int i = 0; i < 10; ++i)
        press(Qt::Key_PageDown);
    ASSERT_GT(grid().contentOffset().y, 100 * BrowseViewController::kRowHeight);
    ASSERT_TRUE(selected());
    auto* head = dynamic_cast<ColHeaderCell*>(grid().cellForItemAtIndexPath({0, 2}));
    ASSERT_NE(head, nullptr);
    click(head->button());
    ASSERT_TRUE(until([&] { return find("fieldConstant") != nullptr; })) << "the filter editor did not open";
    click(*find("fieldConstant"));
    type("yes");
    click(*findText("Apply"));
    ASSERT_TRUE(until([&] { return !browse().wheres().empty(); }));
    settle();
    EXPECT_EQ(grid().numberOfSections(), 1501);
    EXPECT_EQ(grid().contentOffset().y, 0);
    EXPECT_FALSE(selected());
    const auto filtered = rowsDrawnWhole("filtered-top.png");
    EXPECT_EQ(filtered.front(), 2);
    EXPECT_EQ(filtered.at(1), 4);

    // Scrolled down and across with a cell selected, another workspace opens at its first row and column.
    click(*grid().cellForItemAtIndexPath({1, 1}));
    ASSERT_TRUE(resize(800, 600));
    press(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(selected());
    ASSERT_GT(grid().contentOffset().y, 0);
    ASSERT_GT(grid().contentOffset().x, 0);
    open("second.ov");
    EXPECT_EQ(grid().contentOffset(), (ui::Point{0, 0}));
    EXPECT_FALSE(selected());
    EXPECT_TRUE(browse().wheres().empty());
    EXPECT_EQ(grid().numberOfSections(), 201);
    EXPECT_EQ(rowsDrawnWhole("second-top.png").front(), 1);
}

} // namespace
