// Keys as a desktop keyboard sends them: the named keys screens act on, typed characters and the
// modifiers held; and key commands, the shortcuts a window answers before any of its views.
#pragma once

#include <functional>
#include <string>

namespace ui {

enum class Key {
    Character, // `text` holds it
    Escape,
    Return,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    F1,
    Other
};

enum KeyModifier : unsigned { ModifierNone = 0, ModifierShift = 1, ModifierControl = 2, ModifierAlt = 4 };

struct KeyPress {
    Key key = Key::Other;
    // A character key's character: the typed text, or with Control or Alt held the key's own lower-case
    // character ("q" for Ctrl+Q), which types nothing.
    std::string text;
    unsigned modifiers = ModifierNone;

    static KeyPress character(std::string text, unsigned modifiers = ModifierNone) {
        return {Key::Character, std::move(text), modifiers};
    }
    static KeyPress named(Key key, unsigned modifiers = ModifierNone) { return {key, {}, modifiers}; }
    bool shift() const { return (modifiers & ModifierShift) != 0; }
    bool control() const { return (modifiers & ModifierControl) != 0; }
    // Text to type: a character with neither Control nor Alt.
    bool typesText() const {
        return key == Key::Character && !text.empty() && !(modifiers & (ModifierControl | ModifierAlt));
    }
    // The Control shortcut of a character (Ctrl+C is isControl("c")), Shift and Alt not held.
    bool isControl(const char* character) const {
        return key == Key::Character && modifiers == ModifierControl && text == character;
    }
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// A shortcut the window runs before offering the key to its views.
struct KeyCommand {
    KeyPress press;
    std::function<void()> action;
};

} // namespace ui
