/*
 * Runs the calculator's named functions. applyFunction lowers the name, resolves an alias, finds
 * the row in a table built once, checks the argument count and only then calls the row's body.
 * Bodies keep to exact fractions where they can and drop to doubles for roots, logarithms and
 * trigonometry that have no exact answer here. Dates are handled as day numbers, and today's date
 * is passed in by the caller, not read from a clock. Refusals are thrown as AiCalculationException
 * with a sentence that names the problem.
 */
#include "features/ai/tools/calc_functions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/text/case.h"
#include "core/time/civil.h"
#include "features/ai/tools/ai_calculation.h"

namespace kestrova::ai::calc {
namespace {

// Must stay equal to the "pi" of constantValue, or radians and degrees would disagree with
// expressions that use pi.
constexpr double kPi = 3.141592653589793;

using Args = std::vector<Value>;
using Body = std::function<Value(const Args&, Date)>;

// One row of the table. The name must be lower case, because lookup compares it with a lowered
// name. The description completes the sentence "<name> takes ..." in the argument-count message.
// The Date handed to apply is today's date, which most rows ignore.
struct Function {
    std::string_view name;
    int minArgs;
    int maxArgs;  // -1: no upper bound
    std::string_view description;
    Body apply;
};

// Being noreturn, it can end a function that returns a value without a dummy return after it.
[[noreturn]] void fail(const std::string& message) {
    throw AiCalculationException(message);
}

// Accepts a date value or text that readDate can read; a number is refused with the function's
// name in the message.
Date dateArgument(const Value& v, std::string_view name) {
    if (const auto* d = std::get_if<Date>(&v)) {
        return *d;
    }
    if (const auto* t = std::get_if<Text>(&v)) {
        return readDate(t->text);
    }
    fail(std::string(name) + " needs a date, written \"YYYY-MM-DD\".");
}

// Whole number of 0 or more, for factorial, comb and perm. The sign is checked here so that their
// loops and unsigned casts never see a negative value.
std::int64_t count(const Value& v, std::string_view name) {
    const std::int64_t n = wholeNumber(v, name);
    if (n < 0) {
        fail(std::string(name) + " needs a number of 0 or more.");
    }
    return n;
}

// Moves a date by whole months and clamps the day to the length of the target month: 2024-01-31
// plus 1 month is 2024-02-29. Because of the clamp, two steps of one month can differ from one
// step of two, which gives 2024-03-31.
Date addMonths(Date date, std::int64_t months) {
    // Anything this large leaves the calendar range anyway; refusing early keeps the sums exact.
    if (months > 12'000'000 || months < -12'000'000) {
        fail("That is too many days.");
    }
    const time::Civil c = time::civilFromDays(date.days);
    // Months counted from year 0 with January as 0, so one addition carries across years. Floor
    // division keeps this right below zero: -1 is December of year -1, where truncation would give
    // year 0.
    const std::int64_t t = c.year * 12 + (static_cast<std::int64_t>(c.month) - 1) + months;
    const std::int64_t year = time::floorDiv<std::int64_t>(t, 12);
    const auto month = static_cast<unsigned>(time::floorMod<std::int64_t>(t, 12) + 1);
    if (year < -300000 || year > 300000) {
        fail("That is too many days.");
    }
    const unsigned day = std::min(c.day, time::daysInMonth(year, month));
    const auto result = makeDate(year, month, day);
    if (!result) {
        fail("That is too many days.");
    }
    return *result;
}

Fraction exactOf(const Value& v, std::string_view name) {
    if (const auto* f = std::get_if<Fraction>(&v)) {
        return *f;
    }
    if (const auto* r = std::get_if<Real>(&v)) {
        return Fraction::ofDouble(r->x);
    }
    realOf(v, name);  // the date and text messages
    fail(std::string(name) + " needs a whole number.");
}

enum class Rounding { HalfAway, Floor, Ceil, Trunc };

// Shifts the wanted digit to the units place, rounds to a whole number and shifts back, all
// exactly. round(2.345, 2) goes 234.5, 235, 2.35; round(1234, -2) goes 12.34, 12, 1200.
Value roundTo(const Args& args, std::string_view name, Rounding mode) {
    const std::int64_t digits = args.size() > 1 ? wholeNumber(args[1], name) : 0;
    // Comes before the power of ten is built, so the digit count cannot ask for a huge scale.
    if (digits > 100 || digits < -100) {
        fail(std::string(name) + " takes at most 100 digits.");
    }
    const Fraction x = exactOf(args[0], name);
    // pow10 takes an unsigned exponent, so the sign of digits is dropped here and chooses between
    // multiplying and dividing instead.
    const Fraction scale = Fraction::integer(pow10(static_cast<unsigned long>(std::abs(digits))));
    const Fraction y = digits >= 0 ? x * scale : x / scale;
    mpz_class r;
    switch (mode) {
        case Rounding::HalfAway:
            r = y.round();
            break;
        case Rounding::Floor:
            r = y.floor();
            break;
        case Rounding::Ceil:
            r = y.ceil();
            break;
        case Rounding::Trunc:
            // Towards zero means up for negatives: -2.7 gives -2, where floor would give -3.
            r = y.isNegative() ? y.ceil() : y.floor();
            break;
    }
    const Fraction whole = Fraction::integer(r);
    return digits >= 0 ? whole / scale : whole * scale;
}

// The parameter type picks the double overload of std::exp, std::sin and the like. The argument
// loses its exactness here, and whatever fn returns, including the NaN of asin(2), goes to
// finiteReal.
Value realFunction(const Value& v, std::string_view name, double (*fn)(double)) {
    return finiteReal(fn(realOf(v, name)));
}

// Tries for an exact whole answer before using doubles. log(1000, 10) divides three times down to
// 1 and returns 3; log(12, 2) stops at 3 and falls through to the quotient of natural logarithms.
// Without a base the result is the natural logarithm.
Value logarithm(const Value& x, const std::optional<Value>& base, std::string_view name) {
    const auto* fx = std::get_if<Fraction>(&x);
    const Fraction* fb = base ? std::get_if<Fraction>(&*base) : nullptr;
    // The division loop ends only because x is at least 1 and the base at least 2. Zero is
    // divisible by any base for ever, and a base of 1 would never shrink x.
    if (fx != nullptr && fb != nullptr && fx->isWhole() && !fx->isNegative() && !fx->isZero() &&
        fb->isWhole() && fb->numerator() > 1) {
        mpz_class rest = fx->numerator();
        long divisions = 0;
        while (mpz_divisible_p(rest.get_mpz_t(), fb->numerator().get_mpz_t())) {
            mpz_divexact(rest.get_mpz_t(), rest.get_mpz_t(), fb->numerator().get_mpz_t());
            ++divisions;
        }
        if (rest == 1) {
            return Fraction::integer(divisions);
        }
    }
    const double value = realOf(x, name);
    // Written as a negated comparison so that NaN is refused as well.
    if (!(value > 0)) {
        fail(std::string(name) + " needs a number above 0.");
    }
    if (!base) {
        return finiteReal(std::log(value));
    }
    const double b = realOf(*base, name);
    // A base of 1 has logarithm 0 and would make the final division one by zero.
    if (!(b > 0) || b == 1) {
        fail("The base of " + std::string(name) + " must be above 0 and not 1.");
    }
    return finiteReal(std::log(value) / std::log(b));
}

// Shared by min and max: sign is -1 or 1 and turns the comparison round. Only a strictly better
// value replaces the current one, so the first of equal arguments is returned, in its own type.
Value pickExtreme(const Args& args, std::string_view name, int sign) {
    Value current = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (compare(args[i], current, name) * sign > 0) {
            current = args[i];
        }
    }
    return current;
}

// Folds from left to right starting at an exact 0, so the total's type is decided by add. mean
// builds on this.
Value sumOf(const Args& args) {
    Value total = Fraction::integer(0);
    for (const Value& v : args) {
        total = add(total, v);
    }
    return total;
}

// combinations calls this for its exception alone and ignores the returned value.
Value tooLargeGuard(const mpz_class& r) {
    if (bitLength(r) > kMaxFractionBits) {
        fail("The result is too large.");
    }
    return Fraction::integer(r);
}

// Counts selections of k out of n, with order (perm) or without (comb). More items than available
// gives 0, not an error, and k = 0 gives 1 because no loop runs.
Value combinations(const Args& args, bool ordered) {
    const std::string_view name = ordered ? "perm" : "comb";
    const std::int64_t n = count(args[0], name);
    const std::int64_t k = count(args[1], name);
    if (k > n) {
        return Fraction::integer(0);
    }
    mpz_class r = 1;
    if (ordered) {
        for (std::int64_t i = 0; i < k; ++i) {
            r *= mpz_class(static_cast<long>(n - i));
            // Checked on every pass, so a huge k stops soon after the product outgrows the cap
            // instead of looping to the end.
            tooLargeGuard(r);
        }
    } else {
        // Choosing k items equals leaving out n - k, so comb(1000, 998) needs 2 steps, not 998.
        const std::int64_t steps = std::min(k, n - k);
        for (std::int64_t i = 0; i < steps; ++i) {
            // Multiply before dividing: after each pass r is itself a binomial coefficient, so the
            // division leaves no remainder. comb(5, 2) goes 5 / 1 = 5, then 5 * 4 / 2 = 10.
            r = r * mpz_class(static_cast<long>(n - i)) / mpz_class(static_cast<long>(i + 1));
            tooLargeGuard(r);
        }
    }
    return Fraction::integer(r);
}

Value gcdOf(const Args& args) {
    // 0 is the neutral start, since gcd(0, n) is |n|. The result is never negative: gcd(-12, 18)
    // is 6.
    mpz_class g = 0;
    for (const Value& v : args) {
        const mpz_class n(static_cast<long>(wholeNumber(v, "gcd")));
        mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n.get_mpz_t());
    }
    return Fraction::integer(g);
}

// Starts from 1 and works on magnitudes, so lcm(-4, 6) is 12. A zero argument settles the answer
// as 0 at once, and the arguments after it are not looked at.
Value lcmOf(const Args& args) {
    mpz_class l = 1;
    for (const Value& v : args) {
        mpz_class n(static_cast<long>(wholeNumber(v, "lcm")));
        n = abs(n);
        if (n == 0) {
            return Fraction::integer(0);
        }
        mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), n.get_mpz_t());
        Fraction::integer(l);  // stays within the size cap
    }
    return Fraction::integer(l);
}

Value dateFunction(const Args& args) {
    if (args.size() == 1) {
        return dateArgument(args[0], "date");
    }
    // The table can only state a range of 1 to 3 arguments, so the gap at two is refused here.
    if (args.size() == 2) {
        fail("date takes \"YYYY-MM-DD\", or a year, a month, and a day.");
    }
    const std::int64_t y = wholeNumber(args[0], "date");
    const std::int64_t m = wholeNumber(args[1], "date");
    const std::int64_t d = wholeNumber(args[2], "date");
    const auto date = makeDate(y, m, d);
    if (!date) {
        fail(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) +
             " is not a date.");
    }
    return *date;
}

// The sign is taken off first because std::pow gives NaN for a negative base with a fractional
// exponent, and put back at the end.
double cubeRoot(double x) {
    const double magnitude = std::fabs(x);
    double c = magnitude == 1 ? 1 : (magnitude == 0 ? 0 : std::pow(magnitude, 0.3333333333333333));
    const double whole = std::round(c);
    // The exponent is only close to one third, so a perfect cube may come out slightly off. If the
    // nearest whole number cubes back to the input it is used instead: 27 gives exactly 3, while
    // 10 keeps its 2.154...
    if (whole * whole * whole == magnitude) {
        c = whole;
    }
    return x < 0 ? -c : c;
}

// Built on the first call and then shared. Bodies index their arguments without checking, because
// applyFunction has already enforced minArgs and maxArgs; a changed count must match what the body
// reads. The order of the rows is the order of names in the unknown-function message.
const std::vector<Function>& table() {
    static const std::vector<Function> functions = [] {
        const std::string_view one = "one number";
        const std::string_view digits = "a number and optionally how many decimals";
        const std::string_view radians = "an angle in radians";
        const std::string_view many = "one or more numbers";
        std::vector<Function> t = {
            {"value", 1, 1, one, [](const Args& a, Date) { return a[0]; }},
            {"abs", 1, 1, one,
             [](const Args& a, Date) -> Value {
                 if (const auto* f = std::get_if<Fraction>(&a[0])) {
                     return f->isNegative() ? -*f : *f;
                 }
                 return Real{std::fabs(realOf(a[0], "abs")) + 0.0};
             }},
            {"round", 1, 2, digits,
             [](const Args& a, Date) { return roundTo(a, "round", Rounding::HalfAway); }},
            {"floor", 1, 2, digits,
             [](const Args& a, Date) { return roundTo(a, "floor", Rounding::Floor); }},
            {"ceil", 1, 2, digits,
             [](const Args& a, Date) { return roundTo(a, "ceil", Rounding::Ceil); }},
            {"trunc", 1, 1, one,
             [](const Args& a, Date) { return roundTo(a, "trunc", Rounding::Trunc); }},
            {"sqrt", 1, 1, one,
             [](const Args& a, Date) -> Value {
                 if (const auto* f = std::get_if<Fraction>(&a[0])) {
                     // A perfect square stays exact, so sqrt(9/16) is 3/4. Others, negatives
                     // included, go on to the double path, where the sign is checked.
                     if (const auto root = f->exactSqrt()) {
                         return *root;
                     }
                 }
                 const double x = realOf(a[0], "sqrt");
                 if (x < 0) {
                     fail("sqrt of a negative number is not a real number.");
                 }
                 return finiteReal(std::sqrt(x));
             }},
            {"cbrt", 1, 1, one,
             [](const Args& a, Date) { return finiteReal(cubeRoot(realOf(a[0], "cbrt"))); }},
            {"pow", 2, 2, "a base and an exponent",
             [](const Args& a, Date) { return power(a[0], a[1]); }},
            {"exp", 1, 1, one,
             [](const Args& a, Date) { return realFunction(a[0], "exp", std::exp); }},
            {"log", 1, 2, "a number and optionally a base",
             [](const Args& a, Date) {
                 // A single argument is passed on as no base, which makes plain log the natural
                 // logarithm.
                 return logarithm(a[0], a.size() > 1 ? std::optional<Value>(a[1]) : std::nullopt,
                                  "log");
             }},
            {"log10", 1, 1, one,
             [](const Args& a, Date) { return logarithm(a[0], Fraction::integer(10), "log10"); }},
            {"log2", 1, 1, one,
             [](const Args& a, Date) { return logarithm(a[0], Fraction::integer(2), "log2"); }},
            {"sin", 1, 1, radians,
             [](const Args& a, Date) { return realFunction(a[0], "sin", std::sin); }},
            {"cos", 1, 1, radians,
             [](const Args& a, Date) { return realFunction(a[0], "cos", std::cos); }},
            {"tan", 1, 1, radians,
             [](const Args& a, Date) { return realFunction(a[0], "tan", std::tan); }},
            {"asin", 1, 1, one,
             [](const Args& a, Date) { return realFunction(a[0], "asin", std::asin); }},
            {"acos", 1, 1, one,
             [](const Args& a, Date) { return realFunction(a[0], "acos", std::acos); }},
            {"atan", 1, 1, one,
             [](const Args& a, Date) { return realFunction(a[0], "atan", std::atan); }},
            {"radians", 1, 1, "an angle in degrees",
             [](const Args& a, Date) { return finiteReal(realOf(a[0], "radians") * kPi / 180); }},
            {"degrees", 1, 1, radians,
             [](const Args& a, Date) { return finiteReal(realOf(a[0], "degrees") * 180 / kPi); }},
            {"min", 1, -1, many, [](const Args& a, Date) { return pickExtreme(a, "min", -1); }},
            {"max", 1, -1, many, [](const Args& a, Date) { return pickExtreme(a, "max", 1); }},
            {"sum", 1, -1, many, [](const Args& a, Date) { return sumOf(a); }},
            {"mean", 1, -1, many,
             [](const Args& a, Date) {
                 // The table demands at least one argument, so the count is never 0.
                 return divide(sumOf(a), Fraction::integer(static_cast<long>(a.size())));
             }},
            {"median", 1, -1, many,
             [](const Args& a, Date) {
                 // Sorts a copy, as the arguments are const. An odd count returns the middle value
                 // unchanged; an even one averages the two in the middle, so 1, 2, 3, 10 gives
                 // 5/2.
                 Args sorted = a;
                 std::stable_sort(sorted.begin(), sorted.end(), [](const Value& x, const Value& y) {
                     return compare(x, y, "median") < 0;
                 });
                 const std::size_t mid = sorted.size() / 2;
                 if (sorted.size() % 2 == 1) {
                     return sorted[mid];
                 }
                 return divide(add(sorted[mid - 1], sorted[mid]), Fraction::integer(2));
             }},
            {"factorial", 1, 1, "one whole number",
             [](const Args& a, Date) -> Value {
                 const std::int64_t n = count(a[0], "factorial");
                 // Checked before the cast and the computation. 1000! needs roughly 8,530 bits,
                 // well inside the fraction cap.
                 if (n > 1000) {
                     fail("factorial is limited to numbers up to 1000.");
                 }
                 mpz_class r;
                 mpz_fac_ui(r.get_mpz_t(), static_cast<unsigned long>(n));
                 return Fraction::integer(r);
             }},
            {"comb", 2, 2, "n and k, whole numbers",
             [](const Args& a, Date) { return combinations(a, false); }},
            {"perm", 2, 2, "n and k, whole numbers",
             [](const Args& a, Date) { return combinations(a, true); }},
            {"gcd", 2, -1, "two or more whole numbers",
             [](const Args& a, Date) { return gcdOf(a); }},
            {"lcm", 2, -1, "two or more whole numbers",
             [](const Args& a, Date) { return lcmOf(a); }},
            {"today", 0, 0, "no arguments", [](const Args&, Date today) -> Value { return today; }},
            {"date", 1, 3, "\"YYYY-MM-DD\", or a year, a month, and a day",
             [](const Args& a, Date) { return dateFunction(a); }},
            {"days_between", 2, 2, "two dates, the earlier first",
             [](const Args& a, Date) -> Value {
                 // The second argument is read first, so its error is the one reported if both are
                 // bad. The result is second minus first, negative when the dates are given in
                 // reverse.
                 const Date b = dateArgument(a[1], "days_between");
                 const Date first = dateArgument(a[0], "days_between");
                 return Fraction::integer(static_cast<long>(b.days - first.days));
             }},
            {"days_until", 1, 1, "one date",
             [](const Args& a, Date today) -> Value {
                 const Date d = dateArgument(a[0], "days_until");
                 // 0 for today and negative for a past date.
                 return Fraction::integer(static_cast<long>(d.days - today.days));
             }},
            {"add_days", 2, 2, "a date and a number of days",
             [](const Args& a, Date) { return add(dateArgument(a[0], "add_days"), a[1]); }},
            {"add_weeks", 2, 2, "a date and a number of weeks",
             [](const Args& a, Date) {
                 const Date d = dateArgument(a[0], "add_weeks");
                 // Weeks are turned into days here, and what counts as a valid number of days is
                 // left to add.
                 return add(d, multiply(a[1], Fraction::integer(7)));
             }},
            {"add_months", 2, 2, "a date and a whole number of months",
             [](const Args& a, Date) -> Value {
                 const Date d = dateArgument(a[0], "add_months");
                 return addMonths(d, wholeNumber(a[1], "add_months"));
             }},
            {"add_years", 2, 2, "a date and a whole number of years",
             [](const Args& a, Date) -> Value {
                 const Date d = dateArgument(a[0], "add_years");
                 const std::int64_t years = wholeNumber(a[1], "add_years");
                 // Bounded before the multiplication, so years * 12 stays within the 12,000,000
                 // months that addMonths accepts. 2024-02-29 plus 1 year becomes 2025-02-28
                 // through its day clamp.
                 if (years > 1'000'000 || years < -1'000'000) {
                     fail("That is too many days.");
                 }
                 return addMonths(d, years * 12);
             }},
            {"weekday", 1, 1, "one date",
             [](const Args& a, Date) -> Value {
                 return Text{std::string(weekdayName(dateArgument(a[0], "weekday")))};
             }},
        };
        return t;
    }();
    return functions;
}

// Resolved in a single step, so each target must be a name in the table and not another alias.
// Keys are lower case, like the names they are compared with.
const std::unordered_map<std::string_view, std::string_view>& aliases() {
    static const std::unordered_map<std::string_view, std::string_view> map = {
        {"ln", "log"},
        {"avg", "mean"},
        {"average", "mean"},
        {"sum_of", "sum"},
        {"int", "trunc"},
        {"float", "value"},
        {"fact", "factorial"},
        {"choose", "comb"},
        {"arcsin", "asin"},
        {"arccos", "acos"},
        {"arctan", "atan"},
        {"weekday_of", "weekday"},
        {"day_of_week", "weekday"},
    };
    return map;
}

// The pointer stays valid because the table is static and never changes after it is built.
const Function* lookup(std::string_view lowerName) {
    for (const Function& f : table()) {
        if (f.name == lowerName) {
            return &f;
        }
    }
    return nullptr;
}

}  // namespace

// Matching ignores case, but messages repeat the name as the caller wrote it.
Value applyFunction(std::string_view name, const std::vector<Value>& arguments, Date today) {
    std::string lower = text::toLower(name);
    if (const auto it = aliases().find(lower); it != aliases().end()) {
        lower = std::string(it->second);
    }
    const Function* f = lookup(lower);
    if (f == nullptr) {
        // Lists the table's own names; aliases are left out.
        std::string names;
        for (const Function& each : table()) {
            names += names.empty() ? "" : ", ";
            names += each.name;
        }
        fail("Unknown function \"" + std::string(name) + "\". Available: " + names + ".");
    }
    const auto n = static_cast<int>(arguments.size());
    if (n >= f->minArgs && (f->maxArgs == -1 || n <= f->maxArgs)) {
        return f->apply(arguments, today);
    }
    std::string message = std::string(name) + " takes " + std::string(f->description) +
                          "; it got " + std::to_string(n) + (n == 1 ? " argument." : " arguments.");
    // Surplus arguments often come from a number written with commas: sqrt(1,234) arrives as two
    // arguments. Functions without an upper limit cannot reach this hint.
    if (f->maxArgs != -1 && n > f->maxArgs) {
        message +=
            " If a comma is a thousands separator or a decimal comma, write the number without "
            "it, with a dot for decimals.";
    }
    fail(message);
}

// Expects a lowered name. "now" counts as built in although neither the table nor the aliases hold
// it, so applyFunction itself would not find it. The constants are not covered here.
bool isBuiltinName(std::string_view lowerName) {
    return lowerName == "now" || aliases().contains(lowerName) || lookup(lowerName) != nullptr;
}

// Constants are doubles, not fractions, so they carry rounding into what is computed from them. An
// unknown name gives an empty result instead of an error, which lets the caller try other
// meanings.
std::optional<Value> constantValue(std::string_view lowerName) {
    if (lowerName == "pi") {
        return Real{3.141592653589793};
    }
    if (lowerName == "e") {
        return Real{2.718281828459045};
    }
    if (lowerName == "tau") {
        return Real{6.283185307179586};
    }
    return std::nullopt;
}

}  // namespace kestrova::ai::calc
