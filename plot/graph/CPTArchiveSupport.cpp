/*
 * Reads and writes the plotting framework's layers, styles, ranges, bands, numbers and rich text
 * in a keyed archive. Encoders write nothing for a null or empty input, so an absent key later
 * decodes as "none". Shared objects go through encodeSharedObject with their address as identity.
 * Decoders accept only the listed class names, check counts, ranges and finiteness, and on bad
 * data call failWithError on the coder and return the caller's fallback. Lists use an NSArray
 * shape of "NS.count" plus "NS.object.N" keys, and rich text is stored as an NSAttributedString
 * holding a list of run dictionaries.
 */
#include "plot/graph/CPTArchiveSupport.h"

#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTShadow.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAnnotation.h"
#include "plot/graph/CPTLimitBand.h"

#include <cmath>

using foundation::Value;

namespace cptarchive {

void encodeLayer(KeyedArchiver& coder, const CPTLayer* layer, std::string_view key) {
    // A null layer writes nothing, so its key is simply absent from the archive.
    if (layer == nullptr)
        return;
    // The layer's address serves as its identity and its own class name is recorded; the lambda
    // writes the layer's contents into the nested archiver.
    coder.encodeSharedObject(static_cast<const void*>(layer), layer->className(), key,
                             [layer](KeyedArchiver& c) { layer->encodeWithCoder(c); });
}

std::shared_ptr<CPTLayer> decodeAnyLayer(KeyedUnarchiver& coder, std::string_view key) {
    // Only the class names in CPT_ARCHIVED_LAYER_CLASSES are accepted, and layerWithCoder builds
    // the layer from the nested data.
    return coder.decodeSharedObject<CPTLayer>(key, {CPT_ARCHIVED_LAYER_CLASSES}, CPTLayer::layerWithCoder);
}

void encodeList(KeyedArchiver& coder, std::string_view key, std::size_t count,
                const std::function<void(KeyedArchiver&, std::size_t, const std::string&)>& one) {
    // The list is written as an NSArray object: the count first, then each entry through one,
    // which receives the nested archiver, the index and a key such as NS.object.2 for the third
    // entry.
    coder.encodeObject("NSArray", key, [count, &one](KeyedArchiver& c) {
        c.encodeInteger(static_cast<std::int64_t>(count), "NS.count");
        for (std::size_t i = 0; i < count; ++i)
            one(c, i, "NS.object." + std::to_string(i));
    });
}

bool decodeList(KeyedUnarchiver& coder, std::string_view key,
                const std::function<bool(KeyedUnarchiver&, const std::string&)>& one) {
    // No NSArray under the key gives false, so an absent list and a failed one look alike to a
    // caller that checks only the result.
    auto list = coder.decodeObjectForKey(key, {"NSArray"});
    if (!list)
        return false;
    const std::int64_t count = list->decodeIntegerForKey("NS.count");
    // The count must lie between 0 and 1,000,000 before the loop, so a corrupt count cannot drive
    // an enormous loop.
    if (count < 0 || count > 1'000'000) {
        coder.failWithError("\"" + std::string(key) + "\" has an impossible count.");
        return false;
    }
    // The loop stops at the first failure, whether raised here, by one or by any nested decoding
    // on the same coder.
    for (std::int64_t i = 0; i < count && !coder.failed(); ++i) {
        const std::string k = "NS.object." + std::to_string(i);
        // A missing key means the count exceeds the entries: a count of 3 with only NS.object.0
        // and NS.object.1 fails at i = 2.
        if (!list->containsValueForKey(k)) {
            coder.failWithError("\"" + std::string(key) + "\" has fewer entries than it counts.");
            return false;
        }
        // When one returns false without having failed, the entry was empty or of the wrong class;
        // the message names the stored class, or nil when there is none.
        if (!one(*list, k) && !coder.failed())
            coder.failWithError("\"" + std::string(key) + "\" has an empty entry (" +
                                list->classNameForKey(k).value_or("nil") + ").");
    }
    // The result reflects the whole coder, so an earlier failure on the same coder also gives
    // false and skips the loop.
    return !coder.failed();
}

void encodeAnnotation(KeyedArchiver& coder, const CPTAnnotation* annotation, std::string_view key) {
    if (annotation == nullptr)
        return;
    coder.encodeSharedObject(static_cast<const void*>(annotation), annotation->className(), key,
                             [annotation](KeyedArchiver& c) { annotation->encodeWithCoder(c); });
}

std::shared_ptr<CPTAnnotation> decodeAnnotation(KeyedUnarchiver& coder, std::string_view key) {
    // Only the two annotation classes listed are accepted.
    return coder.decodeSharedObject<CPTAnnotation>(key, {"CPTLayerAnnotation", "CPTPlotSpaceAnnotation"},
                                                   CPTAnnotation::annotationWithCoder);
}

namespace {
template <class Style>
void encodeShared(KeyedArchiver& coder, const std::shared_ptr<Style>& style, const char* className,
                  std::string_view key) {
    // A null style writes nothing; the class name comes from the caller because each kind of style
    // supplies it differently.
    if (style)
        coder.encodeSharedObject(static_cast<const void*>(style.get()), className, key,
                                 [&style](KeyedArchiver& c) { style->encodeWithCoder(c); });
}
} // namespace

void encodeLineStyle(KeyedArchiver& coder, const std::shared_ptr<CPTLineStyle>& style, std::string_view key) {
    // className() is called only for a non-null style; the empty string passed otherwise is never
    // written, because encodeShared skips null.
    encodeShared(coder, style, style ? style->className() : "", key);
}
std::shared_ptr<CPTLineStyle> decodeLineStyle(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<CPTLineStyle>(key, {"CPTLineStyle", "CPTMutableLineStyle"},
                                                  CPTLineStyle::lineStyleWithCoder);
}
void encodeTextStyle(KeyedArchiver& coder, const std::shared_ptr<CPTTextStyle>& style, std::string_view key) {
    encodeShared(coder, style, style ? style->className() : "", key);
}
std::shared_ptr<CPTTextStyle> decodeTextStyle(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<CPTTextStyle>(key, {"CPTTextStyle", "CPTMutableTextStyle"},
                                                  CPTTextStyle::textStyleWithCoder);
}
void encodeFill(KeyedArchiver& coder, const std::shared_ptr<CPTFill>& fill, std::string_view key) {
    // Fills record the class-level name from classForCoder rather than a per-object class name.
    encodeShared(coder, fill, CPTFill::classForCoder(), key);
}
std::shared_ptr<CPTFill> decodeFill(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<CPTFill>(key, {"CPTFill"}, CPTFill::fillWithCoder);
}
void encodeShadow(KeyedArchiver& coder, const std::shared_ptr<CPTShadow>& shadow, std::string_view key) {
    encodeShared(coder, shadow, shadow ? shadow->className() : "", key);
}
std::shared_ptr<CPTShadow> decodeShadow(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<CPTShadow>(key, {"CPTShadow", "CPTMutableShadow"},
                                               CPTShadow::shadowWithCoder);
}
void encodeRange(KeyedArchiver& coder, const std::shared_ptr<CPTPlotRange>& range, std::string_view key) {
    // The range writes itself under the key, and decodeRange hands reading back to
    // CPTPlotRange::decodeForKey.
    if (range)
        range->encodeForKey(coder, key);
}
std::shared_ptr<CPTPlotRange> decodeRange(KeyedUnarchiver& coder, std::string_view key) {
    return CPTPlotRange::decodeForKey(coder, key);
}

void encodeLimitBands(KeyedArchiver& coder, const std::vector<std::shared_ptr<CPTLimitBand>>& bands,
                      std::string_view key) {
    encodeList(coder, key, bands.size(), [&bands](KeyedArchiver& c, std::size_t i, const std::string& k) {
        // Each band becomes a nested CPTLimitBand object holding its range and fill under fixed
        // keys.
        c.encodeObject("CPTLimitBand", k, [&band = bands[i]](KeyedArchiver& b) {
            encodeRange(b, band->range(), "CPTLimitBand.range");
            encodeFill(b, band->fill(), "CPTLimitBand.fill");
        });
    });
}

std::vector<std::shared_ptr<CPTLimitBand>> decodeLimitBands(KeyedUnarchiver& coder, std::string_view key) {
    std::vector<std::shared_ptr<CPTLimitBand>> bands;
    // The result of decodeList is not checked here, so on failure bands holds only the entries
    // decoded before it; callers must check coder.failed().
    decodeList(coder, key, [&bands](KeyedUnarchiver& c, const std::string& k) {
        auto band = c.decodeObjectForKey(k, {"CPTLimitBand"});
        if (!band)
            return false;
        auto fill = decodeFill(*band, "CPTLimitBand.fill");
        // The band receives a copy of the decoded fill, and a null fill stays null.
        bands.push_back(CPTLimitBand::limitBandWithRange(decodeRange(*band, "CPTLimitBand.range"),
                                                         fill ? fill->copy() : nullptr));
        return true;
    });
    return bands;
}

CGFloat decodeFinite(KeyedUnarchiver& coder, std::string_view key, CGFloat missing) {
    // A missing key gives the fallback without error; a present NaN or infinity fails the coder
    // and also gives the fallback.
    if (!coder.containsValueForKey(key))
        return missing;
    const CGFloat value = decodeCGFloatForKey(coder, key);
    if (!std::isfinite(value)) {
        coder.failWithError("\"" + std::string(key) + "\" is not a finite number.");
        return missing;
    }
    return value;
}

CGFloat decodeAngle(KeyedUnarchiver& coder, std::string_view key, CGFloat missing) {
    if (!coder.containsValueForKey(key))
        return missing;
    const CGFloat value = decodeCGFloatForKey(coder, key);
    // Unlike decodeFinite, only infinities are rejected here, so a stored NaN angle passes
    // through.
    if (std::isinf(value)) {
        coder.failWithError("\"" + std::string(key) + "\" is not a finite number.");
        return missing;
    }
    return value;
}

CGPoint decodeFinitePoint(KeyedUnarchiver& coder, std::string_view key) {
    const std::string k(key);
    // Reads key.x and key.y, so the key anchor reads anchor.x and anchor.y, each with
    // decodeFinite's default fallback.
    return {decodeFinite(coder, k + ".x"), decodeFinite(coder, k + ".y")};
}

CGSize decodeFiniteSize(KeyedUnarchiver& coder, std::string_view key) {
    const std::string k(key);
    return {decodeFinite(coder, k + ".width"), decodeFinite(coder, k + ".height")};
}

std::int64_t decodeEnum(KeyedUnarchiver& coder, std::string_view key, std::int64_t low, std::int64_t high,
                        std::int64_t missing) {
    if (!coder.containsValueForKey(key))
        return missing;
    const std::int64_t value = coder.decodeIntegerForKey(key);
    // The bounds are inclusive: with low 0 and high 2, a stored 3 fails and gives the fallback.
    if (value < low || value > high) {
        coder.failWithError("\"" + std::string(key) + "\" is out of range.");
        return missing;
    }
    return value;
}

std::uint64_t decodeUnsigned(KeyedUnarchiver& coder, std::string_view key) {
    // There is no presence check here; a negative value fails and gives 0.
    const std::int64_t value = coder.decodeIntegerForKey(key);
    if (value < 0) {
        coder.failWithError("\"" + std::string(key) + "\" is negative.");
        return 0;
    }
    return static_cast<std::uint64_t>(value);
}

Value decodeNumber(KeyedUnarchiver& coder, std::string_view key, const Value& missing) {
    if (!coder.containsValueForKey(key))
        return missing;
    Value value = coder.decodeValueForKey(key);
    // A stored null is returned as it is; anything else that is not a number fails.
    if (!value.isNull() && !value.isNumber()) {
        coder.failWithError("\"" + std::string(key) + "\" is not a number.");
        return missing;
    }
    return value;
}

std::optional<Value::Array> decodeNumbers(KeyedUnarchiver& coder, std::string_view key) {
    if (!coder.containsValueForKey(key))
        return std::nullopt;
    Value value = coder.decodeValueForKey(key);
    // A stored null counts as absent and raises no error.
    if (value.isNull())
        return std::nullopt;
    // Every element has to be a number, and an empty array passes.
    bool numbers = value.kind() == Value::Kind::Array;
    if (numbers)
        for (const Value& v : value.array())
            numbers = numbers && v.isNumber();
    if (!numbers) {
        coder.failWithError("\"" + std::string(key) + "\" is not a list of numbers.");
        return std::nullopt;
    }
    return value.array();
}

void encodeOptionalString(KeyedArchiver& coder, const std::optional<std::string>& text,
                          std::string_view key) {
    if (text)
        coder.encodeString(*text, key);
}

std::optional<std::string> decodeOptionalString(KeyedUnarchiver& coder, std::string_view key) {
    if (!coder.containsValueForKey(key))
        return std::nullopt;
    return coder.decodeStringForKey(key);
}

namespace {
Value colorValue(const gfx::Color& c) {
    // A colour is stored as four numbers in red, green, blue, alpha order, which colorOf reads
    // back.
    return Value(Value::Array{Value(c.red), Value(c.green), Value(c.blue), Value(c.alpha)});
}

std::optional<gfx::Color> colorOf(const Value* value) {
    // The wrong kind or a size other than 4 gives nullopt, as does any part that is not a finite
    // number; this raises no error itself.
    if (value == nullptr || value->kind() != Value::Kind::Array || value->array().size() != 4)
        return std::nullopt;
    double c[4];
    for (std::size_t k = 0; k < 4; ++k) {
        const Value& part = value->array()[k];
        if (!part.isNumber() || !std::isfinite(part.toDouble()))
            return std::nullopt;
        c[k] = part.toDouble();
    }
    return gfx::Color{c[0], c[1], c[2], c[3]};
}

const Value* field(const Value::Dictionary& d, std::string_view name, Value::Kind kind) {
    const auto it = d.find(name);
    // A field is returned only when it is present with exactly the requested kind, so a size
    // stored as an Integer counts as missing.
    return it == d.end() || it->second.kind() != kind ? nullptr : &it->second;
}
} // namespace

void encodeRichText(KeyedArchiver& coder, const std::optional<gfx::RichText>& text, std::string_view key) {
    if (!text)
        return;
    Value::Array runs;
    for (const gfx::RichText::Item& item : text->items()) {
        // Only Run items are written; items of any other kind are dropped.
        if (item.kind != gfx::RichText::Item::Kind::Run)
            continue;
        const gfx::RichText::Run& run = item.run;
        Value::Dictionary d;
        d.emplace("text", Value(run.text));
        d.emplace("family", Value(run.attributes.family));
        d.emplace("size", Value(run.attributes.size));
        d.emplace("bold", Value(run.attributes.bold));
        d.emplace("italic", Value(run.attributes.italic));
        d.emplace("color", colorValue(run.attributes.color));
        d.emplace("underline", Value(run.attributes.underline));
        d.emplace("strikethrough", Value(run.attributes.strikethrough));
        // The optional colours are written only when set, and the link only when non-empty, so
        // their keys are absent otherwise.
        if (run.attributes.strikethroughColor)
            d.emplace("strikethroughColor", colorValue(*run.attributes.strikethroughColor));
        if (run.attributes.backgroundColor)
            d.emplace("backgroundColor", colorValue(*run.attributes.backgroundColor));
        if (!run.attributes.link.empty())
            d.emplace("link", Value(run.attributes.link));
        // Alignment and line break are stored as their integer values; decoding accepts 0 to 4 and
        // 0 to 5 respectively.
        d.emplace("alignment", Value(static_cast<std::int64_t>(run.paragraph.alignment)));
        d.emplace("lineBreak", Value(static_cast<std::int64_t>(run.paragraph.lineBreak)));
        runs.emplace_back(std::move(d));
    }
    coder.encodeObject("NSAttributedString", key,
                       [&runs](KeyedArchiver& c) { c.encodeValue(Value(std::move(runs)), "NS.runs"); });
}

std::optional<gfx::RichText> decodeRichText(KeyedUnarchiver& coder, std::string_view key) {
    auto nested = coder.decodeObjectForKey(key, {"NSAttributedString"});
    // An absent object, or one of another class, gives nullopt without an error from this
    // function.
    if (!nested)
        return std::nullopt;
    const Value runs = nested->decodeValueForKey("NS.runs");
    const std::string bad = "\"" + std::string(key) + "\" is not rich text.";
    if (runs.kind() != Value::Kind::Array) {
        coder.failWithError(bad);
        return std::nullopt;
    }
    gfx::RichText text;
    for (const Value& run : runs.array()) {
        if (run.kind() != Value::Kind::Dictionary) {
            coder.failWithError(bad);
            return std::nullopt;
        }
        const Value::Dictionary& d = run.dictionary();
        const Value* string = field(d, "text", Value::Kind::String);
        const Value* family = field(d, "family", Value::Kind::String);
        const Value* size = field(d, "size", Value::Kind::Double);
        const auto color = colorOf(field(d, "color", Value::Kind::Array));
        // text, family, a finite Double size and a valid colour are required, and any lack fails
        // the whole text; the bool flags default to false.
        if (string == nullptr || family == nullptr || size == nullptr || !color ||
            !std::isfinite(size->toDouble())) {
            coder.failWithError(bad);
            return std::nullopt;
        }
        gfx::TextAttributes attributes;
        attributes.family = family->string();
        attributes.size = size->toDouble();
        attributes.color = *color;
        auto flag = [&d](std::string_view name) {
            const Value* v = field(d, name, Value::Kind::Bool);
            return v != nullptr && v->toBool();
        };
        attributes.bold = flag("bold");
        attributes.italic = flag("italic");
        attributes.underline = flag("underline");
        attributes.strikethrough = flag("strikethrough");
        // An absent or malformed optional colour just leaves the attribute unset, with no failure.
        attributes.strikethroughColor = colorOf(field(d, "strikethroughColor", Value::Kind::Array));
        attributes.backgroundColor = colorOf(field(d, "backgroundColor", Value::Kind::Array));
        if (const Value* link = field(d, "link", Value::Kind::String))
            attributes.link = link->string();
        // Each run starts from the text's current paragraph style, so a run without a valid
        // alignment or line break keeps the values of the run before it; an out-of-range value
        // such as alignment 7 is ignored.
        gfx::ParagraphStyle paragraph = text.paragraphStyle();
        if (const Value* a = field(d, "alignment", Value::Kind::Integer);
            a && a->toInt64() >= 0 && a->toInt64() <= 4)
            paragraph.alignment = static_cast<gfx::TextAlignment>(a->toInt64());
        if (const Value* b = field(d, "lineBreak", Value::Kind::Integer);
            b && b->toInt64() >= 0 && b->toInt64() <= 5)
            paragraph.lineBreak = static_cast<gfx::LineBreakMode>(b->toInt64());
        // The paragraph style is set on the whole text before this run's string is appended.
        text.setParagraphStyle(paragraph);
        text.append(string->string(), attributes);
    }
    return text;
}

} // namespace cptarchive
