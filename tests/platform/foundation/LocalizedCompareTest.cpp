// The order of names as people read them: case is ignored, accents are not, numbers count as numbers,
// and the alphabet is the locale's own, the POSIX locale's included.
#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(LocalizedCompare, CaseIsIgnoredAccentsNumbersAndTheLocalesAlphabetAreNot) {
    struct Case {
        const char* locale;
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"en_US", "apple.csv", "Report.csv", -1}, // a plain byte order puts "R" first
        {"en_US", "b.csv", "B.csv", 0},
        {"en_US", "DATA", "data", 0},
        {"en_US", "e", "é", -1}, // secondary strength: accents still tell names apart
        {"en_US", "é", "f", -1},
        {"de_DE", "ö", "z", -1},
        {"sv_SE", "ö", "z", 1},          // Swedish sorts ö after z
        {"en_US", "file10", "file9", 1}, // a run of digits is its number
        {"en_US", "file2.csv", "file10.csv", -1},
        {"en_US", "v1.10", "v1.9", 1},
        {"en_US", "file007", "file7", 0}, // the same number: the caller orders by bytes
        {"de_DE", "Tabelle 20", "tabelle 3", 1},
        {"en_US", "", "a", -1},
        // LANG=C: the POSIX locale orders by character codes ("Z" < "a"); names do not
        {"en_US_POSIX", "big100k", "USArrests", -1},
        {"en_US_POSIX", "Zeta", "alpha", 1},
        {"en_US_POSIX", "day9", "day10", -1},
        {"c", "big100k", "USArrests", -1},
    };
    const std::string saved = foundation::currentLocale();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.a + " / " + c.b);
        foundation::setCurrentLocale(c.locale);
        EXPECT_EQ(sign(foundation::localizedStandardCompare(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(foundation::localizedStandardCompare(c.b, c.a)), -c.expected);
    }
    foundation::setCurrentLocale(saved);
}

} // namespace
