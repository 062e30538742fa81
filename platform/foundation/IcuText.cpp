// UTF-8 <-> UTF-16 through ICU, substituting U+FFFD for malformed input; folding for searches.
#include "platform/foundation/IcuText.h"

#include "platform/foundation/Locale.h"

#include <unicode/normalizer2.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

namespace foundation::icu {

void toUtf16(std::string_view text, std::u16string& out) {
    // UTF-16 never needs more code units than UTF-8 has bytes.
    out.resize(text.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    toUtf16(text, out);
    return out;
}

std::string toUtf8(const UChar* text, int32_t length) {
    std::string out(static_cast<size_t>(length) * 3, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, text, length, 0xFFFD, nullptr,
                       &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(written) : 0);
    return out;
}

} // namespace foundation::icu

namespace foundation {

std::string foldForSearch(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const ::icu::Normalizer2* nfd = ::icu::Normalizer2::getNFDInstance(status);
    ::icu::UnicodeString source =
        ::icu::UnicodeString::fromUTF8(::icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    ::icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status))
        decomposed = source;
    ::icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        i += U16_LENGTH(c);
    }
    // Full folding (the default) turns "ß" into "ss" and ligatures into their letters.
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    std::string out;
    bare.toUTF8String(out);
    return out;
}

namespace {

// The locale whose collation sorts names: the POSIX variant's collation is the order of character codes
// ("Zeta" before "alpha"), so that variant gives way to its language's own.
std::string collationLocale(const std::string& locale) {
    char variant[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getVariant(locale.c_str(), variant, ULOC_FULLNAME_CAPACITY, &status);
    if (U_FAILURE(status) || std::string_view(variant) != "POSIX")
        return locale;
    char language[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_getLanguage(locale.c_str(), language, ULOC_FULLNAME_CAPACITY, &status);
    return U_SUCCESS(status) ? language : "";
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    // A collator is not safe to share between threads: each thread keeps its own, made again when the
    // locale changes.
    struct Closer {
        void operator()(UCollator* c) const { ucol_close(c); }
    };
    thread_local std::unique_ptr<UCollator, Closer> collator;
    thread_local uint64_t generation = 0;
    if (!collator || generation != localeGeneration()) {
        generation = localeGeneration();
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(ucol_open(collationLocale(currentLocale()).c_str(), &status));
        if (U_FAILURE(status)) {
            collator.reset();
        } else {
            ucol_setStrength(collator.get(), UCOL_SECONDARY);
            ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        }
    }
    if (!collator)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator.get(), a.data(), static_cast<int32_t>(a.size()),
                                                b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

namespace {

using CharacterBreaks = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;

// The user-perceived characters of the units in the current locale; null when ICU cannot tell them.
CharacterBreaks characterBreaks(const std::u16string& units) {
    UErrorCode status = U_ZERO_ERROR;
    CharacterBreaks characters(ubrk_open(UBRK_CHARACTER, currentLocale().c_str(),
                                         reinterpret_cast<const UChar*>(units.data()),
                                         static_cast<int32_t>(units.size()), &status),
                               &ubrk_close);
    if (U_FAILURE(status))
        characters.reset();
    return characters;
}

} // namespace

std::string truncatedToCharacters(std::string_view text, size_t count, std::string_view ellipsis) {
    // No more characters than bytes: a text that short is whole, and no break iterator is opened for it.
    if (text.size() <= count)
        return std::string(text);
    const std::u16string units = icu::toUtf16(text);
    const CharacterBreaks characters = characterBreaks(units);
    if (!characters)
        return std::string(text);
    // The boundary after the count-th character, and whether any character follows it.
    int32_t end = ubrk_first(characters.get());
    for (size_t seen = 0; seen < count && end != UBRK_DONE; ++seen)
        end = ubrk_next(characters.get());
    if (end == UBRK_DONE || ubrk_following(characters.get(), end) == UBRK_DONE)
        return std::string(text);
    return icu::toUtf8(reinterpret_cast<const UChar*>(units.data()), end) + std::string(ellipsis);
}

std::string truncatedInMiddle(std::string_view text, size_t count, std::string_view ellipsis) {
    if (text.size() <= count) // as for truncatedToCharacters
        return std::string(text);
    const std::u16string units = icu::toUtf16(text);
    const CharacterBreaks characters = characterBreaks(units);
    if (!characters)
        return std::string(text);
    std::vector<int32_t> boundaries;
    for (int32_t at = ubrk_first(characters.get()); at != UBRK_DONE; at = ubrk_next(characters.get()))
        boundaries.push_back(at);
    const size_t length = boundaries.size() - 1;
    if (length <= count)
        return std::string(text);
    // The head takes the odd character: "Northern…number 12" for a count of 18.
    const size_t head = (count + 1) / 2, tail = count - head;
    const auto* data = reinterpret_cast<const UChar*>(units.data());
    const int32_t tailStart = boundaries[length - tail];
    std::string front = icu::toUtf8(data, boundaries[head]);
    std::string back = icu::toUtf8(data + tailStart, static_cast<int32_t>(units.size()) - tailStart);
    // Blanks beside the ellipsis only push the ends apart.
    while (!front.empty() && front.back() == ' ')
        front.pop_back();
    back.erase(0,
               back.find_first_not_of(' ') == std::string::npos ? back.size() : back.find_first_not_of(' '));
    return front + std::string(ellipsis) + back;
}

} // namespace foundation
