// The disk failures a file the app writes is tried under (through the fault seam, from the first call of
// its kind on), each with the words the user is told for it.
#pragma once

#include "platform/foundation/FaultInjection.h"

#include <cerrno>

struct DiskFault {
    const char* name;
    foundation::faults::Kind kind;
    int error;
    const char* reason; // as the messages say it
};

inline const DiskFault kDiskFaults[] = {
    {"a full disk", foundation::faults::Kind::write, ENOSPC, "the disk is full"},
    {"failing media", foundation::faults::Kind::write, EIO, "the disk reported an input/output error"},
    {"the flush", foundation::faults::Kind::sync, EIO, "the disk reported an input/output error"},
    {"a disk made read-only before the rename", foundation::faults::Kind::rename, EROFS,
     "the disk is read-only"},
};
