// Text field editing: first responder changes, delegate questions, events and the change notification.
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Pasteboard.h"

#include <algorithm>

namespace ui {

namespace {
// The start of the UTF-8 character that contains byte `i`.
size_t characterStart(const std::string& s, size_t i) {
    // Clamps `i` to the string's size and then steps back over continuation bytes (top two bits
    // 10). At `i == size` the loop stops at once and the size comes back. Example: "aé" is the
    // bytes 61 C3 A9; from byte 2, which is a continuation, it steps back to 1.
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

// The start of the UTF-8 character after the one at byte `i`.
size_t nextCharacter(const std::string& s, size_t i) {
    // At or past the end there is no next character, so the size comes back.
    if (i >= s.size())
        return s.size();
    // Steps past the lead byte first, then over its continuation bytes. In "aé", from 1 it goes to
    // 2, skips the continuation byte there and stops at 3.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}
} // namespace

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // Any earlier selection is dropped and the caret goes to the end of the new text.
    selection_ = {text_.size(), 0};
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

void TextField::setFont(gfx::Font font) {
    font_ = std::move(font);
    setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(gfx::TextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

void TextField::setSelectedRange(TextRange range) {
    // Both ends are snapped back to the start of their character, and the end is clamped to the
    // text. `std::max` keeps the length from going negative, so a location past the end gives an
    // empty range at the end.
    size_t start = characterStart(text_, range.location);
    size_t end = characterStart(text_, std::min(text_.size(), range.location + range.length));
    selection_ = {start, std::max(start, end) - start};
}

bool TextField::becomeFirstResponder() {
    // A second call returns true without asking the delegate again or moving the caret.
    if (isFirstResponder())
        return true;
    // The delegate can refuse before the responder chain is touched.
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    editing_ = true;
    // Every time editing begins, the caret is put at the end of the text.
    selection_ = {text_.size(), 0};
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(EditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    // A field that is not editing resigns through Control alone, with no delegate questions or
    // events.
    if (!isFirstResponder())
        return Control::resignFirstResponder();
    if (delegate_ && !delegate_->textFieldShouldEndEditing(*this))
        return false;
    // The order is: resign, clear the flag, tell the delegate, then send EditingDidEnd. The
    // delegate therefore sees the field as no longer editing.
    Control::resignFirstResponder();
    editing_ = false;
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(EditingDidEnd);
    return true;
}

bool TextField::replace(TextRange range, const std::string& replacement) {
    // A refusal leaves the text, the selection and the events untouched and returns false.
    if (delegate_ && !delegate_->shouldChangeCharactersInRange(*this, range, replacement))
        return false;
    text_.replace(range.location, range.length, replacement);
    // `range` is in bytes. The caret lands just after the inserted text, and any selection
    // collapses.
    selection_ = {range.location + replacement.size(), 0};
    setNeedsDisplay();
    sendActionsForControlEvents(EditingChanged);
    // The notification is posted after the EditingChanged action, for every edit that goes
    // through.
    foundation::NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
    return true;
}

void TextField::insertText(const std::string& text) {
    // An empty insert with no selection would change nothing, so it returns without firing events.
    // With a selection, an empty text deletes it.
    if (text.empty() && selection_.length == 0)
        return;
    replace(selection_, text);
}

void TextField::deleteBackward() {
    if (selection_.length > 0) {
        replace(selection_, "");
        return;
    }
    if (selection_.location == 0)
        return;
    // Removes the whole character before the caret. In "aé" with the caret at 3, characterStart(2)
    // is 1, so the range {1, 2} is removed.
    size_t start = characterStart(text_, selection_.location - 1);
    replace({start, selection_.location - start}, "");
}

void TextField::insertNewline() {
    // Holds a shared reference for the whole call, so the field stays alive even if the delegate
    // or an action handler drops every other owner.
    auto keep = shared_from_this();
    bool answer = !delegate_ || delegate_->textFieldShouldReturn(*this);
    if (answer)
        sendActionsForControlEvents(EditingDidEndOnExit);
}

bool TextField::keyDown(const KeyPress& press) {
    if (!editing_)
        return false;
    // The byte just past the selection, used when Right collapses it.
    const size_t end = selection_.location + selection_.length;
    auto moveTo = [this](size_t at) {
        selection_ = {at, 0};
        setNeedsDisplay();
        return true;
    };
    // Shift is taken with the same effect as no modifier, so shifted arrows move the caret like
    // plain ones.
    if (press.modifiers == ModifierNone || press.modifiers == ModifierShift) {
        switch (press.key) {
        case Key::Left:
            // With a selection, Left collapses it to its start. Otherwise the caret moves back one
            // character, and at 0 it stays at 0.
            return moveTo(
                selection_.length
                    ? selection_.location
                    : characterStart(text_, selection_.location == 0 ? 0 : selection_.location - 1));
        case Key::Right:
            // With a selection, Right collapses it to its end; otherwise the caret moves one
            // character forward.
            return moveTo(selection_.length ? end : nextCharacter(text_, selection_.location));
        case Key::Home:
            return moveTo(0);
        case Key::End:
            return moveTo(text_.size());
        case Key::Delete:
            if (selection_.length)
                replace(selection_, "");
            else if (selection_.location < text_.size())
                replace(
                    {selection_.location, nextCharacter(text_, selection_.location) - selection_.location},
                    "");
            // The key is consumed even at the end of the text, where nothing is deleted.
            return true;
        default:
            return false;
        }
    }
    if (press.isControl("a")) {
        setSelectedRange({0, text_.size()});
        setNeedsDisplay();
        return true;
    }
    if (press.isControl("c") || press.isControl("x")) {
        // With nothing selected, copy and cut consume the key and leave the pasteboard as it was.
        if (selection_.length == 0)
            return true;
        Pasteboard::general().setString(text_.substr(selection_.location, selection_.length));
        if (press.isControl("x"))
            replace(selection_, "");
        return true;
    }
    if (press.isControl("v")) {
        // A value copied from a spreadsheet ends in a line break that is no part of it. The delegate
        // sees the whole text (a grid's takes a block of values for its cells).
        std::string text = Pasteboard::general().string();
        // Only one trailing break is stripped: "12\r\n" becomes "12", and "a\n\n" becomes "a\n".
        if (text.ends_with("\r\n"))
            text.resize(text.size() - 2);
        else if (text.ends_with('\n'))
            text.pop_back();
        // An empty paste still deletes a selection; with no selection it does nothing.
        if (!text.empty() || selection_.length)
            paste(text);
        return true;
    }
    return false;
}

void TextField::clear() {
    // The delegate is asked even when the field is already empty.
    if (delegate_ && !delegate_->textFieldShouldClear(*this))
        return;
    if (text_.empty())
        return;
    // Clearing goes through replace, so shouldChangeCharactersInRange is also asked and the change
    // events fire.
    replace({0, text_.size()}, "");
}

bool TextField::showsClearButton() const {
    // An empty field never shows the button, whatever the mode.
    if (text_.empty())
        return false;
    switch (clearMode_) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return editing_;
    case TextFieldViewMode::UnlessEditing:
        return !editing_;
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

Rect TextField::clearButtonRect() const {
    if (!showsClearButton())
        return {};
    Rect b = bounds();
    // The button is a square of at most 19 units, or the field's height, placed 6 units in from
    // the right edge. For a field 30 high, the side is 19 and the top is midY − 9.5.
    double side = std::min(19.0, b.height());
    return {b.maxX() - side - 6, b.midY() - side / 2, side, side};
}

void TextField::tapped(Point location) {
    // The tap target reaches 6 units beyond the drawn button on every side.
    if (Rect c = clearButtonRect(); !c.isEmpty() && c.insetBy(-6, -6).contains(location)) {
        clear();
        return;
    }
    // Any other tap starts editing; if the field is already editing, becomeFirstResponder returns
    // at once.
    becomeFirstResponder();
}

void TextField::drawRect(gfx::Context& ctx, const Rect& rect) {
    Rect b = bounds();
    switch (borderStyle_) {
    case TextBorderStyle::None:
        break;
    case TextBorderStyle::Line:
        ctx.setStrokeColor(Color::black());
        ctx.strokeRectWithWidth(b.insetBy(0.5, 0.5), 1);
        break;
    case TextBorderStyle::Bezel:
        ctx.setStrokeColor(Color::gray(0.5));
        ctx.strokeRectWithWidth(b.insetBy(1, 1), 2);
        break;
    case TextBorderStyle::RoundedRect:
        ctx.setFillColor(Color::white());
        ctx.addRoundedRect(b.insetBy(0.5, 0.5), 5, 5);
        ctx.fillPath();
        ctx.setStrokeColor(Color::gray(0.8));
        ctx.setLineWidth(1);
        ctx.addRoundedRect(b.insetBy(0.5, 0.5), 5, 5);
        ctx.strokePath();
        break;
    }
    Rect c = clearButtonRect();
    // The text area ends 7 units in from the right edge, or 4 units before the clear button when
    // it is shown.
    double right = c.isEmpty() ? b.maxX() - 7 : c.minX() - 4;
    // The width is clamped at 0 so a very narrow field gets an empty area, not a negative one.
    Rect textRect{b.minX() + 7, b.minY(), std::max(0.0, right - b.minX() - 7), b.height()};
    bool placeholder = text_.empty();
    const std::string& shown = placeholder ? placeholder_ : text_;
    // A text wider than the field starts at its left edge whatever the alignment (its start is what a
    // reader needs); while editing it moves left as far as the caret needs to stay in view.
    const double width = font_.widthOf(shown);
    const bool overflows = width > textRect.width();
    gfx::TextStyle style;
    style.font = font_;
    style.color = placeholder ? Color::gray(0.7) : textColor_;
    style.alignment = overflows ? gfx::TextAlignment::Left : alignment_;
    style.lineBreak = gfx::LineBreakMode::Clip;
    double start = textRect.origin.x;
    // A centred or right-aligned text that fits starts where the alignment puts it; the caret
    // position is measured from this start.
    if (!overflows && alignment_ == gfx::TextAlignment::Center)
        start += (textRect.width() - width) / 2;
    else if (!overflows && alignment_ == gfx::TextAlignment::Right)
        start += textRect.width() - width;
    // The caret's x is the width of the text before it. Over a placeholder the caret stays at the
    // start.
    double caret = start + (placeholder ? 0 : font_.widthOf(text_.substr(0, selection_.location)));
    // The shift is how far the caret runs past the right edge, plus 2 for its width. Example: maxX
    // 200 and caret 250 give a shift of 52. A field that is not editing, or a text that fits, gets
    // no shift.
    double shift = editing_ && overflows ? std::max(0.0, caret + 2 - textRect.maxX()) : 0;
    gfx::TextLayout layout =
        gfx::TextLayout::plain(shown, style, {textRect.width() + shift, textRect.height()});
    double y = textRect.midY() - layout.size().height / 2;
    ctx.saveGState();
    // The clip hides the text scrolled past the left edge and anything beyond the text area.
    ctx.clipToRect(textRect);
    if (editing_ && !placeholder && selection_.length > 0) {
        // The selected text on a light tint: typing replaces it.
        const double from = start + font_.widthOf(text_.substr(0, selection_.location)) - shift;
        const double to =
            start + font_.widthOf(text_.substr(0, selection_.location + selection_.length)) - shift;
        ctx.setFillColor(Color{0.7, 0.84, 1, 1});
        ctx.fillRect({from, y, to - from, font_.metrics().lineHeight});
    }
    // The text is drawn moved left by the shift.
    ctx.drawTextLayout(layout, {textRect.origin.x - shift, y});
    ctx.restoreGState();
    if (editing_ && selection_.length == 0) {
        // The caret after the text before the cursor.
        ctx.setFillColor(tintColor().value_or(Color::black()));
        // The caret is kept at least 2 units inside the right edge of the text area.
        ctx.fillRect({std::min(caret - shift, textRect.maxX() - 2), y, 2, font_.metrics().lineHeight});
    }
    if (!c.isEmpty()) {
        ctx.setFillColor(Color::gray(0.75));
        ctx.fillEllipseInRect(c);
        ctx.setStrokeColor(Color::white());
        ctx.setLineWidth(1.5);
        // The X glyph runs corner to corner in a square inset 30% on each side of the circle.
        Rect x = c.insetBy(c.width() * 0.3, c.height() * 0.3);
        ctx.strokeLineSegments(
            {{x.minX(), x.minY()}, {x.maxX(), x.maxY()}, {x.maxX(), x.minY()}, {x.minX(), x.maxY()}});
    }
}

} // namespace ui
