// The lean XML reader: a hand-written pass over well-formed, plain XML; everything else is left to the
// full parser.
#include "import/XmlScanner.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// What each byte may be: white space, the start of a name, a later character of a name.
enum : unsigned char { kSpace = 1, kNameStart = 2, kNameChar = 4 };
constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\r'})
        classes[static_cast<unsigned char>(c)] = kSpace;
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool later = start || (c >= '0' && c <= '9') || c == '.' || c == '-';
        classes[static_cast<std::size_t>(c)] |= (start ? kNameStart : 0) | (later ? kNameChar : 0);
    }
    return classes;
}();

bool isSpace(char c) {
    return kClasses[static_cast<unsigned char>(c)] & kSpace;
}

bool isNameStart(char c) {
    return kClasses[static_cast<unsigned char>(c)] & kNameStart;
}

bool isNameChar(char c) {
    return kClasses[static_cast<unsigned char>(c)] & kNameChar;
}

// Bytes that end a plain run of character data: markup, references, line ends to normalise, the start
// of a possible "]]>", control characters and the lead bytes of multi-byte characters.
constexpr std::array<bool, 256> kTextStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[static_cast<std::size_t>(c)] = c != '\t' && c != '\n';
    for (int c = 0x80; c < 0x100; ++c)
        stops[static_cast<std::size_t>(c)] = true;
    stops['<'] = stops['&'] = stops[']'] = true;
    return stops;
}();

// The first byte from p on, before end, that `stops` marks (end when none): sixteen bytes at a time where the
// processor can, for tables that mark nothing but control characters, bytes from 0x80 and the characters
// given; those the vector compare finds are checked against the table.
template <char A, char B, char C, char D>
const char* firstStop(const char* p, const char* end, const std::array<bool, 256>& stops) {
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A signed compare: the bytes from 0x80 count as below 0x20.
        __m128i found = _mm_cmplt_epi8(v, controls);
        found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8(A)));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8(B)));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8(C)));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(v, _mm_set1_epi8(D)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0; mask &= mask - 1) {
            const char* q = p + __builtin_ctz(mask);
            if (stops[static_cast<unsigned char>(*q)])
                return q;
        }
        p += 16;
    }
#endif
    while (p < end && !stops[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

const char* textStop(const char* p, const char* end) {
    return firstStop<'<', '&', ']', ']'>(p, end, kTextStops);
}

// The length of the UTF-8 character at p when it is well-formed and a character XML allows, else 0.
// The C1 controls (U+0080 to U+009F) are left to the full parser too.
std::size_t utf8Length(const char* p, const char* end) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const auto cont = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
    const std::size_t left = static_cast<std::size_t>(end - p);
    const unsigned char c = b(0);
    if (c >= 0xC2 && c <= 0xDF) {
        if (left < 2 || !cont(1))
            return 0;
        return c == 0xC2 && b(1) < 0xA0 ? 0 : 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(1) || !cont(2))
            return 0;
        if (c == 0xE0 && b(1) < 0xA0)
            return 0; // overlong
        if (c == 0xED && b(1) >= 0xA0)
            return 0; // a surrogate
        if (c == 0xEF && b(1) == 0xBF && b(2) >= 0xBE)
            return 0; // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3))
            return 0;
        if (c == 0xF0 && b(1) < 0x90)
            return 0; // overlong
        if (c == 0xF4 && b(1) >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// An ASCII name with at most one colon, inside it, each side starting as a name does; its end, or null.
// `colon` gets the colon's offset, or npos.
const char* name(const char* p, const char* end, std::size_t& colon) {
    colon = std::string_view::npos;
    if (p >= end || !isNameStart(*p))
        return nullptr;
    const char* start = p;
    ++p;
    for (; p < end; ++p) {
        if (isNameChar(*p))
            continue;
        if (*p != ':')
            break;
        if (colon != std::string_view::npos || p + 1 >= end || !isNameStart(p[1]))
            return nullptr;
        colon = static_cast<std::size_t>(p - start);
    }
    if (p < end && static_cast<unsigned char>(*p) >= 0x80)
        return nullptr; // a name going on in characters beyond ASCII
    return p;
}

// Bytes an attribute value cannot simply be copied over: quotes, markup, references, white space
// to normalise, control characters and the lead bytes of multi-byte characters.
constexpr std::array<bool, 256> kValueStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[static_cast<std::size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c)
        stops[static_cast<std::size_t>(c)] = true;
    stops['<'] = stops['&'] = stops['"'] = stops['\''] = true;
    return stops;
}();

// The first byte from p on that kValueStops marks, or end.
const char* valueStop(const char* p, const char* end) {
    return firstStop<'"', '\'', '<', '&'>(p, end, kValueStops);
}

bool isDeclaration(std::string_view name, std::size_t colon) {
    return name.size() >= 5 && name[0] == 'x' && name.substr(0, 5) == "xmlns" &&
           (name.size() == 5 || colon == 5);
}

// Names are short: compared byte by byte.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool startsWith(const char* p, const char* end, std::string_view what) {
    return static_cast<std::size_t>(end - p) >= what.size() && std::memcmp(p, what.data(), what.size()) == 0;
}

// What follows an element's name or an attribute in a start tag, the white space before it passed over.
enum class InTag { Attribute, End, EmptyEnd, Bad };
InTag nextInTag(const char*& p, const char* end) {
    const char* before = p;
    while (p < end && isSpace(*p))
        ++p;
    if (p >= end)
        return InTag::Bad;
    if (*p == '>') {
        ++p;
        return InTag::End;
    }
    if (*p == '/') {
        if (p + 1 >= end || p[1] != '>')
            return InTag::Bad;
        p += 2;
        return InTag::EmptyEnd;
    }
    // Attributes are set apart by white space.
    return p == before ? InTag::Bad : InTag::Attribute;
}

// Passes over "=" and the white space about it; false when there is none.
bool equalsSign(const char*& p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    if (p >= end || *p != '=')
        return false;
    ++p;
    while (p < end && isSpace(*p))
        ++p;
    return true;
}

} // namespace

XmlScanner::Result XmlScanner::run() {
    bindings_.assign(1, Binding{"xml", kXmlNamespace});
    uris_.clear();
    default_ = nullptr;
    open_.clear();
    stopped_ = false;
    if (source_) {
        buffer_.assign(window_ < 16 ? 16 : window_, '\0');
        p_ = end_ = dataEnd_ = buffer_.data();
        final_ = false;
        failed_ = false;
        refill();
    } else {
        p_ = text_.data();
        end_ = p_ + text_.size();
        final_ = true;
    }
    // A window ends before a '<' (below): one that starts the text holds a byte order mark whole, one that
    // starts at a '<' the declaration, and one after it the white space before the root.
    if (startsWith(p_, end_, "\xEF\xBB\xBF"))
        p_ += 3;
    if (p_ >= end_)
        refill();
    if (startsWith(p_, end_, "<?xml") && !declaration())
        return Result::Unsure;
    // Before the root element: white space only.
    while (p_ < end_ && isSpace(*p_))
        ++p_;
    if (p_ >= end_)
        refill();
    if (p_ >= end_ || *p_ != '<' || p_ + 1 >= end_ || !isNameStart(p_[1]))
        return Result::Unsure;
    if (!content())
        return stopped_ ? Result::Stopped : Result::Unsure;
    if (stopped_)
        return Result::Stopped;
    // After it: white space only, to the text's end.
    for (;;) {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        if (p_ < end_ || !refill())
            break;
    }
    return p_ == end_ && final_ ? Result::Done : Result::Unsure;
}

// The window over a source's text ends just before the last '<' read: no construct the scanner reads whole
// holds a '<' but a CDATA section (which content() sees whole before reading it), so every construct that
// starts in the window ends in it, and a run in windows reads what a run over the whole text reads.
// Refilling keeps what is not read yet, reads on, and moves the window's end past the old one; false when
// the text has ended, cannot be read, or a single construct would need more than kMaxWindow.
bool XmlScanner::refill() {
    if (final_ || failed_)
        return false;
    keepNames();
    const std::size_t unread = static_cast<std::size_t>(end_ - p_);
    std::size_t kept = static_cast<std::size_t>(dataEnd_ - p_);
    std::memmove(buffer_.data(), p_, kept);
    for (;;) {
        if (kept > buffer_.size() / 2) {
            if (buffer_.size() >= kMaxWindow)
                return false;
            buffer_.resize(buffer_.size() * 2);
        }
        p_ = buffer_.data();
        dataEnd_ = p_ + kept;
        const std::ptrdiff_t got = source_(buffer_.data() + kept, buffer_.size() - kept);
        if (got < 0) {
            failed_ = true; // never read on past a gap
            return false;
        }
        if (got == 0) {
            final_ = true;
            end_ = dataEnd_;
            return kept > unread;
        }
        // Only what was just read can hold a '<' past the old end.
        const char* const from = p_ + std::max(unread + 1, kept);
        kept += static_cast<std::size_t>(got);
        dataEnd_ = p_ + kept;
        if (from < dataEnd_)
            if (const void* last = memrchr(from, '<', static_cast<std::size_t>(dataEnd_ - from))) {
                end_ = static_cast<const char*>(last);
                return true;
            }
    }
}

// The open elements' names and the bound prefixes lie in text a refill drops: copied out first.
void XmlScanner::keepNames() {
    std::size_t size = 0;
    for (const Open& open : open_)
        size += open.name.size();
    for (const Binding& binding : bindings_)
        size += binding.prefix.size();
    // A vector, not a string: swapping keeps its characters where they are.
    spareNames_.clear();
    spareNames_.reserve(size);
    const auto keep = [&](std::string_view text) {
        const std::size_t at = spareNames_.size();
        spareNames_.insert(spareNames_.end(), text.begin(), text.end());
        return std::string_view(spareNames_.data() + at, text.size());
    };
    for (Open& open : open_) {
        open.name = keep(open.name);
        open.local = open.name.substr(open.name.size() - open.local.size());
    }
    for (Binding& binding : bindings_)
        binding.prefix = keep(binding.prefix);
    names_.swap(spareNames_);
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, each pseudo-attribute in its place.
bool XmlScanner::declaration() {
    p_ += 5;
    const auto pseudo = [&](std::string_view key, std::string& value) {
        const char* q = p_;
        if (q >= end_ || !isSpace(*q))
            return false;
        while (q < end_ && isSpace(*q))
            ++q;
        if (!startsWith(q, end_, key))
            return false;
        q += key.size();
        if (!equalsSign(q, end_))
            return false;
        if (q >= end_ || (*q != '"' && *q != '\''))
            return false;
        const char quote = *q++;
        const char* start = q;
        while (q < end_ && *q != quote && (isNameChar(*q) || *q == ':'))
            ++q;
        if (q >= end_ || *q != quote)
            return false;
        value.assign(start, q);
        p_ = q + 1;
        return true;
    };
    std::string value;
    if (!pseudo("version", value) || value != "1.0")
        return false;
    if (pseudo("encoding", value)) {
        if (value.size() != 5)
            return false;
        for (std::size_t i = 0; i < 5; ++i)
            if ((value[i] >= 'a' && value[i] <= 'z' ? value[i] - 'a' + 'A' : value[i]) != "UTF-8"[i])
                return false;
    }
    if (pseudo("standalone", value) && value != "yes" && value != "no")
        return false;
    while (p_ < end_ && isSpace(*p_))
        ++p_;
    if (!startsWith(p_, end_, "?>"))
        return false;
    p_ += 2;
    return true;
}

// From the root element's start tag to its end tag.
bool XmlScanner::content() {
    do {
        if (p_ >= end_ && !refill())
            return false;
        if (*p_ == '<') {
            if (p_ + 1 >= end_)
                return false;
            if (p_[1] == '/') {
                if (!endTag())
                    return false;
            } else if (p_[1] == '!') {
                if (!startsWith(p_, end_, "<![CDATA["))
                    return false;
                // A section may hold '<': the window is made to reach its end before it is read.
                while (!final_ &&
                       std::string_view(p_ + 9, static_cast<std::size_t>(end_ - p_ - 9)).find("]]>") ==
                           std::string_view::npos)
                    if (!refill())
                        return false;
                if (!cdata())
                    return false;
            } else if (!plainStartTag() && !startTag()) {
                return false;
            }
        } else if (*p_ == '&') {
            scratch_.clear();
            if (!reference(scratch_))
                return false;
            emit(scratch_.data(), scratch_.size());
        } else if (!text()) {
            return false;
        }
        if (stopped_)
            return false;
    } while (!open_.empty());
    return true;
}

void XmlScanner::emit(const char* s, std::size_t length) {
    if (length > 0 && !stopped_)
        handler_.characters(s, length);
}

// Steps over the line end (CR or CR LF, handed out as one LF after the run before it) or the UTF-8
// character at the scanner; false when the bytes there are not UTF-8.
bool XmlScanner::lineEndOrCharacter(const char*& run) {
    if (*p_ == '\r') {
        emit(run, static_cast<std::size_t>(p_ - run));
        emit("\n", 1);
        ++p_;
        if (p_ < end_ && *p_ == '\n')
            ++p_;
        run = p_;
        return true;
    }
    const std::size_t n = utf8Length(p_, end_);
    if (n == 0)
        return false;
    p_ += n;
    return true;
}

// A run of character data up to markup or a reference.
bool XmlScanner::text() {
    const char* run = p_;
    // The cursor is kept in a local while plain bytes are passed over: read through a member, every byte
    // read would have to reload it.
    const char* p = p_;
    for (;;) {
        p = textStop(p, end_);
        if (p >= end_)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '<' || c == '&')
            break;
        if (c == ']') {
            if (startsWith(p, end_, "]]>"))
                return false;
            ++p;
        } else if (c == '\r' || c >= 0x80) {
            p_ = p;
            if (!lineEndOrCharacter(run))
                return false;
            p = p_;
        } else {
            return false; // a control character
        }
    }
    p_ = p;
    emit(run, static_cast<std::size_t>(p - run));
    return true;
}

// "&name;" of the five predefined entities, or a character reference; appended to out.
bool XmlScanner::reference(std::string& out) {
    ++p_;
    if (p_ < end_ && *p_ == '#') {
        ++p_;
        const bool hex = p_ < end_ && *p_ == 'x';
        if (hex)
            ++p_;
        std::uint32_t value = 0;
        const char* digits = p_;
        for (; p_ < end_ && *p_ != ';'; ++p_) {
            const char c = *p_;
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            if (value > 0x10FFFF)
                return false;
        }
        if (p_ >= end_ || p_ == digits || !isXmlChar(value))
            return false;
        ++p_;
        foundation::appendUtf8(out, static_cast<char32_t>(value));
        return true;
    }
    const char* start = p_;
    while (p_ < end_ && *p_ != ';' && p_ - start < 5)
        ++p_;
    if (p_ >= end_ || *p_ != ';')
        return false;
    const std::string_view entity(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    if (entity == "lt")
        out += '<';
    else if (entity == "gt")
        out += '>';
    else if (entity == "amp")
        out += '&';
    else if (entity == "quot")
        out += '"';
    else if (entity == "apos")
        out += '\'';
    else
        return false;
    return true;
}

bool XmlScanner::cdata() {
    p_ += 9;
    const char* run = p_;
    while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == ']' && startsWith(p_, end_, "]]>")) {
            emit(run, static_cast<std::size_t>(p_ - run));
            p_ += 3;
            return true;
        }
        if (c == '\r' || c >= 0x80) {
            if (!lineEndOrCharacter(run))
                return false;
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            return false;
        } else {
            ++p_;
        }
    }
    return false;
}

// A quoted attribute value that is more than plain bytes (startTag takes those as views of the text):
// references resolved and white space characters as spaces, into the attribute's own text.
bool XmlScanner::attributeValue(RawAttribute& att) {
    if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
        return false;
    const char quote = *p_++;
    std::string& out = att.decoded;
    out.clear();
    while (p_ < end_ && *p_ != quote) {
        const char* run = p_;
        while (p_ < end_ && !kValueStops[static_cast<unsigned char>(*p_)])
            ++p_;
        out.append(run, p_);
        if (p_ >= end_ || *p_ == quote)
            break;
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '<')
            return false;
        if (c == '&') {
            if (!reference(out))
                return false;
        } else if (c == '\t' || c == '\n') {
            out += ' ';
            ++p_;
        } else if (c == '\r') {
            out += ' ';
            ++p_;
            if (p_ < end_ && *p_ == '\n')
                ++p_;
        } else if (c < 0x20) {
            return false;
        } else if (c >= 0x80) {
            const std::size_t n = utf8Length(p_, end_);
            if (n == 0)
                return false;
            out.append(p_, n);
            p_ += n;
        } else {
            out += static_cast<char>(c);
            ++p_;
        }
    }
    if (p_ >= end_)
        return false;
    ++p_;
    att.isDecoded = true; // the view is taken once no attribute moves any more
    return true;
}

const std::string_view* XmlScanner::lookup(std::string_view prefix) const {
    if (prefix.empty())
        return default_;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->prefix == prefix)
            return &it->uri;
    return nullptr;
}

void XmlScanner::rebound() {
    default_ = nullptr;
    for (auto it = bindings_.rbegin(); it != bindings_.rend() && !default_; ++it)
        if (it->prefix.empty())
            default_ = &it->uri;
}

// The usual start tag, read in one go: a name without a prefix and attributes without one, none of them a
// namespace declaration, each value plain bytes in quotes. At anything else it changes nothing and answers
// false, for startTag to read the tag (the same events for these tags, and every check and failure).
bool XmlScanner::plainStartTag() {
    const char* p = p_ + 1;
    const char* const end = end_;
    const auto plainName = [&]() -> std::string_view {
        const char* start = p;
        if (p >= end || !isNameStart(*p))
            return {};
        ++p;
        while (p < end && isNameChar(*p))
            ++p;
        if (p >= end || *p == ':' || static_cast<unsigned char>(*p) >= 0x80)
            return {};
        return {start, static_cast<std::size_t>(p - start)};
    };
    const std::string_view qname = plainName();
    if (qname.empty())
        return false;
    std::size_t count = 0;
    // The usual spacing, one space before each attribute and none about its "=", is passed over at once;
    // any other is read by nextInTag and equalsSign.
    const auto nextOne = [&] {
        if (p + 1 < end && *p == ' ' && isNameStart(p[1])) {
            ++p;
            return InTag::Attribute;
        }
        return nextInTag(p, end);
    };
    InTag next;
    while ((next = nextOne()) == InTag::Attribute) {
        const std::string_view attName = plainName();
        if (attName.empty() || (attName[0] == 'x' && isDeclaration(attName, std::string_view::npos)))
            return false;
        if (p + 1 < end && *p == '=' && (p[1] == '"' || p[1] == '\''))
            ++p;
        else if (!equalsSign(p, end) || p >= end || (*p != '"' && *p != '\''))
            return false;
        const char* value = valueStop(p + 1, end);
        if (value >= end || *value != *p)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (same(handed_[i].name, attName))
                return false;
        if (count == handed_.size())
            handed_.emplace_back();
        handed_[count] = {attName, std::string_view(p + 1, static_cast<std::size_t>(value - p - 1))};
        ++count;
        p = value + 1;
    }
    if (next == InTag::Bad)
        return false;
    const bool empty = next == InTag::EmptyEnd;
    p_ = p;
    const std::string_view ns = default_ ? *default_ : std::string_view();
    const std::span<const Attribute> atts(handed_.data(), count);
    // An element holding only "<v>text</v>", its own end tag right after: all of it offered as one, each
    // piece checked as endTag() and the text element below check theirs, within the window.
    if (!empty && p + 1 < end && *p == '<' && isNameStart(p[1])) {
        const char* childEnd = p + 2;
        while (childEnd < end && isNameChar(*childEnd))
            ++childEnd;
        if (childEnd < end && *childEnd == '>') {
            const std::string_view child(p + 1, static_cast<std::size_t>(childEnd - p - 1));
            const char* q = textStop(childEnd + 1, end);
            const std::size_t size = qname.size(), childSize = child.size();
            if (static_cast<std::size_t>(end - q) > childSize + size + 5 && q[0] == '<' && q[1] == '/' &&
                same(std::string_view(q + 2, childSize), child) && q[2 + childSize] == '>' &&
                q[3 + childSize] == '<' && q[4 + childSize] == '/' &&
                same(std::string_view(q + 5 + childSize, size), qname) && q[5 + childSize + size] == '>') {
                const std::string_view text(childEnd + 1, static_cast<std::size_t>(q - childEnd - 1));
                if (handler_.elementWithTextChild(ns, qname, atts, child, text)) {
                    p_ = q + 6 + childSize + size;
                    return true;
                }
            }
        }
    }
    // An element whose content starts with another element is passed over at once.
    if (!empty && p + 1 < end && (*p != '<' || p[1] == '/')) {
        // Plain bytes up to the element's own end tag, written without white space: the events of the
        // element, its text and its end offered as one (what text() and endTag() read, nothing else).
        const char* q = textStop(p, end);
        const std::size_t size = qname.size();
        if (static_cast<std::size_t>(end - q) > size + 2 && q[0] == '<' && q[1] == '/' &&
            same(std::string_view(q + 2, size), qname) && q[2 + size] == '>') {
            const std::string_view text(p, static_cast<std::size_t>(q - p));
            if (handler_.textElement(ns, qname, atts, text)) {
                p_ = q + 3 + size;
                return true;
            }
            handler_.startElement(ns, qname, atts);
            if (!stopped_)
                emit(text.data(), text.size());
            if (!stopped_)
                handler_.endElement(ns, qname);
            p_ = q + 3 + size;
            return true;
        }
    }
    handler_.startElement(ns, qname, atts);
    if (empty) {
        if (!stopped_)
            handler_.endElement(ns, qname);
        return true;
    }
    open_.push_back({qname, ns, qname, bindings_.size()});
    return true;
}

bool XmlScanner::startTag() {
    // A local cursor, handed back to p_ around the calls that move it.
    const char* p = p_ + 1;
    const char* const end = end_;
    std::size_t colon = 0;
    const char* nameEnd = name(p, end, colon);
    if (!nameEnd)
        return false;
    const std::string_view qname(p, static_cast<std::size_t>(nameEnd - p));
    const std::size_t nameColon = colon;
    p = nameEnd;
    std::size_t count = 0;
    bool declares = false;
    // Whether every attribute is handed out as it stands in the text (no prefix, nothing decoded): then
    // the views taken while reading are the ones handed out.
    bool plain = true;
    InTag next;
    while ((next = nextInTag(p, end)) == InTag::Attribute) {
        const char* attEnd = name(p, end, colon);
        if (!attEnd)
            return false;
        const std::string_view attName(p, static_cast<std::size_t>(attEnd - p));
        p = attEnd;
        if (!equalsSign(p, end))
            return false;
        if (count == atts_.size())
            atts_.emplace_back();
        RawAttribute& att = atts_[count];
        att.name = attName;
        att.colon = colon;
        // A value of plain bytes is taken here as a view of the text; any other is read by attributeValue.
        const char* value = p;
        if (p < end && (*p == '"' || *p == '\'')) {
            ++value;
            while (value < end && !kValueStops[static_cast<unsigned char>(*value)])
                ++value;
        }
        if (value != p && value < end && *value == *p) {
            att.value = std::string_view(p + 1, static_cast<std::size_t>(value - p - 1));
            att.isDecoded = false;
            p = value + 1;
        } else {
            p_ = p;
            if (!attributeValue(att))
                return false;
            p = p_;
        }
        for (std::size_t i = 0; i < count; ++i)
            if (same(atts_[i].name, attName))
                return false; // the same attribute twice
        declares = declares || (attName[0] == 'x' && isDeclaration(attName, colon));
        plain = plain && !att.isDecoded && colon == std::string_view::npos;
        if (count == handed_.size())
            handed_.emplace_back();
        handed_[count] = {attName, att.value};
        ++count;
    }
    if (next == InTag::Bad)
        return false;
    const bool empty = next == InTag::EmptyEnd;
    p_ = p;
    plain = plain && !declares;

    if (!plain)
        for (std::size_t i = 0; i < count; ++i)
            if (atts_[i].isDecoded)
                atts_[i].value = atts_[i].decoded;

    // The element's own namespace declarations first: they apply to its name and attributes.
    const std::size_t bindingsBefore = bindings_.size();
    if (declares) {
        for (std::size_t i = 0; i < count; ++i) {
            const RawAttribute& att = atts_[i];
            if (!isDeclaration(att.name, att.colon))
                continue;
            const std::string_view prefix =
                att.colon == std::string_view::npos ? std::string_view() : att.name.substr(att.colon + 1);
            // The full parser refuses a namespace that holds the separator of its names.
            if (att.value == kXmlNamespace || att.value == kXmlnsNamespace || prefix == "xml" ||
                prefix == "xmlns" || (!prefix.empty() && att.value.empty()) ||
                att.value.find(separator_) != std::string_view::npos)
                return false;
            uris_.push_back(std::make_unique<std::string>(att.value));
            bindings_.push_back({prefix, *uris_.back()});
        }
        rebound();
    }
    // From here on a failure leaves the bindings as they are: the run ends with it.
    std::string_view ns;
    std::string_view local = qname;
    if (nameColon != std::string_view::npos) {
        const std::string_view prefix = qname.substr(0, nameColon);
        local = qname.substr(nameColon + 1);
        const std::string_view* uri = prefix == "xml" || prefix == "xmlns" ? nullptr : lookup(prefix);
        if (!uri)
            return false;
        ns = *uri;
    } else if (default_) {
        ns = *default_;
    }

    // The attributes handed out, a prefixed name expanded.
    std::size_t handedCount = count;
    std::size_t prefixed = 0;
    if (!plain)
        handed_.clear();
    for (std::size_t i = 0; i < count && !plain; ++i) {
        RawAttribute& att = atts_[i];
        if (declares && isDeclaration(att.name, att.colon))
            continue;
        if (att.colon == std::string_view::npos) {
            handed_.push_back({att.name, att.value});
            continue;
        }
        const std::string_view* uri = lookup(att.name.substr(0, att.colon));
        if (!uri)
            return false;
        att.expanded.assign(*uri);
        att.expanded += separator_;
        att.expanded.append(att.name.substr(att.colon + 1));
        handed_.push_back({att.expanded, att.value});
        ++prefixed;
    }
    // Two prefixed attributes may name the same one through different prefixes.
    if (!plain)
        handedCount = handed_.size();
    if (prefixed > 1)
        for (std::size_t i = 0; i < handedCount; ++i)
            for (std::size_t j = i + 1; j < handedCount; ++j)
                if (handed_[i].name == handed_[j].name)
                    return false;

    handler_.startElement(ns, local, std::span<const Attribute>(handed_.data(), handedCount));
    if (empty) {
        if (!stopped_)
            handler_.endElement(ns, local);
        if (declares) {
            bindings_.resize(bindingsBefore);
            rebound();
        }
        return true;
    }
    open_.push_back({qname, ns, local, bindingsBefore});
    return true;
}

bool XmlScanner::endTag() {
    const char* p = p_ + 2;
    if (open_.empty())
        return false;
    const Open& top = open_.back();
    // The open element's name, followed by white space or the tag's end (checked below).
    const std::size_t size = top.name.size();
    if (static_cast<std::size_t>(end_ - p) <= size || !same(std::string_view(p, size), top.name))
        return false;
    p += size;
    while (p < end_ && isSpace(*p))
        ++p;
    if (p >= end_ || *p != '>')
        return false;
    p_ = p + 1;
    handler_.endElement(top.ns, top.local);
    if (bindings_.size() != top.bindings) {
        bindings_.resize(top.bindings);
        rebound();
    }
    open_.pop_back();
    return true;
}
