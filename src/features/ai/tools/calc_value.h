// The calculator's values (exact fractions, finite reals, UTC calendar days, texts), the
// operations between them and the rules that write a value as result text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "features/ai/tools/calc_fraction.h"

namespace kestrova::ai::calc {

struct Real {
    double x;
};
// A calendar day as days since 1970-01-01 (UTC midnight).
struct Date {
    std::int64_t days;
};
struct Text {
    std::string text;
};

using Value = std::variant<Fraction, Real, Date, Text>;

// Day counts an expression may add at once, and the calendar range of any date.
inline constexpr std::int64_t kMaxDayStep = 3'650'000;
inline constexpr std::int64_t kMaxDateDays = 100'000'000;

// A real result, or the "not a finite number" failure.
Value finiteReal(double x);
bool isExactOne(const Value& v);

double realOf(const Value& v, std::string_view name);
std::int64_t wholeNumber(const Value& v, std::string_view name);
std::int64_t dayCount(const Value& v);

Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value floorDivide(const Value& a, const Value& b);
Value modulo(const Value& a, const Value& b);
Value power(const Value& a, const Value& b);
Value negate(const Value& v);
int compare(const Value& a, const Value& b, std::string_view name);

// "YYYY-MM-DD" (trimmed) to a day, or the date message naming the text as given.
Date readDate(std::string_view text);
std::string formatDate(Date date);
// A day of the proleptic calendar, or nullopt when the fields name no day or leave the range.
std::optional<Date> makeDate(std::int64_t year, std::int64_t month, std::int64_t day);
// Moves a day, refusing results outside the calendar range.
Date addDays(Date date, std::int64_t days);
// 1 = Monday ... 7 = Sunday.
int isoWeekday(Date date);
std::string_view weekdayName(Date date);

struct ResultText {
    std::string text;
    bool rounded = false;
    std::optional<std::string> fraction;
};

// Twelve significant digits of a positive fraction.
std::string significantDigits(const Fraction& x);
ResultText exactResult(const Fraction& x);
ResultText realResult(double x);

}  // namespace kestrova::ai::calc
