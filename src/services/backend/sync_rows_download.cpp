// The sync gateway's downloads: by server sequence, by time and key order, whole tables and by
// row key. Unreadable rows and the backend's bookkeeping rows are dropped one by one.
#include <algorithm>
#include <exception>
#include <map>

#include "core/async/started_task.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "services/backend/backend_errors.h"
#include "services/backend/supabase_sync_service.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::backend {
namespace {

using cloud_sync::EncryptedSyncRow;

// Also the test for the last page: an answer with fewer elements than this ends the paging loops.
constexpr int kPageSize = 1000;

// The position a page's last row gives; none when its time or keys cannot be read.
std::optional<cloud_sync::SyncRowsDownloadCursor> cursorOf(const Json& keys) {
    // The three members must exist, because the const operator[] cannot add a missing one.
    // keepRowsOnPool writes all three into its tail, as null where the row had none, and a null
    // then fails the string test below.
    const Json& time = keys["updated_at"];
    const Json& table = keys["table_name"];
    const Json& row = keys["row_id"];
    if (!time.is_string() || !table.is_string() || !row.is_string()) {
        return std::nullopt;
    }
    const auto at = cloud_sync::parseSyncTime(time.get_ref<const std::string&>());
    if (!at) {
        return std::nullopt;
    }
    return cloud_sync::SyncRowsDownloadCursor{*at, table.get<std::string>(),
                                              row.get<std::string>()};
}
// Bounds the id list of one request: 450 ids of a table go out as 200, 200 and 50.
constexpr std::size_t kIdsPerRead = 200;

// Appends the page's readable data rows, moving their cipher texts out of the page (its other
// members stay for the paging); the number of elements the page had.
// An element that is no row at all (not an object, or without its table and key) makes the
// whole answer unreadable: it is not what was asked for, and reading past it as "fewer rows"
// would end the download early as if it were complete. A row of the right form whose other
// fields cannot be read is left out alone.
std::size_t keepRows(Json& page, std::vector<EncryptedSyncRow>& out) {
    if (!page.is_array()) {
        throw UnreadableResponseException(
            std::string("Expected a list of sync rows, got ") + page.type_name(), 200);
    }
    for (Json& element : page) {
        const bool isRow = element.is_object() && element.contains("table_name") &&
                           element["table_name"].is_string() && element.contains("row_id") &&
                           element["row_id"].is_string();
        if (!isRow) {
            throw UnreadableResponseException(
                "Expected sync rows, got " + element.dump().substr(0, 80), 200);
        }
        try {
            EncryptedSyncRow row = EncryptedSyncRow::fromJson(std::move(element));
            // The salt row shares the table with the data, so it arrives with the pages and is
            // dropped here. It still counts as an element of its page.
            if (row.tableName != cloud_sync::kMetadataTableName) {
                out.push_back(std::move(row));
            }
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_DOWNLOAD skipped unreadable row: ") + error.what());
        }
    }
    // The size of the page, not the number of rows kept, because callers compare it with the page
    // size. A page of 1000 with 3 unreadable rows adds 997 to `out` but returns 1000; returning
    // 997 would look like the last page and end the download early.
    return page.size();
}

// keepRows on the pool, for a download's page: taking 1000 rows apart and freeing what is left of
// the page held the main loop while the page before was being imported. The page is emptied;
// `tail`, when given, receives the position fields of its last element (the keyset's cursor).
Task<std::size_t> keepRowsOnPool(Json& page, std::vector<EncryptedSyncRow>& out, Json* tail) {
    // The worker uses `page`, `out` and `tail` by reference, so the caller must keep them alive
    // and leave them alone until this task has ended. The download loops do so by awaiting it at
    // once with locals of their own frame.
    auto keeping = runOnWorker([&page, &out, tail] {
        const std::size_t elements = keepRows(page, out);
        if (tail != nullptr && elements > 0) {
            // keepRows has let the page through, so its last element is an object and value() can
            // be called on it; a missing field becomes null. The fields must be copied before the
            // page is emptied below. They come from the last element even when that row was
            // dropped, so the keyset moves past it.
            const Json& last = page.back();
            *tail = {{"updated_at", last.value("updated_at", Json())},
                     {"table_name", last.value("table_name", Json())},
                     {"row_id", last.value("row_id", Json())}};
        }
        page = Json();
        return elements;
    });
    co_return co_await std::move(keeping);
}

bool isMissingColumn(const std::exception_ptr& error, const std::string& column) {
    try {
        std::rethrow_exception(error);
    } catch (const PostgrestException& e) {
        // The error code alone is enough, whichever column it concerns. Without it the message
        // must both name the column and say that it does not exist. Errors of other types count as
        // something else and return false.
        return e.code() == "42703" ||
               (std::string(e.what()).find(column) != std::string::npos &&
                std::string(e.what()).find("does not exist") != std::string::npos);
    } catch (...) {
        return false;
    }
}

// Moves the rows from `from` on out of `rows` into a page of their own.
std::vector<EncryptedSyncRow> takePage(std::vector<EncryptedSyncRow>& rows, std::size_t from) {
    std::vector<EncryptedSyncRow> page(
        std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(from)),
        std::make_move_iterator(rows.end()));
    // Removes the moved-from rows, so the vector again holds just what it had before the page.
    // With a sink that leaves it empty, and memory does not grow with the number of pages.
    rows.resize(from);
    return page;
}

// Hands a page to the sink; a sink that fails first lets the page read ahead of it end, so no
// request outlives the download.
Task<void> handOver(SupabaseSyncService::DownloadPageSink sink, std::vector<EncryptedSyncRow> page,
                    std::optional<StartedTask<Json>> ahead) {
    // The sink, the page and the read ahead are taken by value, so this coroutine's frame owns
    // them until the sink's task has ended, whatever the caller's variables do meanwhile.
    auto handing = awaitLettingAheadEnd(sink(std::move(page)), ahead);
    co_await std::move(handing);
}

[[noreturn]] void failDownload(const std::exception_ptr& error, const std::string& prefix) {
    // The order matters: an expired session has to surface as such, and a logic_error has to pass
    // through, before the last step wraps what is left as a SyncDownloadException. As this
    // function does not return, a coroutine can end with a call to it and needs no co_return after
    // it.
    SupabaseSyncService::rethrowIfSessionExpired(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        throw;  // a page that did not advance keeps its own text
    } catch (...) {
    }
    rethrowIfUnreadable(error, prefix);
    try {
        std::rethrow_exception(error);
    } catch (...) {
        // The cause stays nested, so what the user reads can say it.
        std::throw_with_nested(cloud_sync::SyncDownloadException(prefix + describeError(error)));
    }
}

}  // namespace

Task<DownloadRowsResult> SupabaseSyncService::downloadChangedRows(
    DownloadProgress progress, std::optional<DateTime> timeCursor,
    std::optional<std::int64_t> sequenceCursor, DownloadPageSink sink) {
    std::exception_ptr failure;
    try {
        // Progress and sink are copied here, not moved, since the fallback below still needs them.
        auto bySequence = downloadRowsSince(progress, sequenceCursor, sink);
        co_return co_await std::move(bySequence);
    } catch (...) {
        // Carried out of the handler because a coroutine cannot co_await inside a catch block, and
        // the fallback has to.
        failure = std::current_exception();
    }
    // Only a missing sequence column leads to the fallback; other failures go to the caller
    // unchanged. Each sequence query orders by server_seq, so a backend without that column fails
    // on the first read, before a page has reached the sink. The fallback then starts from the
    // time cursor, as the sequence cursor means nothing to it.
    if (!isMissingColumn(failure, "server_seq")) {
        std::rethrow_exception(failure);
    }
    auto byTime = downloadRowsByKeyset(std::move(progress), timeCursor, std::move(sink));
    co_return co_await std::move(byTime);
}

Task<DownloadRowsResult> SupabaseSyncService::downloadRowsSince(
    DownloadProgress progress, std::optional<std::int64_t> sequenceCursor, DownloadPageSink sink) {
    const std::string userId = requireUserId();
    auto pageAfter = [this, &userId](std::optional<std::int64_t> cursor) {
        auto query = client_.from(kSyncRowsTable).select("*").eq("user_id", userId);
        // Without a cursor the read starts at the user's first row. With one the comparison is
        // strict, so the row that gave the cursor is not read twice.
        if (cursor) {
            query.gt("server_seq", *cursor);
        }
        query.order("server_seq", {.ascending = true, .nullsFirst = false}).limit(kPageSize);
        return query.execute();
    };
    DownloadRowsResult result;
    std::exception_ptr failure;
    try {
        std::optional<std::int64_t> cursor = sequenceCursor;
        std::int64_t kept = 0;
        // The next page, already on its way while the sink stores this one.
        std::optional<StartedTask<Json>> ahead;
        while (true) {
            // Takes the page already requested during the last hand-over, if there is one. Without
            // a sink nothing is read ahead, and the request starts here.
            auto reading = ahead ? ahead->result() : pageAfter(cursor);
            Json page = co_await std::move(reading);
            ahead.reset();
            ++result.readRequests;
            // Marks where this page's rows begin in the result. It grows page by page without a
            // sink and stays 0 with one, since takePage cuts the rows off again.
            const std::size_t before = result.rows.size();
            auto keeping = keepRowsOnPool(page, result.rows, nullptr);
            const std::size_t elements = co_await std::move(keeping);
            // Reached when the row count is a multiple of the page size: 2000 rows come as 1000,
            // 1000 and an empty page, three reads in all.
            if (elements == 0) {
                break;
            }
            // A running total of the rows kept, which goes on counting the rows already handed to
            // the sink.
            kept += static_cast<std::int64_t>(result.rows.size() - before);
            if (progress) {
                progress(kept);
            }
            const bool full = elements >= static_cast<std::size_t>(kPageSize);
            std::optional<std::int64_t> highest;
            // The cursor comes from the kept rows alone. If they reach 5990 and dropped rows fill
            // 5991 to 6000, the next page starts after 5990, reads those ten again and drops them
            // again.
            for (std::size_t i = before; i < result.rows.size(); ++i) {
                if (const auto seq = result.rows[i].serverSeq;
                    seq && (!highest || *seq > *highest)) {
                    highest = seq;
                }
            }
            // Only a full page has to advance, as a shorter one ends the loop anyway. With the
            // cursor at 500, a full page whose highest sequence is 500, or which has none, would
            // be asked for again without end, so it throws.
            if (full && (!highest || (cursor && *highest <= *cursor))) {
                throw std::logic_error("Sync row pagination did not advance past server_seq " +
                                       (cursor ? std::to_string(*cursor) : std::string("null")));
            }
            if (sink) {
                if (full) {
                    // Started before the sink runs, so reading and storing overlap. At most one
                    // page is read ahead, and none after a short page, because nothing follows it.
                    ahead.emplace(pageAfter(highest));
                }
                auto handing = handOver(sink, takePage(result.rows, before), ahead);
                co_await std::move(handing);
            }
            if (!full) {
                break;
            }
            cursor = highest;
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Apart from an expired session, the error leaves as it came. downloadChangedRows depends on
    // that: wrapped in another type, a missing server_seq would no longer be recognised and the
    // fallback would not run.
    rethrowIfSessionExpired(failure);
    std::rethrow_exception(failure);
}

Task<DownloadRowsResult> SupabaseSyncService::downloadRowsByKeyset(
    DownloadProgress progress, std::optional<DateTime> timeCursor, DownloadPageSink sink) {
    const std::string userId = requireUserId();
    auto pageAfter = [this, &userId, &timeCursor](const std::optional<Json>& last) {
        auto query = client_.from(kSyncRowsTable).select("*").eq("user_id", userId);
        if (timeCursor) {
            // Inclusive, unlike the sequence cursor: several rows can share one instant, so those
            // at the cursor's time are read again rather than missed.
            query.gte("updated_at", cloud_sync::syncTimeText(timeCursor->toUtc()));
        }
        if (last) {
            const std::string t = filterValueText((*last)["updated_at"]);
            const std::string n = filterValueText((*last)["table_name"]);
            const std::string r = filterValueText((*last)["row_id"]);
            // Selects what sorts after the last row by time, table and row id. After (10:00, "a",
            // "5") these are rows later than 10:00, rows of 10:00 in a table after "a", and rows
            // of 10:00 in "a" with an id above "5". Comparing the time alone would lose the rest
            // of an instant that is split between two pages.
            query.orFilter("updated_at.gt." + t + ",and(updated_at.eq." + t + ",table_name.gt." +
                           n + "),and(updated_at.eq." + t + ",table_name.eq." + n + ",row_id.gt." +
                           r + ")");
        }
        // The same columns in the same order as in the filter above. If the two differed, pages
        // could skip or repeat rows.
        for (const char* column : {"updated_at", "table_name", "row_id"}) {
            query.order(column, {.ascending = true, .nullsFirst = false});
        }
        query.limit(kPageSize);
        return query.execute();
    };
    DownloadRowsResult result;
    std::exception_ptr failure;
    try {
        std::optional<Json> last;
        std::optional<cloud_sync::SyncRowsDownloadCursor> lastCursor;
        std::int64_t kept = 0;
        std::optional<StartedTask<Json>> ahead;
        while (true) {
            auto reading = ahead ? ahead->result() : pageAfter(last);
            Json page = co_await std::move(reading);
            ahead.reset();
            ++result.readRequests;
            const std::size_t before = result.rows.size();
            Json next;
            auto keeping = keepRowsOnPool(page, result.rows, &next);
            const std::size_t elements = co_await std::move(keeping);
            if (elements == 0) {
                break;
            }
            kept += static_cast<std::int64_t>(result.rows.size() - before);
            if (progress) {
                progress(kept);
            }
            const bool full = elements >= static_cast<std::size_t>(kPageSize);
            if (full) {
                // The same instant written another way is no progress either.
                std::optional<cloud_sync::SyncRowsDownloadCursor> cursor = cursorOf(next);
                // Compares parsed positions when both pages have one, and otherwise the raw
                // fields. On the first page there is nothing to compare with, so it cannot be
                // stuck.
                const bool stuck =
                    cursor && lastCursor ? *cursor == *lastCursor : last && *last == next;
                if (stuck) {
                    throw std::logic_error("Sync row keyset pagination did not advance past " +
                                           (cursor ? cursor->toString() : next.dump()));
                }
                // Moved only now, since the message above still prints `next`, but before the read
                // ahead below, which builds its filter from `last`. Setting it later would ask for
                // the same page again.
                last = std::move(next);
                lastCursor = std::move(cursor);
            }
            if (sink) {
                if (full) {
                    ahead.emplace(pageAfter(last));
                }
                auto handing = handOver(sink, takePage(result.rows, before), ahead);
                co_await std::move(handing);
            }
            if (!full) {
                break;
            }
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // As in the sequence download, other errors keep their type, so a page that did not advance
    // reaches the caller as a logic_error.
    rethrowIfSessionExpired(failure);
    std::rethrow_exception(failure);
}

Task<DownloadRowsResult> SupabaseSyncService::downloadTableRows(std::set<std::string> tableNames) {
    DownloadRowsResult result;
    std::exception_ptr failure;
    try {
        // Inside the try, yet a missing sign-in is not wrapped: rethrowIfSessionExpired passes it
        // on as it is.
        const std::string userId = requireUserId();
        for (const std::string& table : tableNames) {
            // Pages by row id: a backend caps its answers (commonly at 1000 rows), so one request
            // could bring part of a table while the catch-up counts it as fetched.
            std::optional<std::string> lastRowId;
            while (true) {
                auto query = client_.from(kSyncRowsTable)
                                 .select("*")
                                 .eq("user_id", userId)
                                 .eq("table_name", table);
                if (lastRowId) {
                    query.gt("row_id", *lastRowId);
                }
                query.order("row_id", {.ascending = true, .nullsFirst = false}).limit(kPageSize);
                auto reading = query.execute();
                Json page = co_await std::move(reading);
                ++result.readRequests;
                std::optional<std::string> tailRowId;
                // Read before keepRows takes the elements apart. An answer of the wrong form just
                // leaves the id empty here, and keepRows then throws for it.
                if (page.is_array() && !page.empty() && page.back().is_object()) {
                    if (const Json& id = page.back().value("row_id", Json()); id.is_string()) {
                        tailRowId = id.get<std::string>();
                    }
                }
                const std::size_t elements = keepRows(page, result.rows);
                // A table of 2500 rows takes three reads of 1000, 1000 and 500; one of exactly
                // 1000 takes a second, empty read.
                if (elements < static_cast<std::size_t>(kPageSize)) {
                    break;
                }
                // Compares optionals: on the first page lastRowId is empty, so any id counts as
                // progress. A full page without a readable last id cannot be continued and fails
                // too.
                if (!tailRowId || tailRowId == lastRowId) {
                    throw std::logic_error("Sync row pagination did not advance past row " +
                                           lastRowId.value_or("null") + " of " + table);
                }
                lastRowId = std::move(tailRowId);
            }
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfSessionExpired(failure);
    // A set iterates in sorted order, so the same tables give the same text, such as {ai_chats,
    // rivers}.
    std::string names;
    for (const std::string& table : tableNames) {
        names += (names.empty() ? "" : ", ") + table;
    }
    rethrowIfUnreadable(failure, "Failed to download rows of {" + names + "}: ");
    // Here the pagination error is wrapped as well, unlike in failDownload, so its type does not
    // reach the caller.
    throw cloud_sync::SyncDownloadException("Failed to download rows of {" + names +
                                            "}: " + describeError(failure));
}

Task<DownloadRowsResult> SupabaseSyncService::downloadRowsByKeys(
    std::vector<UploadRowOutcome> outcomes) {
    DownloadRowsResult result;
    std::exception_ptr failure;
    try {
        const std::string userId = requireUserId();
        // A list of pairs instead of a map keeps the tables in the order in which the outcomes
        // first name them.
        std::vector<std::pair<std::string, std::vector<std::string>>> byTable;
        std::set<std::string> seen;
        for (const UploadRowOutcome& outcome : outcomes) {
            // Without both names a row cannot be looked up, so such an outcome is passed over and
            // not treated as a failure.
            if (outcome.tableName.empty() || outcome.rowId.empty()) {
                continue;
            }
            auto it = std::find_if(byTable.begin(), byTable.end(), [&](const auto& entry) {
                return entry.first == outcome.tableName;
            });
            if (it == byTable.end()) {
                byTable.push_back({outcome.tableName, {}});
                it = std::prev(byTable.end());
            }
            // A row named by two outcomes is asked for once; otherwise it could come back in two
            // groups and stand twice in the result.
            if (seen.insert(outcome.key()).second) {
                it->second.push_back(outcome.rowId);
            }
        }
        for (const auto& [table, ids] : byTable) {
            for (std::size_t start = 0; start < ids.size(); start += kIdsPerRead) {
                // The end is capped at the list's size: with 450 ids the groups are 0 to 200, 200
                // to 400 and 400 to 450, each without its end.
                std::vector<Json> group(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                        ids.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                          ids.size(), start + kIdsPerRead)));
                auto reading = client_.from(kSyncRowsTable)
                                   .select("*")
                                   .eq("user_id", userId)
                                   .eq("table_name", table)
                                   .in("row_id", group)
                                   .execute();
                Json page = co_await std::move(reading);
                ++result.readRequests;
                // A row that the cloud does not hold is simply absent, so the result can be
                // shorter than the list of outcomes. The element count is not needed, because a
                // group is not paged.
                keepRows(page, result.rows);
            }
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    failDownload(failure, "Failed to download rows by keys: ");
}

Task<std::int64_t> SupabaseSyncService::deleteExpiredTombstones(DateTime cutoff) {
    std::exception_ptr failure;
    try {
        const std::string userId = requireUserId();
        // A row goes only if it meets all the filters: this user's, marked deleted, in one of the
        // four tables and strictly older than the cutoff. The deleted rows are asked back with
        // just their ids, because their number is the result.
        auto removing =
            client_.from(kSyncRowsTable)
                .remove()
                .eq("user_id", userId)
                .eq("deleted", true)
                .in("table_name", {"thoughts", "rivers", "ai_chats", "ai_chat_messages"})
                .lt("updated_at", cloud_sync::syncTimeText(cutoff.toUtc()))
                .select("row_id")
                .returning()
                .execute();
        const Json removed = co_await std::move(removing);
        // An answer that is not a list counts as nothing deleted.
        co_return removed.is_array() ? static_cast<std::int64_t>(removed.size()) : 0;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfSessionExpired(failure);
    co_return 0;
}

Task<void> SupabaseSyncService::recordUsageEvent(Json params) {
    // No session check here: an expired session is logged like other failures, so that recording
    // usage cannot break the work it describes.
    try {
        auto call = client_.rpc("record_sync_usage_event", std::move(params));
        co_await std::move(call);
    } catch (const std::exception& error) {
        debugLog(std::string("SYNC_UPLOAD usage event not recorded: ") + error.what());
    }
}

std::int64_t wireSize(const std::vector<cloud_sync::EncryptedSyncRow>& rows) {
    // Adds, row by row, the length of the JSON with empty cipher fields and the lengths of the
    // three cipher texts. A row whose JSON takes 180 bytes without them, with texts of 2000, 16
    // and 24, counts as 2220. The brackets and commas of a surrounding list are not included.
    std::int64_t total = 0;
    for (const auto& row : rows) {
        // The cipher fields are base64 and travel unescaped: count them without writing them,
        // nor copying them (a page of 2 KB notes holds megabytes of them).
        cloud_sync::EncryptedSyncRow small;
        // A field added to the row's wire form has to be copied here too, or the count falls
        // short.
        small.tableName = row.tableName;
        small.rowId = row.rowId;
        small.updatedAt = row.updatedAt;
        small.deleted = row.deleted;
        small.rowVersion = row.rowVersion;
        small.baseVersion = row.baseVersion;
        small.lastWriterDeviceId = row.lastWriterDeviceId;
        total += static_cast<std::int64_t>(cloud_sync::compactJson(small.toJson()).size() +
                                           row.encryptedData.size() + row.nonce.size() +
                                           row.authTag.size());
    }
    return total;
}

Task<std::optional<EncryptedSyncRow>> SupabaseSyncService::fetchKeyCheckRow() {
    const std::string userId = requireUserId();
    std::exception_ptr failure;
    try {
        // The salt row is excluded because it holds no text encrypted with the password's key, and
        // deleted rows because only live data is wanted.
        auto query = client_.from(kSyncRowsTable)
                         .select("*")
                         .eq("user_id", userId)
                         .neq("table_name", cloud_sync::kMetadataTableName)
                         .eq("deleted", false);
        // Descending with a limit of one gives the highest sequence; rows without a sequence sort
        // last, so they cannot displace it.
        query.order("server_seq", {.ascending = false, .nullsFirst = false}).limit(1);
        auto reading = query.execute();
        Json page = co_await std::move(reading);
        std::vector<EncryptedSyncRow> rows;
        keepRows(page, rows);
        if (rows.empty()) {
            co_return std::nullopt;
        }
        co_return rows.front();
    } catch (...) {
        failure = std::current_exception();
    }
    // The session check comes first, so the app can ask for a new sign-in; wrapped as a download
    // failure, the expiry would look like any other.
    rethrowIfSessionExpired(failure);
    rethrowIfUnreadable(failure, "Failed to download the key check row: ");
    throw cloud_sync::SyncDownloadException("Failed to download the key check row: " +
                                            describeError(failure));
}

}  // namespace kestrova::backend
