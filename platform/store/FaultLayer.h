// The store's file layer between SQLite and the file system: it passes every call on, and fails the
// reads, writes and syncs that foundation::faults has armed as the file system would (a full disk, an I/O
// error, a read-only file), so that store errors can be made on demand. It also names files whose path is
// too long for SQLite through their folder, so that a workspace can be kept at any depth, and hands a
// workspace file's consecutive writes to the file system together (a commit's pages in a few calls).
#pragma once

namespace store {

// Makes the layer SQLite's default for every connection opened from then on (once per process; later
// calls do nothing). Connection::open calls it; a test that opens SQLite itself may call it first.
void installFaultLayer();
// The errno of this thread's last failed read, write or sync of a store file, made or real, since the
// last clear (each statement a connection runs clears it first); 0 for none.
int lastFailedErrno();
void clearFailedErrno();

} // namespace store
