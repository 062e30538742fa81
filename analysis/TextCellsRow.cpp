// A row of bordered text cells: their texts laid out as one-line labels and drawn with their borders.
#include "analysis/TextCellsRow.h"

#include <algorithm>

// The members are built in declaration order, so cells_ is already filled when layouts_ and
// limits_ take its size, giving one cached layout and one room per cell for drawTextOfCell to
// index.
TextCellsRow::TextCellsRow(const ui::Rect& frame, std::vector<Cell> cells, gfx::Font font, ui::Color border)
    : View(frame), cells_(std::move(cells)), font_(std::move(font)), border_(border), layouts_(cells_.size()),
      limits_(cells_.size()) {
    // The row only draws; it takes no touches of its own.
    setUserInteractionEnabled(false);
    setBackgroundColor(ui::Color::clear());
}

void TextCellsRow::setTexts(std::vector<std::string> texts) {
    // Padded with empty texts or cut to the cell count, so the comparison and the indexes below
    // match the cells: two texts for three cells leave the third empty, and drawTextOfCell then
    // draws nothing there.
    texts.resize(cells_.size());
    if (texts == texts_)
        return;
    // Only the cells whose text changed lose their layout; the others keep theirs. On the first
    // call texts_ is empty, so every cell is reset.
    for (size_t i = 0; i < cells_.size(); ++i)
        if (i >= texts_.size() || texts[i] != texts_[i])
            layouts_[i].reset();
    texts_ = std::move(texts);
    setNeedsDisplay();
}

gfx::TextStyle TextCellsRow::style(size_t i) const {
    gfx::TextStyle s;
    s.font = font_;
    s.color = ui::Color::black();
    s.alignment = cells_[i].alignment;
    s.lineBreak = gfx::LineBreakMode::TruncateTail;
    return s;
}

void TextCellsRow::drawTextOfCell(gfx::Context& ctx, size_t i, const ui::Rect& rect) const {
    if (i >= texts_.size() || texts_[i].empty())
        return;
    // One line's room, with half a line to spare, as a one-line label gives its text.
    const ui::Size limit{rect.width(), std::min(rect.height(), 1.5 * font_.metrics().lineHeight)};
    // Laid out again when setTexts dropped the layout or when the room differs, as when the same
    // cell is drawn into another rectangle.
    if (!layouts_[i] || !(limits_[i] == limit)) {
        layouts_[i] = gfx::TextLayout::plain(texts_[i], style(i), limit);
        limits_[i] = limit;
    }
    const double used = layouts_[i]->size().height;
    // Centred up and down; a layout taller than the rectangle starts at its top, since the offset
    // never goes below zero.
    ctx.drawTextLayout(*layouts_[i],
                       {rect.origin.x, rect.origin.y + std::max(0.0, (rect.height() - used) / 2)});
}

void TextCellsRow::drawRect(gfx::Context& ctx, const ui::Rect&) {
    for (size_t i = 0; i < cells_.size(); ++i) {
        const ui::Rect& r = cells_[i].rect;
        drawTextOfCell(ctx, i, r);
        // The border inside the cell, over its text.
        const ui::Rect inner = r.insetBy(0.5, 0.5);
        // Where the half-point inset leaves no rectangle, the cell keeps its text but gets no
        // border.
        if (inner.isNull())
            continue;
        ctx.setStrokeColor(border_);
        ctx.setLineWidth(1);
        ctx.setLineDash(0, {});
        ctx.beginPath();
        ctx.addRect(inner);
        ctx.strokePath();
    }
}

std::string TextCellsRow::displayedText() const {
    std::string text;
    for (size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0)
            text += '\t';
        text += texts_[i];
    }
    return text;
}

bool TextCellsRow::showsText(const std::string& text) const {
    // A text counts as shown when it equals one cell's whole text; otherwise the base view's own
    // search decides.
    return std::find(texts_.begin(), texts_.end(), text) != texts_.end() || View::showsText(text);
}
