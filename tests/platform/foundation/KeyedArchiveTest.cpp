// Keyed archives: every entry type round-trips, missing keys read as their defaults, a key read as
// the wrong type or an object of an unexpected class fails the decode, and damaged archives fail
// cleanly however they are damaged.
#include "platform/foundation/KeyedArchive.h"
#include "tests/platform/foundation/ArchiveBytes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using foundation::Decimal;
using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;

namespace {

std::vector<std::uint8_t> sample() {
    KeyedArchiver coder("Root");
    coder.encodeBool(true, "flag");
    coder.encodeInt32(-7, "small");
    // The most negative 64-bit value tests the edge of the range, and because it cannot fit 32
    // bits, reading "big" as int32 fails in the wrong-type cases below.
    coder.encodeInt64(std::numeric_limits<std::int64_t>::min(), "big");
    coder.encodeDouble(-0.1, "double");
    // The bytes 0 and 255 sit at both ends of the byte range, and "bytes as string" below reads
    // this key expecting failure, so bytes and strings must stay distinct kinds.
    const std::uint8_t raw[] = {0, 255, 7};
    coder.encodeBytes(raw, "raw");
    coder.encodeString("Grüße", "text");
    coder.encodeDecimal(Decimal::fromString("-12.5e-30"), "decimal");
    // The array mixes a signed 1, an unsigned 2u, a double, a string, a null and a dictionary; the
    // round-trip test checks that index 1 is still Unsigned, so the kind of each number must
    // survive, not just its value.
    coder.encodeValue(Value(Value::Array{1, 2u, 2.5, "x", Value(), Value(Value::Dictionary{{"k", true}})}),
                      "values");
    // encodeObject takes a class name, a key and a callback that fills the nested archiver; the
    // grandchild inside it gives two levels, read back through the child's own decoder.
    coder.encodeObject("Child", "child", [](KeyedArchiver& c) {
        c.encodeInt32(42, "answer");
        c.encodeObject("Grandchild", "deeper", [](KeyedArchiver& g) { g.encodeString("leaf", "name"); });
    });
    return coder.encodedData();
}

} // namespace

TEST(KeyedArchive, EveryEntryTypeRoundTrips) {
    const auto data = sample();
    // Construction already parses the archive: failed() is checked right away here, and every
    // truncation below fails before any key is read.
    KeyedUnarchiver decoder(data);
    ASSERT_FALSE(decoder.failed()) << decoder.error();
    EXPECT_EQ(decoder.className(), "Root");
    EXPECT_TRUE(decoder.decodeBoolForKey("flag"));
    EXPECT_EQ(decoder.decodeInt32ForKey("small"), -7);
    // "small" was written as int32 and is read as int64 here; widening is allowed, while narrowing
    // "big" to int32 fails in the next test.
    EXPECT_EQ(decoder.decodeInt64ForKey("small"), -7); // integers read across widths
    EXPECT_EQ(decoder.decodeInt64ForKey("big"), std::numeric_limits<std::int64_t>::min());
    // Exact equality with -0.1 requires the double to be stored bit for bit, not printed and
    // reparsed.
    EXPECT_EQ(decoder.decodeDoubleForKey("double"), -0.1);
    EXPECT_EQ(decoder.decodeBytesForKey("raw"), (std::vector<std::uint8_t>{0, 255, 7}));
    EXPECT_EQ(decoder.decodeStringForKey("text"), "Grüße");
    EXPECT_EQ(decoder.decodeDecimalForKey("decimal"), Decimal::fromString("-12.5e-30"));
    const Value values = decoder.decodeValueForKey("values");
    ASSERT_EQ(values.array().size(), 6u);
    EXPECT_EQ(values.array()[1].kind(), Value::Kind::Unsigned);
    EXPECT_EQ(values.array()[2], Value(2.5));
    EXPECT_EQ(values.array()[3].string(), "x");
    EXPECT_TRUE(values.array()[4].isNull());
    EXPECT_TRUE(values.array()[5].find("k")->toBool());

    // The second argument lists the classes the caller accepts; "Child" is among them, so this
    // succeeds, while a list of only "Other" fails the decode below.
    auto child = decoder.decodeObjectForKey("child", {"Other", "Child"});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->className(), "Child");
    EXPECT_EQ(child->decodeInt32ForKey("answer"), 42);
    auto deeper = child->decodeObjectForKey("deeper", {"Grandchild"});
    ASSERT_TRUE(deeper.has_value());
    EXPECT_EQ(deeper->decodeStringForKey("name"), "leaf");
    // A nested decoder's failure marks the outer decoder failed (see the "nested failure" case),
    // so this also checks that none of the child or grandchild reads failed.
    EXPECT_FALSE(decoder.failed());

    // The same archive writes the same bytes.
    EXPECT_EQ(sample(), data);
}

TEST(KeyedArchive, MissingKeysReadAsDefaults) {
    // An archive with a class name and no entries at all.
    const auto data = KeyedArchiver("Empty").encodedData();
    KeyedUnarchiver decoder(data);
    EXPECT_FALSE(decoder.containsValueForKey("anything"));
    EXPECT_FALSE(decoder.decodeBoolForKey("b"));
    EXPECT_EQ(decoder.decodeInt32ForKey("i"), 0);
    EXPECT_EQ(decoder.decodeInt64ForKey("i"), 0);
    EXPECT_EQ(decoder.decodeDoubleForKey("d"), 0.0);
    EXPECT_TRUE(decoder.decodeBytesForKey("r").empty());
    EXPECT_TRUE(decoder.decodeStringForKey("s").empty());
    EXPECT_TRUE(decoder.decodeDecimalForKey("n").isNaN()); // NaN, not zero
    EXPECT_TRUE(decoder.decodeValueForKey("v").isNull());
    // A missing object is an empty optional, not an error; the next line checks that no missing
    // key failed the decode.
    EXPECT_FALSE(decoder.decodeObjectForKey("o", {"Any"}).has_value());
    EXPECT_FALSE(decoder.failed());
}

TEST(KeyedArchive, WrongTypesAndClassesFailTheDecode) {
    const auto data = sample();
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the case lambdas captures anything.
        void (*read)(KeyedUnarchiver&);
    };
    // "nested failure" reads "answer" (an int32) as a string through the child's decoder, yet
    // failed() is checked on the outer one, so a failure deep inside marks the whole decode.
    const Case cases[] = {
        {"bool as integer", [](KeyedUnarchiver& d) { d.decodeInt32ForKey("flag"); }},
        {"integer as bool", [](KeyedUnarchiver& d) { d.decodeBoolForKey("small"); }},
        {"64 bits into 32", [](KeyedUnarchiver& d) { d.decodeInt32ForKey("big"); }},
        {"double as integer", [](KeyedUnarchiver& d) { d.decodeInt64ForKey("double"); }},
        {"integer as double", [](KeyedUnarchiver& d) { d.decodeDoubleForKey("small"); }},
        {"string as bytes", [](KeyedUnarchiver& d) { d.decodeBytesForKey("text"); }},
        {"bytes as string", [](KeyedUnarchiver& d) { d.decodeStringForKey("raw"); }},
        {"double as decimal", [](KeyedUnarchiver& d) { d.decodeDecimalForKey("double"); }},
        {"object as value", [](KeyedUnarchiver& d) { d.decodeValueForKey("child"); }},
        {"value as object", [](KeyedUnarchiver& d) { d.decodeObjectForKey("values", {"Child"}); }},
        {"unexpected class", [](KeyedUnarchiver& d) { d.decodeObjectForKey("child", {"Other"}); }},
        {"nested failure",
         [](KeyedUnarchiver& d) { d.decodeObjectForKey("child", {"Child"})->decodeStringForKey("answer"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh decoder for each case, because a failure stays: the readings after it give only
        // missing values.
        KeyedUnarchiver decoder(data);
        c.read(decoder);
        EXPECT_TRUE(decoder.failed());
        EXPECT_FALSE(decoder.error().empty());
        // Once failed, readings give the missing values.
        EXPECT_EQ(decoder.decodeInt32ForKey("small"), 0);
        // A failed decoder's decimal is NaN, the same default a missing decimal key gets.
        EXPECT_TRUE(decoder.decodeDecimalForKey("decimal").isNaN());
    }
}

TEST(KeyedArchive, DamagedArchivesFailCleanly) {
    const auto data = sample();
    // Every truncation.
    for (std::size_t n = 0; n < data.size(); ++n) {
        // Each prefix from 0 bytes up to one short of the whole must fail, so no shorter piece of
        // the archive may parse as complete.
        KeyedUnarchiver decoder(std::span(data.data(), n));
        ASSERT_TRUE(decoder.failed()) << n;
        // After a failed parse, no key is visible, even one that lay within the prefix.
        EXPECT_FALSE(decoder.containsValueForKey("flag"));
    }
    // Every single byte changed (most changes are caught; none may crash or read out of bounds).
    for (std::size_t k = 0; k < data.size(); ++k)
        for (std::uint8_t delta : {1, 0x80, 0xFF}) {
            // The deltas 1, 0x80 and 0xFF wrap modulo 256, so 0xFF acts as minus one: 0x80 + 0xFF
            // becomes 0x7F.
            auto damaged = data;
            damaged[k] = static_cast<std::uint8_t>(damaged[k] + delta);
            // Nothing is asserted here; the reads below reach values, strings and a nested object
            // so that every path over a damaged byte runs without crashing or reading out of
            // bounds.
            KeyedUnarchiver decoder(damaged);
            (void)decoder.decodeValueForKey("values");
            (void)decoder.decodeStringForKey("text");
            if (auto child = decoder.decodeObjectForKey("child", {"Child"}))
                (void)child->decodeInt32ForKey("answer");
        }
    // Trailing bytes, a key twice, and nesting beyond the limit.
    auto trailing = data;
    // A single extra byte after a complete archive fails it, so the reader must end exactly at the
    // last byte.
    trailing.push_back(0);
    EXPECT_TRUE(KeyedUnarchiver(trailing).failed());

    const std::vector<std::uint8_t> twice = {'O', 'V', 'K', 'A', 1,   0, 0, 0,   0, 2,
                                             0,   0,   0,   1,   0,   0, 0, 'k', 0, // key "k", nil
                                             1,   0,   0,   0,   'k', 0};
    // One object naming the same key twice is refused, not resolved to either entry.
    EXPECT_TRUE(KeyedUnarchiver(twice).failed());

    // Builds an archive with `depth` inline objects, each inside the one before; 64 levels decode
    // and 65 fail.
    auto nested = [](int depth) {
        std::vector<std::uint8_t> deep = {'O', 'V', 'K', 'A', 1};
        for (int level = 0; level < depth; ++level) {
            const std::uint8_t object[] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'o', 9}; // "o": an object
            deep.insert(deep.end(), std::begin(object), std::end(object));
        }
        deep.insert(deep.end(), {0, 0, 0, 0, 0, 0, 0, 0});
        return deep;
    };
    EXPECT_FALSE(KeyedUnarchiver(nested(64)).failed());
    EXPECT_TRUE(KeyedUnarchiver(nested(65)).failed());

    // A huge count with no bytes behind it is refused before anything is reserved.
    const std::vector<std::uint8_t> huge = {'O', 'V', 'K', 'A', 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(KeyedUnarchiver(huge).failed());
    // Bytes without the archive's own leading header are refused.
    EXPECT_TRUE(KeyedUnarchiver(std::vector<std::uint8_t>{'b', 'p', 'l', 'i', 's', 't'}).failed());
}

// ---- objects held by reference: shared objects, conditional references and cycles

namespace {

// A small graph of objects: children owned, a parent and a friend linked without owning.
struct Node {
    std::string name;
    // Children are owned and may repeat the same pointer, so one object can be written from
    // several places.
    std::vector<std::shared_ptr<Node>> children;
    // The parent and buddy links are non-owning and are archived only as conditional references by
    // encodeNode.
    Node* parent = nullptr;
    Node* buddy = nullptr;
};

// Writes the name, the child count and each child under "child0", "child1" and so on, then the two
// links; decodeNode reads them back in the same shape.
void encodeNode(KeyedArchiver& coder, const Node& node) {
    coder.encodeString(node.name, "name");
    // The count tells decodeNode how many "childN" keys to look for.
    coder.encodeInt64(static_cast<std::int64_t>(node.children.size()), "count");
    for (std::size_t k = 0; k < node.children.size(); ++k) {
        const Node& child = *node.children[k];
        // The child's address is its identity; a second child with the same address is written as
        // a reference, which is why "shared-style" appears only once in the bytes below.
        coder.encodeSharedObject(&child, "Node", "child" + std::to_string(k),
                                 [&child](KeyedArchiver& c) { encodeNode(c, child); });
    }
    // A conditional object stores only a link, never the object's contents; it resolves only if
    // that object is archived elsewhere, so a link to an unarchived node (the "stranger" case)
    // decodes as none.
    coder.encodeConditionalObject(node.parent, "parent");
    coder.encodeConditionalObject(node.buddy, "buddy");
}

std::shared_ptr<Node> decodeNode(KeyedUnarchiver& coder) {
    auto node = std::make_shared<Node>();
    node->name = coder.decodeStringForKey("name");
    const std::int64_t count = coder.decodeInt64ForKey("count");
    // The loop stops at the first failure, so a damaged or huge count does not keep trying keys
    // once the decode has failed.
    for (std::int64_t k = 0; k < count && !coder.failed(); ++k)
        if (auto child = coder.decodeSharedObject<Node>("child" + std::to_string(k), {"Node"}, decodeNode))
            node->children.push_back(child);
    // The link callbacks can run after this function returns, since a sibling written after the
    // link must be decoded first, so they capture the raw node pointer and store non-owning
    // pointers.
    Node* self = node.get();
    coder.decodeConditionalObject<Node>("parent", {"Node"},
                                        [self](const std::shared_ptr<Node>& p) { self->parent = p.get(); });
    coder.decodeConditionalObject<Node>("buddy", {"Node"},
                                        [self](const std::shared_ptr<Node>& b) { self->buddy = b.get(); });
    return node;
}

std::vector<std::uint8_t> archiveNode(const Node& root) {
    KeyedArchiver coder("Node");
    // Registering the root's address lets conditional links back to the root, such as a child's
    // parent or the root's link to itself, resolve rather than read as none.
    coder.setRootIdentity(&root);
    encodeNode(coder, root);
    return coder.encodedData();
}

std::shared_ptr<Node> unarchiveNode(std::span<const std::uint8_t> data, std::string* error = nullptr) {
    KeyedUnarchiver coder(data);
    auto node = coder.decodeRootObject<Node>({"Node"}, decodeNode);
    if (error != nullptr)
        *error = coder.error();
    // Checks on every call that a null result and a failed decoder always go together.
    EXPECT_EQ(node == nullptr, coder.failed());
    return node;
}

// Counts matches, overlapping ones too, since the search restarts one byte past each match; "aa"
// is found twice in "aaa".
std::size_t occurrences(const std::vector<std::uint8_t>& data, std::string_view text) {
    std::size_t n = 0;
    for (auto it = data.begin(); (it = std::search(it, data.end(), text.begin(), text.end())) != data.end();
         ++it)
        ++n;
    return n;
}

using archivebytes::put32;
using archivebytes::putString;

// A version-2 archive of `length` nodes, each holding the next under "child0" by the reference `tag`.
std::vector<std::uint8_t> chain(std::uint32_t length, std::uint8_t tag = 11) {
    // Each node gets "child0" as a reference of type `tag` to the node at `next`, and a count of
    // 1, so decodeNode reads exactly one child per node.
    return archivebytes::chain(length, "Node", 2, [tag](std::vector<std::uint8_t>& out, std::uint32_t next) {
        putString(out, "child0");
        out.push_back(tag);
        put32(out, next);
        putString(out, "count");
        out.push_back(3); // int64 1
        out.insert(out.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    });
}

// Where chain() puts the index of the first node's child: magic and version, count, "Node", its count,
// "child0" and the tag.
constexpr std::size_t kFirstChildIndex = 5 + 4 + 8 + 4 + 10 + 1;

// Follows the first child down until a node has none, counting the nodes on the way.
std::size_t chainLength(const Node* node) {
    std::size_t n = 0;
    for (; node != nullptr; node = node->children.empty() ? nullptr : node->children.front().get())
        ++n;
    return n;
}

} // namespace

TEST(KeyedArchiveReferences, SharedObjectsAreWrittenOnceAndDecodeAsOne) {
    Node root{"root", {}, nullptr, nullptr};
    auto shared = std::make_shared<Node>(Node{"shared-style", {}, nullptr, nullptr});
    auto a = std::make_shared<Node>(Node{"a", {shared}, nullptr, nullptr});
    // Node a appears twice, and "shared-style" is reached both directly and through a, so one
    // object has three paths to it.
    root.children = {a, shared, a};
    const auto data = archiveNode(root);
    EXPECT_EQ(occurrences(data, "shared-style"), 1u);
    EXPECT_EQ(data[4], 2); // the present version

    const auto decoded = unarchiveNode(data);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->children.size(), 3u);
    // Both positions must hold the same decoded object, not two equal copies.
    EXPECT_EQ(decoded->children[0], decoded->children[2]);
    ASSERT_EQ(decoded->children[0]->children.size(), 1u);
    // The copy reached through a and the one reached directly decode as one object.
    EXPECT_EQ(decoded->children[0]->children[0], decoded->children[1]);
    EXPECT_EQ(decoded->children[1]->name, "shared-style");
    // Encoding is deterministic even with references, so writing the same objects again gives
    // identical bytes.
    EXPECT_EQ(archiveNode(root), data); // the same objects write the same bytes
}

TEST(KeyedArchiveReferences, ConditionalReferencesAndCycles) {
    struct Case {
        const char* name;
        // Builds the objects to archive and says where each decoded link must point.
        std::function<void(Node& root)> build;
        std::function<void(const Node& root)> check;
    };
    const Case cases[] = {
        {"a link back to the root: a cycle through a conditional link",
         [](Node& root) {
             // The child's parent is the root itself, a cycle that only a conditional link
             // together with setRootIdentity can express.
             auto child = std::make_shared<Node>(Node{"child", {}, &root, nullptr});
             root.children = {child};
         },
         [](const Node& root) { EXPECT_EQ(root.children.at(0)->parent, &root); }},
        {"a link to a sibling written after the link",
         [](Node& root) {
             auto first = std::make_shared<Node>(Node{"first", {}, &root, nullptr});
             auto second = std::make_shared<Node>(Node{"second", {}, &root, first.get()});
             // First's buddy is second, which is written after it, so that link can resolve only
             // once second has been decoded.
             first->buddy = second.get();
             root.children = {first, second};
         },
         [](const Node& root) {
             EXPECT_EQ(root.children.at(0)->buddy, root.children.at(1).get());
             EXPECT_EQ(root.children.at(1)->buddy, root.children.at(0).get());
         }},
        {"a link to an object nobody holds decodes as none",
         [](Node& root) {
             // Static so its address stays valid; no node holds it as a child, so links to it are
             // written without its contents and decode as none.
             static Node stranger{"stranger", {}, nullptr, nullptr};
             auto child = std::make_shared<Node>(Node{"child", {}, &root, &stranger});
             root.children = {child};
             root.buddy = &stranger;
         },
         [](const Node& root) {
             EXPECT_EQ(root.buddy, nullptr);
             EXPECT_EQ(root.children.at(0)->buddy, nullptr);
             EXPECT_EQ(root.children.at(0)->parent, &root);
         }},
        {"a link to itself", [](Node& root) { root.buddy = &root; },
         [](const Node& root) { EXPECT_EQ(root.buddy, &root); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node root{"root", {}, nullptr, nullptr};
        c.build(root);
        const auto data = archiveNode(root);
        // The stranger's name must never be written, since it is reached only through conditional
        // links.
        EXPECT_EQ(occurrences(data, "stranger"), 0u);
        const auto decoded = unarchiveNode(data);
        ASSERT_NE(decoded, nullptr);
        c.check(*decoded);
    }
}

TEST(KeyedArchiveReferences, VersionOneArchivesStillRead) {
    // "OVKA" 1, an object "Root" with "n" = int32 5 and "o" = an inline "Child" with "s" = "x".
    std::vector<std::uint8_t> v1 = {'O', 'V', 'K', 'A', 1};
    putString(v1, "Root");
    put32(v1, 2);
    putString(v1, "n");
    v1.insert(v1.end(), {2, 5, 0, 0, 0});
    putString(v1, "o");
    v1.push_back(9);
    putString(v1, "Child");
    put32(v1, 1);
    putString(v1, "s");
    v1.push_back(7);
    putString(v1, "x");

    KeyedUnarchiver decoder(v1);
    ASSERT_FALSE(decoder.failed()) << decoder.error();
    EXPECT_EQ(decoder.className(), "Root");
    EXPECT_EQ(decoder.decodeInt32ForKey("n"), 5);
    auto child = decoder.decodeObjectForKey("o", {"Child"});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->decodeStringForKey("s"), "x");
    // An inline object also decodes through the shared road.
    KeyedUnarchiver again(v1);
    // decodeSharedObject also accepts a version-1 inline object, so callers need one decoding road
    // for both versions.
    auto object = again.decodeRootObject<std::string>({"Root"}, [](KeyedUnarchiver& root) {
        auto text = root.decodeSharedObject<std::string>("o", {"Child"}, [](KeyedUnarchiver& c) {
            return std::make_shared<std::string>(c.decodeStringForKey("s"));
        });
        return text;
    });
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(*object, "x");

    // Version 1 has no references to follow.
    auto withReference = v1;
    // The offset 32 counts the 5-byte header, "Root" as 8 (a 4-byte length plus 4 letters), the
    // entry count as 4, "n" as 5, its int32 entry as 5 (tag plus 4 bytes) and "o" as 5; the byte
    // that follows is the tag of "o".
    withReference[5 + 8 + 4 + 5 + 5 + 5] = 11; // the tag of "o"
    EXPECT_TRUE(KeyedUnarchiver(withReference).failed());
}

TEST(KeyedArchiveReferences, HostileGraphsFailWithAClearError) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        const char* error; // a part of the message
    };
    auto selfHolding = chain(2);
    // Pointing the root's child at index 0 makes the root hold itself.
    selfHolding[kFirstChildIndex] = 0; // the root's child is the root
    const Case cases[] = {
        {"an object holding itself", selfHolding, "holds itself"},
        {"a chain one deeper than the limit", chain(KeyedUnarchiver::kMaxObjectDepth + 1),
         "deeper than 1000"},
        {"a chain of 100,000 objects", chain(100000), "deeper than 1000"},
        {"a reference where a conditional one belongs",
         [] {
             Node root{"root", {}, nullptr, nullptr};
             auto child = std::make_shared<Node>(Node{"child", {}, &root, nullptr});
             root.children = {child};
             auto data = archiveNode(root);
             const std::string_view parent = "parent";
             // find_end takes the last "parent" key in the bytes, which the existing comment marks
             // as the child's.
             auto at = std::find_end(data.begin(), data.end(), parent.begin(), parent.end()); // the child's
             // The byte right after the key's name is its entry tag; setting it to 11, the tag
             // chain() uses for child references, puts a plain reference where a conditional one
             // belongs.
             at[static_cast<std::ptrdiff_t>(parent.size())] = 11;
             return data;
         }(),
         "is not a conditional reference"},
        {"a conditional reference where an object belongs", chain(3, 12), "is not an object"},
        {"a reference past the objects",
         [] {
             auto d = chain(2);
             // Index 7 points past the two objects the chain holds.
             d[kFirstChildIndex] = 7;
             return d;
         }(),
         "not a readable"},
        {"no objects", {'O', 'V', 'K', 'A', 2, 0, 0, 0, 0}, "not a readable"},
        {"an unknown version", {'O', 'V', 'K', 'A', 3, 1, 0, 0, 0}, "not a readable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(unarchiveNode(c.data, &error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    // Wrong classes, two kinds for one object, and a decoder that throws.
    const auto data = chain(3);
    {
        // The root object's class "Node" is not in the accepted list, so the root itself fails.
        KeyedUnarchiver coder(data);
        EXPECT_EQ(coder.decodeRootObject<Node>({"Other"}, decodeNode), nullptr);
        EXPECT_NE(coder.error().find("unexpected class"), std::string::npos) << coder.error();
    }
    {
        KeyedUnarchiver coder(data);
        // A child of an unaccepted class fails the whole root, and the error names the class that
        // was found.
        auto root = coder.decodeRootObject<Node>({"Node"}, [](KeyedUnarchiver& c) {
            (void)c.decodeSharedObject<Node>("child0", {"Nope"}, decodeNode);
            return std::make_shared<Node>();
        });
        EXPECT_EQ(root, nullptr);
        EXPECT_NE(coder.error().find("unexpected class \"Node\""), std::string::npos) << coder.error();
    }
    {
        KeyedUnarchiver coder(data);
        // Decoding one archived object once as Node and again as std::string is refused.
        auto root = coder.decodeRootObject<Node>({"Node"}, [](KeyedUnarchiver& c) {
            (void)c.decodeSharedObject<Node>("child0", {"Node"}, decodeNode);
            (void)c.decodeSharedObject<std::string>(
                "child0", {"Node"}, [](KeyedUnarchiver&) { return std::make_shared<std::string>(); });
            return std::make_shared<Node>();
        });
        EXPECT_EQ(root, nullptr);
        EXPECT_NE(coder.error().find("two different kinds"), std::string::npos) << coder.error();
    }
    {
        KeyedUnarchiver coder(data);
        std::shared_ptr<Node> root;
        // An exception thrown by a decoder callback is caught: the root decodes as null and the
        // exception's message becomes the error.
        EXPECT_NO_THROW(
            root = coder.decodeRootObject<Node>({"Node"}, [](KeyedUnarchiver& c) -> std::shared_ptr<Node> {
                (void)c.decodeSharedObject<Node>(
                    "child0", {"Node"},
                    [](KeyedUnarchiver&) -> std::shared_ptr<Node> { throw std::runtime_error("bad width"); });
                return std::make_shared<Node>();
            }));
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(coder.error(), "bad width");
    }
}

TEST(KeyedArchiveReferences, AChainAtTheLimitDecodes) {
    // Decoded with the recursive decoder a class would use, so the limit is known to fit the stack.
    const auto decoded = unarchiveNode(chain(KeyedUnarchiver::kMaxObjectDepth));
    ASSERT_NE(decoded, nullptr);
    // Every node of the chain is present after decoding, none cut off at the limit.
    EXPECT_EQ(chainLength(decoded.get()), static_cast<std::size_t>(KeyedUnarchiver::kMaxObjectDepth));
}

TEST(KeyedArchiveReferences, ALinkToAnObjectItsHolderDroppedIsNotSet) {
    Node root{"root", {}, nullptr, nullptr};
    auto child = std::make_shared<Node>(Node{"child", {}, nullptr, nullptr});
    root.children = {child};
    // The buddy is a conditional link to the only child; once the decoding callback drops that
    // child, the link must stay unset rather than dangle.
    root.buddy = child.get();
    const auto data = archiveNode(root);
    KeyedUnarchiver coder(data);
    auto decoded = coder.decodeRootObject<Node>({"Node"}, [](KeyedUnarchiver& c) {
        auto node = decodeNode(c);
        node->children.clear(); // the decoded child is dropped: a link to it would dangle
        return node;
    });
    ASSERT_NE(decoded, nullptr) << coder.error();
    EXPECT_EQ(decoded->buddy, nullptr);
}
