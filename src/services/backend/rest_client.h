// The backend's REST interface ("/rest/v1"): a query builder over one table with the filters,
// ordering, limits and "Prefer" headers the sync engine uses, and remote procedure calls
// ("/rest/v1/rpc/<name>"). Filter values are quoted and percent-encoded here, so no value can
// change the shape of the query.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/backend_transport.h"

namespace kestrova::backend {

struct OrderOptions {
    bool ascending = true;
    std::optional<bool> nullsFirst;  // unset: the backend's default
};

// A value inside a filter, written as the REST interface reads it: a quoted text (backslashes
// doubled, double quotes escaped), or the JSON form of a number, a boolean or null.
std::string filterValueText(const Json& value);

class PostgrestQuery {
  public:
    PostgrestQuery(std::shared_ptr<BackendTransport> transport, std::string table);

    PostgrestQuery& select(std::string columns = "*");
    PostgrestQuery& eq(const std::string& column, const Json& value);
    PostgrestQuery& neq(const std::string& column, const Json& value);
    PostgrestQuery& gt(const std::string& column, const Json& value);
    PostgrestQuery& gte(const std::string& column, const Json& value);
    PostgrestQuery& lt(const std::string& column, const Json& value);
    PostgrestQuery& lte(const std::string& column, const Json& value);
    PostgrestQuery& isNull(const std::string& column);
    PostgrestQuery& in(const std::string& column, const std::vector<Json>& values);
    // A logic tree in the REST interface's own syntax ("a.gt.1,and(b.eq.2,c.lt.3)"); callers
    // quote the values they put in with filterValueText.
    PostgrestQuery& orFilter(const std::string& expression);
    PostgrestQuery& order(const std::string& column, OrderOptions options = {});
    PostgrestQuery& limit(int count);

    PostgrestQuery& insert(Json rows);
    // Merge or ignore duplicates on the conflict columns ("user_id,table_name,row_id").
    PostgrestQuery& upsert(Json rows, const std::string& onConflict, bool ignoreDuplicates);
    PostgrestQuery& update(Json values);
    PostgrestQuery& remove();
    // Ask for the written rows back (Prefer: return=representation).
    PostgrestQuery& returning();

    // The answer's JSON (an array for reads; null for writes without return). Throws
    // PostgrestException for an error answer.
    // The query is copied into the request, so a temporary builder may be awaited safely.
    Task<Json> execute() const { return run(*this); }
    // At most one row: none for no row; PostgrestException (PGRST116) for more than one.
    Task<std::optional<Json>> maybeSingle() const;

    // The path and query the request goes to (for tests and logs).
    std::string pathAndQuery() const;

  private:
    static Task<Json> run(PostgrestQuery query);
    static Task<std::optional<Json>> runMaybeSingle(PostgrestQuery query);
    void addFilter(const std::string& column, const std::string& op, const std::string& value);

    std::shared_ptr<BackendTransport> transport_;
    std::string table_;
    std::string method_ = "GET";
    std::vector<std::pair<std::string, std::string>> params_;
    std::vector<std::string> orders_;
    std::vector<std::string> prefer_;
    std::optional<Json> body_;
};

class RestClient {
  public:
    explicit RestClient(std::shared_ptr<BackendTransport> transport)
        : transport_(std::move(transport)) {}

    PostgrestQuery from(std::string table) const { return {transport_, std::move(table)}; }
    // POST /rest/v1/rpc/<name> with the named parameters; the answer's JSON.
    Task<Json> rpc(std::string name, Json params = Json::object()) const;

  private:
    std::shared_ptr<BackendTransport> transport_;
};

// Raises PostgrestException from an error answer.
[[noreturn]] void throwPostgrestError(const BufferedResponse& response);

}  // namespace kestrova::backend
