// Decimal numbers: layout, arithmetic and its rounding modes and errors, rounding at a scale, ordering,
// and conversions to and from integers, doubles and text (also under a locale with a decimal comma).
#include "platform/foundation/Decimal.h"
#include "platform/foundation/DecimalGeneral.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <random>

using foundation::CalculationError;
using foundation::ComparisonResult;
using foundation::Decimal;
using foundation::RoundingMode;

namespace {

// Parses text and records a test failure naming the text if it parsed as NaN, but still returns
// the value, so a mistyped literal fails the current test without aborting it.
Decimal dec(const char* text) {
    const Decimal d = Decimal::fromString(text);
    EXPECT_FALSE(d.isNaN()) << text;
    return d;
}

// A decimal with trailing zeros left in its mantissa, as another writer may store it.
Decimal raw(std::uint16_t mantissa, int exponent, bool negative = false) {
    Decimal d;
    // The header keeps the exponent as a two's-complement byte in bits 0 to 7, the word count from
    // bit 8 and the sign in bit 12. For example, exponent -1 becomes 0xFF, as the layout test
    // checks. The length here is always 1, so only mantissa[0] counts.
    d.header = static_cast<std::uint8_t>(exponent) | (1u << 8) | (negative ? 1u << 12 : 0u);
    d.mantissa[0] = mantissa;
    return d;
}

// 38 nines at exponent 127 need 8 mantissa words. Tests use this value as the operand that
// overflows.
const Decimal kLargest = Decimal::fromString("99999999999999999999999999999999999999e127");

} // namespace

TEST(Decimal, LayoutIsTwentyBytesOfHeaderAndMantissaWords) {
    // Trivial copyability is what makes the memcmp byte comparisons in this file meaningful.
    static_assert(sizeof(Decimal) == 20);
    static_assert(std::is_trivially_copyable_v<Decimal>);

    // The value is mantissa × 10^exponent with a separate sign bit. -1.5 is therefore mantissa 15
    // at exponent -1.
    const Decimal d = dec("-1.5");
    EXPECT_EQ(d.header & 0xFFu, 0xFFu); // exponent -1
    EXPECT_EQ(d.exponent(), -1);
    EXPECT_EQ(d.length(), 1);
    EXPECT_TRUE(d.isNegative());
    EXPECT_TRUE(d.isCompact());
    EXPECT_EQ(d.mantissa[0], 15);
    EXPECT_EQ(d.header >> 14, 0u) << "reserved bits stay clear";

    // Mantissa words are base-65536 digits, lowest word first: 65536 = 1 × 65536 + 0.
    const Decimal big = dec("65536");
    EXPECT_EQ(big.length(), 2);
    EXPECT_EQ(big.mantissa[0], 0);
    EXPECT_EQ(big.mantissa[1], 1);

    EXPECT_EQ(kLargest.length(), 8);
    EXPECT_EQ(kLargest.exponent(), 127);

    // NaN is the sign bit set with a length of 0, a "negative" with no words.
    const Decimal nan = Decimal::notANumber();
    EXPECT_EQ(nan.header & 0x1F00u, 0x1000u);
    EXPECT_TRUE(nan.isNaN());

    // Default construction zero-fills all 20 bytes, and that pattern reads as zero.
    Decimal zero;
    const unsigned char zeros[20] = {};
    EXPECT_EQ(std::memcmp(&zero, zeros, 20), 0);
    EXPECT_TRUE(zero.isZero());
}

TEST(Decimal, ArithmeticRoundsTo38DigitsInEachMode) {
    struct Case {
        const char* op;
        const char* a;
        const char* b;
        RoundingMode mode;
        const char* expected;
        CalculationError error;
    };
    // python3 tests/fixtures/decimal/reference.py (Python's decimal module at 38 digits)
    const Case cases[] = {
#include "../../fixtures/decimal/reference.out"
    };
    // Expected text, expected error and the reference results come from the fixture table
    // generated with Python's decimal module.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b + " mode " + std::to_string(int(c.mode)));
        const std::string op = c.op;
        Decimal r;
        CalculationError err{};
        // Any op other than add, sub or mul is treated as a division.
        if (op == "add")
            err = foundation::decimalAdd(r, dec(c.a), dec(c.b), c.mode);
        else if (op == "sub")
            err = foundation::decimalSubtract(r, dec(c.a), dec(c.b), c.mode);
        else if (op == "mul")
            err = foundation::decimalMultiply(r, dec(c.a), dec(c.b), c.mode);
        else
            err = foundation::decimalDivide(r, dec(c.a), dec(c.b), c.mode);
        EXPECT_EQ(r.toString(), c.expected);
        EXPECT_EQ(err, c.error);
        // Checks value equality as well as text, so the parsed expected value must compare equal
        // to the computed one.
        EXPECT_EQ(r, dec(c.expected));
    }
}

TEST(Decimal, RangeErrorsGiveTheirDefinedResults) {
    struct Case {
        const char* name;
        CalculationError (*op)(Decimal&, const Decimal&, const Decimal&, RoundingMode);
        Decimal a, b;
        CalculationError error;
        std::string expected;
    };
    // 1e127 × 10 exceeds exponent 127 but still fits, because the mantissa absorbs the factor of
    // ten (10 × 10^127). In the gradual underflow case, 15e-128 / 10 = 1.5e-128 lies below
    // exponent -128, so it is rounded at -128. Plain rounding takes it up to 2e-128 and reports
    // LossOfPrecision.
    const Case cases[] = {
        {"largest x 10 overflows", foundation::decimalMultiply, kLargest, dec("10"),
         CalculationError::Overflow, "NaN"},
        {"largest + largest overflows", foundation::decimalAdd, kLargest, kLargest,
         CalculationError::Overflow, "NaN"},
        {"1e127 x 10 still fits the mantissa", foundation::decimalMultiply, dec("1e127"), dec("10"),
         CalculationError::None, "1" + std::string(128, '0')},
        {"1/0", foundation::decimalDivide, dec("1"), Decimal{}, CalculationError::DivideByZero, "NaN"},
        {"0/0", foundation::decimalDivide, Decimal{}, Decimal{}, CalculationError::DivideByZero, "NaN"},
        {"tiny x tiny underflows to 0", foundation::decimalMultiply, dec("1e-100"), dec("1e-100"),
         CalculationError::Underflow, "0"},
        {"tiny / huge underflows to 0", foundation::decimalDivide, dec("1e-100"), dec("1e100"),
         CalculationError::Underflow, "0"},
        {"gradual underflow keeps what fits", foundation::decimalDivide, dec("15e-128"), dec("10"),
         CalculationError::LossOfPrecision, "0." + std::string(127, '0') + "2"}, // 1.5e-128 to 2e-128
        {"NaN in, NaN out", foundation::decimalAdd, Decimal::notANumber(), dec("1"), CalculationError::None,
         "NaN"},
        {"NaN divisor beats zero", foundation::decimalDivide, dec("1"), Decimal::notANumber(),
         CalculationError::None, "NaN"},
        {"x 0 is 0", foundation::decimalMultiply, kLargest, Decimal{}, CalculationError::None, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result starts as 42, so each case also proves that the operation overwrites it,
        // including on error.
        Decimal r = dec("42");
        EXPECT_EQ(c.op(r, c.a, c.b, RoundingMode::Plain), c.error);
        EXPECT_EQ(r.toString(), c.expected);
    }
}

TEST(Decimal, OppositeValuesSumToPositiveZero) {
    Decimal r;
    EXPECT_EQ(foundation::decimalAdd(r, dec("-0.5"), dec("0.5"), RoundingMode::Bankers),
              CalculationError::None);
    EXPECT_FALSE(r.isNaN());
    EXPECT_TRUE(r.isZero());
    // A zero sum must come out as header 0, not a negative zero.
    EXPECT_EQ(r.header, 0u);
    EXPECT_EQ(r.toString(), "0");
    // Negating zero must not just flip bit 12: with length 0 that would give the NaN pattern.
    EXPECT_EQ(-Decimal{}, Decimal{});
    EXPECT_FALSE((-Decimal{}).isNaN());
}

TEST(Decimal, ResultMayAliasAnOperand) {
    Decimal a = dec("1.25");
    // 1.25 + 1.25 = 2.5, then 2.5 / 2.5 = 1. The operands must be read before the result that
    // aliases them is written.
    foundation::decimalAdd(a, a, a, RoundingMode::Plain);
    EXPECT_EQ(a.toString(), "2.5");
    foundation::decimalDivide(a, a, a, RoundingMode::Plain);
    EXPECT_EQ(a.toString(), "1");
}

namespace {

// A decimal from raw parts, as any writer may store it: trailing zeros, a sign on a zero mantissa, bits
// beyond the length.
Decimal rawWords(std::uint64_t low, int exponent, int length, bool negative = false,
                 std::uint16_t beyond = 0) {
    Decimal d;
    // Only the low 64 bits of the mantissa can be set here. The length is written as given, so the
    // words may keep trailing zeros or disagree with the value.
    d.header = static_cast<std::uint8_t>(exponent) | (static_cast<unsigned>(length) << 8) |
               (negative ? 1u << 12 : 0u);
    for (int i = 0; i < 4; ++i)
        d.mantissa[i] = static_cast<std::uint16_t>(low >> (16 * i));
    // With length 8 there is no word past the length to pollute.
    if (length < 8)
        d.mantissa[length] |= beyond;
    return d;
}

// Sum, difference and product through the public operations (which take a shortcut for small
// mantissas) and through the general paths must agree in every byte and in the error answered, in each
// rounding mode, also when the result overwrites an operand.
void expectShortcutsMatch(const Decimal& a, const Decimal& b) {
    using Op = CalculationError (*)(Decimal&, const Decimal&, const Decimal&, RoundingMode);
    const struct {
        const char* name;
        Op fast, general;
    } ops[] = {
        {"add", foundation::decimalAdd, foundation::detail::decimalAddGeneral},
        {"subtract", foundation::decimalSubtract, foundation::detail::decimalSubtractGeneral},
        {"multiply", foundation::decimalMultiply, foundation::detail::decimalMultiplyGeneral},
    };
    for (const auto& op : ops) {
        for (RoundingMode mode :
             {RoundingMode::Plain, RoundingMode::Down, RoundingMode::Up, RoundingMode::Bankers}) {
            SCOPED_TRACE(std::string(op.name) + " " + a.toString() + " " + b.toString() + " mode " +
                         std::to_string(static_cast<int>(mode)));
            // The two results start as different values, so a byte the operation leaves unwritten
            // shows up in the memcmp.
            Decimal expected = dec("42"), fast = dec("7");
            const CalculationError generalError = op.general(expected, a, b, mode);
            EXPECT_EQ(op.fast(fast, a, b, mode), generalError);
            // Compares bytes, not values: header bits and the words beyond the length must match
            // too.
            EXPECT_EQ(std::memcmp(&fast, &expected, sizeof fast), 0)
                << fast.toString() << " header " << fast.header << " vs " << expected.header;
            // Repeats the fast operation with the result overwriting the first operand; it must
            // give the same bytes and error.
            Decimal aliased = a;
            EXPECT_EQ(op.fast(aliased, aliased, b, mode), generalError);
            EXPECT_EQ(std::memcmp(&aliased, &expected, sizeof aliased), 0);
        }
    }
}

} // namespace

TEST(Decimal, SmallMantissaShortcutsMatchTheGeneralPathBitForBit) {
    const std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();
    // Cases sit on both sides of sizes where fast paths could differ from the general one. They
    // cover carries past 19 digits and 64 bits, products near 38 digits, exponent gaps of 18 and
    // 19, and each sign combination. They also cover zero, NaN, raw encodings and both exponent
    // limits.
    const struct {
        const char* name;
        Decimal a, b;
    } cases[] = {
        {"short decimals", dec("0.1"), dec("0.2")},
        {"operands from doubles", Decimal::fromDouble(123.45678901234567),
         Decimal::fromDouble(-0.98765432109876543)},
        {"carry past 19 digits", dec("9999999999999999999"), dec("1")},
        {"carry past 64 bits", Decimal::fromUInt64(max64), Decimal::fromUInt64(max64)},
        {"product just below 38 digits", dec("9999999999999999999"), dec("9999999999999999999")},
        {"product beyond 38 digits", Decimal::fromUInt64(max64), Decimal::fromUInt64(max64)},
        {"exponents 18 apart", Decimal::fromUInt64(max64), dec("1e-18")},
        {"exponents 18 apart, smaller first", dec("-1e-18"), Decimal::fromUInt64(max64)},
        {"exponents 19 apart", dec("1"), dec("1e-19")},
        {"exponents far apart", dec("1e100"), dec("-1e-100")},
        {"opposite values", dec("-0.5"), dec("0.5")},
        {"opposite signs, larger negative", dec("-7.25"), dec("5")},
        {"opposite signs, larger positive", dec("7.25"), dec("-5")},
        {"both negative", dec("-7.25"), dec("-5")},
        {"zero", Decimal{}, dec("3")},
        {"NaN", Decimal::notANumber(), dec("3")},
        {"a stored negative zero", rawWords(0, 3, 1, true), dec("3")},
        {"words beyond the length", rawWords(15, -1, 1, true, 0xABCD), rawWords(0x12345, 2, 2, false, 0x7)},
        {"trailing zeros stripped", rawWords(500, 0, 1), rawWords(500, 0, 1)},
        {"stripping stops at the largest exponent", rawWords(1000, 126, 1), rawWords(1000, 126, 1)},
        {"product stripping stops at the largest exponent", rawWords(100, 100, 1), rawWords(100, 27, 1)},
        {"wide product with trailing zeros", dec("12345678901234567890"), dec("5000000000000000000")},
        {"smallest exponent", dec("1e-128"), dec("1")},
        {"largest exponent", dec("1e127"), dec("1")},
        {"exponent sum beyond the largest", dec("1e127"), dec("10")},
        {"exponent sum below the smallest", dec("1e-100"), dec("1e-100")},
        {"overflow", kLargest, kLargest},
        {"wide mantissas", dec("123456789012345678901234567890"), dec("0.5")},
        {"mixed widths", dec("123456789012345678901234567890"), dec("-123.5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pair runs in both orders, so asymmetric handling of the first and second operand is
        // caught.
        expectShortcutsMatch(c.a, c.b);
        expectShortcutsMatch(c.b, c.a);
    }

    // Random operands of every mantissa width up to five words, every exponent, both signs, with and
    // without trailing zeros.
    std::mt19937_64 rng(49);
    auto operand = [&] {
        // Digit count is 0 to 24, so the value fits in 128 bits even after the optional × 1000.
        const int digits = static_cast<int>(rng() % 25);
        std::uint64_t m = 0;
        unsigned __int128 wide = 0;
        for (int i = 0; i < digits; ++i)
            wide = wide * 10 + rng() % 10;
        if (rng() % 4 == 0)
            wide *= 1000;
        // Exponent and sign are drawn on every call, even when the next branch ignores the
        // exponent, so the random sequence stays the same.
        const int exponent = static_cast<int>(rng() % 256) - 128;
        const bool negative = rng() % 2;
        // One operand in three uses an exponent from -20 to 19, so operands often align closely.
        if (rng() % 3 == 0) // an exponent near the other's is the common case
            return Decimal::fromParts(wide, static_cast<int>(rng() % 40) - 20, negative);
        m = static_cast<std::uint64_t>(wide);
        // Values wider than 64 bits go through fromParts. Narrower ones keep their trailing zeros
        // through rawWords with the fewest words: 70000 has 17 bits, giving (17 + 15) / 16 = 2
        // words, and 0 gets length 0.
        return wide >> 64
                   ? Decimal::fromParts(wide, exponent, negative)
                   : rawWords(m, exponent, m == 0 ? 0 : (64 - std::countl_zero(m) + 15) / 16, negative);
    };
    // 20000 random pairs.
    for (int i = 0; i < 20000; ++i) {
        const Decimal a = operand(), b = operand();
        expectShortcutsMatch(a, b);
        // Stops at the first failing pair instead of flooding the log.
        if (HasFailure())
            break;
    }
}

TEST(Decimal, RoundsAtAScale) {
    struct Case {
        const char* value;
        int scale;
        RoundingMode mode;
        const char* expected;
    };
    // The scale counts digits after the point, and a negative scale rounds left of it (1250 at
    // -2). Down goes toward negative infinity (-8.76 to -8.8) and Up toward positive infinity.
    // Bankers takes ties to even, Plain takes ties away from zero (-2.5 to -3). 99.96 at scale 1
    // carries to 100.0, printed as 100.
    const Case cases[] = {
        {"8.76", 1, RoundingMode::Down, "8.7"},
        {"-8.76", 1, RoundingMode::Down, "-8.8"},
        {"-8.76", 1, RoundingMode::Up, "-8.7"},
        {"8.71", 1, RoundingMode::Up, "8.8"},
        {"-1.5", 0, RoundingMode::Down, "-2"}, // the floor
        {"1.9", 0, RoundingMode::Down, "1"},
        {"2.5", 0, RoundingMode::Bankers, "2"},
        {"3.5", 0, RoundingMode::Bankers, "4"},
        {"2.5", 0, RoundingMode::Plain, "3"},
        {"-2.5", 0, RoundingMode::Plain, "-3"},
        {"0.4", 0, RoundingMode::Plain, "0"},
        {"1250", -2, RoundingMode::Bankers, "1200"},
        {"1250", -2, RoundingMode::Plain, "1300"},
        {"8.76", 5, RoundingMode::Down, "8.76"},
        {"0.123456789", foundation::decimalNoScale, RoundingMode::Down, "0.123456789"},
        {"99.96", 1, RoundingMode::Plain, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " at " + std::to_string(c.scale));
        Decimal r;
        EXPECT_EQ(foundation::decimalRound(r, dec(c.value), c.scale, c.mode), CalculationError::None);
        EXPECT_EQ(r.toString(), c.expected);
    }
    Decimal r;
    // Only the NaN result is checked here, not the returned error.
    foundation::decimalRound(r, Decimal::notANumber(), 2, RoundingMode::Plain);
    EXPECT_TRUE(r.isNaN());
}

TEST(Decimal, ComparisonOrdersNaNBelowEveryNumber) {
    struct Case {
        Decimal a, b;
        ComparisonResult expected;
    };
    // NaN equals NaN and sorts below even the most negative number. 2.00 stored with its trailing
    // zeros equals 2. The case with 37 zeros and a final 1 shows all 38 digits take part in the
    // ordering.
    const Case cases[] = {
        {Decimal::notANumber(), Decimal::notANumber(), ComparisonResult::Same},
        {Decimal::notANumber(), dec("-1e100"), ComparisonResult::Ascending},
        {dec("-99999999999999999999999999999999999999e127"), Decimal::notANumber(),
         ComparisonResult::Descending},
        {dec("2"), raw(200, -2), ComparisonResult::Same},
        {raw(0, 5, true), Decimal{}, ComparisonResult::Same}, // a stored negative zero with a length is zero
        {dec("-1"), dec("1"), ComparisonResult::Ascending},
        {dec("-1"), dec("-2"), ComparisonResult::Descending},
        {dec("0.1"), dec("0.10000000000000000000000000000000000001"), ComparisonResult::Ascending},
        {dec("1e127"), dec("9.9e126"), ComparisonResult::Descending},
        {dec("1e-128"), Decimal{}, ComparisonResult::Descending},
        {dec("-1e-128"), Decimal{}, ComparisonResult::Ascending},
        {dec("123.45"), dec("12.345e1"), ComparisonResult::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toString() + " vs " + c.b.toString());
        EXPECT_EQ(foundation::decimalCompare(c.a, c.b), c.expected);
        // Swapping the operands must negate the result. Since negating Same must give Same, Same
        // has the value 0.
        EXPECT_EQ(foundation::decimalCompare(c.b, c.a),
                  static_cast<ComparisonResult>(-static_cast<int>(c.expected)));
        // == and < must agree with decimalCompare, so two NaNs compare equal through == as well.
        EXPECT_EQ(c.a == c.b, c.expected == ComparisonResult::Same);
        EXPECT_EQ(c.a < c.b, c.expected == ComparisonResult::Ascending);
        if (c.expected == ComparisonResult::Same) {
            // Equal values must hash equally even when stored with different exponents, such as 2
            // and 200 × 10^-2.
            EXPECT_EQ(c.a.hash(), c.b.hash());
        }
    }
}

TEST(Decimal, NormalizeGivesBothTheSameExponent) {
    Decimal a = dec("1.5"), b = dec("100");
    // Both operands move to the smaller exponent: 100 becomes 1000 × 10^-1, while the values stay
    // equal.
    EXPECT_EQ(foundation::decimalNormalize(a, b, RoundingMode::Plain), CalculationError::None);
    EXPECT_EQ(a.exponent(), -1);
    EXPECT_EQ(b.exponent(), -1);
    EXPECT_EQ(b.mantissaValue(), 1000u);
    EXPECT_EQ(a, dec("1.5"));
    EXPECT_EQ(b, dec("100"));

    Decimal big = dec("1e50"), small = dec("1.5e-50");
    // No 38-digit mantissa spans 1e50 down to 1.5e-50, so the smaller value is rounded away to
    // zero and LossOfPrecision is reported. The larger value stays exact.
    EXPECT_EQ(foundation::decimalNormalize(big, small, RoundingMode::Plain),
              CalculationError::LossOfPrecision);
    EXPECT_EQ(big.exponent(), small.exponent());
    EXPECT_EQ(big, dec("1e50"));
    EXPECT_TRUE(small.isZero());
}

TEST(Decimal, ConvertsIntegersExactly) {
    EXPECT_EQ(Decimal::fromInt64(std::numeric_limits<std::int64_t>::min()).toString(),
              "-9223372036854775808");
    EXPECT_EQ(Decimal::fromInt64(std::numeric_limits<std::int64_t>::max()).toString(), "9223372036854775807");
    EXPECT_EQ(Decimal::fromUInt64(std::numeric_limits<std::uint64_t>::max()).toString(),
              "18446744073709551615");
    EXPECT_EQ(Decimal::fromInt64(-1).toString(), "-1");
    EXPECT_EQ(Decimal::fromInt64(0).header, 0u);
    // Trailing zeros of an integer go into the exponent: 1000 is stored as 1 × 10^3.
    EXPECT_EQ(Decimal::fromInt64(1000), raw(1, 3));

    struct Case {
        const char* value;
        std::int64_t asInt;
        std::uint64_t asUnsigned;
    };
    // Conversion truncates toward zero (-1.9 to -1). Out-of-range values saturate, negatives give
    // 0 as unsigned, and NaN gives 0 for both.
    const Case cases[] = {
        {"1.9", 1, 1},
        {"-1.9", -1, 0},
        {"1e30", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
        {"-1e30", std::numeric_limits<std::int64_t>::min(), 0},
        {"1e-30", 0, 0},
        {"NaN", 0, 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0},
        {"18446744073709551615", std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Decimal d = Decimal::fromString(c.value);
        EXPECT_EQ(d.toInt64(), c.asInt);
        EXPECT_EQ(d.toUInt64(), c.asUnsigned);
    }
}

TEST(Decimal, DoublesConvertThroughTheirShortestDigits) {
    struct Case {
        double value;
        const char* expected;
    };
    // Each double converts through its shortest round-trip digits, so 0.1 stays 0.1. Values below
    // the smallest decimal become 0. Values above the largest, infinities and NaN become NaN.
    const Case cases[] = {
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1e-7, "0.0000001"},
        {2.5e-7, "0.00000025"},
        {0.1 + 0.2, "0.30000000000000004"}, // binary noise survives the conversion
        {123456789012345678.0, "123456789012345680"},
        {-0.0, "0"},
        {1e-300, "0"},  // below the smallest decimal
        {1e300, "NaN"}, // above the largest
        {std::numeric_limits<double>::infinity(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "NaN"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {5e-324, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Decimal::fromDouble(c.value).toString(), c.expected);
    }
    // Negative zero must become header 0, not a negative zero or NaN, and must convert back
    // without a sign bit.
    const Decimal negativeZero = Decimal::fromDouble(-0.0);
    EXPECT_EQ(negativeZero.header, 0u);
    EXPECT_FALSE(negativeZero.isNaN());
    EXPECT_FALSE(std::signbit(negativeZero.toDouble()));
}

TEST(Decimal, ToDoubleIsCorrectlyRounded) {
    const char* texts[] = {
        "0.1",
        "0.30000000000000004",
        "9007199254740993", // 2^53 + 1: a tie, to even
        "9007199254740995",
        "1e-128",
        "-99999999999999999999999999999999999999e127",
        "123456789012345678901234567890.12345678",
        "2.2250738585072014e-30",
        "0.000000000000000000000000000000000000000000000000000000000000000000000000123",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        double expected = 0;
        // std::from_chars rounds correctly, so it serves as the reference for each text.
        std::from_chars(text, text + std::strlen(text), expected);
        EXPECT_EQ(dec(text).toDouble(), expected);
    }
    EXPECT_TRUE(std::isnan(Decimal::notANumber().toDouble()));

    // Every double whose shortest digits fit the decimal (17 digits above 1e-111) reads back as itself.
    std::mt19937_64 rng(20261210);
    // Random doubles span mantissas from -10 to 10 times 10^-110 to 10^120, inside the range where
    // the comment above promises exact round trips.
    std::uniform_real_distribution<double> exponent(-110, 120);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 20000; ++i) {
        const double d = mantissa(rng) * std::pow(10.0, exponent(rng));
        // ASSERT ends the test at the first double that does not read back as itself.
        ASSERT_EQ(Decimal::fromDouble(d).toDouble(), d) << d;
    }
}

TEST(Decimal, TextRoundTripsInTheCLocale) {
    struct Case {
        const char* text;
        const char* expected; // nullptr: the same text
    };
    // 39 significant digits are rounded to 38 (…789 becomes …790). Exponents far beyond the range
    // give 0 below and NaN above. The cases after the marker show that any text other than one
    // whole number, including spaces, a comma, hex, nan and inf, gives NaN.
    const Case cases[] = {
        {"0.000001", nullptr},
        {"-0.5", nullptr},
        {"100", nullptr},
        {"0", nullptr},
        {"-0", "0"},
        {"+5", "5"},
        {"2.50", "2.5"},
        {"007.10", "7.1"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e-7", "0.0000001"},
        {"1E3", "1000"},
        {"-1.5e+2", "-150"},
        {"0.00000000000000000000000000000000000000000000000001", nullptr},
        {"12345678901234567890123456789012345678", nullptr},
        {"123456789012345678901234567890123456789", "123456789012345678901234567890123456790"},
        {"1.2345678901234567890123456789012345678", nullptr},
        {"1e-200", "0"},
        {"1e200", "NaN"},
        {"1e99999999999", "NaN"},
        // Not numbers: the whole text must be one.
        {"", "NaN"},
        {" 1", "NaN"},
        {"1 ", "NaN"},
        {"1,5", "NaN"},
        {"1.2.3", "NaN"},
        {"--1", "NaN"},
        {"1e", "NaN"},
        {"e5", "NaN"},
        {".", "NaN"},
        {"-", "NaN"},
        {"0x10", "NaN"},
        {"nan", "NaN"},
        {"inf", "NaN"},
        {"1e+", "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Decimal d = Decimal::fromString(c.text);
        EXPECT_EQ(foundation::decimalString(d), c.expected ? c.expected : c.text);
        if (!d.isNaN()) {
            // Parsing a value's own text must give back an equal value.
            EXPECT_EQ(Decimal::fromString(d.toString()), d);
        }
    }
}

TEST(Decimal, TextIsUnchangedUnderADecimalCommaLocale) {
    // Copied into a string because setlocale may overwrite the text it returned on a later call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
    const char* found = nullptr;
    // Installed locale names differ between systems, so several spellings are tried.
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = name;
            break;
        }
    if (found == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Also sets the C++ global locale, keeping the previous one so it can be restored.
    const std::locale previousGlobal = std::locale::global(std::locale(found));
    // Without a decimal comma in effect the checks below would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    EXPECT_EQ(dec("2.5").toString(), "2.5");
    // The comma stays rejected: parsing does not follow the locale.
    EXPECT_TRUE(Decimal::fromString("2,5").isNaN());
    EXPECT_EQ(Decimal::fromDouble(0.25).toString(), "0.25");
    EXPECT_EQ(dec("123456789012345678901234567890.12345678").toDouble(),
              123456789012345678901234567890.12345678);
    EXPECT_EQ(dec("-0.000001").toString(), "-0.000001");

    // Restores the C++ global locale first and then the C locale saved as text, so later tests run
    // under the original locale.
    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, previous.c_str());
}
