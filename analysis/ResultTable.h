// What the result screens' tables share: the table of results itself (as tall as its rows, scrolled by
// its screen), a header strip over rows that scroll sideways (each row a fixed row header beside a
// turned table of value cells), the value cells' look, the tags those parts carry, and the moving of the
// header and every visible row together when one of them is scrolled.
#pragma once

#include "controls/HorizontalTableView.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

namespace resulttable {

// A row (kTagRow) and its inner table (kTagInner); a value cell's label (kTagCellLabel); a row's note
// (kTagNoteLabel) and the strip it scrolls in (kTagNote); the table of results (kTagResults) and the
// header strip's row header (kTagRowHeader). While one part moves the others, it carries its "Moving"
// tag, so that their scrolling calls back without moving it again.
inline constexpr int kTagRow = 66, kTagCellLabel = 67, kTagNoteLabel = 68, kTagNote = 102,
                     kTagNoteMoving = 106, kTagInner = 104, kTagInnerMoving = 105, kTagResults = 200,
                     kTagRowHeader = 201;
// The header strip's inner table scrolls along with the rows as a note strip does, and carries its tags.
inline constexpr int kTagHeaderInner = kTagNote, kTagHeaderMoving = kTagNoteMoving;

// The table of results, "tableResults" (kTagResults): as tall as its rows, so its screen scrolls it,
// and its rows are not selected by a tap.
std::shared_ptr<ui::TableView> makeTable();

// The header strip, "header", at `frame`, its row header `rowHeaderWidth` wide.
std::shared_ptr<HorizontalTableView> makeHeaderStrip(const ui::Rect& frame, double rowHeaderWidth);

// Whether a sideways table is the header strip's (its cells are titles, not values).
bool isHeaderStrip(const ui::TableView& inner);

// The header strip's parts: its inner table (kTagHeaderInner) filled by the delegate, its columns
// `columnWidth` wide; its row header (kTagRowHeader) bordered, in the header colour and the font.
void setUpHeaderStrip(HorizontalTableView& header, ui::TableViewDelegate* delegate, double columnWidth,
                      const gfx::Font& rowHeaderFont);

// How a sideways row looks: the row header's width and font (and alignment, where not the label's own),
// the row's height and its columns' width.
struct RowLook {
    double rowHeaderWidth = 0, height = 0, columnWidth = 0;
    gfx::Font rowHeaderFont;
    std::optional<gfx::TextAlignment> rowHeaderAlignment;
};

// A sideways row `width` wide (kTagRow): its row header bordered in the levels' colour, its inner
// table (kTagInner) filled by the delegate.
std::shared_ptr<HorizontalTableView> makeRow(double width, const RowLook& look,
                                             ui::TableViewDelegate* delegate);

// A value cell: a header's title centred in the header colour, a value right-aligned on white.
void paintValueCell(ui::Label& label, bool header);

// Places the header strip and, under it, the table of `rows` rows, both `width` wide from (x, y);
// answers the y under the table.
double placeUnderHeader(HorizontalTableView& header, double headerHeight, ui::TableView& table,
                        double rowHeight, size_t rows, double x, double y, double width);

// Moves the header strip and every visible row (their note strips too) to the sideways offset of
// whichever of them scrolled.
void scrollTogether(ui::ScrollView& scrolled, HorizontalTableView* header, ui::TableView* table);

} // namespace resulttable
