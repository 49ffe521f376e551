// The stand-in's "/rest/v1": the sync_rows table (select with filters, logic trees, ordering
// and limits; insert and upsert; delete) and the procedures. Every statement is limited to the
// caller's own rows, and every value is bound, never written into the SQL.
#include <algorithm>
#include <set>
#include <string_view>

#include "core/json/json_reader.h"
#include "core/time/date_time.h"
#include "standin_internal.h"

namespace kestrova::standin {
namespace {

// Decides how filter text becomes a bound value in typed, and which stored numbers turn back into
// booleans in rowJson.
enum class Kind { text, integer, boolean, time };

// The list of column names a request may use. Names cannot be bound like values, so they enter the
// SQL text only after being found here. The order is also the column order of "select=*". The
// internal updated_at_us is left out, so a request cannot name it.
const std::vector<std::pair<std::string, Kind>>& syncColumns() {
    static const std::vector<std::pair<std::string, Kind>> kColumns = {
        {"user_id", Kind::text},
        {"table_name", Kind::text},
        {"row_id", Kind::text},
        {"encrypted_data", Kind::text},
        {"nonce", Kind::text},
        {"auth_tag", Kind::text},
        {"updated_at", Kind::time},
        {"deleted", Kind::boolean},
        {"row_version", Kind::integer},
        {"base_version", Kind::integer},
        {"last_writer_device_id", Kind::text},
        {"server_seq", Kind::integer}};
    return kColumns;
}

std::optional<Kind> kindOf(const std::string& column) {
    for (const auto& [name, kind] : syncColumns()) {
        if (name == column) {
            return kind;
        }
    }
    return std::nullopt;
}

// Raised for a request the REST interface would refuse; answered with its status and body.
struct RestError {
    int status;
    Json body;
};

// Mimics a table that lacks the column, using PostgreSQL's code for an undefined column. Context
// throws it for columns hidden by the switch.
RestError missingColumn(const std::string& column) {
    return {400, Json{{"code", "42703"},
                      {"message", "column sync_rows." + column + " does not exist"},
                      {"details", nullptr},
                      {"hint", nullptr}}};
}

RestError badRequest(const std::string& message) {
    return {
        400,
        Json{{"code", "PGRST100"}, {"message", message}, {"details", nullptr}, {"hint", nullptr}}};
}

// A piece of SQL with its values. Each "?" in text belongs to the entry of params at the same
// position, so whoever joins two pieces must append both parts in the same order.
struct Sql {
    std::string text;
    std::vector<Json> params;
};

// What one request may see of the table: the columns the switches hide, and whether paging cursors
// are dropped.
class Context {
  public:
    explicit Context(std::set<std::string> missing, bool ignoreCursors = false)
        : missing_(std::move(missing)), ignoreCursors_(ignoreCursors) {}

    // The gate for names that come from a request. An unknown name and a hidden one raise
    // different errors; some callers use it for that check alone and ignore the result.
    Kind column(const std::string& name) const {
        const auto kind = kindOf(name);
        if (!kind) {
            throw badRequest("column sync_rows." + name + " is unknown");
        }
        if (missing_.contains(name)) {
            throw missingColumn(name);
        }
        return *kind;
    }
    // Filters and ordering on updated_at use the companion column in microseconds, because one
    // instant can be written as several different texts. Selecting updated_at still returns the
    // stored text.
    std::string sqlName(const std::string& name) const {
        return name == "updated_at" ? "updated_at_us" : name;
    }
    bool hidden(const std::string& name) const { return missing_.contains(name); }
    // A paging cursor ("row_id" or "server_seq" greater than) the switch has the server drop.
    bool ignored(const std::string& name, std::string_view opAndValue) const {
        // The dot is part of the test: "gt.120" is a cursor, while "gte.120" is an ordinary filter
        // and stays.
        return ignoreCursors_ && (name == "row_id" || name == "server_seq") &&
               opAndValue.rfind("gt.", 0) == 0;
    }

  private:
    std::set<std::string> missing_;
    bool ignoreCursors_ = false;
};

// Strips the quotes and resolves backslash escapes, so "a\"b" in quotes becomes a"b. Text not
// quoted at both ends comes back unchanged.
std::string unquote(std::string_view raw) {
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
            // The bound keeps the closing quote out of reach: a backslash directly before it is
            // copied as an ordinary character.
            if (raw[i] == '\\' && i + 2 < raw.size()) {
                ++i;
            }
            out += raw[i];
        }
        return out;
    }
    return std::string(raw);
}

// Converts filter text to the type the column is compared in, so that numbers and times are bound
// as integers and not as text. Text that does not convert raises a 400.
Json typed(Kind kind, const std::string& text) {
    switch (kind) {
        case Kind::integer:
            try {
                // stoll throws one exception for text without a number and another for a value out
                // of range; both derive from std::exception and end in the same answer.
                return std::stoll(text);
            } catch (const std::exception&) {
                throw badRequest("invalid input syntax for type bigint: \"" + text + "\"");
            }
        case Kind::boolean:
            return text == "true";
        case Kind::time: {
            const auto time = parseIso8601(text);
            if (!time) {
                throw badRequest("invalid input syntax for type timestamp: \"" + text + "\"");
            }
            // Microseconds, to match the updated_at_us column that sqlName puts in the condition.
            return time->epochMicros;
        }
        case Kind::text:
            break;
    }
    return text;
}

// Splits at commas outside quotes and parentheses.
std::vector<std::string_view> splitTop(std::string_view text) {
    // The parts are views into the caller's text, which must outlive them. For example,
    // a.eq.1,or(b.eq.2,c.eq.3) gives two parts, since the second comma lies at depth 1.
    std::vector<std::string_view> parts;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Skips the escaped character, so a \" inside a quoted value does not end it.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The remainder is added even when empty, so the result has at least one part; empty text
    // gives one empty part.
    parts.push_back(text.substr(start));
    return parts;
}

// Turns one filter into SQL. The column row_version with "gte.5" becomes "row_version >= ?" with
// the integer 5 as its parameter. An operator or operand that no branch accepts reaches the throw
// at the end.
Sql condition(const Context& context, const std::string& column, std::string_view opAndValue) {
    const auto dot = opAndValue.find('.');
    if (dot == std::string_view::npos) {
        throw badRequest("failed to parse filter (" + std::string(opAndValue) + ")");
    }
    // Only the first dot separates, so "eq.a.b" compares with the value "a.b".
    const std::string op(opAndValue.substr(0, dot));
    const std::string_view raw = opAndValue.substr(dot + 1);
    // Must come before the name is used: this check is what allows the column to be written into
    // the SQL text.
    const Kind kind = context.column(column);
    const std::string name = context.sqlName(column);
    // The operator in the SQL comes from this table and never from the request's own text.
    static const std::vector<std::pair<std::string, std::string>> kOps = {
        {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
    for (const auto& [key, sql] : kOps) {
        if (op == key) {
            return {name + " " + sql + " ?", {typed(kind, unquote(raw))}};
        }
    }
    // Null needs its own form, because "= NULL" is never true in SQL.
    if (op == "is") {
        if (raw == "null") {
            return {name + " IS NULL", {}};
        }
        if (raw == "true" || raw == "false") {
            return {name + " = ?", {raw == "true"}};
        }
    }
    // Builds one placeholder per item: in.("a,b",c) gives "IN (?,?)" with the values a,b and c, as
    // the quoted comma does not split.
    if (op == "in" && raw.size() >= 2 && raw.front() == '(' && raw.back() == ')') {
        Sql sql{name + " IN (", {}};
        bool first = true;
        for (const std::string_view item : splitTop(raw.substr(1, raw.size() - 2))) {
            sql.text += first ? "?" : ",?";
            first = false;
            sql.params.push_back(typed(kind, unquote(item)));
        }
        sql.text += ")";
        if (first) {
            return {"0", {}};
        }
        return sql;
    }
    throw badRequest("unsupported filter operator " + op);
}

// Builds a parenthesised group and calls itself for nested ones. With " OR " as joiner, the list
// row_version.gt.5,and(row_version.eq.5,row_id.gt.x) becomes (row_version > ? OR (row_version = ?
// AND row_id > ?)) with the parameters 5, 5 and x.
Sql logicTree(const Context& context, std::string_view list, const std::string& joiner) {
    Sql out{"(", {}};
    bool first = true;
    for (const std::string_view term : splitTop(list)) {
        Sql part;
        if (term.rfind("and(", 0) == 0 && term.back() == ')') {
            // The length drops the four characters of "and(" and the closing parenthesis: a term
            // of 20 characters leaves 15. The "or(" case drops four in all.
            part = logicTree(context, term.substr(4, term.size() - 5), " AND ");
        } else if (term.rfind("or(", 0) == 0 && term.back() == ')') {
            part = logicTree(context, term.substr(3, term.size() - 4), " OR ");
        } else {
            const auto dot = term.find('.');
            if (dot == std::string_view::npos) {
                throw badRequest("failed to parse logic tree");
            }
            part = condition(context, std::string(term.substr(0, dot)), term.substr(dot + 1));
        }
        out.text += (first ? "" : joiner) + part.text;
        // Parameters are appended in the same order as the text, which keeps each one with its
        // placeholder.
        out.params.insert(out.params.end(), part.params.begin(), part.params.end());
        first = false;
    }
    out.text += ")";
    return out;
}

// The parsed request. An empty order or an absent limit means that the clause is left out; select
// holds the columns in the order in which rowJson reads them.
struct Query {
    Sql where;
    std::string order;
    std::optional<std::int64_t> limit;
    std::vector<std::string> select;
};

// Walks the query pairs in the order given and lets any RestError from the checks pass through to
// handleRest.
Query parseQuery(const Context& context, const Request& request, const std::string& userId) {
    Query query;
    // The caller's id is the first condition and the first parameter. Everything later is joined
    // to it with AND, so a request can narrow its own rows but not reach another user's.
    query.where = {"user_id = ?", {userId}};
    for (const auto& [key, value] : request.query) {
        if (key == "select") {
            if (value == "*") {
                for (const auto& [name, kind] : syncColumns()) {
                    // The star leaves hidden columns out without complaint, whereas naming a
                    // hidden column raises the missing-column error.
                    if (!context.hidden(name)) {
                        query.select.push_back(name);
                    }
                }
            } else {
                for (const std::string_view column : splitTop(value)) {
                    context.column(std::string(column));
                    query.select.emplace_back(column);
                }
            }
        } else if (key == "order") {
            for (const std::string_view term : splitTop(value)) {
                std::vector<std::string> pieces;
                std::size_t start = 0;
                while (true) {
                    const auto dot = term.find('.', start);
                    // On the last piece dot is npos, and the oversized length makes substr take
                    // the rest. "updated_at.desc.nullslast" gives three pieces and, in the end,
                    // "updated_at_us DESC NULLS LAST".
                    pieces.emplace_back(term.substr(start, dot - start));
                    if (dot == std::string_view::npos) {
                        break;
                    }
                    start = dot + 1;
                }
                context.column(pieces[0]);
                std::string sql = context.sqlName(pieces[0]);
                bool descending = false;
                std::string nulls;
                // Without a direction the order is ascending, and modifiers not known here are
                // passed over.
                for (std::size_t i = 1; i < pieces.size(); ++i) {
                    if (pieces[i] == "desc") {
                        descending = true;
                    } else if (pieces[i] == "nullsfirst") {
                        nulls = " NULLS FIRST";
                    } else if (pieces[i] == "nullslast") {
                        nulls = " NULLS LAST";
                    }
                }
                query.order += (query.order.empty() ? "" : ", ") + sql +
                               (descending ? " DESC" : " ASC") + nulls;
            }
        } else if (key == "limit") {
            query.limit = std::stoll(value);
        } else if (key == "or") {
            if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
                throw badRequest("failed to parse logic tree (" + value + ")");
            }
            const Sql tree =
                logicTree(context, std::string_view(value).substr(1, value.size() - 2), " OR ");
            // The tree brings its own parentheses. Without them, an OR inside it would split off
            // the user_id condition standing before it.
            query.where.text += " AND " + tree.text;
            query.where.params.insert(query.where.params.end(), tree.params.begin(),
                                      tree.params.end());
        } else if (key != "on_conflict" && key != "columns" && !context.ignored(key, value)) {
            // A key not handled above is taken as a column filter, so a misspelt name ends in a
            // 400. The ignored cursor is skipped silently: the client gets the first rows again
            // instead of the next page.
            const Sql sql = condition(context, key, value);
            query.where.text += " AND " + sql.text;
            query.where.params.insert(query.where.params.end(), sql.params.begin(),
                                      sql.params.end());
        }
    }
    // A request without select is treated like "select=*".
    if (query.select.empty()) {
        for (const auto& [name, kind] : syncColumns()) {
            if (!context.hidden(name)) {
                query.select.push_back(name);
            }
        }
    }
    return query;
}

// Values are read by position, so columns must be the very list, in the same order, that the
// SELECT was built from.
Json rowJson(const Statement& statement, const std::vector<std::string>& columns) {
    Json row = Json::object();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Json value = statement.column(static_cast<int>(i));
        // writeRow stores booleans as 1 or 0 and clients expect true or false. A null is no number
        // and stays null.
        if (kindOf(columns[i]) == Kind::boolean && value.is_number()) {
            value = value.get<std::int64_t>() != 0;
        }
        row[columns[i]] = value;
    }
    return row;
}

std::string selectList(const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns) {
        list += (list.empty() ? "" : ", ") + column;
    }
    return list;
}

}  // namespace

// A data row counted against the quota (the salt row is bookkeeping).
std::int64_t dataRowCount(StatementCache& statements, const std::string& userId) {
    Statement count(statements,
                    "SELECT COUNT(*) FROM sync_rows WHERE user_id = ? AND table_name <> "
                    "'__metadata__'");
    // COUNT yields exactly one row even when nothing matches, so the result of step needs no
    // check.
    count.bind(1, userId).step();
    return count.integer(0);
}

// Looks for the row by its full key of user, table and row id. The POST branch uses the answer to
// choose between insert, update, skip and conflict.
static bool rowExists(StatementCache& statements, const std::string& userId,
                      const std::string& table, const std::string& rowId) {
    Statement exists(statements,
                     "SELECT 1 FROM sync_rows WHERE user_id = ? AND table_name = ? AND "
                     "row_id = ?");
    return exists.bind(1, userId).bind(2, table).bind(3, rowId).step();
}

// Writes the given columns of one row (insert, or update of the existing one) with a new
// server sequence.
void writeRow(StandinBackend::Impl& impl, const std::string& userId, const Json& row, bool exists) {
    // names and values run in parallel, so each name needs its value added at the same point. The
    // caller's transaction makes the write part of the whole request.
    std::vector<std::string> names;
    std::vector<Json> values;
    for (const auto& [key, value] : row.items()) {
        const auto kind = kindOf(key);
        // The owner comes from the userId argument and the sequence from the server, so neither is
        // taken from the body.
        if (!kind || key == "server_seq" || key == "user_id") {
            continue;
        }
        names.push_back(key);
        values.push_back(
            kind == Kind::boolean && value.is_boolean() ? Json(value.get<bool>() ? 1 : 0) : value);
        if (key == "updated_at") {
            // Keeps updated_at_us in step with the text, since filters and ordering rely on it. A
            // value that is no string or does not parse stores null there.
            const auto time =
                value.is_string() ? parseIso8601(value.get<std::string>()) : std::nullopt;
            names.push_back("updated_at_us");
            values.push_back(time ? Json(time->epochMicros) : Json(nullptr));
        }
    }
    names.push_back("server_seq");
    // An update draws a new number as well, so a client paging by server_seq comes across the
    // changed row again.
    values.push_back(impl.nextServerSeq());
    std::string sql;
    if (exists) {
        // Sets only the columns the row brought, plus the derived ones; the others keep their
        // stored values.
        sql = "UPDATE sync_rows SET ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            sql += (i == 0 ? "" : ", ") + names[i] + " = ?";
        }
        sql += " WHERE user_id = ? AND table_name = ? AND row_id = ?";
        Statement update(impl.statements, sql);
        int index = 1;
        for (const Json& value : values) {
            update.bind(index++, value);
        }
        // After the loop, index is the first free place: with three values in places 1 to 3, the
        // key takes 4, 5 and 6.
        update.bind(index, userId);
        update.bind(index + 1, row.value("table_name", ""));
        update.bind(index + 2, row.value("row_id", ""));
        update.step();
        return;
    }
    sql = "INSERT INTO sync_rows(user_id";
    std::string marks = "?";
    for (const std::string& name : names) {
        sql += ", " + name;
        marks += ", ?";
    }
    sql += ") VALUES(" + marks + ")";
    Statement insert(impl.statements, sql);
    insert.bind(1, userId);
    // Starts at 2 because user_id, written first in the column list, holds place 1.
    int index = 2;
    for (const Json& value : values) {
        insert.bind(index++, value);
    }
    insert.step();
}

// Leads a request through the account check, the procedures, the AI tables and then sync_rows.
// Each refusal is thrown as a RestError and answered in the one catch at the end, so a step can
// stop the request from any depth.
void StandinBackend::Impl::handleRest(Request& request) {
    const std::optional<Claims> claims = authorize(request, false);
    if (!claims) {
        return;
    }
    const std::string rest = request.path.substr(std::string("/rest/v1/").size());
    try {
        // A deleted account's token still verifies until it expires, but its rows referred to the
        // account: writes fail as the foreign key does.
        if (!claims->sub.empty() && request.method != "GET" && !userExists(claims->sub)) {
            throw RestError{409, Json{{"code", "23503"},
                                      {"message",
                                       "insert or update on table \"sync_rows\" violates "
                                       "foreign key constraint \"sync_rows_user_id_fkey\""}}};
        }
        if (rest.rfind("rpc/", 0) == 0) {
            // The current documents are public: the sign-up screen reads them before any account.
            if (claims->sub.empty() && rest != "rpc/get_current_legal_documents") {
                throw RestError{401, Json{{"code", "42501"}, {"message", "permission denied"}}};
            }
            handleRpc(request, rest.substr(4), *claims);
            return;
        }
        // A true result ends the request here. The call must come before the name check below,
        // which answers 404 for anything but sync_rows.
        if (handleAiTable(request, rest, *claims)) {
            return;
        }
        if (rest != "sync_rows") {
            throw RestError{404, Json{{"code", "PGRST205"},
                                      {"message", "Could not find the table 'public." + rest +
                                                      "' in the schema cache"}}};
        }
        // One copy serves the whole request, so hidden columns, row cap and quota come from the
        // same state of the switches.
        const Switches switches = currentSwitches();
        // Cursors are dropped for reads only. On a DELETE, losing a "greater than" filter would
        // remove more rows than were asked for.
        const Context context(switches.missingColumns,
                              switches.ignoreCursorFilters && request.method == "GET");
        const std::string prefer = request.header("Prefer").value_or("");
        const bool representation = prefer.find("return=representation") != std::string::npos;
        // Both methods select the matching rows first. For a DELETE this has to happen before the
        // removal, because the rows may be wanted in the answer.
        if (request.method == "GET" || request.method == "DELETE") {
            const Query query = parseQuery(context, request, claims->sub);
            Json rows = Json::array();
            std::string sql =
                "SELECT " + selectList(query.select) + " FROM sync_rows WHERE " + query.where.text;
            if (!query.order.empty()) {
                sql += " ORDER BY " + query.order;
            }
            std::optional<std::int64_t> limit = query.limit;
            // The smaller number wins: a request for 1000 rows under a cap of 100 gets 100, and a
            // request without a limit gets the cap itself.
            if (switches.maxRowsPerAnswer && request.method == "GET") {
                limit = std::min(limit.value_or(*switches.maxRowsPerAnswer),
                                 *switches.maxRowsPerAnswer);
            }
            if (limit) {
                sql += " LIMIT " + std::to_string(*limit);
            }
            Statement select(statements, sql);
            int index = 1;
            for (const Json& value : query.where.params) {
                select.bind(index++, value);
            }
            while (select.step()) {
                rows.push_back(rowJson(select, query.select));
            }
            if (request.method == "DELETE") {
                Statement remove(db, "DELETE FROM sync_rows WHERE " + query.where.text);
                // The DELETE repeats the same condition, so the same parameters are bound again
                // from place 1.
                index = 1;
                for (const Json& value : query.where.params) {
                    remove.bind(index++, value);
                }
                remove.step();
                // Without return=representation the answer is an empty 204; otherwise the rows
                // read beforehand go out with a 200.
                if (!representation) {
                    soup_server_message_set_status(request.msg, 204, nullptr);
                    return;
                }
            }
            respondJson(request.msg, 200, rows);
            return;
        }
        if (request.method == "POST") {
            Json body = readJsonOrDiscarded<Json>(request.body);
            // A single object is wrapped in an array, so one row and many take the same path.
            if (body.is_object()) {
                body = Json::array({body});
            }
            if (!body.is_array()) {
                throw badRequest("Empty or invalid json");
            }
            // These settle what happens to a row that already exists: skip it, update it, or, with
            // neither given, refuse with a 409.
            const bool ignore = prefer.find("resolution=ignore-duplicates") != std::string::npos;
            const bool merge = prefer.find("resolution=merge-duplicates") != std::string::npos;
            // The rows of one request are stored together or not at all: if the third is refused,
            // the first two are rolled back. Rows written earlier in the loop are already visible
            // to the checks, so a key repeated within the body counts as existing the second time.
            exec("BEGIN");
            try {
                for (const Json& row : body) {
                    // Needed because writeRow passes over unknown keys silently; here they are
                    // refused before the row is written.
                    for (const auto& [key, value] : row.items()) {
                        context.column(key);
                    }
                    if (row.value("user_id", "") != claims->sub) {
                        throw RestError{403, Json{{"code", "42501"},
                                                  {"message",
                                                   "new row violates row-level security "
                                                   "policy for table \"sync_rows\""}}};
                    }
                    const std::string table = row.value("table_name", "");
                    const std::string rowId = row.value("row_id", "");
                    const bool exists = rowExists(statements, claims->sub, table, rowId);
                    if (exists && ignore) {
                        continue;
                    }
                    if (exists && !merge) {
                        throw RestError{409, Json{{"code", "23505"},
                                                  {"message",
                                                   "duplicate key value violates unique "
                                                   "constraint \"sync_rows_pkey\""}}};
                    }
                    // Only new data rows count, so updates still work when the quota is full. With
                    // a quota of 3 and three rows stored, 3 >= 3 refuses the fourth. The count is
                    // taken afresh for each new row and so includes those added earlier in this
                    // request.
                    if (!exists && table != "__metadata__" && switches.rowQuota &&
                        dataRowCount(statements, claims->sub) >= *switches.rowQuota) {
                        throw RestError{403, Json{{"code", "P0001"},
                                                  {"message", "sync quota_exceeded: notes"}}};
                    }
                    writeRow(*this, claims->sub, row, exists);
                }
                exec("COMMIT");
            } catch (...) {
                // Catches everything, so that no failure leaves the transaction open, then
                // rethrows; a RestError is answered only after the rollback.
                exec("ROLLBACK");
                throw;
            }
            // The representation is the body as received, not rows read back from the table, so a
            // server_seq assigned during the write does not appear in it.
            respondJson(request.msg, 201, representation ? body : Json(nullptr));
            return;
        }
        throw RestError{405, Json{{"code", "PGRST117"}, {"message", "Unsupported method"}}};
    } catch (const RestError& error) {
        respondJson(request.msg, error.status, error.body);
    }
}

}  // namespace kestrova::standin
