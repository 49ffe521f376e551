#include "core/text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/text/whitespace.h"

namespace kestrova::text {
namespace {

// A positive finite value as 0.D x 10^pointPos, D without leading or trailing zeros.
struct Decimal {
    std::string digits;
    int pointPos;
};

// Parses the "d.ddde±x" text of std::to_chars in scientific form.
Decimal fromScientific(const char* first, const char* last) {
    Decimal d;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p) {
        if (*p != '.') {
            d.digits.push_back(*p);
        }
    }
    int exponent = 0;
    if (p != last) {
        ++p;
        if (*p == '+') {
            ++p;
        }
        std::from_chars(p, last, exponent);
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    d.pointPos = exponent + 1;
    return d;
}

// Fewest digits that read back as the same double.
Decimal shortestDecimal(double positive) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, positive, std::chars_format::scientific);
    return fromScientific(buf, r.ptr);
}

// Every digit of the exact binary value (a double has at most 767 significant digits).
Decimal exactDecimal(double positive) {
    char buf[1024];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, positive, std::chars_format::scientific, 770);
    return fromScientific(buf, r.ptr);
}

// Adds one to a string of decimal digits; returns true when it grew by a digit.
bool incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// The first `count` digits of the exact decimal (zero-padded), rounded half up on the exact
// remainder. `pointPos` grows by one when rounding carries into a new leading digit.
std::string roundedDigits(const Decimal& d, std::size_t count, int& pointPos) {
    std::string out = d.digits.substr(0, count);
    out.resize(count, '0');
    if (d.digits.size() > count && d.digits[count] >= '5') {
        if (incrementDigits(out)) {
            out.pop_back();
            ++pointPos;
        }
    }
    return out;
}

std::string exponentSuffix(int e) {
    return std::string("e") + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
}

std::string nonFinite(double x) {
    if (std::isnan(x)) {
        return "NaN";
    }
    return x < 0 ? "-Infinity" : "Infinity";
}

void checkRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) {
        throw std::out_of_range(std::string(what) + " must be between " + std::to_string(low) +
                                " and " + std::to_string(high) + ", got " + std::to_string(value));
    }
}

}  // namespace

std::string jsNumberToString(double x) {
    if (!std::isfinite(x)) {
        return nonFinite(x);
    }
    if (x == 0) {
        return "0";
    }
    if (x < 0) {
        return "-" + jsNumberToString(-x);
    }
    const Decimal d = shortestDecimal(x);
    const auto k = static_cast<int>(d.digits.size());
    const int n = d.pointPos;
    if (k <= n && n <= 21) {
        return d.digits + std::string(static_cast<std::size_t>(n - k), '0');
    }
    if (0 < n && n <= 21) {
        return d.digits.substr(0, n) + "." + d.digits.substr(n);
    }
    if (-6 < n && n <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-n), '0') + d.digits;
    }
    std::string out = d.digits.substr(0, 1);
    if (k > 1) {
        out += "." + d.digits.substr(1);
    }
    return out + exponentSuffix(n - 1);
}

std::string realToString(double x) {
    if (!std::isfinite(x)) {
        return nonFinite(x);
    }
    if (x == 0) {
        return std::signbit(x) ? "-0.0" : "0.0";
    }
    std::string out = jsNumberToString(x);
    if (out.find_first_of(".e") == std::string::npos) {
        out += ".0";
    }
    return out;
}

std::string toFixed(double x, int digits) {
    checkRange(digits, 0, 100, "toFixed() digits");
    if (std::isnan(x)) {
        return "NaN";
    }
    if (std::fabs(x) >= 1e21) {
        return jsNumberToString(x);
    }
    const std::string sign = x < 0 ? "-" : "";
    // N = round(|x| * 10^digits) as decimal digits.
    std::string n;
    if (x == 0) {
        n = "0";
    } else {
        const Decimal d = exactDecimal(std::fabs(x));
        const int intDigits = d.pointPos + digits;
        if (intDigits < 0) {
            n = "0";
        } else if (intDigits == 0) {
            n = d.digits[0] >= '5' ? "1" : "0";
        } else {
            int pointPos = d.pointPos;
            n = roundedDigits(d, static_cast<std::size_t>(intDigits), pointPos);
            if (pointPos != d.pointPos) {
                n.push_back('0');  // the carry added a leading digit
            }
        }
    }
    const auto f = static_cast<std::size_t>(digits);
    if (f == 0) {
        return sign + n;
    }
    if (n.size() <= f) {
        n.insert(0, f + 1 - n.size(), '0');
    }
    return sign + n.substr(0, n.size() - f) + "." + n.substr(n.size() - f);
}

std::string trimTrailingZeros(std::string_view text) {
    // Exponential text is left whole: trimming "1.5e+30" would change the number.
    if (text.find('.') == std::string_view::npos ||
        text.find_first_of("eE") != std::string_view::npos) {
        return std::string(text);
    }
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '0') {
        --end;
    }
    if (end == text.size()) {
        return std::string(text);  // the pattern needs at least one zero
    }
    if (end > 0 && text[end - 1] == '.') {
        --end;
    }
    return std::string(text.substr(0, end));
}

std::optional<double> parseNumber(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (s == "Infinity") {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    // Validate the decimal grammar ourselves; from_chars alone would also take "inf", "nan"
    // and hexadecimal forms.
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t start) {
        std::size_t j = start;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            ++j;
        }
        return j;
    };
    const std::size_t intEnd = digitsFrom(0);
    std::size_t mantissaDigits = intEnd;
    i = intEnd;
    std::size_t fracEnd = i;
    if (i < s.size() && s[i] == '.') {
        fracEnd = digitsFrom(i + 1);
        mantissaDigits += fracEnd - (i + 1);
        i = fracEnd;
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    std::size_t expStart = s.size();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        expStart = i;
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        const std::size_t expEnd = digitsFrom(j);
        if (expEnd == j) {
            return std::nullopt;
        }
        i = expEnd;
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    // from_chars wants digits on both sides of the point and no "+" in front.
    std::string normalized;
    normalized.reserve(s.size() + 3);
    if (negative) {
        normalized.push_back('-');
    }
    if (intEnd == 0) {
        normalized.push_back('0');
    }
    const std::size_t mantissaEnd = std::min(expStart, s.size());
    normalized.append(s.substr(0, mantissaEnd));
    if (mantissaEnd > 0 && s[mantissaEnd - 1] == '.') {
        normalized.push_back('0');
    }
    normalized.append(s.substr(mantissaEnd));
    double value = 0;
    const auto r = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value,
                                   std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the digits are non-zero (an all-zero mantissa never gets
        // here), so decide by the position of the first significant digit.
        long long firstSig = -1;
        long long index = 0;
        for (char c : s.substr(0, mantissaEnd)) {
            if (c == '.') {
                continue;
            }
            if (c != '0' && firstSig < 0) {
                firstSig = index;
            }
            ++index;
        }
        const long long position = static_cast<long long>(intEnd) - firstSig;
        long long exponent = 0;
        if (expStart < s.size()) {
            std::size_t j = expStart + 1;
            const bool expNegative = s[j] == '-';
            if (s[j] == '+' || s[j] == '-') {
                ++j;
            }
            for (; j < s.size() && exponent < 100000000; ++j) {
                exponent = exponent * 10 + (s[j] - '0');
            }
            if (expNegative) {
                exponent = -exponent;
            }
        }
        const bool overflow = firstSig >= 0 && position + exponent > 0;
        const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }
    if (r.ec != std::errc() || r.ptr != normalized.data() + normalized.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kestrova::text
