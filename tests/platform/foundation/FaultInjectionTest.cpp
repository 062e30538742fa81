// Armed failures: which call of a kind fails, whether later ones do, and the texts the program reads
// them from.
#include "platform/foundation/FaultInjection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace faults = foundation::faults;
using faults::Kind;

namespace {

// The answers of `calls` checks of one kind.
std::vector<int> answers(Kind kind, int calls) {
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i)
        out.push_back(faults::check(kind));
    return out;
}

// Each case arms one call of one kind; five writes, with a rename after each of the first two,
// show that only checks of the armed kind move its count, and that a sticky arm fails every later
// check of that kind too.
TEST(FaultInjection, TheArmedCallFailsAndOnlyItsKindCounts) {
    struct Case {
        const char* name;
        Kind kind;
        std::uint64_t nth;
        int error;
        bool sticky;
        std::vector<int> writes, renames;
    };
    const Case cases[] = {
        {"the third write", Kind::write, 3, EIO, false, {0, 0, EIO, 0, 0}, {0, 0}},
        {"every write from the second",
         Kind::write,
         2,
         ENOSPC,
         true,
         {0, ENOSPC, ENOSPC, ENOSPC, ENOSPC},
         {0, 0}},
        {"the first rename", Kind::rename, 1, EROFS, false, {0, 0, 0, 0, 0}, {EROFS, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        faults::Armed armed(c.kind, c.nth, c.error, c.sticky);
        std::vector<int> writes, renames;
        // Interleaved: a rename between writes does not move the writes' count.
        for (int i = 0; i < 5; ++i) {
            // Each iteration's checks interleave kinds, so a count that also took renames would
            // fail the wrong write.
            writes.push_back(faults::check(Kind::write));
            if (i < 2)
                renames.push_back(faults::check(Kind::rename));
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(renames, c.renames);
    }
    // Every Armed of the loop has left its scope by now, and three writes all answer 0: nothing it
    // armed remains.
    EXPECT_EQ(answers(Kind::write, 3), (std::vector<int>{0, 0, 0}));
}

TEST(FaultInjection, AFailureSetsErrnoAndRearmingStartsTheCountAgain) {
    faults::arm(Kind::sync, 1, EIO);
    // Cleared first, so the EIO seen after the check can only come from the check itself.
    errno = 0;
    EXPECT_EQ(faults::check(Kind::sync), EIO);
    EXPECT_EQ(errno, EIO);
    // Arming again starts a new count: of the next three checks only the second fails, and, not
    // sticky, the third answers 0 again.
    faults::arm(Kind::sync, 2, ENOSPC);
    EXPECT_EQ(answers(Kind::sync, 3), (std::vector<int>{0, ENOSPC, 0}));
    // Disarmed so that tests after this one find nothing armed.
    faults::disarm();
}

TEST(FaultInjection, TextsArmOrSayWhatIsWrongWithThem) {
    struct Case {
        const char* text;
        const char* problem; // "" when it arms
        std::vector<int> writes, renames, reads;
    };
    // Three checks of a kind the text leaves alone, none of them failing.
    const std::vector<int> none{0, 0, 0};
    const Case cases[] = {
        {"write:2:ENOSPC", "", {0, ENOSPC, 0}, none, none},
        {"write:1+:EIO,rename:2:EROFS", "", {EIO, EIO, EIO}, {0, EROFS, 0}, none},
        {"rename:1:EACCES", "", none, {EACCES, 0, 0}, none},
        {"read:2+:EIO", "", none, none, {0, EIO, EIO}},
        {"write:2", "\"write:2\" is not KIND:COUNT:ERROR (for example write:3+:ENOSPC)", none, none, none},
        {"open:1:EIO", "unknown kind \"open\" (write, rename, sync or read)", none, none, none},
        {"write:0:EIO", "the count \"0\" is not a whole number from 1 on", none, none, none},
        {"write:x:EIO", "the count \"x\" is not a whole number from 1 on", none, none, none},
        {"write:1:ENOENT", "unknown error \"ENOENT\" (ENOSPC, EIO, EROFS, EACCES or KILL)", none, none, none},
        // One bad item arms none of the others.
        {"rename:1:EIO,write:1:FULL", "unknown error \"FULL\" (ENOSPC, EIO, EROFS, EACCES or KILL)", none,
         none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        // The call answers true exactly where no problem is expected, and the problem it writes
        // must match the expected text to the letter.
        EXPECT_EQ(faults::armFromText(c.text, problem), std::string(c.problem).empty());
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(answers(Kind::write, 3), c.writes);
        EXPECT_EQ(answers(Kind::rename, 3), c.renames);
        EXPECT_EQ(answers(Kind::read, 3), c.reads);
        // Disarmed between cases, so that the sticky "1+" arms of one text cannot fail the checks
        // of the next.
        faults::disarm();
    }
}

TEST(FaultInjectionDeathTest, KillEndsTheProcessAtTheArmedCall) {
    // The second rename check must kill the process; the exit with 0 is reached only if it does
    // not, and that exit fails the signal expectation.
    EXPECT_EXIT(
        {
            faults::arm(Kind::rename, 2, faults::kill);
            faults::check(Kind::rename);
            faults::check(Kind::rename);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
}

} // namespace
