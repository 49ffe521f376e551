/*
 * Does the arithmetic on calculator values and turns results into text. Two fractions are worked
 * out exactly; otherwise numbers go through realOf, which converts to double and refuses dates and
 * texts, and the result through finiteReal, which refuses infinity and NaN. Sums and differences
 * first give dates and texts their own path, with dates held as day counts. At the end exactResult
 * and realResult format a number through significantDigits and say whether the text was rounded.
 * Refused input throws AiCalculationException, except in makeDate, which returns an empty
 * optional.
 */
#include "features/ai/tools/calc_value.h"

#include <cmath>
#include <limits>

#include "core/text/whitespace.h"
#include "core/time/civil.h"
#include "features/ai/tools/ai_calculation.h"

namespace kestrova::ai::calc {
namespace {

[[noreturn]] void fail(const std::string& message) {
    throw AiCalculationException(message);
}

std::string dateUseMessage(std::string_view name) {
    return "A date cannot be used in " + std::string(name) +
           ". Add or subtract days, or use days_between.";
}

// Operands of sums and differences: a text stands for a date.
Value dateIfText(const Value& v) {
    if (const auto* t = std::get_if<Text>(&v)) {
        return readDate(t->text);
    }
    return v;
}

bool isZeroDivisor(const Value& v) {
    if (const auto* f = std::get_if<Fraction>(&v)) {
        return f->isZero();
    }
    if (const auto* r = std::get_if<Real>(&v)) {
        return r->x == 0.0;
    }
    return false;
}

// Raises numerator and denominator separately and inverts afterwards for a negative exponent: 2^-3
// computes 8, then 1/8. The size is estimated as bits of the base times the exponent before any
// work, so a huge power is refused instead of filling memory.
Fraction exactPower(const Fraction& base, const mpz_class& exponent) {
    const mpz_class magnitude = abs(exponent);
    const std::size_t baseBits =
        std::max(bitLength(base.numerator()), bitLength(base.denominator()));
    if (magnitude <= 100000 && mpz_class(baseBits) * magnitude <= kMaxFractionBits) {
        const unsigned long p = magnitude.get_ui();
        mpz_class n;
        mpz_class d;
        mpz_pow_ui(n.get_mpz_t(), base.numerator().get_mpz_t(), p);
        mpz_pow_ui(d.get_mpz_t(), base.denominator().get_mpz_t(), p);
        const Fraction result = Fraction::normalized(std::move(n), std::move(d));
        if (exponent >= 0) {
            return result;
        }
        if (result.isZero()) {
            fail("Division by zero.");
        }
        return Fraction::integer(1) / result;
    }
    // 1 and -1 never grow, so they stay exact past the limits, with the sign taken from parity:
    // (-1)^1000001 is -1.
    if (base == Fraction::integer(1)) {
        return base;
    }
    if (base == Fraction::integer(-1)) {
        return mpz_odd_p(magnitude.get_mpz_t()) ? base : Fraction::integer(1);
    }
    fail("The power is too large to compute.");
}

std::string padLeft(std::string s, std::size_t width) {
    if (s.size() < width) {
        s.insert(0, width - s.size(), '0');
    }
    return s;
}

}  // namespace

Value finiteReal(double x) {
    if (!std::isfinite(x)) {
        fail("The result is not a finite number.");
    }
    return Real{x};
}

// A Real holding 1.0 does not count; the parser's percentage rule depends on this.
bool isExactOne(const Value& v) {
    const auto* f = std::get_if<Fraction>(&v);
    return f != nullptr && *f == Fraction::integer(1);
}

double realOf(const Value& v, std::string_view name) {
    if (const auto* f = std::get_if<Fraction>(&v)) {
        return f->toDouble();
    }
    if (const auto* r = std::get_if<Real>(&v)) {
        return r->x;
    }
    if (std::holds_alternative<Date>(v)) {
        fail(dateUseMessage(name));
    }
    fail("\"" + std::get<Text>(v).text +
         "\" is text, not a number. Dates are written \"YYYY-MM-DD\".");
}

std::int64_t wholeNumber(const Value& v, std::string_view name) {
    if (const auto* f = std::get_if<Fraction>(&v)) {
        if (f->isWhole()) {
            if (bitLength(f->numerator()) > 52) {
                fail("The number in " + std::string(name) + " is too large.");
            }
            return f->numerator().get_si();
        }
        fail(std::string(name) + " needs a whole number.");
    }
    if (const auto* r = std::get_if<Real>(&v)) {
        // A real counts as whole when rounding does not change it. NaN fails this test because it
        // equals nothing, itself included.
        if (r->x == std::round(r->x)) {
            // Whole reals beyond the 64-bit range saturate; every caller has a smaller limit.
            if (r->x >= 9.2e18) {
                return std::numeric_limits<std::int64_t>::max();
            }
            if (r->x <= -9.2e18) {
                return std::numeric_limits<std::int64_t>::min();
            }
            // The two limits above lie inside the 64-bit range, so the cast is defined; for a
            // double out of range it would not be.
            return static_cast<std::int64_t>(r->x);
        }
        fail(std::string(name) + " needs a whole number.");
    }
    realOf(v, name);  // the date and text messages
    fail(std::string(name) + " needs a whole number.");
}

std::int64_t dayCount(const Value& v) {
    const std::int64_t days = wholeNumber(v, "a date");
    // Checked before subtract negates the count, because the smallest 64-bit value has no positive
    // counterpart.
    if (days < -kMaxDayStep || days > kMaxDayStep) {
        fail("That is too many days.");
    }
    return days;
}

Value add(const Value& left, const Value& right) {
    const Value a = dateIfText(left);
    const Value b = dateIfText(right);
    // A date on either side takes the other as a number of days. With two dates, dayCount refuses
    // the second one.
    if (const auto* d = std::get_if<Date>(&a)) {
        return addDays(*d, dayCount(b));
    }
    if (const auto* d = std::get_if<Date>(&b)) {
        return addDays(*d, dayCount(a));
    }
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        return *fa + *fb;
    }
    const double x = realOf(a, "a sum");
    return finiteReal(x + realOf(b, "a sum"));
}

Value subtract(const Value& left, const Value& right) {
    const Value a = dateIfText(left);
    const Value b = dateIfText(right);
    const auto* da = std::get_if<Date>(&a);
    const auto* db = std::get_if<Date>(&b);
    // Two dates give the days between them: "2026-12-24" - "2026-12-20" is 4. A number minus a
    // date passes both date branches and is refused by realOf below.
    if (da != nullptr && db != nullptr) {
        return Fraction::integer(static_cast<long>(da->days - db->days));
    }
    if (da != nullptr) {
        return addDays(*da, -dayCount(b));
    }
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        return *fa - *fb;
    }
    const double x = realOf(a, "a subtraction");
    return finiteReal(x - realOf(b, "a subtraction"));
}

Value multiply(const Value& a, const Value& b) {
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        return *fa * *fb;
    }
    const double x = realOf(a, "a product");
    return finiteReal(x * realOf(b, "a product"));
}

Value divide(const Value& a, const Value& b) {
    if (isZeroDivisor(b)) {
        fail("Division by zero.");
    }
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        return *fa / *fb;
    }
    const double x = realOf(a, "a division");
    return finiteReal(x / realOf(b, "a division"));
}

Value floorDivide(const Value& a, const Value& b) {
    if (isZeroDivisor(b)) {
        fail("Division by zero.");
    }
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        // Rounds toward minus infinity, not toward zero: -7 // 2 is -4.
        return Fraction::integer((*fa / *fb).floor());
    }
    const double x = realOf(a, "a division");
    return finiteReal(std::floor(x / realOf(b, "a division")));
}

Value modulo(const Value& a, const Value& b) {
    if (isZeroDivisor(b)) {
        fail("Modulo by zero.");
    }
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        // Uses the same floor as floorDivide, so a nonzero result takes the sign of the divisor:
        // -7 modulo 3 is -7 - 3 * (-3) = 2.
        return *fa - *fb * Fraction::integer((*fa / *fb).floor());
    }
    const double x = realOf(a, "a modulo");
    const double y = realOf(b, "a modulo");
    return finiteReal(x - y * std::floor(x / y));
}

Value power(const Value& a, const Value& b) {
    const auto* base = std::get_if<Fraction>(&a);
    const auto* exponent = std::get_if<Fraction>(&b);
    if (base != nullptr && exponent != nullptr) {
        if (exponent->isWhole()) {
            return exactPower(*base, exponent->numerator());
        }
        // An exponent in halves stays exact if the base has an exact root: 4^1.5 has exponent 3/2,
        // the root is 2, and 2^3 = 8. Without such a root, as in 2^0.5, the code falls through to
        // doubles.
        if (exponent->denominator() == 2 && !base->isNegative()) {
            if (const auto root = base->exactSqrt()) {
                return exactPower(*root, exponent->numerator());
            }
        }
    }
    const double x = realOf(a, "a power");
    const double y = realOf(b, "a power");
    // std::pow would give NaN here and infinity in the next case; testing first lets the message
    // name the cause.
    if (x < 0 && y != std::round(y)) {
        fail("A negative number to a fractional power is not a real number.");
    }
    if (x == 0 && y < 0) {
        fail("Division by zero.");
    }
    return finiteReal(std::pow(x, y));
}

Value negate(const Value& v) {
    if (const auto* f = std::get_if<Fraction>(&v)) {
        return -*f;
    }
    if (const auto* r = std::get_if<Real>(&v)) {
        return Real{-r->x};
    }
    realOf(v, "a negation");
    fail("a negation");  // not reached: realOf refuses dates and texts
}

int compare(const Value& a, const Value& b, std::string_view name) {
    const auto* fa = std::get_if<Fraction>(&a);
    const auto* fb = std::get_if<Fraction>(&b);
    if (fa != nullptr && fb != nullptr) {
        return fa->compare(*fb);
    }
    const double x = realOf(a, name);
    const double y = realOf(b, name);
    return x < y ? -1 : (x > y ? 1 : 0);
}

Date readDate(std::string_view text) {
    const std::string_view t = text::trim(text);
    const auto bad = [&] {
        return AiCalculationException(
            "\"" + std::string(text) +
            "\" is not a date. Write dates as \"YYYY-MM-DD\", like \"2026-12-24\".");
    };
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') {
        throw bad();
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[i] < '0' || t[i] > '9') {
            throw bad();
        }
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        std::int64_t n = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            n = n * 10 + (t[i] - '0');
        }
        return n;
    };
    // Digits in the right places can still be no date: "2026-02-30" passes the checks above and is
    // refused by makeDate.
    const auto date = makeDate(number(0, 4), number(5, 2), number(8, 2));
    if (!date) {
        throw bad();
    }
    return *date;
}

std::optional<Date> makeDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years beyond the calendar range are refused before any day arithmetic can overflow.
    if (month < 1 || month > 12 || day < 1 || year < -300000 || year > 300000) {
        return std::nullopt;
    }
    if (day > time::daysInMonth(year, static_cast<unsigned>(month))) {
        return std::nullopt;
    }
    const std::int64_t days =
        time::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    if (days < -kMaxDateDays || days > kMaxDateDays) {
        return std::nullopt;
    }
    return Date{days};
}

// Adds before it checks, so days must be small enough for the sum to fit; add and subtract pass
// the count through dayCount first.
Date addDays(Date date, std::int64_t days) {
    const std::int64_t result = date.days + days;
    if (result < -kMaxDateDays || result > kMaxDateDays) {
        fail("That is too many days.");
    }
    return Date{result};
}

std::string formatDate(Date date) {
    const time::Civil c = time::civilFromDays(date.days);
    // Pads the year without its sign and adds the minus after, so year -44 becomes "-0044" and not
    // "0-44". Years longer than four digits are kept whole.
    std::string year = padLeft(std::to_string(c.year < 0 ? -c.year : c.year), 4);
    if (c.year < 0) {
        year.insert(0, "-");
    }
    return year + "-" + padLeft(std::to_string(c.month), 2) + "-" +
           padLeft(std::to_string(c.day), 2);
}

// Monday is 1 and Sunday 7. Day 0 gives 3 + 1 = 4, a Thursday; floorMod keeps earlier days in
// range, so day -4 gives floorMod(-1, 7) + 1 = 7.
int isoWeekday(Date date) {
    return static_cast<int>(time::floorMod<std::int64_t>(date.days + 3, 7)) + 1;
}

std::string_view weekdayName(Date date) {
    static constexpr std::string_view kNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
    return kNames[isoWeekday(date) - 1];
}

// Writes a positive fraction with up to 12 significant digits, using integer arithmetic alone. e
// becomes the power of ten of the first digit and m the digits as a whole number. x must be above
// zero: the callers here strip the sign and deal with zero before the call.
std::string significantDigits(const Fraction& x) {
    const mpz_class& n = x.numerator();
    const mpz_class& d = x.denominator();
    // The difference in digit counts is either right or one too high, so one correction is enough.
    // For 1/3 it is 0, and since 1 < 3, e becomes -1.
    long e = static_cast<long>(decimalDigits(n)) - static_cast<long>(decimalDigits(d));
    const auto below = [&](long exponent) {
        // n < d * 10^exponent
        return exponent >= 0 ? n < d * pow10(static_cast<unsigned long>(exponent))
                             : n * pow10(static_cast<unsigned long>(-exponent)) < d;
    };
    if (below(e)) {
        --e;
    }
    const auto scaled = [&](long k) {
        mpz_class num = n;
        mpz_class den = d;
        if (k >= 0) {
            num *= pow10(static_cast<unsigned long>(k));
        } else {
            den *= pow10(static_cast<unsigned long>(-k));
        }
        // Adding half the divisor rounds halves up: this is floor(x * 10^k + 1/2).
        return mpz_class((2 * num + den) / (2 * den));
    };
    mpz_class m = scaled(11 - e);
    // Rounding up can add a digit: 999999999999.9 gives 1000000000000, which has 13, so it is
    // scaled again one place lower and e grows to 12.
    if (decimalDigits(m) == 13) {
        m = scaled(10 - e);
        ++e;
    }
    std::string s = m.get_str();
    while (s.size() > 1 && s.back() == '0') {
        s.pop_back();
    }
    // Very large and very small values take exponent form: 2^100 has e = 30 and becomes
    // "1.26765060023e+30".
    if (e >= 30 || e <= -10) {
        std::string out(1, s[0]);
        if (s.size() > 1) {
            out += "." + s.substr(1);
        }
        return out + "e" + (e >= 0 ? "+" : "") + std::to_string(e);
    }
    if (e < 0) {
        return "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + s;
    }
    const auto intDigits = static_cast<std::size_t>(e + 1);
    // Zeros cut off above are put back when they stand before the decimal point: 1200 has s = "12"
    // and four integer digits.
    if (s.size() <= intDigits) {
        return s + std::string(intDigits - s.size(), '0');
    }
    return s.substr(0, intDigits) + "." + s.substr(intDigits);
}

ResultText exactResult(const Fraction& x) {
    const std::string sign = x.isNegative() ? "-" : "";
    const mpz_class magnitude = abs(x.numerator());
    const mpz_class& d = x.denominator();
    if (d == 1 && decimalDigits(magnitude) <= 30) {
        return {sign + magnitude.get_str(), false, std::nullopt};
    }
    if (d > 1) {
        // A decimal ends only if the denominator has no prime factors but 2 and 5, and then needs
        // as many places as the larger of the two counts. For 3/40, 40 = 2^3 * 5, so k = 3 and m =
        // 75, which is padded to "0075" and written "0.075".
        mpz_class rest = d;
        const unsigned long twos =
            mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
        const unsigned long fives =
            mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
        const unsigned long k = std::max(twos, fives);
        if (rest == 1 && k <= 30) {
            const mpz_class m = magnitude * pow10(k) / d;
            if (decimalDigits(m) <= 20) {
                std::string digits = padLeft(m.get_str(), k + 1);
                digits.insert(digits.size() - k, ".");
                return {sign + digits, false, std::nullopt};
            }
        }
    }
    const Fraction absolute = Fraction::normalized(magnitude, d);
    ResultText out;
    out.text = significantDigits(absolute);
    // Reads the text back to find out whether digits were lost: 10^40 becomes "1e+40" and is not
    // rounded, while 1/3 is rounded and also gets the fraction "1/3".
    out.rounded = !(Fraction::parse(out.text) == absolute);
    if (out.rounded && d != 1 && decimalDigits(magnitude) <= 15 && decimalDigits(d) <= 15) {
        out.fraction = sign + magnitude.get_str() + "/" + d.get_str();
    }
    out.text = sign + out.text;
    return out;
}

ResultText realResult(double x) {
    // Catches -0.0 too, which compares equal to 0.0, so zero never shows a minus sign.
    if (x == 0.0) {
        return {"0", false, std::nullopt};
    }
    const Fraction f = Fraction::ofDouble(std::fabs(x));
    ResultText out;
    out.text = significantDigits(f);
    out.rounded = !(Fraction::parse(out.text) == f);
    if (x < 0) {
        out.text.insert(0, "-");
    }
    return out;
}

}  // namespace kestrova::ai::calc
