// A store failure as a value: what went wrong, SQLite's code, and the file it concerns.
// The model layer logs it in its fixed wording and raises the one store-error hook.
#pragma once

#include <string>

namespace store {

struct Error {
    int code = 0;        // SQLite's extended result code, or one of the codes below
    std::string message; // what failed, in plain words
    std::string path;    // the workspace file concerned (may be empty)
    std::string reason;  // SQLite's own message, when there is one
    int systemError = 0; // the errno behind a failed open or I/O, when SQLite knows it (0 otherwise)

    // Codes of our own for failures found before SQLite reads the file.
    static constexpr int notAWorkspace = 1001;
    static constexpr int newerWorkspace = 1002;
    static constexpr int noStore = 1003;
    static constexpr int brokenLink = 1004;  // a link to nothing
    static constexpr int loopingLink = 1005; // a link that leads back to itself
    static constexpr int changedElsewhere =
        1006; // a change refused: another connection changed its rows first
    // A file that holds what no workspace holds (a trigger, a view, a table of another kind): `reason`
    // names it. Nothing of such a file is run or written.
    static constexpr int foreignObjects = 1007;
    static constexpr int missingFile = 1008; // asked to open, not to make, a workspace that is not there

    // What the failure comes from, as far as can be told; the user is told this.
    enum class Cause {
        unknown,
        notAWorkspace,
        damaged,
        newerWorkspace,
        diskFull,
        readOnly,
        moved,               // the open file was moved, deleted or replaced, or its folder removed
        ioError,             // the disk reported an input/output error
        interruptedReadOnly, // an interrupted save cannot be rolled back: the file cannot be written
        busy,                // another process holds the file's lock
        changedElsewhere,
        brokenLink,
        loopingLink,
        foreignObjects,
        missingFile,
    };
    Cause cause() const;

    // "store error 26: file is not a database" (the first part of the logged line).
    std::string description() const;
    // "{path = /x/y.ov; reason = ...}" (the second part of the logged line).
    std::string userInfo() const;
};

} // namespace store
