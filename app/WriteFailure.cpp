// The messages of failed writes, by cause.
#include "app/WriteFailure.h"

#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <sqlite3.h>

#include <cerrno>
#include <system_error>

using foundation::tr;

// Picks the wording by errno, each case in a create and a copy form; ENOSPC and EDQUOT share the
// free-space text, and any other errno falls to the default case.
std::string writeFailureMessage(WriteAction action, int error, const std::string& file,
                                const std::string& folder) {
    const bool create = action == WriteAction::create;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        // The create wording names only the file, while the copy wording names the target folder
        // as well.
        return create ? foundation::formatText(tr("There is not enough free space to create “%@”."), {file})
                      : foundation::formatText(
                            tr("There is not enough free space to copy “%@” into the folder “%@”."),
                            {file, folder});
    case EROFS:
    case EACCES:
    case EPERM:
        return create
                   ? foundation::formatText(
                         tr("“%@” cannot be created: the folder “%@” cannot be written to."), {file, folder})
                   : foundation::formatText(
                         tr("“%@” cannot be copied: the folder “%@” cannot be written to."), {file, folder});
    case ENAMETOOLONG:
        return create ? foundation::formatText(
                            tr("“%@” cannot be created: the path of the folder “%@” is too long."),
                            {file, folder})
                      : foundation::formatText(
                            tr("“%@” cannot be copied: the path of the folder “%@” is too long."),
                            {file, folder});
    default:
        // For example, EIO while copying gives the copy wording with the system's own description
        // of EIO after the colon.
        return foundation::formatText(create ? tr("“%@” cannot be created: %@.")
                                             : tr("“%@” cannot be copied: %@."),
                                      {file, std::generic_category().message(error)});
    }
}

int errnoOfStoreError(const store::Error& error) {
    // A nonzero systemError is used as it stands, ahead of the SQLite code.
    if (error.systemError != 0)
        return error.systemError;
    // Masking with 0xff turns an extended SQLite result code into its primary code, so extended
    // variants of FULL, READONLY and PERM land on these cases too.
    switch (error.code & 0xff) {
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        // Both become EROFS, which writeFailureMessage words as a folder that cannot be written
        // to.
        return EROFS;
    default:
        // EIO has no case of its own in writeFailureMessage, so it gets the default wording.
        return EIO;
    }
}
