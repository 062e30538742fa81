// A store failure as the user is told of it: its cause and the file, in one sentence, and whether the
// last changes are only on screen.
#pragma once

#include "platform/store/Error.h"

#include <string>

struct StoreFailure {
    // What was under way: after a failed save, what was changed is still on screen, not in the file.
    enum class When { reading, opening, saving };
    store::Error error;
    When when = When::reading;
    // What the failure left unsaved, told after its sentence (which edits); empty when nothing is said.
    std::string detail{};

    // The alert's message: a sentence per known cause naming the file (and, after a failed save,
    // "Your last changes were not saved."), or the generic text when the cause is not known; then the
    // detail, on a line of its own.
    std::string message() const;
};
