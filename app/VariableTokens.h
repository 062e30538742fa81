// The colour of each variable type and the description of a variable's name shown as a coloured token,
// alone or inside a line of text: plain values that the screens turn into views.
#pragma once

#include "model/Entities.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A label that shows a variable's name, centred, in a bold system font, on the type's colour with a
// black border and round ends. The view sizes the label to fit its text, then widens it by `extraWidth`.
struct TokenLabel {
    std::string text;
    gfx::Rect frame;
    double fontSize = 0;     // 0.8 of the frame's height
    double cornerRadius = 0; // half the frame's height
    double borderWidth = 1;
    double extraWidth = 0; // the frame's height
    gfx::Color background;
    gfx::Color border = gfx::Color::black();
    bool bold = true;
    bool centred = true;
};

// A line of text with tokens in place of its placeholders: plain pieces and tokens in reading order.
// The view lays them out from x = 0, each after the previous one's fitted width.
struct TokenPiece {
    std::string text;                // the plain text of a text piece
    std::optional<TokenLabel> token; // set for a token
};

struct TokenView {
    gfx::Rect frame;
    std::vector<TokenPiece> pieces;
};

gfx::Color colorForVariableType(uint64_t type);
TokenLabel labelForColumn(const Column& column, gfx::Rect rect);
// The template's text with one token per "__VAR__", the k-th placeholder showing the k-th column.
TokenView viewWithString(const std::string& text, const std::vector<std::shared_ptr<Column>>& columns,
                         gfx::Rect rect);
