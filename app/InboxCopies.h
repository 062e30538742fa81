// Which copies in the documents folder's "Inbox" a hand-over still needs. Each copy this process makes is
// claimed (a shared lock held on it) until it leaves the Inbox, is given up or the app ends, so that a start
// of this or another process on the same folder removes only the copies nobody is using: those of a
// hand-over that was cancelled or that a kill interrupted.
#pragma once

#include <string>

namespace inboxcopies {

// Claims the file at `path`, which this process made; false when it cannot be opened.
bool claim(const std::string& path);
// The claim follows the copy to its new name (the same folder).
void renamed(const std::string& from, const std::string& to);
// Whether this process claims the copy at `path`.
bool isClaimed(const std::string& path);
// Lets the claim go (the copy left the Inbox).
void release(const std::string& path);
// Lets the claim go and removes the copy (a hand-over given up): only a copy this process claims.
bool discard(const std::string& path);
// Every claimed copy still there goes (the app ends).
void discardAll();
// Whether some process claims the file at `path`.
bool isInUse(const std::string& path);

} // namespace inboxcopies
