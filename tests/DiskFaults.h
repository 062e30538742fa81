// The disk failures a file the app writes is tried under (through the fault seam, from the first call of
// its kind on), each with the words the user is told for it; and the order an Email tells its failures in.
#pragma once

#include "platform/foundation/FaultInjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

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

// What an Email told with each call of one kind failing in turn, in the calls' order (an alert's title, ""
// where it went through): its files' failures ("Export Failed") first, at least one, then the message's
// ("Mail Failed"), at least one, then those that let it through; with `foldersFlushed`, at least one of
// those (a folder's flush, only logged).
inline void expectFilesThenMessageThenThrough(const std::vector<std::string>& outcomes, bool foldersFlushed) {
    const auto firstMail = std::find(outcomes.begin(), outcomes.end(), "Mail Failed");
    const auto firstThrough = std::find(outcomes.begin(), outcomes.end(), "");
    EXPECT_NE(firstMail, outcomes.begin()) << "the files come first";
    EXPECT_NE(firstMail, outcomes.end());
    EXPECT_TRUE(std::all_of(outcomes.begin(), firstMail, [](auto& o) { return o == "Export Failed"; }));
    EXPECT_TRUE(std::all_of(firstMail, firstThrough, [](auto& o) { return o == "Mail Failed"; }));
    EXPECT_TRUE(std::all_of(firstThrough, outcomes.end(), [](auto& o) { return o.empty(); }));
    if (foldersFlushed) {
        EXPECT_NE(firstThrough, outcomes.end()) << "the folders' flushes";
    }
}
