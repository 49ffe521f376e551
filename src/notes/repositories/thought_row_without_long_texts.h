// The SELECT of one note's row without its three long texts (the Markdown body, the body JSON and
// the plain text), for reads that must not copy a long note's forms.
#pragma once

#include <string>
#include <string_view>

#include "db/gen/thoughts.h"

namespace kestrova::notes {

// Every column of the notes table by id, the body as `bodyExpression` gives it (an SQL expression
// named `body`), the body JSON NULL and the plain text empty.
inline std::string thoughtRowWithoutLongTextsSql(const db::ThoughtsTable& t,
                                                 std::string_view bodyExpression) {
    std::string sql = "SELECT ";
    for (const db::ColumnInfo* column : t.columns()) {
        const std::string name(column->name());
        sql += sql.size() > 7 ? ", " : "";
        if (name == "body") {
            sql += bodyExpression;
        } else if (name == "body_json") {
            sql += "NULL AS body_json";
        } else if (name == "body_plaintext") {
            sql += "'' AS body_plaintext";
        } else {
            sql += "\"" + name + "\"";
        }
    }
    sql += " FROM thoughts WHERE id = ?";
    return sql;
}

}  // namespace kestrova::notes
