/*
 * Turns loosely typed SQLite values into C++ ones and announces writes to table watchers. The
 * optional readers do the conversion and return nullopt for NULL or unusable values; the plain
 * readers build on them and substitute an empty string or 0. A caller that must tell a missing
 * value from a zero therefore needs the optional form.
 */
#include "features/ai/retrieval/services/retrieval_rows.h"

#include <cmath>

namespace kestrova::retrieval::rows {

std::string text(const db::ResultRow& row, std::string_view label) {
    return optionalText(row, label).value_or("");
}

std::optional<std::string> optionalText(const db::ResultRow& row, std::string_view label) {
    const db::SqlValue& v = row[label];
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return std::to_string(*d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> optionalInteger(const db::ResultRow& row, std::string_view label) {
    const db::SqlValue& v = row[label];
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    // The fraction is dropped, so 3.9 reads as 3; NaN and infinity count as no value.
    if (const auto* d = std::get_if<double>(&v)) {
        return std::isfinite(*d) ? std::optional<std::int64_t>(static_cast<std::int64_t>(*d))
                                 : std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            // Leading digits are enough, so "12abc" reads as 12. Text without a number or beyond
            // 64 bits throws and gives nullopt.
            return std::stoll(*s);
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::int64_t integer(const db::ResultRow& row, std::string_view label) {
    return optionalInteger(row, label).value_or(0);
}

bool flag(const db::ResultRow& row, std::string_view label) {
    const db::SqlValue& v = row[label];
    // Text is handled first, because "true" read as an integer would be 0.
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s == "true" || *s == "1";
    }
    return integer(row, label) != 0;
}

DateTime utc(const db::ResultRow& row, std::string_view label) {
    return DateTime::fromSeconds(integer(row, label), true);
}

std::optional<DateTime> optionalUtc(const db::ResultRow& row, std::string_view label) {
    const auto value = optionalInteger(row, label);
    if (!value) {
        return std::nullopt;
    }
    return DateTime::fromSeconds(*value, true);
}

std::int64_t seconds(const DateTime& time) {
    // Milliseconds are cut off, not rounded: 1999 becomes 1.
    return time.epochMillis() / 1000;
}

std::int64_t write(db::Session& s, std::string_view sql, const std::vector<db::SqlValue>& args,
                   std::string_view table, db::UpdateKind kind) {
    return s.customUpdate(sql, args, {db::TableUpdate{std::string(table), kind}});
}

std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

}  // namespace kestrova::retrieval::rows
