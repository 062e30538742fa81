// The result tables' parts: the table, the header strip and its rows, and their scrolling together.
#include "analysis/ResultTable.h"

#include "analysis/ScreenParts.h"

#include <cmath>
#include <numbers>

using screenparts::kHeaderColor;
using screenparts::kLevelColor;
using screenparts::setBorder;
using ui::Rect;

namespace resulttable {

namespace {

// Rotates p by a whole quarter turn; rounding cos and sin to -1, 0 or 1 keeps them exact, where
// cos(pi/2) would otherwise leave a tiny nonzero part. At pi/2, (30, 0) becomes (0, 30); at -pi/2,
// (0, 30) becomes (30, 0).
ui::Point turned(ui::Point p, double angle) {
    // Whole quarter turns only, so the components stay exact.
    const double c = std::round(std::cos(angle)), s = std::round(std::sin(angle));
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

} // namespace

std::shared_ptr<ui::TableView> makeTable() {
    // The 100 by 100 frame is only a start; the table's real size comes from the layout that
    // places it, such as placeUnderHeader.
    auto table = std::make_shared<ui::TableView>(Rect{0, 0, 100, 100}, ui::TableViewStyle::Plain);
    table->setIdentifier("tableResults");
    table->setTag(kTagResults);
    table->setAllowsSelection(false);
    // Its own scrolling and indicator are off because the table is as tall as its rows.
    table->setScrollEnabled(false);
    table->setShowsVerticalScrollIndicator(false);
    return table;
}

std::shared_ptr<HorizontalTableView> makeHeaderStrip(const ui::Rect& frame, double rowHeaderWidth) {
    auto header = std::make_shared<HorizontalTableView>(frame, rowHeaderWidth);
    header->setIdentifier("header");
    return header;
}

bool isHeaderStrip(const ui::TableView& inner) {
    // Both tags count, because the inner table carries the Moving tag while it leads a
    // scrollTogether.
    return inner.tag() == kTagHeaderInner || inner.tag() == kTagHeaderMoving;
}

void setUpHeaderStrip(HorizontalTableView& header, ui::TableViewDelegate* delegate, double columnWidth,
                      const gfx::Font& rowHeaderFont) {
    auto& inner = header.horizontalTable();
    inner.setTag(kTagHeaderInner);
    inner.setTableDelegate(delegate);
    // The inner table is turned, so its row height is the width of one column.
    inner.setRowHeight(columnWidth);
    auto& label = header.labelRowHeader();
    label.setTag(kTagRowHeader);
    label.setBackgroundColor(kHeaderColor);
    setBorder(label);
    label.setFont(rowHeaderFont);
}

std::shared_ptr<HorizontalTableView> makeRow(double width, const RowLook& look,
                                             ui::TableViewDelegate* delegate) {
    auto row = std::make_shared<HorizontalTableView>(Rect{0, 0, width, look.height}, look.rowHeaderWidth);
    row->setTag(kTagRow);
    auto& inner = row->horizontalTable();
    inner.setTag(kTagInner);
    inner.setTableDelegate(delegate);
    inner.setRowHeight(look.columnWidth);
    auto& label = row->labelRowHeader();
    label.setBackgroundColor(kLevelColor);
    setBorder(label);
    label.setFont(look.rowHeaderFont);
    // The alignment is set only when the look gives one; otherwise the label keeps its own.
    if (look.rowHeaderAlignment)
        label.setTextAlignment(*look.rowHeaderAlignment);
    return row;
}

void paintValueCell(ui::Label& label, bool header) {
    label.setTextAlignment(header ? gfx::TextAlignment::Center : gfx::TextAlignment::Right);
    label.setBackgroundColor(header ? kHeaderColor : gfx::Color::white());
}

double placeUnderHeader(HorizontalTableView& header, double headerHeight, ui::TableView& table,
                        double rowHeight, size_t rows, double x, double y, double width) {
    header.setFrame({x, y, width, headerHeight});
    y += headerHeight;
    table.setFrame({x, y, width, double(rows) * rowHeight});
    // For example, headerHeight 30, rowHeight 30, 4 rows and y 10: the header covers 10 to 40, the
    // table starts at 40 and is 120 tall, and 160 is answered.
    return y + double(rows) * rowHeight;
}

void scrollTogether(ui::ScrollView& scrolled, HorizontalTableView* header, ui::TableView* table) {
    const int tag = scrolled.tag();
    // Only an inner table or a note strip leads. The header's inner table carries kTagNote, so it
    // leads too, as a table and not turned; a part that already carries a Moving tag is skipped
    // here, so the calls back from the others stop.
    if (tag != kTagInner && tag != kTagNote)
        return;
    // A note strip scrolls along its own x; the turned tables along their y.
    const bool strip = dynamic_cast<ui::TableView*>(&scrolled) == nullptr;
    const ui::Point offset =
        strip ? turned(scrolled.contentOffset(), std::numbers::pi / 2) : scrolled.contentOffset();
    scrolled.setTag(tag == kTagNote ? kTagNoteMoving : kTagInnerMoving);
    // The header's inner table is moved only while it carries its plain tag, so it does not move
    // itself when it leads.
    if (header && header->horizontalTable().tag() == kTagHeaderInner)
        header->horizontalTable().setContentOffset(offset, false);
    if (table) {
        for (ui::TableViewCell* cell : table->visibleCells()) {
            if (auto* inner = dynamic_cast<ui::TableView*>(cell->contentView().viewWithTag(kTagInner)))
                inner->setContentOffset(offset, false);
            if (auto* note = dynamic_cast<ui::ScrollView*>(cell->contentView().viewWithTag(kTagNote)))
                note->setContentOffset(turned(offset, -std::numbers::pi / 2), false);
        }
    }
    // The plain tag is put back so that this part can lead the next scroll.
    scrolled.setTag(tag);
}

} // namespace resulttable
