/*
 * Asks the backend for the newest synced row that another device wrote and turns its sequence into
 * a number. serverSequenceSource wraps fetchLatestServerSequence as a port, which builds the
 * request with latestServerSequenceQuery, sends it and returns the row as it came. Reading the
 * number is a separate step in serverSequenceOf, so an empty answer gives none while a failed
 * request throws.
 */
#include "app/root/server_sequence_query.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

#include "core/log/debug_log.h"
#include "services/backend/rest_client.h"
#include "services/backend/supabase_sync_service.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app {

backend::PostgrestQuery latestServerSequenceQuery(const backend::BackendClient& client,
                                                  const std::string& userId,
                                                  const std::string& excludingWriterDeviceId) {
    backend::PostgrestQuery query = client.from(backend::kSyncRowsTable);
    query.select("server_seq,updated_at").eq("user_id", userId);
    if (!excludingWriterDeviceId.empty()) {
        // The null branch is needed because in SQL a comparison with null is not true: neq alone
        // would drop the rows without a recorded writer.
        query.orFilter("last_writer_device_id.is.null,last_writer_device_id.neq." +
                       backend::filterValueText(excludingWriterDeviceId));
    }
    // Postgres puts nulls first in descending order, so without `nullsFirst = false` a row with no
    // sequence could take the single place.
    query.order("server_seq", {.ascending = false, .nullsFirst = false}).limit(1);
    return query;
}

Task<SyncMetadataQueryResult> fetchLatestServerSequence(backend::BackendClient& client,
                                                        std::string excludingWriterDeviceId) {
    const auto& session = client.auth().currentSession();
    if (!session || session->user.id.empty()) {
        throw cloud_sync::SessionExpiredException("Please sign in to continue syncing.");
    }
    const backend::PostgrestQuery query =
        latestServerSequenceQuery(client, session->user.id, excludingWriterDeviceId);
    std::exception_ptr failure;
    SyncMetadataQueryResult result;
    try {
        // limit(1) already asks for one row; an answer that is not a list of objects has none.
        auto request = query.execute();
        const backend::Json rows = co_await std::move(request);
        if (rows.is_array() && !rows.empty() && rows.front().is_object()) {
            result.row = rows.front();
        } else if (rows.is_object()) {
            result.row = rows;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // This goes first: once wrapped as ServerSequenceQueryError, an expired session could no
        // longer be told apart by its type.
        backend::SupabaseSyncService::rethrowIfSessionExpired(failure);
        throw ServerSequenceQueryError("Couldn't check the cloud for changes: " +
                                       describeError(failure));
    }
    co_return result;
}

std::function<Task<SyncMetadataQueryResult>(std::string)> serverSequenceSource(
    backend::BackendClient& client) {
    return [client = &client](std::string excludingWriterDeviceId) {
        return fetchLatestServerSequence(*client, std::move(excludingWriterDeviceId));
    };
}

std::optional<std::int64_t> serverSequenceOf(const SyncMetadataQueryResult& result) {
    if (!result.row || !result.row->is_object()) {
        return std::nullopt;
    }
    const auto it = result.row->find("server_seq");
    if (it == result.row->end()) {
        return std::nullopt;
    }
    const backend::Json& value = *it;
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is about 9.223e18, so this bound keeps the cast in range, outside which it is
        // undefined. 41.9 gives 41 and -2.7 gives -2.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text must be the number: "42" gives 42, while "42x" stops early, and an empty
        // or overflowing text sets `error`.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return parsed;
        }
    }
    return std::nullopt;
}

}  // namespace kestrova::app
