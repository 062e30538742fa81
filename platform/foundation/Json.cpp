// JSON writing and a strict recursive-descent reader, both in the C locale.
#include "Json.h"

#include "platform/foundation/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace foundation {
namespace {

void writeString(std::string& out, std::string_view s) {
    out += '"';
    // Taking each byte as unsigned char makes bytes 0x80 and up compare above 0x20, so they are
    // copied rather than escaped.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Appends one value to `out`, recursing into arrays and dictionaries with no whitespace between
// tokens. A NaN decimal and a non-finite double are written as null, since JSON has no token for
// them.
void write(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null:
        out += "null";
        return;
    case Value::Kind::Bool:
        out += v.toBool() ? "true" : "false";
        return;
    case Value::Kind::Integer:
        out += std::to_string(v.toInt64());
        return;
    case Value::Kind::Unsigned:
        out += std::to_string(v.toUInt64());
        return;
    case Value::Kind::Decimal: {
        auto d = v.toDecimal();
        out += d.isNaN() ? "null" : d.toString();
        return;
    }
    case Value::Kind::Double: {
        double d = v.toDouble();
        if (!std::isfinite(d)) {
            out += "null";
            return;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        // to_chars without a format gives the shortest text that reads back as the same double, so
        // 0.1 is written "0.1". 2.0 comes out as "2", which the reader would take as an integer,
        // so ".0" is added below; "1e+20" already has an exponent and is left as it is.
        std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
        out += digits;
        // Keep doubles doubles across a round trip.
        if (digits.find_first_of(".eE") == std::string_view::npos)
            out += ".0";
        return;
    }
    case Value::Kind::String:
        writeString(out, v.string());
        return;
    case Value::Kind::Array: {
        out += '[';
        bool first = true;
        for (auto& e : v.array()) {
            if (!first)
                out += ',';
            first = false;
            write(out, e);
        }
        out += ']';
        return;
    }
    case Value::Kind::Dictionary: {
        out += '{';
        bool first = true;
        for (auto& [k, e] : v.dictionary()) {
            if (!first)
                out += ',';
            first = false;
            // Keys go through writeString, so they get the same escaping as string values.
            writeString(out, k);
            out += ':';
            write(out, e);
        }
        out += '}';
        return;
    }
    }
}

// A cursor `i` into `s`: each method starts at `i` and leaves it past what it took. `depth` counts
// nested value() calls, so deeply nested input fails rather than exhausting the stack. On a
// failure `i` may stop in the middle of a token, and the caller gives up.
struct Reader {
    std::string_view s;
    std::size_t i = 0;
    int depth = 0;

    void skip() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    }
    // Consumes `word` only on an exact match at `i`. substr stops at the end of the text, so a
    // shorter remainder simply does not match.
    bool literal(std::string_view word) {
        if (s.substr(i, word.size()) != word)
            return false;
        i += word.size();
        return true;
    }
    // Takes exactly four hex digits: from_chars must stop after the fourth, so "12g4" fails.
    bool hex4(unsigned& cp) {
        if (i + 4 > s.size())
            return false;
        auto r = std::from_chars(s.data() + i, s.data() + i + 4, cp, 16);
        if (r.ptr != s.data() + i + 4)
            return false;
        i += 4;
        return true;
    }
    // Reads a quoted string starting at `i` and decodes its escapes to UTF-8. Raw control bytes,
    // unknown escapes and text that ends before the closing quote all fail. Other bytes are copied
    // without being checked as UTF-8.
    std::optional<std::string> string() {
        if (i >= s.size() || s[i] != '"')
            return std::nullopt;
        ++i;
        std::string out;
        while (i < s.size()) {
            char c = s[i++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size())
                return std::nullopt;
            char e = s[i++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return std::nullopt;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    unsigned low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low >= 0xE000)
                        return std::nullopt;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return std::nullopt;
                }
                appendUtf8(out, static_cast<char32_t>(cp));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // Takes the longest run of digits, signs, dots and exponent letters, and the whole run must
    // parse. A run without '.', 'e' or 'E' is tried as a 64-bit integer first; one out of range,
    // such as 9223372036854775808, becomes a double instead. "1-2" fails because both parses stop
    // at the second '-'. An empty run, from a stray character, fails too.
    std::optional<Value> number() {
        std::size_t start = i;
        if (i < s.size() && s[i] == '-')
            ++i;
        bool isDouble = false;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' || s[i] == 'E' ||
                                s[i] == '+' || s[i] == '-')) {
            if (s[i] == '.' || s[i] == 'e' || s[i] == 'E')
                isDouble = true;
            ++i;
        }
        const char* b = s.data() + start;
        const char* e = s.data() + i;
        if (!isDouble) {
            std::int64_t n = 0;
            auto r = std::from_chars(b, e, n);
            if (r.ec == std::errc() && r.ptr == e)
                return Value(n);
        }
        double d = 0;
        auto r = std::from_chars(b, e, d);
        if (r.ec != std::errc() || r.ptr != e || b == e)
            return std::nullopt;
        return Value(d);
    }
    // Skips whitespace and picks the kind of value from its first character; anything that is not
    // an object, array, string or literal is tried as a number. Beyond 256 nested levels it fails.
    std::optional<Value> value() {
        if (++depth > 256)
            return std::nullopt;
        skip();
        std::optional<Value> result;
        if (i >= s.size()) {
            result = std::nullopt;
        } else if (s[i] == '{') {
            ++i;
            Value::Dictionary d;
            skip();
            // An empty object is only "{}", with optional whitespace inside. After a comma a key
            // is required, so a trailing comma fails.
            if (i < s.size() && s[i] == '}') {
                ++i;
                result = Value(std::move(d));
            } else {
                for (;;) {
                    skip();
                    auto k = string();
                    skip();
                    if (!k || i >= s.size() || s[i] != ':')
                        return std::nullopt;
                    ++i;
                    auto v = value();
                    if (!v)
                        return std::nullopt;
                    // A repeated key keeps its last value, because the assignment overwrites the
                    // earlier one.
                    d[*k] = std::move(*v);
                    skip();
                    if (i < s.size() && s[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == '}') {
                        ++i;
                        break;
                    }
                    return std::nullopt;
                }
                result = Value(std::move(d));
            }
        } else if (s[i] == '[') {
            ++i;
            Value::Array a;
            skip();
            // As with objects, "[]" is the empty array, and "[1,]" fails because value() finds no
            // value after the comma.
            if (i < s.size() && s[i] == ']') {
                ++i;
            } else {
                for (;;) {
                    auto v = value();
                    if (!v)
                        return std::nullopt;
                    a.push_back(std::move(*v));
                    skip();
                    if (i < s.size() && s[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == ']') {
                        ++i;
                        break;
                    }
                    return std::nullopt;
                }
            }
            result = Value(std::move(a));
        } else if (s[i] == '"') {
            auto str = string();
            // A malformed string leaves `result` empty, so the parse fails.
            if (str)
                result = Value(std::move(*str));
        } else if (literal("true")) {
            result = Value(true);
        } else if (literal("false")) {
            result = Value(false);
        } else if (literal("null")) {
            result = Value();
        } else {
            result = number();
        }
        --depth;
        return result;
    }
};

} // namespace

std::string toJson(const Value& value) {
    std::string out;
    write(out, value);
    return out;
}

// Whitespace around the single top-level value is allowed, but anything else after it makes the
// whole text fail, so "1 2" gives nothing. Empty text fails as well, since value() finds no
// character to read.
std::optional<Value> fromJson(std::string_view text) {
    Reader r{text};
    auto v = r.value();
    r.skip();
    if (!v || r.i != text.size())
        return std::nullopt;
    return v;
}

} // namespace foundation
