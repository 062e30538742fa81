/*
 * Covers three pieces of the foundation layer. An observer is matched by name and, when given one,
 * by sender pointer, and is called only while its token lives. A reset inside a callback takes
 * effect at once, while an observer added there waits for the next post. The JSON tests round-trip
 * a nested Value, keep integer and double kinds apart and list texts fromJson must refuse. Two
 * UserDefaults on one path each see the other's writes, and a damaged file is replaced on the next
 * write.
 */
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace foundation;

TEST(NotificationCenter, DeliversByNameAndSenderWhileTokensLive) {
    NotificationCenter center;
    int a = 0, b = 0;
    std::vector<std::string> got;
    {
        // A null sender matches every sender. Of the three posts, the one from &a reaches both
        // observers, the one from &b only this one, and "other" neither, giving 2 and 1.
        auto any = center.observe("column removed", nullptr, [&](const Notification& n) {
            got.push_back(n.name);
            EXPECT_EQ(n.userInfo.find("num")->toInt64(), 7);
        });
        auto onlyA = center.observe("column removed", &a, [&](const Notification&) { ++b; });
        center.post("column removed", &a, Value::Dictionary{{"num", 7}});
        center.post("column removed", &b, Value::Dictionary{{"num", 7}});
        center.post("other", &a);
        EXPECT_EQ(got.size(), 2u);
        EXPECT_EQ(b, 1);
    }
    // Both tokens are gone with the block, so this post reaches no one and got stays at 2.
    center.post("column removed", &a, Value::Dictionary{{"num", 7}});
    EXPECT_EQ(got.size(), 2u);
}

TEST(NotificationCenter, ObserversRemovedOrAddedDuringDeliveryAreSafe) {
    NotificationCenter center;
    std::vector<std::string> calls;
    ObserverToken second;
    ObserverToken late;
    auto first = center.observe("n", nullptr, [&](const Notification&) {
        calls.push_back("first");
        // second was registered after first, so resetting it here keeps it from running in this
        // same post.
        second.reset(); // removes an observer that has not been called yet
        if (!late.isActive())
            late = center.observe("n", nullptr, [&](const Notification&) { calls.push_back("late"); });
    });
    second = center.observe("n", nullptr, [&](const Notification&) { calls.push_back("second"); });
    center.post("n");
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    calls.clear();
    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
    // An observer that ends its own observation while being called.
    ObserverToken self;
    int selfCalls = 0;
    self = center.observe("s", nullptr, [&](const Notification&) {
        ++selfCalls;
        // Ending its own observation mid-call: the second post finds no observer, so the count
        // stays 1.
        self.reset();
    });
    center.post("s");
    center.post("s");
    EXPECT_EQ(selfCalls, 1);
}

TEST(Json, RoundTripsValuesAndRejectsBrokenText) {
    Value v(Value::Dictionary{{"timesSeenHelp", Value::Dictionary{{"browse", 2}, {"import", 1}}},
                              {"ratio", 0.5},
                              {"whole double", 2.0},
                              {"text", "é \"quoted\"\n\ttab \x01"},
                              {"list", Value::Array{true, false, nullptr, -3}}});
    auto back = fromJson(toJson(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
    // 2.0 must come back as a Double and 2 as an Integer, so the kind survives the text form.
    EXPECT_EQ(back->find("whole double")->kind(), Value::Kind::Double);
    EXPECT_EQ(back->find("timesSeenHelp")->find("browse")->kind(), Value::Kind::Integer);
    EXPECT_EQ(fromJson("\"\\u00e9\\ud83d\\ude00\"")->string(), "é😀");
    // Each is malformed: empty, unclosed, trailing comma, missing colon, cut literal, two values,
    // lone high surrogate, bad number, open string.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "tru", "1 2", "\"\\ud800\"", "01x", "\"a"})
        EXPECT_FALSE(fromJson(bad)) << bad;
    // Balanced but 1000 levels deep, and still refused: nesting depth has a bound below that.
    EXPECT_FALSE(fromJson(std::string(1000, '[') + std::string(1000, ']')));
}

TEST(UserDefaults, ReadModifyWriteKeepsOtherWritersKeys) {
    // The process id keeps concurrent runs apart; remove_all clears leftovers so the first reads
    // find nothing.
    auto dir = std::filesystem::temp_directory_path() / ("ovrida-defaults-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto path = (dir / "sub" / "defaults.json").string();
    // The sub directory does not exist yet; the first set has to create it.
    UserDefaults one(path), two(path);
    EXPECT_FALSE(one.object("timesSeenHelp"));
    EXPECT_EQ(one.integer("missing"), 0);
    one.set("timesSeenHelp", Value::Dictionary{{"browse", 1}});
    // two writes after one: one's key survives, so a set reads the file before writing it back.
    two.set("other", "kept");
    EXPECT_EQ(one.object("other")->string(), "kept");
    EXPECT_EQ(two.object("timesSeenHelp")->find("browse")->toInt64(), 1);
    one.remove("other");
    EXPECT_FALSE(two.object("other"));

    // A damaged file is replaced, not fatal.
    { std::ofstream(path) << "{not json"; }
    // The damaged file reads as holding no keys; the next set writes a fresh one that two can
    // read.
    EXPECT_FALSE(one.object("timesSeenHelp"));
    one.set("k", 3);
    EXPECT_EQ(two.integer("k"), 3);

    UserDefaults::setStandardPath(path);
    EXPECT_EQ(UserDefaults::standard().integer("k"), 3);
    UserDefaults::setStandardPath("");
    std::filesystem::remove_all(dir);
}
