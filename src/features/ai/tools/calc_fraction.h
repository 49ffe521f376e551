// Exact rational numbers of the calculator: arbitrary-precision numerator and denominator kept
// in lowest terms, with a hard size cap so no model input can grow a value without bound.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai::calc {

// Bits allowed for numerator and denominator together.
inline constexpr std::size_t kMaxFractionBits = 20000;

// Two's-complement length without the sign bit: 0 for 0, bits of -n-1 for negatives.
std::size_t bitLength(const mpz_class& n);
// Decimal digits of |n| ("0" has one).
std::size_t decimalDigits(const mpz_class& n);
mpz_class pow10(unsigned long exponent);

class Fraction {
  public:
    Fraction() = default;
    static Fraction integer(const mpz_class& n);
    static Fraction integer(long n) { return integer(mpz_class(n)); }
    // The only way to make a fraction from parts; throws on a zero denominator or past the cap.
    static Fraction normalized(mpz_class numerator, mpz_class denominator);
    // Decimal text with optional "_" separators and exponent; throws AiCalculationException.
    static Fraction parse(std::string_view text);
    // The exact value of the shortest decimal text that reads back as `x` (x finite).
    static Fraction ofDouble(double x);

    const mpz_class& numerator() const { return num_; }
    const mpz_class& denominator() const { return den_; }

    Fraction operator+(const Fraction& o) const;
    Fraction operator-(const Fraction& o) const;
    Fraction operator*(const Fraction& o) const;
    Fraction operator/(const Fraction& o) const;
    Fraction operator-() const;
    int compare(const Fraction& o) const;
    bool operator==(const Fraction& o) const { return num_ == o.num_ && den_ == o.den_; }

    bool isWhole() const { return den_ == 1; }
    bool isZero() const { return num_ == 0; }
    bool isNegative() const { return num_ < 0; }
    mpz_class floor() const;
    mpz_class ceil() const;
    mpz_class round() const;  // halves away from zero
    std::optional<Fraction> exactSqrt() const;
    double toDouble() const;

  private:
    Fraction(mpz_class n, mpz_class d) : num_(std::move(n)), den_(std::move(d)) {}
    mpz_class num_{0};
    mpz_class den_{1};
};

// Integer square root by Newton's iteration (n >= 0).
mpz_class integerSqrt(const mpz_class& n);

}  // namespace kestrova::ai::calc
