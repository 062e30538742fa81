/*
 * Checks the logging sink. A LogCapture collects each line logged or traced while it exists, and
 * captures nest, each seeing only lines from its own lifetime. Concurrent writers lose no line,
 * and only logged lines reach standard error. tr is checked to hand back its English key.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/Tr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using foundation::LogCapture;

TEST(Log, CapturesNestAndSeeOnlyTheirOwnLifetime) {
    // Logged before outer exists, so outer must not hold it, as the last check here shows.
    foundation::log("before");
    LogCapture outer;
    foundation::log("Parser started!");
    {
        // While inner lives, outer records the same line too.
        LogCapture inner;
        foundation::log("Row: 100");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"Row: 100"});
    }
    foundation::log("after");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"Parser started!", "Row: 100", "after"}));
    EXPECT_TRUE(outer.contains("started"));
    EXPECT_FALSE(outer.contains("before"));
}

TEST(Log, LinesFromSeveralThreadsAreAllKept) {
    LogCapture capture;
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                foundation::log("line");
        });
    for (auto& t : threads)
        t.join();
    // Four threads of 100 lines make 400; a line lost to concurrent appends would give a smaller
    // count.
    EXPECT_EQ(capture.lines().size(), 400u);
}

// What went as it should is traced: captured like a logged line, but kept off standard error, which
// carries the warnings and errors alone unless OVRIDA_TRACE asks for both.
TEST(Log, TracedLinesAreCapturedButOnlyLoggedOnesReachStandardError) {
    // An empty value counts as unset.
    if (const char* asked = std::getenv("OVRIDA_TRACE"); asked && *asked)
        GTEST_SKIP() << "OVRIDA_TRACE is set: traced lines are written too";
    LogCapture capture;
    testing::internal::CaptureStderr();
    foundation::trace("Parser started!");
    foundation::log("Workbook import failed: no sheet");
    foundation::trace("Import ended with code -1");
    // Only the logged line reaches standard error, newline-terminated; the capture still holds all
    // three in call order.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Workbook import failed: no sheet\n");
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Parser started!", "Workbook import failed: no sheet",
                                        "Import ended with code -1"}));
}

TEST(Tr, ReturnsItsEnglishKey) {
    EXPECT_EQ(foundation::tr("Workspaces"), "Workspaces");
}
