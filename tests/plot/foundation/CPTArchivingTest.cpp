// Archiving of the framework's geometry, paths, images, plot ranges and numeric data: derived keys,
// round trips, the values of missing keys, and damaged archives that must fail cleanly.
#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTNumericData.h"
#include "plot/foundation/CPTPlotRange.h"

#include "platform/foundation/Log.h"
#include "tests/plot/SpecialNumbers.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using foundation::Decimal;
using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;

namespace {

// Builds a fresh archiver, lets the callback write into it and returns the finished bytes, so each
// test can archive a few calls inline and read them back with its own unarchiver.
template <class Encode> std::vector<std::uint8_t> archive(Encode&& encode) {
    KeyedArchiver coder("Test");
    encode(coder);
    return coder.encodedData();
}
} // namespace

// A composite value is stored as one scalar per dotted subkey. For example, a rect under "frame"
// becomes four keys such as "frame.size.width", and nothing is written under the bare name.
TEST(CPTArchiving, GeometryUsesDerivedKeys) {
    const auto data = archive([](KeyedArchiver& c) {
        encodeCPTPoint(c, {1.5, -2}, "origin");
        encodeCPTSize(c, {3, 4}, "size");
        encodeCPTRect(c, CGRect(5, 6, 7, 8), "frame");
        encodeCGFloat(c, 0.25, "width");
        encodeDecimal(c, Decimal::fromString("1.1"), "exact");
    });
    KeyedUnarchiver d(data);
    for (const char* key : {"origin.x", "origin.y", "size.width", "size.height", "frame.origin.x",
                            "frame.origin.y", "frame.size.width", "frame.size.height", "width", "exact"})
        EXPECT_TRUE(d.containsValueForKey(key)) << key;
    // The bare key of a composite is never written, so a presence check for the whole value has to
    // probe one of its subkeys.
    EXPECT_FALSE(d.containsValueForKey("origin"));
    EXPECT_EQ(decodeCPTPointForKey(d, "origin"), (CGPoint{1.5, -2}));
    EXPECT_EQ(decodeCPTSizeForKey(d, "size"), (CGSize{3, 4}));
    EXPECT_EQ(decodeCPTRectForKey(d, "frame"), CGRect(5, 6, 7, 8));
    EXPECT_EQ(decodeCGFloatForKey(d, "width"), 0.25);
    EXPECT_EQ(decodeDecimalForKey(d, "exact"), Decimal::fromString("1.1"));
    // Reading a key that was never stored is not an error. A decimal comes back as NaN and a point
    // comes back as the origin, and the failed flag checked at the end stays clear.
    EXPECT_TRUE(decodeDecimalForKey(d, "never stored").isNaN());
    EXPECT_EQ(decodeCPTPointForKey(d, "nowhere"), (CGPoint{0, 0}));
    EXPECT_FALSE(d.failed());
}

// Colour spaces carry no data. Encoding writes nothing under the key and only logs, and decoding
// logs again, so the two lines appear in the order the calls were made.
TEST(CPTArchiving, ColourSpacesLogOnEachSide) {
    foundation::LogCapture log;
    const auto data = archive([](KeyedArchiver& c) { encodeCGColorSpace(c, "space"); });
    KeyedUnarchiver d(data);
    EXPECT_FALSE(d.containsValueForKey("space"));
    newCGColorSpaceDecodeForKey(d, "space");
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "Color space encoding is not supported on iOS. Decoding will return a generic RGB color space.",
            "Color space decoding is not supported on iOS. Using generic RGB color space."}));
}

TEST(CPTArchiving, PathsStoreTheirElements) {
    gfx::Path path;
    path.moveTo({1, 2});
    path.lineTo({3, 4});
    path.closeSubpath();
    const auto data = archive([&](KeyedArchiver& c) { encodeCGPath(c, path, "outline"); });
    KeyedUnarchiver d(data);
    // A path stores its element count, one type per element, and only the points each element has.
    // Here the element from moveTo is type 0, lineTo is 1 and the close is 4. The close has no
    // point1, and the single-point elements have no point2.
    EXPECT_EQ(d.decodeIntegerForKey("outline.count"), 3);
    EXPECT_EQ(d.decodeInt32ForKey("outline[0].type"), 0);
    EXPECT_EQ(d.decodeInt32ForKey("outline[1].type"), 1);
    EXPECT_EQ(d.decodeInt32ForKey("outline[2].type"), 4);
    EXPECT_TRUE(d.containsValueForKey("outline[0].point1.x"));
    EXPECT_TRUE(d.containsValueForKey("outline[1].point1.y"));
    EXPECT_FALSE(d.containsValueForKey("outline[2].point1.x"));
    EXPECT_FALSE(d.containsValueForKey("outline[0].point2.x"));
    EXPECT_EQ(newCGPathDecodeForKey(d, "outline").elements(), path.elements());
    EXPECT_TRUE(newCGPathDecodeForKey(d, "missing").isEmpty());

    gfx::Path curves;
    curves.moveTo({0, 0});
    curves.quadTo({1, 1}, {2, 0});
    curves.cubicTo({3, 1}, {4, -1}, {5, 0});
    const auto curveData = archive([&](KeyedArchiver& c) { encodeCGPath(c, curves, "p"); });
    KeyedUnarchiver cd(curveData);
    // Element 2 is the cubic, after the moveTo and the quad; its end point (5, 0) is stored as
    // point3.
    EXPECT_EQ(cd.decodeDoubleForKey("p[2].point3.x"), 5); // the end point comes last
    EXPECT_EQ(newCGPathDecodeForKey(cd, "p").elements(), curves.elements());

    // A count beyond the stored elements fails instead of reading zeros.
    const auto lying = archive([](KeyedArchiver& c) { c.encodeInteger(1000000000, "p.count"); });
    KeyedUnarchiver ld(lying);
    // The count claims one billion elements but no element keys exist. Decoding gives an empty
    // path and sets the failed flag instead of building zero-filled elements.
    EXPECT_TRUE(newCGPathDecodeForKey(ld, "p").isEmpty());
    EXPECT_TRUE(ld.failed());
}

TEST(CPTArchiving, ImagesRoundTripAndRefuseBytesThatDoNotFit) {
    std::vector<std::uint8_t> rgba;
    // Six pixels of 4 bytes each. Red changes from pixel to pixel, so a swapped row or column
    // shows up in the pixel comparison below.
    for (int k = 0; k < 3 * 2; ++k)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(40 * k), 10, 200, 255});
    const gfx::Image image = gfx::Image::fromRGBA(3, 2, rgba);
    const auto data = archive([&](KeyedArchiver& c) { encodeCGImage(c, image, "picture"); });
    {
        KeyedUnarchiver d(data);
        // 3 pixels times 4 bytes gives 12 bytes per row, and the bitmap info is kept as 4 raw
        // bytes.
        EXPECT_EQ(d.decodeInt64ForKey("picture.bytesPerRow"), 12);
        EXPECT_EQ(d.decodeBytesForKey("picture.bitmapInfo").size(), 4u);
        const auto decoded = newCGImageDecodeForKey(d, "picture");
        ASSERT_TRUE(decoded.has_value());
        // This is checked before the pixel loop, so a decode that returned an image but flagged
        // failure stops here.
        ASSERT_FALSE(d.failed());
        EXPECT_EQ(decoded->pixelWidth(), 3);
        EXPECT_EQ(decoded->pixelHeight(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(decoded->pixel(x, y), image.pixel(x, y));
        // A missing image gives an empty optional without setting failed, unlike the damaged
        // archives below.
        EXPECT_FALSE(newCGImageDecodeForKey(d, "absent").has_value());
        EXPECT_FALSE(d.failed());
    }
    struct Case {
        const char* name;
        void (*damage)(KeyedArchiver&);
    };
    // Writes the image keys by hand with 8 bits per component and 32 per pixel, so each case can
    // break a single field: width, height, row length, provider byte count or bitmap info size.
    auto base = [](KeyedArchiver& c, std::int64_t width, std::int64_t height, std::int64_t bytesPerRow,
                   std::size_t bytes, std::size_t infoBytes) {
        c.encodeInt64(width, "i.width");
        c.encodeInt64(height, "i.height");
        c.encodeInt64(8, "i.bitsPerComponent");
        c.encodeInt64(32, "i.bitsPerPixel");
        c.encodeInt64(bytesPerRow, "i.bytesPerRow");
        c.encodeBytes(std::vector<std::uint8_t>(infoBytes), "i.bitmapInfo");
        c.encodeBytes(std::vector<std::uint8_t>(bytes), "i.provider");
    };
    // An image needs bytesPerRow at least width × 4 and bytesPerRow × height provider bytes, which
    // is 24 for 3×2. The huge height asks for 12 × 2^40 bytes against 24 supplied, and 2^62 × 2 =
    // 2^63 does not fit a signed 64-bit value.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        archive([&](KeyedArchiver& c) { base(c, 3, 2, 12, 23, 4); }),          // one byte short
        archive([&](KeyedArchiver& c) { base(c, 3, 2, 8, 24, 4); }),           // rows shorter than pixels
        archive([&](KeyedArchiver& c) { base(c, -3, 2, 12, 24, 4); }),         // negative width
        archive([&](KeyedArchiver& c) { base(c, 3, 1LL << 40, 12, 24, 4); }),  // huge height
        archive([&](KeyedArchiver& c) { base(c, 3, 2, 12, 24, 3); }),          // bitmap info of 3 bytes
        archive([&](KeyedArchiver& c) { base(c, 3, 2, 1LL << 62, 24, 4); }),   // product overflows
        archive([&](KeyedArchiver& c) { c.encodeString("wide", "i.width"); }), // wrong type
    };
    for (std::size_t k = 0; k < damaged.size(); ++k) {
        SCOPED_TRACE(k);
        KeyedUnarchiver d(damaged[k]);
        // Every damaged archive must give no image and also set failed, so a caller can tell
        // damage apart from absence.
        EXPECT_FALSE(newCGImageDecodeForKey(d, "i").has_value());
        EXPECT_TRUE(d.failed());
    }
    // Rows may be longer than their pixels: 16 bytes per row × 2 rows = 32 bytes is accepted.
    KeyedUnarchiver padded(archive([&](KeyedArchiver& c) { base(c, 3, 2, 16, 32, 4); })); // padded rows
    EXPECT_TRUE(newCGImageDecodeForKey(padded, "i").has_value());
}

TEST(CPTArchiving, PlotRangesRoundTrip) {
    // The location has more digits than a double holds, so the exact round trip is checked with
    // isEqual while the double view rounds to 0.3.
    const auto finite = CPTPlotRange::plotRangeWithLocationDecimal(
        Decimal::fromString("0.30000000000000000000000000000000000001"), Decimal::fromString("-2.5"));
    auto upward = CPTMutablePlotRange::plotRangeWithLocation(3, 0);
    // Infinite lengths of both signs check that infinity and its direction survive archiving.
    upward->setLengthDouble(kInf);
    auto downward = CPTMutablePlotRange::plotRangeWithLocation(3, 0);
    downward->setLengthDouble(-kInf);

    const auto data = archive([&](KeyedArchiver& c) {
        finite->encodeForKey(c, "finite");
        upward->encodeForKey(c, "upward");
        downward->encodeForKey(c, "downward");
    });
    KeyedUnarchiver d(data);
    // Each range is a nested object of class CPTPlotRange with class-prefixed keys, including a
    // flag and a sign for infinite lengths.
    auto object = d.decodeObjectForKey("finite", {"CPTPlotRange"});
    ASSERT_TRUE(object.has_value());
    for (const char* key : {"CPTPlotRange.location", "CPTPlotRange.length", "CPTPlotRange.isInfinite",
                            "CPTPlotRange.lengthSign"})
        EXPECT_TRUE(object->containsValueForKey(key)) << key;

    const auto f = CPTPlotRange::decodeForKey(d, "finite");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isEqual(finite.get()));
    EXPECT_EQ(f->locationDouble(), 0.3);
    EXPECT_EQ(f->lengthDouble(), -2.5);
    // The class survives: an immutable range decodes as immutable, and the mutable ones below
    // decode as mutable.
    EXPECT_EQ(dynamic_cast<CPTMutablePlotRange*>(f.get()), nullptr);

    for (const auto& [key, original] : {std::pair{"upward", upward}, std::pair{"downward", downward}}) {
        SCOPED_TRACE(key);
        const auto r = CPTPlotRange::decodeForKey(d, key);
        ASSERT_NE(r, nullptr);
        EXPECT_NE(dynamic_cast<CPTMutablePlotRange*>(r.get()), nullptr);
        EXPECT_TRUE(r->isEqualToRange(original.get()));
        EXPECT_EQ(r->lengthDouble(), original->lengthDouble()); // stays infinite
        // For an infinite length the maximum limit depends on the sign, so it is compared as well.
        EXPECT_EQ(r->maxLimitDouble(), original->maxLimitDouble());
    }
    // An absent key gives null without failure. A nested object of another class, written below
    // with no body, gives null and sets failed.
    EXPECT_EQ(CPTPlotRange::decodeForKey(d, "absent"), nullptr);
    EXPECT_FALSE(d.failed());

    const auto wrongClass = archive([](KeyedArchiver& c) { c.encodeObject("CPTFill", "r", nullptr); });
    KeyedUnarchiver wd(wrongClass);
    EXPECT_EQ(CPTPlotRange::decodeForKey(wd, "r"), nullptr);
    EXPECT_TRUE(wd.failed());
}

TEST(CPTArchiving, NumericDataRoundTripsAndRefusesABadShape) {
    Value::Array values{Value(Decimal::fromString("1.5")), Value(Decimal::fromString("-2")), Value(Decimal{}),
                        Value(Decimal::fromString("4e-20"))};
    // Four samples in a 2×2 shape, stored columns first.
    const auto original = CPTMutableNumericData::numericDataWithArray(
        values, "<d20", CPTNumericData::Shape{2, 2}, CPTDataOrderColumnsFirst);
    const auto data = archive([&](KeyedArchiver& c) { original->encodeForKey(c, "data"); });
    KeyedUnarchiver d(data);
    const auto decoded = CPTNumericData::decodeForKey(d, "data");
    ASSERT_NE(decoded, nullptr) << d.error();
    EXPECT_NE(dynamic_cast<CPTMutableNumericData*>(decoded.get()), nullptr);
    EXPECT_EQ(decoded->data(), original->data());
    EXPECT_TRUE(CPTNumericDataTypeEqual(decoded->dataType(), original->dataType()));
    EXPECT_EQ(decoded->shape(), original->shape());
    EXPECT_EQ(decoded->dataOrder(), CPTDataOrderColumnsFirst);
    // The sample array gives back exactly the decimal values that went in.
    EXPECT_EQ(decoded->sampleArray(), values);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> archive;
    };
    // Writes the numeric data object by hand with 8-byte samples, so with 24 data bytes a valid
    // shape must describe 24 / 8 = 3 samples.
    auto numeric = [](std::size_t bytes, Value shape, std::int64_t format) {
        return archive([&](KeyedArchiver& c) {
            c.encodeObject("CPTNumericData", "n", [&](KeyedArchiver& o) {
                o.encodeBytes(std::vector<std::uint8_t>(bytes), "CPTNumericData.data");
                o.encodeInteger(format, "CPTNumericData.dataType.dataTypeFormat");
                o.encodeInt64(8, "CPTNumericData.dataType.sampleBytes");
                o.encodeInt64(1, "CPTNumericData.dataType.byteOrder");
                o.encodeValue(shape, "CPTNumericData.shape");
            });
        });
    };
    // 2 × 2 = 4 differs from 3, 2^40 × 2^40 exceeds 64 bits, and format 9 is refused while format
    // 3 is accepted.
    const Case cases[] = {
        {"shape product differs", numeric(24, Value(Value::Array{2, 2}), 3)},
        {"shape overflows", numeric(24, Value(Value::Array{1ULL << 40, 1ULL << 40}), 3)},
        {"shape of text", numeric(24, Value(Value::Array{"three"}), 3)},
        {"shape not an array", numeric(24, Value(3), 3)},
        {"negative shape", numeric(24, Value(Value::Array{-3}), 3)},
        {"unknown format", numeric(24, Value(), 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedUnarchiver bad(c.archive);
        EXPECT_EQ(CPTNumericData::decodeForKey(bad, "n"), nullptr);
        EXPECT_TRUE(bad.failed());
    }
    // With no shape stored, the shape becomes one dimension holding every sample: 24 bytes / 8 =
    // 3.
    KeyedUnarchiver noShape(numeric(24, Value(), 3));
    const auto oneDimension = CPTNumericData::decodeForKey(noShape, "n");
    ASSERT_NE(oneDimension, nullptr);
    EXPECT_EQ(oneDimension->shape(), CPTNumericData::Shape{3});
}
