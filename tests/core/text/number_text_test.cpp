/*
 * Pins down how doubles become text and how text becomes a double again. Tables of expected
 * strings cover the two shortest forms, the fixed-digit form and the trimming of its zeros, and
 * parseNumber is checked for what it accepts and what it refuses. The last test closes the circle
 * by parsing both shortest forms back to the same double.
 */
#include "core/text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kestrova::text {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One value with its two spellings. They part only where the plain notation shows a whole number,
// which gets ".0" in the real form, and at negative zero, whose sign only the real form keeps.
struct NumberCase {
    double value;
    const char* js;
    const char* real;
};

// The rows fix where plain notation gives way to an exponent: 1e20 is written out but 1e21 is not,
// and 0.000001 is written out but 1e-7 is not.
TEST(NumberText, JsAndRealFormsOfShortestDigits) {
    const NumberCase cases[] = {
        {0.1, "0.1", "0.1"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {100, "100", "100.0"},
        {1, "1", "1.0"},
        {1234, "1234", "1234.0"},
        {2.675, "2.675", "2.675"},
        {0.95, "0.95", "0.95"},
        {-1.5, "-1.5", "-1.5"},
        {1e21, "1e+21", "1e+21"},
        {1e20, "100000000000000000000", "100000000000000000000.0"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {1e-7, "1e-7", "1e-7"},
        {0.000001, "0.000001", "0.000001"},
        {1.2345678e10, "12345678000", "12345678000.0"},
        {123e20, "1.23e+22", "1.23e+22"},
        {-0.0, "0", "-0.0"},
        {0.0, "0", "0.0"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {kNaN, "NaN", "NaN"},
        {kInf, "Infinity", "Infinity"},
        {-kInf, "-Infinity", "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsNumberToString(c.value), c.js) << c.js;
        EXPECT_EQ(realToString(c.value), c.real) << c.js;
    }
}

struct FixedCase {
    double value;
    int digits;
    const char* expected;
};

// Rounding looks at the exact value of the double, not at its shortest digits. 1.0 / 2048 is
// exactly 0.00048828125, a tie at ten digits, so it goes up to 0.0004882813. From 1e21 on the
// digit count no longer matters and the shortest form comes back. A tiny negative value keeps its
// sign as "-0.00", while negative zero itself gives "0.00".
TEST(NumberText, ToFixedRoundsTheExactBinaryValueHalfAwayFromZero) {
    const FixedCase cases[] = {
        {1.005, 2, "1.00"},  // the double lies just below 1.005
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {0.125, 2, "0.13"},  // an exact tie goes away from zero
        {-0.125, 2, "-0.13"},
        {1.45, 1, "1.4"},  // the double lies below 1.45
        {1.0 / 2048, 10, "0.0004882813"},
        {0.1 + 0.2, 10, "0.3000000000"},
        {1234, 10, "1234.0000000000"},
        {-0.000001, 10, "-0.0000010000"},
        {12, 3, "12.000"},
        {3.937, 3, "3.937"},
        {9.995, 2, "9.99"},
        {9.9999, 2, "10.00"},
        {0.0004, 3, "0.000"},
        {0.0005, 3, "0.001"},
        {0.00049, 3, "0.000"},
        {-0.0, 2, "0.00"},
        {-1e-12, 2, "-0.00"},
        {123.456, 0, "123"},
        {1e21, 2, "1e+21"},
        {1e28, 2, "1e+28"},
        {1.5e30, 2, "1.5e+30"},
        {-1.5e30, 2, "-1.5e+30"},
        {999999999999999900000.0, 2, "999999999999999868928.00"},
        {kNaN, 2, "NaN"},
        {kInf, 2, "Infinity"},
        {-kInf, 0, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toFixed(c.value, c.digits), c.expected) << c.value << " digits " << c.digits;
    }
}

TEST(NumberText, DigitCountsOutsideTheirRangeThrow) {
    EXPECT_THROW(toFixed(1, -1), std::out_of_range);
    EXPECT_THROW(toFixed(1, 101), std::out_of_range);
    // 100 is still accepted: "0." and a hundred decimals make 102 characters.
    EXPECT_EQ(toFixed(0.1, 100).size(), 102u);
}

TEST(NumberText, TrimTrailingZeros) {
    // Only zeros that end a fraction may go, together with a point left bare. "1.5e+30" has a
    // point and ends in a zero, but that zero belongs to the exponent and dropping it would change
    // the value.
    const std::pair<const char*, const char*> cases[] = {
        {"3.10", "3.1"},
        {"5.00", "5"},
        {"1000000000.0000000000", "1000000000"},
        {"1000", "1000"},  // no point: untouched
        {"0.0", "0"},
        {"100.50", "100.5"},
        {"-0.0000010000", "-0.000001"},
        {"1.5e+30", "1.5e+30"},
        {"5.", "5."},  // nothing matches without a zero
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(trimTrailingZeros(in), out) << in;
    }
    // The calculator's display: fixed ten digits, then trimmed.
    EXPECT_EQ(trimTrailingZeros(toFixed(0.1 + 0.2, 10)), "0.3");
    EXPECT_EQ(trimTrailingZeros(toFixed(2.5, 10)), "2.5");
    EXPECT_EQ(trimTrailingZeros(toFixed(1234, 10)), "1234");
    EXPECT_EQ(trimTrailingZeros(toFixed(-0.000001, 10)), "-0.000001");
    EXPECT_EQ(trimTrailingZeros(toFixed(3.1149, 2)), "3.11");
}

TEST(NumberText, ParseNumberAcceptsDecimalTextOnly) {
    // Too large a value becomes infinity and too small a one becomes 0; neither is a parse
    // failure. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one
    // below.
    const std::pair<const char*, double> accepted[] = {
        {"3.14", 3.14},
        {"  3.14 \xC2\xA0", 3.14},  // surrounding white space, NBSP included
        {"\xC2\x85"
         "1",
         1},  // U+0085 is trimmed too
        {"0.", 0},
        {".5", 0.5},
        {"-1.e3", -1000},
        {"1234E+7", 1234e7},
        {"+.12e-9", 0.12e-9},
        {"0.1", 0.1},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"0.000000000000000000000000000000001e-300", 0},
        {"123456789012345678901234567890e-10", 12345678901234567890.1234567890},
        {"Infinity", kInf},
        {"-Infinity", -kInf},
        {"9007199254740993", 9007199254740992.0},
    };
    for (const auto& [text, value] : accepted) {
        const auto parsed = parseNumber(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
    // -0.0 == 0.0 holds, so the table's equality check could not see a lost sign; signbit can.
    const auto negativeZero = parseNumber("-0");
    ASSERT_TRUE(negativeZero);
    EXPECT_TRUE(std::signbit(*negativeZero));
    // NaN is unequal even to itself, so it needs isnan instead of a row in the table.
    const auto nan = parseNumber("-NaN");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));

    // The words are case-sensitive: "Infinity" parses, "infinity" and "inf" do not. Digits of
    // other scripts, hexadecimal, digit separators and an exponent without digits are refused as
    // well.
    const char* rejected[] = {"",    " ",  "abc",      "1,5", "0x10",  "1e",  "e5",
                              ".",   "+",  "inf",      "nan", "1.2.3", "--1", "1e+",
                              "1 2", "١٢", "infinity", "1f",  "1_000"};
    for (const char* text : rejected) {
        EXPECT_FALSE(parseNumber(text).has_value()) << text;
    }
}

TEST(NumberText, ShortestFormsReadBack) {
    // These include repeating binary fractions, the smallest subnormal and 1e23, which no double
    // holds exactly. One digit too few in the text would read back as a neighbouring double.
    const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 123456.789, 5e-324, 1e23, 9.5e-7};
    for (const double v : values) {
        EXPECT_EQ(parseNumber(jsNumberToString(v)), v);
        EXPECT_EQ(parseNumber(realToString(v)), v);
    }
}

}  // namespace
}  // namespace kestrova::text
