// Texts that say what the user does with the pointer: a mouse in the desktop layout, a finger in the
// phone layout, whose screens keep the touch wording they were written with.
#pragma once

#include "platform/foundation/Tr.h"
#include "platform/ui/ViewController.h"

#include <string>

inline std::string pointerWording(const ui::ViewController& screen, const char* desktop, const char* phone) {
    return foundation::tr(screen.traitCollection().idiom == ui::UserInterfaceIdiom::Phone ? phone : desktop);
}
