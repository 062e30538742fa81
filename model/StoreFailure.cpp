// The alert texts of store failures, one per cause.
#include "model/StoreFailure.h"

#include "platform/foundation/Tr.h"

#include <filesystem>

namespace {

// Fills only the first "%@" with the name. A format without one comes back unchanged, which is how
// the generic text passes through.
std::string withName(std::string format, const std::string& name) {
    const size_t at = format.find("%@");
    if (at != std::string::npos)
        format.replace(at, 2, name);
    return format;
}

} // namespace

std::string StoreFailure::message() const {
    using foundation::tr;
    using Cause = store::Error::Cause;
    // Only the last component of the path is shown. An empty one (no path, or a path ending in a
    // separator) turns any cause into the generic text, so no sentence quotes an empty name.
    const std::string name = std::filesystem::path(error.path).filename().string();
    const Cause cause = name.empty() ? Cause::unknown : error.cause();
    std::string text;
    switch (cause) {
    case Cause::notAWorkspace:
        text = tr("“%@” is not an Ovrida workspace.");
        break;
    case Cause::damaged:
        // Damage inside a workspace that opened is met when that part is read.
        text = when == When::opening ? tr("“%@” is damaged and cannot be opened.")
                                     : tr("“%@” is damaged: some of its data cannot be read.");
        break;
    case Cause::newerWorkspace:
        text = tr("“%@” was made by a newer version of Ovrida.");
        break;
    case Cause::diskFull:
        text = tr("Ovrida cannot save “%@”: the disk is full.");
        break;
    case Cause::readOnly:
        text = tr("Ovrida cannot save “%@”: the file is read-only.");
        break;
    case Cause::moved:
        text = tr("“%@” was moved or deleted while it was open.");
        break;
    case Cause::ioError:
        // Only a failed save reads as a save; a failed read or open says the file cannot be read.
        text = when == When::saving ? tr("Ovrida cannot save “%@”: the disk reported an input/output error.")
                                    : tr("“%@” cannot be read: the disk reported an input/output error.");
        break;
    case Cause::interruptedReadOnly:
        text = tr("“%@” cannot be opened: its last save was interrupted and the file is read-only.");
        break;
    case Cause::busy:
        text = tr("Ovrida cannot save “%@”: the workspace is being changed in another window.");
        break;
    case Cause::changedElsewhere:
        text = tr(
            "Ovrida did not save your change to “%@”: the cell was changed in another window. It now shows "
            "what that window saved.");
        break;
    case Cause::brokenLink:
        text = tr("“%@” is a link to a file that does not exist.");
        break;
    case Cause::missingFile:
        text = tr("“%@” does not exist.");
        break;
    case Cause::loopingLink:
        text = tr("“%@” is a link that leads back to itself.");
        break;
    case Cause::foreignObjects: {
        // The store names what it found ("a trigger “t”"), filled in after the file's name.
        text = tr("“%@” was not opened: it holds %@, which no Ovrida workspace has.");
        // The second placeholder is filled first, searching past the first one, so a file name
        // that itself contains "%@" cannot be taken for it. A translation with a single
        // placeholder leaves the reason out.
        const size_t second = text.find("%@", text.find("%@") + 2);
        if (second != std::string::npos)
            text.replace(second, 2, error.reason);
        // Returning here skips the saving sentence and the detail, so neither ever follows this
        // message.
        return withName(text, name);
    }
    case Cause::unknown:
        text = tr("Ovrida can't continue.\nPlease close Ovrida and start it again.");
        break;
    }
    text = withName(text, name);
    // The changedElsewhere text already says the change was not saved, and the generic text asks
    // for a restart, so neither gets this line. For example, a full disk while saving gives the
    // disk sentence, then "Your last changes were not saved.", then the detail if there is one.
    if (when == When::saving && cause != Cause::changedElsewhere && cause != Cause::unknown)
        text += "\n" + tr("Your last changes were not saved.");
    if (!detail.empty())
        text += "\n" + detail;
    return text;
}
