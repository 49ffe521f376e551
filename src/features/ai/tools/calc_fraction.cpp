#include "features/ai/tools/calc_fraction.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/text/number_text.h"
#include "features/ai/tools/ai_calculation.h"

namespace kestrova::ai::calc {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Nearest double of an integer of any size: the top 64 bits with a sticky bit for the rest, so
// the one rounding of the uint64 conversion is the correct one.
double nearestDouble(const mpz_class& n) {
    const mpz_class magnitude = abs(n);
    const std::size_t bits = mpz_sizeinbase(magnitude.get_mpz_t(), 2);
    if (magnitude == 0) {
        return 0.0;
    }
    double result;
    if (bits <= 64) {
        mpz_class copy = magnitude;
        std::uint64_t value = 0;
        mpz_export(&value, nullptr, -1, sizeof value, 0, 0, copy.get_mpz_t());
        result = static_cast<double>(value);
    } else {
        const std::size_t shift = bits - 64;
        mpz_class top;
        mpz_fdiv_q_2exp(top.get_mpz_t(), magnitude.get_mpz_t(), shift);
        std::uint64_t value = 0;
        mpz_export(&value, nullptr, -1, sizeof value, 0, 0, top.get_mpz_t());
        // The lowest set bit lies below the cut, so something nonzero was dropped. For 2^65 + 2^12
        // + 1 the top bits are 2^63 + 2^10, exactly halfway between two doubles; the sticky bit
        // breaks the tie upwards.
        if (mpz_scan1(magnitude.get_mpz_t(), 0) < shift) {
            value |= 1;
        }
        result = std::ldexp(static_cast<double>(value), static_cast<int>(shift));
    }
    return n < 0 ? -result : result;
}

}  // namespace

std::size_t bitLength(const mpz_class& n) {
    // mpz_sizeinbase reports 1 for zero, so values whose length is 0 are answered here. Further
    // down, -8 becomes 7 and has 3 bits, while 8 has 4.
    if (n == 0 || n == -1) {
        return 0;
    }
    if (n > 0) {
        return mpz_sizeinbase(n.get_mpz_t(), 2);
    }
    const mpz_class m = -n - 1;
    return m == 0 ? 0 : mpz_sizeinbase(m.get_mpz_t(), 2);
}

std::size_t decimalDigits(const mpz_class& n) {
    // mpz_sizeinbase may overstate base-10 length by one; the string is exact.
    const mpz_class magnitude = abs(n);
    return magnitude.get_str().size();
}

mpz_class pow10(unsigned long exponent) {
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

// Goes through normalized although the denominator is 1, so the size cap applies to whole numbers
// too.
Fraction Fraction::integer(const mpz_class& n) {
    return normalized(n, 1);
}

// The parts are taken by value and reworked in place: 6/-4 becomes -6/4, then -3/2. Zero always
// ends as 0/1, because gcd(0, d) is d; operator== can therefore compare the fields directly.
Fraction Fraction::normalized(mpz_class numerator, mpz_class denominator) {
    if (denominator == 0) {
        throw AiCalculationException("Division by zero.");
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    mpz_class divisor;
    mpz_gcd(divisor.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
    if (divisor > 1) {
        mpz_divexact(numerator.get_mpz_t(), numerator.get_mpz_t(), divisor.get_mpz_t());
        mpz_divexact(denominator.get_mpz_t(), denominator.get_mpz_t(), divisor.get_mpz_t());
    }
    // Measured after the reduction, so large raw products pass as long as their lowest terms fit.
    if (bitLength(numerator) + bitLength(denominator) > kMaxFractionBits) {
        throw AiCalculationException("A value in this calculation is too large to compute.");
    }
    return Fraction(std::move(numerator), std::move(denominator));
}

// Scans a copy without underscores, while messages quote the text as given. "5." and ".5" are
// accepted, a lone "." is not.
Fraction Fraction::parse(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (const char c : text) {
        if (c != '_') {
            s.push_back(c);
        }
    }
    const auto notNumber = [&] {
        return AiCalculationException(quoted(text) + " is not a number.");
    };
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    const std::string intDigits = s.substr(intStart, i - intStart);
    std::string fracDigits;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        fracDigits = s.substr(fracStart, i - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty()) {
        throw notNumber();
    }
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        const std::size_t expStart = i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        if (i == expStart || i != s.size()) {
            throw notNumber();
        }
        // Leading zeros do not count towards the length, so "1e0000007" is still 1e7. At most five
        // digits are left for std::stol, which cannot overflow on them.
        std::size_t first = expStart;
        while (first < i && s[first] == '0') {
            ++first;
        }
        // More than five significant digits is past the range whatever they are, including
        // exponents that would not fit a 64-bit integer.
        if (i - first > 5) {
            throw AiCalculationException(quoted(text) + " is too large or too small.");
        }
        exponent = first == i ? 0 : std::stol(s.substr(first, i - first));
        if (expNegative) {
            exponent = -exponent;
        }
    }
    if (i != s.size()) {
        throw notNumber();
    }
    // Keeps pow10 from building a huge power before any size check. An exponent such as 6500
    // passes here and is left to the cap in normalized.
    if (exponent < -7000 || exponent > 7000) {
        throw AiCalculationException(quoted(text) + " is too large or too small.");
    }
    const std::string digits = intDigits + fracDigits;
    mpz_class numerator(digits.empty() ? std::string("0") : digits, 10);
    mpz_class denominator = 1;
    // Each decimal place lowers the exponent by one: "12.5e-1" gives digits 125 and scale -2, so
    // 125/100, reduced to 5/4.
    const long scale = exponent - static_cast<long>(fracDigits.size());
    if (scale >= 0) {
        numerator *= pow10(static_cast<unsigned long>(scale));
    } else {
        denominator = pow10(static_cast<unsigned long>(-scale));
    }
    if (negative) {
        numerator = -numerator;
    }
    return normalized(std::move(numerator), std::move(denominator));
}

// Going through the decimal text makes 0.1 exactly 1/10 instead of the long binary fraction the
// double holds.
Fraction Fraction::ofDouble(double x) {
    return parse(text::jsNumberToString(x));
}

Fraction Fraction::operator+(const Fraction& o) const {
    return normalized(num_ * o.den_ + o.num_ * den_, den_ * o.den_);
}

Fraction Fraction::operator-(const Fraction& o) const {
    return normalized(num_ * o.den_ - o.num_ * den_, den_ * o.den_);
}

Fraction Fraction::operator*(const Fraction& o) const {
    return normalized(num_ * o.num_, den_ * o.den_);
}

// A zero divisor puts 0 in the denominator, which normalized reports as division by zero; a
// negative one has its sign moved to the numerator.
Fraction Fraction::operator/(const Fraction& o) const {
    return normalized(num_ * o.den_, den_ * o.num_);
}

// Changing the sign cannot disturb lowest terms, so the parts go straight to the constructor.
Fraction Fraction::operator-() const {
    return Fraction(-num_, den_);
}

// Cross-multiplying keeps the order only because both denominators are positive.
int Fraction::compare(const Fraction& o) const {
    const mpz_class diff = num_ * o.den_ - o.num_ * den_;
    return sgn(diff);
}

mpz_class Fraction::floor() const {
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), num_.get_mpz_t(), den_.get_mpz_t());
    return q;
}

mpz_class Fraction::ceil() const {
    mpz_class q;
    mpz_cdiv_q(q.get_mpz_t(), num_.get_mpz_t(), den_.get_mpz_t());
    return q;
}

mpz_class Fraction::round() const {
    const mpz_class magnitude = abs(num_);
    // Adds half before a truncating division on the magnitude: -5/2 gives (10 + 2) / 4 = 3, then
    // -3.
    mpz_class q = (2 * magnitude + den_) / (2 * den_);
    return num_ < 0 ? mpz_class(-q) : q;
}

mpz_class integerSqrt(const mpz_class& n) {
    // Also keeps 0 out of the loop, where x would fall to 0 and then divide n.
    if (n < 2) {
        return n;
    }
    const std::size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
    mpz_class x = 1;
    // The start must not lie below the root, since the loop stops at the first step that fails to
    // shrink. For 10 it runs 4, 3, 3 and returns 3.
    x <<= static_cast<mp_bitcnt_t>((bits + 1) / 2);
    for (;;) {
        mpz_class y = (x + n / x) / 2;
        if (y >= x) {
            return x;
        }
        x = std::move(y);
    }
}

std::optional<Fraction> Fraction::exactSqrt() const {
    if (num_ < 0) {
        return std::nullopt;
    }
    // In lowest terms a fraction has a rational root only if both parts are perfect squares: 9/16
    // gives 3/4, while 2 gives nothing.
    if (!mpz_perfect_square_p(num_.get_mpz_t()) || !mpz_perfect_square_p(den_.get_mpz_t())) {
        return std::nullopt;
    }
    return normalized(integerSqrt(num_), integerSqrt(den_));
}

double Fraction::toDouble() const {
    mpz_class n = num_;
    mpz_class d = den_;
    // Leaves the longer part about 1000 bits, below the 1024-bit range of a double; a 3000-bit
    // part is shifted by 2000.
    const long shift = static_cast<long>(std::max(bitLength(n), bitLength(d))) - 1000;
    if (shift > 0) {
        mpz_fdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
        mpz_fdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
        if (d == 0) {
            return n < 0 ? -HUGE_VAL : HUGE_VAL;
        }
    }
    return nearestDouble(n) / nearestDouble(d);
}

}  // namespace kestrova::ai::calc
