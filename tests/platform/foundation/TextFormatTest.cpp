// The placeholder filler: its texts go in order, whatever their placeholder, and are never filled in turn.
#include "platform/foundation/TextFormat.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>

TEST(TextFormat, FillsPlaceholdersInOrderByOneRule) {
    struct Case {
        const char* what;
        const char* format;
        std::initializer_list<std::string_view> texts;
        const char* expected;
    };
    const Case cases[] = {
        {"each kind takes the next text",
         "%@, %u Variables, %d Observations",
         {"a.ov", "3", "4"},
         "a.ov, 3 Variables, 4 Observations"},
        {"a percent sign", "95%% CI of Mean: [%@,%@]", {"1", "2"}, "95% CI of Mean: [1,2]"},
        {"another kind stands as written", "%s %lu %C %@", {"x"}, "%s %lu %C x"},
        {"a percent sign at the end", "100%", {}, "100%"},
        {"a placeholder past the last text is left out", "%@ and %@", {"one"}, "one and "},
        {"texts past the last placeholder are not used", "Pr(%@) = %@", {"a", "b", "a", "b"}, "Pr(a) = b"},
        {"no placeholder", "Ovrida can't continue.", {"name"}, "Ovrida can't continue."},
        // A workspace named "%@.ov" holding a trigger named "%@": each text goes in once, where it belongs.
        {"a text with a placeholder in it",
         "“%@” holds %@, which no workspace has.",
         {"%@.ov", "a trigger “%@”"},
         "“%@.ov” holds a trigger “%@”, which no workspace has."},
        {"a text with a percent sign in it", "%@ = %@", {"50%%", "%d"}, "50%% = %d"},
        {"texts of several bytes", "Expected '%@' (0x%@)", {"é", "E9"}, "Expected 'é' (0xE9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(foundation::formatText(c.format, c.texts), c.expected);
    }
}
