/*
 * Renders a column description as SQL, either as a definition for table statements or as filter
 * expressions. Names are quoted and compared values travel as bound arguments.
 */
#include "db/query/column.h"

namespace kestrova::db {

std::string ColumnInfo::definition() const {
    const ColumnSpec& s = *spec_;
    std::string text = quoteIdentifier(s.sqlName) + " " + std::string(sqlTypeName(s.kind));
    const std::string_view custom = s.customConstraints;
    // Custom constraints replace everything after the type, so nullability and default are not
    // written and must be part of the custom text if wanted.
    if (!custom.empty()) {
        return text + " " + std::string(custom);
    }
    text += s.nullable ? " NULL" : " NOT NULL";
    if (s.defaultKind == DefaultKind::constant) {
        text += " DEFAULT " + sqlLiteral(s.defaultConstant);
    } else if (s.defaultKind == DefaultKind::expression) {
        // SQLite requires parentheses around a default that is an expression.
        text += " DEFAULT (" + std::string(s.defaultExpression) + ")";
    }
    const std::string_view constraints = s.defaultConstraints;
    if (!constraints.empty()) {
        text += " " + std::string(constraints);
    }
    return text;
}

Expression ColumnInfo::ref() const {
    return Expression(quoteIdentifier(*tableName_) + "." + quoteIdentifier(spec_->sqlName));
}

Expression ColumnInfo::isNull() const {
    return Expression("(" + ref().sql() + " IS NULL)");
}

Expression ColumnInfo::isNotNull() const {
    return Expression("(" + ref().sql() + " IS NOT NULL)");
}

Expression ColumnInfo::compare(std::string_view op, SqlValue value) const {
    std::vector<SqlValue> args;
    args.push_back(std::move(value));
    // The operator is pasted in as text, so it must come from code; only the value is bound.
    return Expression("(" + ref().sql() + " " + std::string(op) + " ?)", std::move(args));
}

Expression ColumnInfo::inList(bool negate, std::vector<SqlValue> values) const {
    std::string sql = "(" + ref().sql() + (negate ? " NOT IN (" : " IN (");
    // Writes one placeholder per value: three give "IN (?, ?, ?)". An empty list gives "IN ()",
    // which SQLite accepts as matching no row, and "NOT IN ()" as matching every row.
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += i == 0 ? "?" : ", ?";
    }
    return Expression(sql + "))", std::move(values));
}

}  // namespace kestrova::db
