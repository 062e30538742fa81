// The status line of the workspace screens: the open workspace, the file its data came from and its size,
// worded for the layout. The phone's form is short; the desktop window takes the tablet's longer one.
#pragma once

#include <string>

class Model;

namespace statusLine {

enum class Idiom { Phone, Pad };

// The program sets the form once at start, from the layout it shows.
void setIdiom(Idiom idiom);
Idiom idiom();

std::string text(Model& model);

} // namespace statusLine
