// The help tips' counters: one per tip's key, kept per user in the standard user defaults.
#include "app/HelpTip.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/model/StoreFixture.h"

TEST_F(StoreTest, HelpTipCounters) {
    foundation::UserDefaults::setStandardPath(path("defaults.json"));
    EXPECT_EQ(timesSeenHelpKey("browse"), 0);
    incrementTimesSeenHelpKey("browse");
    incrementTimesSeenHelpKey("browse");
    incrementTimesSeenHelpKey("import");
    EXPECT_EQ(timesSeenHelpKey("browse"), 2);
    EXPECT_EQ(timesSeenHelpKey("import"), 1);
    EXPECT_EQ(timesSeenHelpKey("newVariable"), 0);
    resetTimesSeenHelp();
    EXPECT_EQ(timesSeenHelpKey("browse"), 0);
    EXPECT_FALSE(foundation::UserDefaults::standard().object("timesSeenHelp"));
    foundation::UserDefaults::setStandardPath("");
}
