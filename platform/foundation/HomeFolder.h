// The user's home folder, where the documents folder and the settings are found.
#pragma once

#include <string>

namespace foundation {

// $HOME, else the home the password database gives this user (a service manager or `env -i` may start
// the app without HOME); empty when neither names one. Never a folder chosen in its stead: a fixed name
// in a shared folder could be another user's.
std::string homeFolder();

} // namespace foundation
