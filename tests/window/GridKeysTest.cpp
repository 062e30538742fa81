// The Browse grid by keys in the real window, as in a spreadsheet: a click into a cell selects its text
// so that typing replaces it, Tab, Shift+Tab, Return and the arrows move on, Escape reverts, a new column
// name committed with Return keeps the selection in the names' row; Ctrl+C copies a block of cells as
// tab-separated text and Ctrl+V pastes such text (another program's included) in edit mode; a character
// typed on a selected cell outside edit mode starts editing it. The workspace file is read afterwards.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include "app/BrowseGridCells.h"
#include "app/BrowseViewController.h"

#include <QClipboard>
#include <QTimer>

namespace {

using namespace window_test;

class GridKeys : public AppWindow {
  public:
    BrowseViewController& browse() { return *delegate().browseViewController(); }
    ui::CollectionViewCell* cellAt(int section, int item) {
        browse().collectionView().layoutIfNeeded();
        return browse().collectionView().cellForItemAtIndexPath({section, item});
    }
    ui::TextField& fieldAt(int section, int item) {
        auto* cell = dynamic_cast<EditCell*>(cellAt(section, item));
        EXPECT_NE(cell, nullptr) << "no edit field at " << section << "," << item;
        static ui::TextField none;
        return cell ? cell->field() : none;
    }
    void edit() {
        ui::View* button = findText("Edit");
        ASSERT_NE(button, nullptr);
        click(*button);
        ASSERT_TRUE(until([&] { return browse().isEditing(); }));
        settle();
    }
    // Done, and the edited columns computed again.
    void done() {
        click(*findText("Done"));
        ASSERT_TRUE(until([&] { return !browse().isEditing() && !browse().isBusy(); }, 30));
        settle();
    }
    std::optional<ui::IndexPath> selected() { return browse().selectedCell(); }
};

TEST_F(GridKeys, TypingOverACellReplacesItAndTheKeysMoveAsInASpreadsheet) {
    start();
    openWorkspace("cells.ov", {"Age", "Weight"}, {{"21", "60"}, {"35", "72"}, {"40", "80"}});
    edit();

    // A click into 21 selects the whole text: "99.5" typed replaces it; Tab commits and moves right.
    click(*cellAt(1, 1));
    ASSERT_TRUE(fieldAt(1, 1).isFirstResponder());
    EXPECT_EQ(fieldAt(1, 1).selectedRange(), (ui::TextRange{0, 2}));
    {
        // As shown: the cell's border in the selection's blue, its text on the selection's tint.
        const QImage picture = shot("grid-editing.png");
        const ui::Rect cell = inWindow(*cellAt(1, 1));
        EXPECT_LT(distance(at(picture, int(cell.minX()) + 1, int(cell.midY())), Rgb{0, 122, 255}), 40);
        const Box field = boxOf(inWindow(fieldAt(1, 1)), picture);
        int tinted = 0;
        for (int y = field.y0; y < field.y1; ++y)
            for (int x = field.x0; x < field.x1; ++x)
                tinted += distance(at(picture, x, y), Rgb{179, 214, 255}) < 12;
        EXPECT_GT(tinted, 20) << "the selected text is not drawn on the selection's tint";
    }
    type("99.5");
    EXPECT_EQ(fieldAt(1, 1).text(), "99.5");
    press(Qt::Key_Tab);
    EXPECT_FALSE(fieldAt(1, 1).isFirstResponder());
    EXPECT_EQ(fieldAt(1, 1).text(), "99.5");
    EXPECT_EQ(selected(), (ui::IndexPath{1, 2}));

    // A character typed on the selected cell starts its edit with that character; Return commits and
    // moves down the column.
    type("7");
    EXPECT_EQ(fieldAt(1, 2).text(), "7");
    press(Qt::Key_Return);
    EXPECT_EQ(selected(), (ui::IndexPath{2, 2}));
    EXPECT_EQ(fieldAt(1, 2).text(), "7");

    // Escape reverts the cell being edited and keeps it selected.
    type("abc");
    press(Qt::Key_Escape);
    EXPECT_EQ(fieldAt(2, 2).text(), "72");
    EXPECT_FALSE(fieldAt(2, 2).isFirstResponder());
    EXPECT_EQ(selected(), (ui::IndexPath{2, 2}));

    // With no cell edited the arrows move between cells; Shift+Tab moves left; Return enters the cell
    // with its text selected.
    press(Qt::Key_Down);
    EXPECT_EQ(selected(), (ui::IndexPath{3, 2}));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(selected(), (ui::IndexPath{1, 2}));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (ui::IndexPath{1, 1}));
    press(Qt::Key_Return);
    ASSERT_TRUE(fieldAt(1, 1).isFirstResponder());
    EXPECT_EQ(fieldAt(1, 1).selectedRange(), (ui::TextRange{0, 4}));
    press(Qt::Key_Escape);

    // A column renamed with Return keeps the selection in the names' row: the next key does not land
    // in row 1.
    click(*cellAt(0, 1));
    ASSERT_TRUE(fieldAt(0, 1).isFirstResponder());
    type("Years");
    press(Qt::Key_Return);
    EXPECT_EQ(selected(), (ui::IndexPath{0, 1}));
    press(Qt::Key_Right);
    EXPECT_EQ(selected(), (ui::IndexPath{0, 2}));
    EXPECT_EQ(fieldAt(1, 1).text(), "99.5");

    // Ctrl+Q ends the app as closing the window does: what was edited is saved first.
    QTimer::singleShot(0, window(), [w = window()] { QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(host().exec(), 0);
    stop();
    EXPECT_EQ(columnNames(doc("cells.ov")), (std::vector<std::string>{"Years", "Weight"}));
    EXPECT_EQ(columnTexts(doc("cells.ov"), "Years"), (std::vector<std::string>{"99.5", "35", "40"}));
    EXPECT_EQ(columnTexts(doc("cells.ov"), "Weight"), (std::vector<std::string>{"7", "72", "80"}));
}

TEST_F(GridKeys, CopyAndPasteBlocksOfCellsAsTabSeparatedText) {
    start();
    openWorkspace("block.ov", {"Age", "Weight"}, {{"21", "60"}, {"35", "72"}, {"40", "80"}});

    // A block chosen with the arrows and Shift, copied as lines of tab-separated values.
    click(*cellAt(1, 1));
    EXPECT_EQ(selected(), (ui::IndexPath{1, 1}));
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "21\t60\n35\t72\n");

    // Outside edit mode nothing is pasted, and an alert says why.
    press(Qt::Key_V, Qt::ControlModifier);
    auto* alert = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(alert->message().find("edit mode"), std::string::npos) << alert->message();
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);

    // Another program's block pasted from the last row on: the rows it needs are added, and a value in
    // quotes keeps its tab.
    edit();
    click(*cellAt(3, 1));
    press(Qt::Key_Escape);
    QGuiApplication::clipboard()->setText("41\t\"a\tb\"\r\n55\t90\r\n");
    press(Qt::Key_V, Qt::ControlModifier);
    // The text pasted into the number variable Weight is kept, and told.
    auto* told = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->title(), "Value Kept as Text");
    press(Qt::Key_Return);
    EXPECT_EQ(front(), nullptr);
    // Pasted into a cell being edited, the block goes into the grid all the same.
    click(*cellAt(1, 2));
    ASSERT_TRUE(fieldAt(1, 2).isFirstResponder());
    QGuiApplication::clipboard()->setText("61\n62\n");
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(fieldAt(1, 2).text(), "61");
    EXPECT_EQ(fieldAt(2, 2).text(), "62");
    done();
    stop();
    EXPECT_EQ(columnTexts(doc("block.ov"), "Age"), (std::vector<std::string>{"21", "35", "41", "55"}));
    EXPECT_EQ(columnTexts(doc("block.ov"), "Weight"), (std::vector<std::string>{"61", "62", "a\tb", "90"}));
}

TEST_F(GridKeys, TypingOnASelectedCellOutsideEditModeStartsEditingItWithTheTypedText) {
    start();
    openWorkspace("typed.ov", {"Age", "Weight"}, {{"21", "60"}, {"35", "72"}, {"40", "80"}});
    // A value, then a column's name: edit mode comes on with the typed text in the cell, and Return
    // commits it as in edit mode.
    struct Case {
        const char* what;
        ui::IndexPath cell;
        const char* typed;
    };
    const Case cases[] = {
        {"a value", {2, 2}, "77.5"},
        {"a column's name", {0, 1}, "Years"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(browse().isEditing());
        click(*cellAt(c.cell.section, c.cell.row));
        EXPECT_EQ(selected(), c.cell);
        type(c.typed);
        EXPECT_TRUE(browse().isEditing());
        ASSERT_TRUE(fieldAt(c.cell.section, c.cell.row).isFirstResponder());
        EXPECT_EQ(fieldAt(c.cell.section, c.cell.row).text(), c.typed);
        shot(std::string("typed-") + (c.cell.section == 0 ? "name" : "value") + ".png");
        press(Qt::Key_Return);
        EXPECT_FALSE(fieldAt(c.cell.section, c.cell.row).isFirstResponder());
        done();
    }
    stop();
    EXPECT_EQ(columnNames(doc("typed.ov")), (std::vector<std::string>{"Years", "Weight"}));
    EXPECT_EQ(columnTexts(doc("typed.ov"), "Weight"), (std::vector<std::string>{"60", "77.5", "80"}));
}

} // namespace
