// Number text exactly as the app shows and stores it: JavaScript's Number-to-text rules
// (shortest round-trip digits, toFixed rounding the exact binary value with ties away from
// zero), the ".0" form of whole reals, and a strict decimal parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::text {

// Number.prototype.toString(): "0.1", "100", "1e+21", "1.5e-7", "NaN", "Infinity"; both zeros
// give "0".
std::string jsNumberToString(double x);

// The same digits, but a finite value without point or exponent gets ".0": 100.0 gives
// "100.0", 1e21 "1e+21", 1.5e-7 "1.5e-7". Negative zero keeps its sign ("-0.0"), so the text
// reads back as the same number.
std::string realToString(double x);

// Number.prototype.toFixed(digits), digits 0..100: the exact binary value rounded to `digits`
// fraction digits, a tie going away from zero (1.005 gives "1.00" because its double lies
// below 1.005; 2.5 gives "3"; -2.5 gives "-3"). Magnitudes of 1e21 and more fall back to
// jsNumberToString. Throws std::out_of_range for other digit counts.
std::string toFixed(double x, int digits);

// Only when the text contains ".": removes the trailing run matching "\.?0+$", so "3.10"
// gives "3.1", "5.00" gives "5", and "1000" stays "1000". Text with an exponent is returned
// unchanged, since its last zeros belong to the exponent ("1.5e+30" stays whole).
std::string trimTrailingZeros(std::string_view text);

// Strict decimal parse: surrounding white space (as
// `trim` sees it) is ignored, then [+-]?(NaN|Infinity|(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?)
// and nothing else. Unlike JavaScript's Number(), the empty text and hexadecimal forms give
// nullopt. Too large magnitudes give ±infinity, too small ones ±0, correctly rounded
// otherwise; the locale never matters.
std::optional<double> parseNumber(std::string_view text);

}  // namespace kestrova::text
