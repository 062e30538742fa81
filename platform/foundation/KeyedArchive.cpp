// Keyed archives: an in-memory tree of objects and entries, its byte form, and a strict reader.
#include "platform/foundation/KeyedArchive.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace foundation {
namespace archive {

// Tag byte written before each entry's payload. The reader rejects any byte outside 0 to 12. A
// version 1 archive can hold no 11 or 12, because its table size stays 0.
enum Tag : std::uint8_t {
    Nil = 0,
    Bool = 1,
    Int32 = 2,
    Int64 = 3,
    UInt64 = 4,
    Double = 5,
    Bytes = 6,
    String = 7,
    DecimalTag = 8,
    ObjectTag = 9,
    Array = 10,
    Reference = 11,
    Conditional = 12,
};

// One keyed value. Only the fields its tag selects carry meaning, and the rest keep their
// defaults. Bool, Int32 and Int64 share i, while UInt64 and the two reference kinds share u.
struct Entry {
    Tag tag = Nil;
    // Bool stores 0 or 1 here. Int32 values are widened into it on both encode and read.
    std::int64_t i = 0;
    // Also holds the object table index for Reference entries, and for Conditional entries once
    // they are read.
    std::uint64_t u = 0;
    double d = 0;
    std::vector<std::uint8_t> bytes; // bytes and strings
    Decimal decimal;
    std::shared_ptr<Object> object;
    // Array elements, each a full Entry, so an array may hold objects and nested arrays.
    std::vector<Entry> items;
    const void* identity = nullptr; // a conditional reference while writing
};

struct Object {
    std::string className;
    // An ordered map, so encoding writes keys in sorted order whatever the order they were encoded
    // in. std::less<> lets lookups take a string_view without building a string.
    std::map<std::string, Entry, std::less<>> entries;
};

// The objects of an archive being written: the root first, then the shared objects by identity.
struct WriteState {
    // Shared by the root archiver and every nested one. An object's index is its position here,
    // and that index is what references store.
    std::vector<std::shared_ptr<Object>> table;
    // Maps an identity to its table index. The root maps to 0 only after setRootIdentity.
    std::map<const void*, std::uint32_t> indices;
};

// Reading state shared by every unarchiver made from one archive, so a failure, the decoded cache
// and the pending links are seen by all of them.
struct State {
    bool failed = false;
    std::string error;
    std::vector<std::shared_ptr<const Object>> table; // version 2: the objects held by reference
    struct Decoded {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    // Decoded results keyed by the archive object's address, together with the type they were read
    // as. A second read of the same object returns this result, and a read as a different type
    // fails.
    std::map<const Object*, Decoded> decoded;
    // Objects whose decode function is running, used to catch an object reached again from inside
    // itself.
    std::set<const Object*> inProgress;
    // Current nesting of decodeObject calls, bounded by kMaxObjectDepth.
    int depth = 0;
    struct Link {
        const Object* owner;
        const Object* target;
        std::type_index type;
        std::function<void(const std::shared_ptr<void>&)> link;
    };
    // Conditional references recorded during decoding. decodeRootObjectAs resolves them after the
    // root is done.
    std::vector<Link> links;
};

} // namespace archive

namespace {

using archive::Entry;
using archive::Object;
using archive::Tag;

constexpr char kMagic[4] = {'O', 'V', 'K', 'A'};
constexpr std::uint8_t kVersion = 2;
constexpr std::uint8_t kTreeVersion = 1; // no references
// Limit on inline object and array nesting while parsing, counted from each table object at depth
// 0. It keeps the recursive reader's stack bounded.
constexpr int kMaxDepth = 64;
// Returned by reference from className() when there is no object, so the reference outlives the
// call.
const std::string kEmpty;

// ---- writing

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int k = 0; k < 8; ++k)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// The length is stored as a u32, and the bytes follow with no terminator.
void putString(std::vector<std::uint8_t>& out, std::string_view s) {
    put32(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Declared ahead because objects and entries recurse into each other.
void writeObject(std::vector<std::uint8_t>& out, const Object& object, const archive::WriteState& writes);

void writeEntry(std::vector<std::uint8_t>& out, const Entry& e, const archive::WriteState& writes) {
    // A conditional entry is resolved here, at writing time, rather than when it was encoded. An
    // object shared after the conditional reference was encoded is therefore still referenced.
    if (e.tag == archive::Conditional) {
        const auto it = writes.indices.find(e.identity);
        if (it == writes.indices.end()) {
            out.push_back(archive::Nil); // nobody holds the object: no reference
        } else {
            out.push_back(archive::Conditional);
            put32(out, it->second);
        }
        return;
    }
    out.push_back(e.tag);
    switch (e.tag) {
    case archive::Nil:
        break;
    case archive::Bool:
        // Any nonzero i writes 1, matching the reader, which accepts exactly 0 or 1.
        out.push_back(e.i != 0 ? 1 : 0);
        break;
    case archive::Int32:
        // Keeps the low 32 bits. A value set by encodeInt32 round-trips because the reader
        // sign-extends it.
        put32(out, static_cast<std::uint32_t>(e.i));
        break;
    case archive::Int64:
        put64(out, static_cast<std::uint64_t>(e.i));
        break;
    case archive::UInt64:
        put64(out, e.u);
        break;
    case archive::Double:
        // Writes the double's bit pattern, so NaNs and signed zeros are kept exactly.
        put64(out, std::bit_cast<std::uint64_t>(e.d));
        break;
    case archive::Bytes:
    case archive::String:
        put32(out, static_cast<std::uint32_t>(e.bytes.size()));
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        break;
    case archive::DecimalTag: {
        // The decimal is copied as 20 raw in-memory bytes, the fixed layout the format names.
        std::uint8_t raw[20];
        std::memcpy(raw, &e.decimal, sizeof raw);
        out.insert(out.end(), raw, raw + sizeof raw);
        break;
    }
    case archive::ObjectTag:
        // Inline: the nested object's full body follows the tag, with no table index.
        writeObject(out, *e.object, writes);
        break;
    case archive::Array:
        put32(out, static_cast<std::uint32_t>(e.items.size()));
        for (const Entry& item : e.items)
            writeEntry(out, item, writes);
        break;
    case archive::Reference:
    case archive::Conditional:
        // Reference entries carry their table index in u.
        put32(out, static_cast<std::uint32_t>(e.u));
        break;
    }
}

void writeObject(std::vector<std::uint8_t>& out, const Object& object, const archive::WriteState& writes) {
    // Layout: class name, entry count, then key and entry pairs in the map's sorted order.
    putString(out, object.className);
    put32(out, static_cast<std::uint32_t>(object.entries.size()));
    for (const auto& [key, entry] : object.entries) {
        putString(out, key);
        writeEntry(out, entry, writes);
    }
}

// Converts a boxed Value into an Entry tree recursively. A Null value keeps the default Nil tag. A
// dictionary becomes an inline object of class "NSDictionary", the name valueOf checks to turn it
// back.
Entry entryForValue(const Value& v) {
    Entry e;
    switch (v.kind()) {
    case Value::Kind::Null:
        break;
    case Value::Kind::Integer:
        e.tag = archive::Int64;
        e.i = v.toInt64();
        break;
    case Value::Kind::Unsigned:
        e.tag = archive::UInt64;
        e.u = v.toUInt64();
        break;
    case Value::Kind::Double:
        e.tag = archive::Double;
        e.d = v.toDouble();
        break;
    case Value::Kind::Bool:
        e.tag = archive::Bool;
        e.i = v.toBool() ? 1 : 0;
        break;
    case Value::Kind::Decimal:
        e.tag = archive::DecimalTag;
        e.decimal = v.toDecimal();
        break;
    case Value::Kind::String:
        e.tag = archive::String;
        e.bytes.assign(v.string().begin(), v.string().end());
        break;
    case Value::Kind::Array:
        e.tag = archive::Array;
        for (const Value& item : v.array())
            e.items.push_back(entryForValue(item));
        break;
    case Value::Kind::Dictionary:
        e.tag = archive::ObjectTag;
        e.object = std::make_shared<Object>();
        e.object->className = "NSDictionary";
        for (const auto& [key, item] : v.dictionary())
            e.object->entries[key] = entryForValue(item);
        break;
    }
    return e;
}

// ---- reading

class ArchiveReader {
  public:
    // Holds a view only, so the span's bytes must outlive the reader. Every read checks bounds
    // before advancing pos_.
    explicit ArchiveReader(std::span<const std::uint8_t> data) : data_(data) {}

    // The version, or 0 when the data is not an archive of a version we read.
    std::uint8_t magic() {
        // Needs the four magic bytes plus a version byte. On success the cursor moves past them.
        if (data_.size() < 5 || std::memcmp(data_.data(), kMagic, 4) != 0 ||
            (data_[4] != kVersion && data_[4] != kTreeVersion))
            return 0;
        pos_ = 5;
        return data_[4];
    }
    bool atEnd() const { return pos_ == data_.size(); }

    // Version 2: the count of objects, each at least a class name and a count long.
    bool tableSize(std::uint32_t& n) {
        // Zero objects is refused because object 0 must be the root. Each object needs at least 8
        // bytes (two u32 lengths), so with 40 bytes left at most 5 are accepted. This keeps a huge
        // count from driving the read loop.
        if (!u32(n) || n == 0 || n > remaining() / 8)
            return false;
        // Remembered so Reference and Conditional indices can be bounds-checked as they are read,
        // before the objects they point to are parsed.
        tableSize_ = n;
        return true;
    }

    bool object(Object& out, int depth) {
        // Depth counts inline nesting from the table object. The parse fails once it passes
        // kMaxDepth.
        if (depth > kMaxDepth || !string(out.className))
            return false;
        std::uint32_t count = 0;
        if (!u32(count) || count > remaining() / 5) // a key and a tag take at least 5 bytes
            return false;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::string key;
            Entry entry;
            if (!string(key) || !this->entry(entry, depth))
                return false;
            // A repeated key fails the whole parse instead of letting one value replace the other.
            if (!out.entries.emplace(std::move(key), std::move(entry)).second)
                return false; // a key twice
        }
        return true;
    }

  private:
    // Cannot underflow, because every read checks remaining() before moving pos_.
    std::size_t remaining() const { return data_.size() - pos_; }

    bool u8(std::uint8_t& v) {
        if (remaining() < 1)
            return false;
        v = data_[pos_++];
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (remaining() < 4)
            return false;
        v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(data_[pos_ + k]) << (8 * k);
        pos_ += 4;
        return true;
    }
    bool u64(std::uint64_t& v) {
        if (remaining() < 8)
            return false;
        v = 0;
        for (int k = 0; k < 8; ++k)
            v |= static_cast<std::uint64_t>(data_[pos_ + k]) << (8 * k);
        pos_ += 8;
        return true;
    }
    bool raw(std::vector<std::uint8_t>& out) {
        std::uint32_t n = 0;
        // The length is checked against what is left, so a large length cannot read past the data.
        // A length of 0 gives an empty vector.
        if (!u32(n) || n > remaining())
            return false;
        out.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    bool string(std::string& out) {
        std::uint32_t n = 0;
        if (!u32(n) || n > remaining())
            return false;
        // The bytes are taken as they are, with no UTF-8 check.
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return true;
    }

    // Reads one tag and its payload into e. On any failure e may be partly filled, and the callers
    // abandon the whole parse.
    bool entry(Entry& e, int depth) {
        std::uint8_t tag = 0;
        if (!u8(tag))
            return false;
        // The cast happens before validation. An unknown byte still reaches the default case and
        // fails.
        e.tag = static_cast<Tag>(tag);
        switch (tag) {
        case archive::Nil:
            return true;
        case archive::Bool: {
            std::uint8_t b = 0;
            // Only 0 or 1 is accepted as a boolean byte.
            if (!u8(b) || b > 1)
                return false;
            e.i = b;
            return true;
        }
        case archive::Int32: {
            std::uint32_t v = 0;
            if (!u32(v))
                return false;
            // Sign-extended through int32, so the bytes FF FF FF FF read as -1.
            e.i = static_cast<std::int32_t>(v);
            return true;
        }
        case archive::Int64: {
            std::uint64_t v = 0;
            if (!u64(v))
                return false;
            e.i = static_cast<std::int64_t>(v);
            return true;
        }
        case archive::UInt64:
            return u64(e.u);
        case archive::Double: {
            std::uint64_t v = 0;
            if (!u64(v))
                return false;
            e.d = std::bit_cast<double>(v);
            return true;
        }
        case archive::Bytes:
        case archive::String:
            return raw(e.bytes);
        case archive::DecimalTag:
            // Only the Decimal's size is checked. Its contents are copied without being examined.
            if (remaining() < sizeof(Decimal))
                return false;
            std::memcpy(&e.decimal, data_.data() + pos_, sizeof(Decimal));
            pos_ += sizeof(Decimal);
            return true;
        case archive::ObjectTag:
            e.object = std::make_shared<Object>();
            // Depth grows by one for each inline object.
            return object(*e.object, depth + 1);
        case archive::Array: {
            std::uint32_t n = 0;
            if (depth + 1 > kMaxDepth || !u32(n) || n > remaining()) // every entry takes a byte
                return false;
            e.items.resize(n);
            for (Entry& item : e.items)
                if (!entry(item, depth + 1))
                    return false;
            return true;
        }
        case archive::Reference:
        case archive::Conditional: {
            std::uint32_t index = 0;
            // Indices are checked against the table size from the header, so the decoders can
            // index state_->table[e->u] without checking again.
            if (!u32(index) || index >= tableSize_) // version 1 has no objects to refer to
                return false;
            e.u = index;
            return true;
        }
        default:
            return false;
        }
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::uint32_t tableSize_ = 0;
};

} // namespace

// ---- archiver

KeyedArchiver::KeyedArchiver(std::string className)
    : root_(std::make_shared<Object>()), writes_(std::make_shared<archive::WriteState>()) {
    // The top-level archiver creates the shared table and puts its own root at index 0.
    root_->className = std::move(className);
    writes_->table.push_back(root_);
}

// Nested archivers share the caller's write state but do not add themselves to the table.
// encodeSharedObject adds its own nested root itself.
KeyedArchiver::KeyedArchiver(std::string className, std::shared_ptr<archive::WriteState> writes)
    : root_(std::make_shared<Object>()), writes_(std::move(writes)) {
    root_->className = std::move(className);
}
KeyedArchiver::~KeyedArchiver() = default;
KeyedArchiver::KeyedArchiver(KeyedArchiver&&) noexcept = default;
KeyedArchiver& KeyedArchiver::operator=(KeyedArchiver&&) noexcept = default;

namespace {
// Replaces any earlier entry under the key with a fresh Nil one, so encoding the same key twice
// keeps the last value.
Entry& slot(Object& object, std::string_view key) {
    Entry& e = object.entries[std::string(key)];
    e = Entry{};
    return e;
}
} // namespace

void KeyedArchiver::encodeBool(bool value, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::Bool;
    e.i = value ? 1 : 0;
}

void KeyedArchiver::encodeInt32(std::int32_t value, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::Int32;
    e.i = value;
}

void KeyedArchiver::encodeInt64(std::int64_t value, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::Int64;
    e.i = value;
}

void KeyedArchiver::encodeDouble(double value, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::Double;
    e.d = value;
}

void KeyedArchiver::encodeBytes(std::span<const std::uint8_t> bytes, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::Bytes;
    e.bytes.assign(bytes.begin(), bytes.end());
}

void KeyedArchiver::encodeString(std::string_view value, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::String;
    e.bytes.assign(value.begin(), value.end());
}

void KeyedArchiver::encodeDecimal(const Decimal& value, std::string_view key) {
    Entry& e = slot(*root_, key);
    e.tag = archive::DecimalTag;
    e.decimal = value;
}

void KeyedArchiver::encodeValue(const Value& value, std::string_view key) {
    // The whole tree is built first, then assigned over the reset slot.
    slot(*root_, key) = entryForValue(value);
}

void KeyedArchiver::encodeObject(std::string_view className, std::string_view key,
                                 const std::function<void(KeyedArchiver&)>& encode) {
    // The nested archiver is filled by encode before the slot is made. Its fields are therefore
    // complete when its root is attached under the key.
    KeyedArchiver nested{std::string(className), writes_};
    if (encode)
        encode(nested);
    Entry& e = slot(*root_, key);
    e.tag = archive::ObjectTag;
    e.object = nested.root_;
}

void KeyedArchiver::encodeSharedObject(const void* identity, std::string_view className, std::string_view key,
                                       const std::function<void(KeyedArchiver&)>& encode) {
    // A null identity stores nil under the key and calls no encoder.
    if (identity == nullptr) {
        slot(*root_, key);
        return;
    }
    archive::WriteState& writes = *writes_;
    auto it = writes.indices.find(identity);
    if (it == writes.indices.end()) {
        // An identity seen before reuses its index and its encode function is not called again, so
        // the first writing is the one kept.
        const auto index = static_cast<std::uint32_t>(writes.table.size());
        it = writes.indices.emplace(identity, index).first;
        KeyedArchiver nested{std::string(className), writes_};
        writes.table.push_back(nested.root_); // its place is taken before its own shared objects
        // std::map iterators stay valid while encode inserts further identities, so `it` is still
        // usable after the call.
        if (encode)
            encode(nested);
    }
    Entry& e = slot(*root_, key);
    e.tag = archive::Reference;
    e.u = it->second;
}

void KeyedArchiver::encodeConditionalObject(const void* identity, std::string_view key) {
    // The slot is reset to nil first, so a null identity leaves nil. Otherwise the identity is
    // looked up only when encodedData writes the entry.
    Entry& e = slot(*root_, key);
    if (identity == nullptr)
        return;
    e.tag = archive::Conditional;
    e.identity = identity;
}

void KeyedArchiver::setRootIdentity(const void* identity) {
    // Index 0 is the root's place in the table the public constructor creates. Mapping the
    // identity there keeps conditional references to the root.
    if (identity != nullptr)
        writes_->indices[identity] = 0;
}

// Writes the version 2 header, the object count, then every table object in index order. The
// references inside them are indices into this same order.
std::vector<std::uint8_t> KeyedArchiver::encodedData() const {
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    put32(out, static_cast<std::uint32_t>(writes_->table.size()));
    for (const auto& object : writes_->table)
        writeObject(out, *object, *writes_);
    return out;
}

// ---- unarchiver

KeyedUnarchiver::KeyedUnarchiver(std::span<const std::uint8_t> data)
    : state_(std::make_shared<archive::State>()) {
    // Parses the whole archive up front into a table of objects. Decoding later walks this tree,
    // not the bytes.
    ArchiveReader reader(data);
    const std::uint8_t version = reader.magic();
    // Version 1 holds exactly one object and has no table count, so tableSize_ stays 0 and any
    // reference tag fails.
    std::uint32_t count = 1;
    bool readable = version != 0 && (version == kTreeVersion || reader.tableSize(count));
    std::vector<std::shared_ptr<const Object>> table;
    // The loop checks readable before each object, so it stops at the first object that fails.
    for (std::uint32_t k = 0; readable && k < count; ++k) {
        auto object = std::make_shared<Object>();
        readable = reader.object(*object, 0);
        table.push_back(std::move(object));
    }
    // Bytes left after the last object also make the archive unreadable.
    if (!readable || !reader.atEnd()) {
        // A failed archive still gets an empty object, so lookups on it find nothing instead of
        // dereferencing null.
        object_ = std::make_shared<Object>();
        failWithError("The data is not a readable archive.");
        return;
    }
    // Object 0 is the root.
    object_ = table.front();
    state_->table = std::move(table);
}

KeyedUnarchiver::KeyedUnarchiver(std::shared_ptr<const Object> object, std::shared_ptr<archive::State> state)
    : object_(std::move(object)), state_(std::move(state)) {}

bool KeyedUnarchiver::failed() const {
    return state_->failed;
}
const std::string& KeyedUnarchiver::error() const {
    return state_->error;
}

void KeyedUnarchiver::failWithError(const std::string& message) {
    if (state_->failed)
        return; // the first cause is the one worth reporting
    state_->failed = true;
    state_->error = message;
}

const std::string& KeyedUnarchiver::className() const {
    return object_ ? object_->className : kEmpty;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
    // True even when the entry under the key is nil.
    return object_->entries.find(key) != object_->entries.end();
}

namespace {
const Entry* lookup(const Object& object, std::string_view key) {
    const auto it = object.entries.find(key);
    return it == object.entries.end() ? nullptr : &it->second;
}

std::string wrongType(std::string_view key, const char* wanted) {
    return "The value for key \"" + std::string(key) + "\" is not " + wanted + ".";
}

// The integer of an entry, when it is one and fits in [lo, hi].
std::optional<std::int64_t> integerOf(const Entry& e, std::int64_t lo, std::int64_t hi) {
    // Example: an Int64 of 3,000,000,000 read as int32 fails the range check. A UInt64 above the
    // int64 maximum is rejected before any conversion.
    std::int64_t v = 0;
    if (e.tag == archive::Int32 || e.tag == archive::Int64)
        v = e.i;
    else if (e.tag == archive::UInt64 &&
             e.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        v = static_cast<std::int64_t>(e.u);
    else
        return std::nullopt;
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}
} // namespace

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    // A missing key returns the default without failing. Once the archive has failed, every read
    // returns its default.
    if (e == nullptr || failed())
        return false;
    if (e->tag != archive::Bool) {
        failWithError(wrongType(key, "a boolean"));
        return false;
    }
    return e->i != 0;
}

std::int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed())
        return 0;
    const auto v =
        integerOf(*e, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!v) {
        failWithError(wrongType(key, "a 32-bit integer"));
        return 0;
    }
    return static_cast<std::int32_t>(*v);
}

std::int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed())
        return 0;
    const auto v =
        integerOf(*e, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    if (!v) {
        failWithError(wrongType(key, "an integer"));
        return 0;
    }
    return *v;
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed())
        return 0;
    if (e->tag != archive::Double) {
        failWithError(wrongType(key, "a double"));
        return 0;
    }
    return e->d;
}

std::vector<std::uint8_t> KeyedUnarchiver::decodeBytesForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed())
        return {};
    if (e->tag != archive::Bytes) {
        failWithError(wrongType(key, "bytes"));
        return {};
    }
    return e->bytes;
}

std::string KeyedUnarchiver::decodeStringForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed())
        return {};
    if (e->tag != archive::String) {
        failWithError(wrongType(key, "a string"));
        return {};
    }
    return std::string(e->bytes.begin(), e->bytes.end());
}

Decimal KeyedUnarchiver::decodeDecimalForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    // A missing key or a failed archive reads as a NaN decimal, not zero.
    if (e == nullptr || failed())
        return Decimal::notANumber();
    if (e->tag != archive::DecimalTag) {
        failWithError(wrongType(key, "a decimal"));
        return Decimal::notANumber();
    }
    return e->decimal;
}

namespace {
// Turns an entry back into a Value. Bytes, references, conditionals and objects of any class other
// than NSDictionary give nullopt. One unconvertible item fails the whole array or dictionary.
std::optional<Value> valueOf(const Entry& e) {
    switch (e.tag) {
    case archive::Nil:
        return Value();
    case archive::Bool:
        return Value(e.i != 0);
    case archive::Int32:
    case archive::Int64:
        return Value(e.i);
    case archive::UInt64:
        return Value(e.u);
    case archive::Double:
        return Value(e.d);
    case archive::String:
        return Value(std::string(e.bytes.begin(), e.bytes.end()));
    case archive::DecimalTag:
        return Value(e.decimal);
    case archive::Array: {
        Value::Array items;
        for (const Entry& item : e.items) {
            auto v = valueOf(item);
            if (!v)
                return std::nullopt;
            items.push_back(std::move(*v));
        }
        return Value(std::move(items));
    }
    case archive::ObjectTag: {
        if (e.object->className != "NSDictionary")
            return std::nullopt;
        Value::Dictionary members;
        for (const auto& [key, item] : e.object->entries) {
            auto v = valueOf(item);
            if (!v)
                return std::nullopt;
            members.emplace(key, std::move(*v));
        }
        return Value(std::move(members));
    }
    default:
        return std::nullopt;
    }
}
} // namespace

Value KeyedUnarchiver::decodeValueForKey(std::string_view key) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed())
        return Value();
    auto v = valueOf(*e);
    if (!v) {
        failWithError(wrongType(key, "a value"));
        return Value();
    }
    return std::move(*v);
}

std::optional<std::string> KeyedUnarchiver::classNameForKey(std::string_view key) const {
    // Does not consult failed(). A Reference's index was already checked against the table at
    // parse time, so the table lookup below stays in range.
    const Entry* e = lookup(*object_, key);
    if (e == nullptr)
        return std::nullopt;
    if (e->tag == archive::ObjectTag)
        return e->object->className;
    if (e->tag == archive::Reference)
        return state_->table[e->u]->className;
    return std::nullopt;
}

std::optional<KeyedUnarchiver>
KeyedUnarchiver::decodeObjectForKey(std::string_view key, std::initializer_list<std::string_view> classes) {
    const Entry* e = lookup(*object_, key);
    // Nil counts as absent and fails nothing. A Reference tag fails, since only inline objects
    // pass the next check.
    if (e == nullptr || failed() || e->tag == archive::Nil)
        return std::nullopt;
    if (e->tag != archive::ObjectTag) {
        failWithError(wrongType(key, "an object"));
        return std::nullopt;
    }
    // The child coder shares this archive's state, so its failures end the whole decode.
    for (std::string_view allowed : classes)
        if (allowed == e->object->className)
            return KeyedUnarchiver(e->object, state_);
    failWithError("The object for key \"" + std::string(key) + "\" has the unexpected class \"" +
                  e->object->className + "\".");
    return std::nullopt;
}

namespace {
bool allowed(std::initializer_list<std::string_view> classes, const std::string& className) {
    for (std::string_view name : classes)
        if (name == className)
            return true;
    return false;
}

std::string unexpectedClass(std::string_view key, const std::string& className) {
    return "The object for key \"" + std::string(key) + "\" has the unexpected class \"" + className + "\".";
}
} // namespace

std::shared_ptr<void>
KeyedUnarchiver::decodeSharedObjectForKey(std::string_view key,
                                          std::initializer_list<std::string_view> classes,
                                          std::type_index type, const Decoder& decode) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed() || e->tag == archive::Nil)
        return nullptr;
    if (e->tag != archive::ObjectTag && e->tag != archive::Reference) {
        failWithError(wrongType(key, "an object"));
        return nullptr;
    }
    // Inline objects come from the entry, while references go through the table. Every holder of
    // one shared object thus reaches the same Object address, and so the same cache entry.
    std::shared_ptr<const Object> object =
        e->tag == archive::ObjectTag ? std::shared_ptr<const Object>(e->object) : state_->table[e->u];
    if (!allowed(classes, object->className)) {
        failWithError(unexpectedClass(key, object->className));
        return nullptr;
    }
    return decodeObject(object, type, decode);
}

std::shared_ptr<void> KeyedUnarchiver::decodeObject(const std::shared_ptr<const Object>& object,
                                                    std::type_index type, const Decoder& decode) {
    archive::State& state = *state_;
    // A cache hit returns the object already made, provided it is read as the same type.
    if (const auto it = state.decoded.find(object.get()); it != state.decoded.end()) {
        if (it->second.type != type) {
            failWithError("An object of class \"" + object->className + "\" is read as two different kinds.");
            return nullptr;
        }
        return it->second.object;
    }
    // Reaching an object while its own decode is still running means a cycle through shared
    // references.
    if (state.inProgress.count(object.get()) != 0) {
        failWithError("An object of class \"" + object->className + "\" holds itself.");
        return nullptr;
    }
    // With kMaxObjectDepth at 1000, the call that would make the 1001st nested decode fails
    // instead.
    if (state.depth >= kMaxObjectDepth) {
        failWithError("The objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels.");
        return nullptr;
    }
    // Marked before decode so nested reads see it. The mark and depth are undone afterwards, even
    // when decode throws.
    state.inProgress.insert(object.get());
    ++state.depth;
    std::shared_ptr<void> result;
    // Exceptions from the decode function become the failure message instead of escaping.
    try {
        KeyedUnarchiver coder(object, state_);
        result = decode(coder);
    } catch (const std::exception& ex) {
        failWithError(ex.what());
    }
    --state.depth;
    state.inProgress.erase(object.get());
    // A null result is not cached, so a later read of the same object calls decode again.
    if (failed() || !result)
        return nullptr;
    state.decoded.emplace(object.get(), archive::State::Decoded{type, result});
    return result;
}

void KeyedUnarchiver::decodeConditionalObjectForKey(std::string_view key,
                                                    std::initializer_list<std::string_view> classes,
                                                    std::type_index type,
                                                    std::function<void(const std::shared_ptr<void>&)> link) {
    const Entry* e = lookup(*object_, key);
    if (e == nullptr || failed() || e->tag == archive::Nil)
        return;
    if (e->tag != archive::Conditional) {
        failWithError(wrongType(key, "a conditional reference"));
        return;
    }
    // The index was bounds-checked at parse time. The class is checked now, even though the link
    // runs later.
    const Object* target = state_->table[e->u].get();
    if (!allowed(classes, target->className)) {
        failWithError(unexpectedClass(key, target->className));
        return;
    }
    // The owner is the object reading this key. The link runs later only if both owner and target
    // end up held.
    state_->links.push_back(archive::State::Link{object_.get(), target, type, std::move(link)});
}

std::shared_ptr<void> KeyedUnarchiver::decodeRootObjectAs(std::initializer_list<std::string_view> classes,
                                                          std::type_index type, const Decoder& decode) {
    archive::State& state = *state_;
    std::shared_ptr<void> result;
    // The root's class is checked before its decoder runs.
    if (!failed() && !allowed(classes, object_->className))
        failWithError("The archive's root has the unexpected class \"" + object_->className + "\".");
    if (!failed())
        result = decodeObject(object_, type, decode);
    // A link is set only between objects that the decoded objects hold (more than this record of them).
    auto held = [&state](const Object* object) -> const archive::State::Decoded* {
        const auto it = state.decoded.find(object);
        // use_count includes this map's own copy, so a count below 2 means nothing else holds the
        // object and its link is skipped.
        return it == state.decoded.end() || it->second.object.use_count() < 2 ? nullptr : &it->second;
    };
    // Links run in the order they were recorded, and the first failure stops the rest.
    for (const archive::State::Link& link : state.links) {
        if (failed())
            break;
        const archive::State::Decoded* owner = held(link.owner);
        const archive::State::Decoded* target = held(link.target);
        if (owner == nullptr || target == nullptr)
            continue;
        if (target->type != link.type) {
            failWithError("A conditional reference names an object of another kind.");
            break;
        }
        try {
            link.link(target->object);
        } catch (const std::exception& ex) {
            failWithError(ex.what());
        }
    }
    // Clearing drops the cache's references, so after this call only the caller and the decoded
    // objects hold them. A second call would decode afresh.
    state.links.clear();
    state.decoded.clear();
    if (failed())
        return nullptr;
    return result;
}

} // namespace foundation
