/*
 * Combines SQL fragments while keeping their bound values in step with the placeholders, quotes
 * identifiers and looks up the columns of a write.
 */
#include "db/query/expression.h"

namespace kestrova::db {
namespace {

Expression binary(const Expression& a, std::string_view op, const Expression& b) {
    // Values follow the text order of the "?" marks: "x = ?" with 1 and "y = ?" with 2 give "(x =
    // ? AND y = ?)" with 1, 2.
    std::vector<SqlValue> args = a.args();
    args.insert(args.end(), b.args().begin(), b.args().end());
    return Expression("(" + a.sql() + " " + std::string(op) + " " + b.sql() + ")", std::move(args));
}

}  // namespace

Expression operator&&(const Expression& a, const Expression& b) {
    return binary(a, "AND", b);
}

Expression operator||(const Expression& a, const Expression& b) {
    return binary(a, "OR", b);
}

Expression operator!(const Expression& a) {
    return Expression("(NOT " + a.sql() + ")", a.args());
}

std::string quoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// A linear scan that returns the first match; a later add may reallocate the entries and leave the
// pointer dangling.
const ColumnWrite* ColumnMap::find(std::string_view column) const {
    for (const ColumnWrite& entry : entries_) {
        if (entry.column == column) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace kestrova::db
