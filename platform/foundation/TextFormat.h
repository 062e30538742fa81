// Fills the placeholders of a format text with texts in order: the one rule for every text the app shows,
// logs or keeps. Texts stay whole sentences with placeholders, so that they read and translate as such.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace foundation {

// "%@", "%d" and "%u" each take the next text; "%%" is a percent sign; any other "%" stands as written.
// A placeholder past the last text is left out, and texts past the last placeholder are not used. Texts go
// in as they are: a "%@" in a file's or a variable's name is never filled in turn.
std::string formatText(std::string_view format, std::initializer_list<std::string_view> texts);

} // namespace foundation
