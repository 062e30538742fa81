// What the user is told when the app could not write a file of its own: a new workspace or a copy of a
// handed-over file. The cause comes from the errno (a full disk, a folder that cannot be written to, a
// name too long) and the message names the file.
#pragma once

#include "platform/store/Error.h"

#include <string>

enum class WriteAction {
    create, // a new workspace: "There is not enough free space to create “x.ov”."
    copy,   // a handed-over file copied into the documents folder
};

// `file` and `folder` are names (the last part of their paths), as the user sees them.
std::string writeFailureMessage(WriteAction action, int error, const std::string& file,
                                const std::string& folder);
// The errno behind a store failure: the one SQLite reported, else the one its code stands for (a full
// disk, a read-only file); EIO when it says nothing more.
int errnoOfStoreError(const store::Error& error);
