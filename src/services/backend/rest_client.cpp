/*
 * Builds table queries step by step, sends them over the shared transport and turns the answers
 * into JSON or exceptions; remote procedure calls go the same way without a builder. The builder
 * calls just record state: query pairs, order terms, Prefer entries, a method and an optional
 * body. Nothing is sent until run takes its own copy of the query, renders that state and awaits
 * the transport. A status outside 200 to 299 becomes a PostgrestException, and a table's rows must
 * arrive as a list. maybeSingle builds on run and narrows that list to one row or none.
 */
#include "services/backend/rest_client.h"

#include "core/async/worker_pool.h"
#include "core/json/json_writer.h"
#include "core/text/percent.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend {

// The number 5 gives 5, while the text 5 gives "5" with its quotes. A text a"b becomes "a\"b", so
// a quote, comma or parenthesis inside a value can't end it early. Percent-encoding is left to
// pathAndQuery; doing it here too would encode twice.
std::string filterValueText(const Json& value) {
    if (!value.is_string()) {
        return value.dump();
    }
    std::string quoted = "\"";
    for (const char c : value.get_ref<const std::string&>()) {
        if (c == '\\' || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The message comes from the JSON body if it has one, then from the raw body, then from the reason
// phrase. Without a code in the body the status stands in, so a plain-text 502 carries the code
// "502".
void throwPostgrestError(const BufferedResponse& response) {
    const Json body = parseJsonOrNull(response.body);
    std::string message = firstText(body, {"message", "msg", "error"});
    if (message.empty()) {
        message = response.body.empty() ? response.reasonPhrase : response.body;
    }
    std::string code = firstText(body, {"code"});
    if (code.empty()) {
        code = std::to_string(response.statusCode);
    }
    throw PostgrestException(message, response.statusCode, code, firstText(body, {"details"}),
                             firstText(body, {"hint"}));
}

namespace {

// From this size on, an answer is parsed off the main loop; a smaller one is not worth the hop.
constexpr std::size_t kParseOnPoolBytes = std::size_t{64} << 10;

// Rows or a procedure's answer; one that does not parse fails as an unreadable answer.
Json restBody(const BufferedResponse& response) {
    return parseResponseJson(response.body, [&response](const std::string& message) {
        return UnreadableResponseException(message, response.statusCode);
    });
}

}  // namespace

PostgrestQuery::PostgrestQuery(std::shared_ptr<BackendTransport> transport, std::string table)
    : transport_(std::move(transport)), table_(std::move(table)) {}

PostgrestQuery& PostgrestQuery::select(std::string columns) {
    params_.emplace_back("select", std::move(columns));
    return *this;
}

// Pairs are appended, not keyed by column, so gte and lt on the same column both stay and form a
// range. For example, gt("n", 3) records n with gt.3.
void PostgrestQuery::addFilter(const std::string& column, const std::string& op,
                               const std::string& value) {
    params_.emplace_back(column, op + "." + value);
}

PostgrestQuery& PostgrestQuery::eq(const std::string& column, const Json& value) {
    addFilter(column, "eq", filterValueText(value));
    return *this;
}
PostgrestQuery& PostgrestQuery::neq(const std::string& column, const Json& value) {
    addFilter(column, "neq", filterValueText(value));
    return *this;
}
PostgrestQuery& PostgrestQuery::gt(const std::string& column, const Json& value) {
    addFilter(column, "gt", filterValueText(value));
    return *this;
}
PostgrestQuery& PostgrestQuery::gte(const std::string& column, const Json& value) {
    addFilter(column, "gte", filterValueText(value));
    return *this;
}
PostgrestQuery& PostgrestQuery::lt(const std::string& column, const Json& value) {
    addFilter(column, "lt", filterValueText(value));
    return *this;
}
PostgrestQuery& PostgrestQuery::lte(const std::string& column, const Json& value) {
    addFilter(column, "lte", filterValueText(value));
    return *this;
}
// Uses the "is" operator; eq with a JSON null would send eq.null, an equality comparison instead
// of a null test.
PostgrestQuery& PostgrestQuery::isNull(const std::string& column) {
    addFilter(column, "is", "null");
    return *this;
}
// The values 1 and "a,b" give in.(1,"a,b"): the quotes keep the inner comma from splitting the
// second value. An empty vector gives in.().
PostgrestQuery& PostgrestQuery::in(const std::string& column, const std::vector<Json>& values) {
    std::string list = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        list += (i == 0 ? "" : ",") + filterValueText(values[i]);
    }
    addFilter(column, "in", list + ")");
    return *this;
}
// The expression goes in as given, with just the outer parentheses added.
PostgrestQuery& PostgrestQuery::orFilter(const std::string& expression) {
    params_.emplace_back("or", "(" + expression + ")");
    return *this;
}
PostgrestQuery& PostgrestQuery::order(const std::string& column, OrderOptions options) {
    std::string term = column + (options.ascending ? ".asc" : ".desc");
    // The outer test asks whether a placement was chosen at all, the inner one which; an explicit
    // false therefore sends .nullslast.
    if (options.nullsFirst) {
        term += *options.nullsFirst ? ".nullsfirst" : ".nullslast";
    }
    // Terms are kept apart from params_ because they must share one "order" parameter; the first
    // call is the primary sort key.
    orders_.push_back(std::move(term));
    return *this;
}
PostgrestQuery& PostgrestQuery::limit(int count) {
    params_.emplace_back("limit", std::to_string(count));
    return *this;
}

PostgrestQuery& PostgrestQuery::insert(Json rows) {
    method_ = "POST";
    body_ = std::move(rows);
    return *this;
}
PostgrestQuery& PostgrestQuery::upsert(Json rows, const std::string& onConflict,
                                       bool ignoreDuplicates) {
    method_ = "POST";
    body_ = std::move(rows);
    // The conflict columns travel in the query string, but how a duplicate is resolved travels in
    // the Prefer header.
    params_.emplace_back("on_conflict", onConflict);
    prefer_.push_back(ignoreDuplicates ? "resolution=ignore-duplicates"
                                       : "resolution=merge-duplicates");
    return *this;
}
PostgrestQuery& PostgrestQuery::update(Json values) {
    method_ = "PATCH";
    body_ = std::move(values);
    return *this;
}
PostgrestQuery& PostgrestQuery::remove() {
    method_ = "DELETE";
    return *this;
}
PostgrestQuery& PostgrestQuery::returning() {
    prefer_.push_back("return=representation");
    return *this;
}

// Selecting id from t with gt("n", 3) and order("n") gives
// /rest/v1/t?select=id&n=gt.3&order=n.asc. The separator turns from ? to & after the first
// parameter.
std::string PostgrestQuery::pathAndQuery() const {
    std::string path = "/rest/v1/" + text::percentEncodeComponent(table_);
    char separator = '?';
    auto append = [&](const std::string& key, const std::string& value) {
        path += separator;
        path += text::percentEncodeComponent(key) + "=" + text::percentEncodeComponent(value);
        separator = '&';
    };
    for (const auto& [key, value] : params_) {
        append(key, value);
    }
    if (!orders_.empty()) {
        std::string joined;
        for (const std::string& term : orders_) {
            joined += (joined.empty() ? "" : ",") + term;
        }
        append("order", joined);
    }
    return path;
}

// Static and by value, so the coroutine owns the query and doesn't depend on a builder that may be
// gone when it resumes.
Task<Json> PostgrestQuery::run(PostgrestQuery query) {
    HttpHeaders headers;
    // All preferences share one header: an upsert with returning sends
    // resolution=merge-duplicates,return=representation.
    if (!query.prefer_.empty()) {
        std::string joined;
        for (const std::string& p : query.prefer_) {
            joined += (joined.empty() ? "" : ",") + p;
        }
        headers.emplace_back("Prefer", joined);
    }
    std::optional<std::string> body;
    if (query.body_) {
        body = jsonText(*query.body_);
    }
    auto call = query.transport_->call(query.method_, query.pathAndQuery(), std::move(body),
                                       std::move(headers), std::nullopt, kRestResponseCap);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwPostgrestError(response);
    }
    Json answer;
    if (response.body.size() >= kParseOnPoolBytes) {
        // A page of sync rows (megabytes of JSON) is parsed on the pool: on the main loop it
        // held every other turn (a download's next import among them) for several milliseconds.
        auto parsing = runOnWorker([&response] { return restBody(response); });
        // The worker reads response by reference; it lives in this coroutine's frame, which stays
        // suspended here until the parse is done.
        answer = co_await std::move(parsing);
    } else {
        answer = restBody(response);
    }
    // A table answers a list of rows: to every read, and to a write that asked for them back (a
    // write without "return=representation" answers nothing).
    const bool rowsAsked = query.method_ == "GET" || !answer.is_null();
    // A null answer passes for a write but fails for a GET; an object fails for both.
    if (rowsAsked && !answer.is_array()) {
        throw UnreadableResponseException(
            std::string("Expected a list of rows, got ") + answer.type_name(), response.statusCode);
    }
    co_return answer;
}

Task<std::optional<Json>> PostgrestQuery::maybeSingle() const {
    PostgrestQuery query = *this;
    // Two rows are enough to tell a single match from several without fetching them all.
    query.limit(2);
    return runMaybeSingle(std::move(query));
}

Task<std::optional<Json>> PostgrestQuery::runMaybeSingle(PostgrestQuery query) {
    auto pending = run(std::move(query));
    const Json rows = co_await std::move(pending);
    // Also true for a JSON null, so a write that returned nothing yields no row.
    if (rows.empty()) {
        co_return std::nullopt;
    }
    if (rows.size() > 1) {
        throw PostgrestException(
            "JSON object requested, multiple (or no) rows returned", 406, "PGRST116",
            "The result contains " + std::to_string(rows.size()) + " rows", "");
    }
    // run hands back just the JSON, without its status, so a fixed 200 is reported here.
    if (!rows[0].is_object()) {
        throw UnreadableResponseException(std::string("Expected a row, got ") + rows[0].type_name(),
                                          200);
    }
    co_return rows[0];
}

Task<Json> RestClient::rpc(std::string name, Json params) const {
    auto call = transport_->call("POST", "/rest/v1/rpc/" + text::percentEncodeComponent(name),
                                 jsonText(params), {}, std::nullopt, kRestResponseCap);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwPostgrestError(response);
    }
    // Unlike a table's answer, a procedure's may be any JSON value, so no list is required.
    co_return restBody(response);
}

}  // namespace kestrova::backend
