// A table row of bordered text cells drawn by one view: each cell's text on one line, cut with "…" where
// it is wider than its cell, centred up and down, and a one-point border inside the cell's rectangle, as
// a bordered label of the same font shows them. A row of many tables' rows is one view, not one per cell.
#pragma once

#include "platform/graphics/Text.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>
#include <vector>

class TextCellsRow : public ui::View {
  public:
    struct Cell {
        ui::Rect rect; // in the row's coordinates
        gfx::TextAlignment alignment = gfx::TextAlignment::Left;
    };
    TextCellsRow(const ui::Rect& frame, std::vector<Cell> cells, gfx::Font font, ui::Color border);

    size_t count() const { return cells_.size(); }
    const std::vector<std::string>& texts() const { return texts_; }
    // Texts beyond the cells are left out; cells beyond the texts show none.
    void setTexts(std::vector<std::string> texts);
    const Cell& cell(size_t i) const { return cells_.at(i); }
    const gfx::Font& font() const { return font_; }
    ui::Color borderColor() const { return border_; }

    // Cell `i`'s text within `rect` of any context, as it stands in its cell.
    void drawTextOfCell(gfx::Context& ctx, size_t i, const ui::Rect& rect) const;
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;
    // The cells' texts, a tab between two, as a row is copied.
    std::string displayedText() const override;
    bool showsText(const std::string& text) const override;

  private:
    gfx::TextStyle style(size_t i) const;
    std::vector<Cell> cells_;
    std::vector<std::string> texts_;
    gfx::Font font_;
    ui::Color border_;
    // Each cell's text laid out, kept until its text or room changes.
    mutable std::vector<std::optional<gfx::TextLayout>> layouts_;
    mutable std::vector<ui::Size> limits_;
};
