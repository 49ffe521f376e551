#include "notes/services/markdown_migration_service.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/async/worker_pool.h"
#include "core/json/json_reader.h"
#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thought_task_stats.h"
#include "notes/services/body_forms.h"

namespace kestrova::notes {

namespace {

constexpr std::size_t kBatch = 8;
// Bodies converted per worker job, and how many jobs run ahead of the writes: the conversion
// of the next slices overlaps the transactions of the current one.
constexpr std::size_t kSlice = 256;
constexpr std::size_t kSlicesAhead = 2;
// Transactions queued on the worker before the pass waits for the oldest: one round trip to the
// main loop per batch would otherwise set the pace.
constexpr std::size_t kBatchesInFlight = 8;
constexpr const char* kNoMetadata =
    "due_date IS NULL AND start_date IS NULL AND end_date IS NULL AND reminder_at IS NULL AND "
    "reminder_context IS NULL AND completed_at IS NULL";

struct PendingWrite {
    std::int64_t id = 0;
    std::int64_t version = 0;
    db::ColumnMap changes;
    bool requireNoTaskMetadata = false;
    // Written only when the stored plain text differs: the full-text index is rebuilt for a note
    // whenever the column is written, and that is most of a write's cost.
    std::optional<std::string> plaintext;
};

struct MarkdownCandidate {
    std::int64_t id = 0;
    std::int64_t version = 0;
    std::string body;
    bool isTask = false;
    bool hasTaskMetadata = false;
};

struct ChecklistCandidate {
    std::int64_t id = 0;
    std::int64_t version = 0;
    std::optional<std::string> bodyJson;
};

using Writes = std::shared_ptr<std::vector<PendingWrite>>;

bool hasTaskBlock(const std::optional<std::string>& json) {
    // Any checklist item counts, cancelled ones too.
    if (!json) {
        return false;
    }
    const db::Json decoded = readJsonOrDiscarded<db::Json>(*json);
    const db::Json* ops = decoded.is_object() && decoded.contains("ops") ? &decoded["ops"]
                          : decoded.is_array()                           ? &decoded
                                                                         : nullptr;
    if (ops == nullptr || !ops->is_array()) {
        return false;
    }
    for (const db::Json& op : *ops) {
        if (op.is_object() && op.contains("attributes") && op["attributes"].is_object()) {
            const db::Json& a = op["attributes"];
            if (a.contains("list") && a["list"].is_string() &&
                (a["list"] == "checked" || a["list"] == "unchecked")) {
                return true;
            }
        }
    }
    return false;
}

// Worker: the writes for one slice of markdown notes (notes whose markdown yields no text have
// none: they stay as they are and are selected again next time).
std::vector<PendingWrite> convertSlice(const BodyFormConverter& converter,
                                       const std::vector<MarkdownCandidate>& rows) {
    std::vector<PendingWrite> writes;
    writes.reserve(rows.size());
    for (const MarkdownCandidate& row : rows) {
        MarkdownForms forms = converter.formsOf(row.body);
        std::string plain(text::trim(forms.plaintext));
        if (plain.empty()) {
            continue;
        }
        PendingWrite w{row.id, row.version, {}, false, std::nullopt};
        const bool clearTask = row.isTask && !row.hasTaskMetadata && hasTaskBlock(forms.json);
        w.changes.add("body_json", std::move(forms.json));
        w.changes.add("body_format", std::string("superdoc"));
        w.plaintext = std::move(plain);
        if (clearTask) {
            w.changes.add("is_task", db::toSqlValue(false));
        }
        writes.push_back(std::move(w));
    }
    return writes;
}

Completer<Writes> startConversion(std::shared_ptr<const BodyFormConverter> converter,
                                  std::shared_ptr<std::vector<MarkdownCandidate>> rows) {
    Completer<Writes> done;
    WorkerPool::shared().post([done, converter, rows]() mutable {
        try {
            done.complete(
                std::make_shared<std::vector<PendingWrite>>(convertSlice(*converter, *rows)));
        } catch (...) {
            done.completeError(std::current_exception());
        }
    });
    return done;
}

// One batch in one transaction on the database worker. The worker runs jobs in order, so once a
// batch has failed every later one finds the flag set and writes nothing: the batches before
// the failure stay, the rest of the pass is abandoned.
Task<int> writeBatch(db::AppDatabase* database, std::vector<PendingWrite> batch, std::string device,
                     std::shared_ptr<std::atomic<bool>> failed) {
    // The format changes, the text does not: `updated_at` keeps the note's own time, so the
    // list's dates stay and newest-wins merging never prefers the upgrade over an edit made
    // elsewhere. Version and writer still move.
    auto writing = database->transaction([database, batch = std::move(batch), device,
                                          failed](db::Session& s) mutable {
        if (*failed) {
            throw std::runtime_error("an earlier batch of the body upgrade failed");
        }
        try {
            int written = 0;
            const auto& t = database->thoughts();
            for (PendingWrite& w : batch) {
                if (w.plaintext) {
                    const auto stored =
                        s.select("SELECT body_plaintext = ? AS same FROM thoughts WHERE id = ?",
                                 {*w.plaintext, w.id});
                    if (stored.empty() || stored.front().readNullable<std::int64_t>("same") != 1) {
                        w.changes.add("body_plaintext", std::move(*w.plaintext));
                    }
                }
                w.changes.add("version", w.version + 1);
                w.changes.add("last_writer_device_id", device);
                db::Expression where = t.id.equals(w.id) && t.version.equals(w.version);
                if (w.requireNoTaskMetadata) {
                    where = where && db::Expression(std::string("(") + kNoMetadata + ")");
                }
                written += static_cast<int>(s.update(t, w.changes, where));
            }
            return written;
        } catch (...) {
            *failed = true;
            throw;
        }
    });
    co_return co_await std::move(writing);
}

Task<void> forwardTo(Task<int> task, Completer<int> done) {
    try {
        done.complete(co_await std::move(task));
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

// Queues the batch on the worker at once; the pass waits for it later.
Completer<int> startBatch(db::AppDatabase& database, std::vector<PendingWrite> batch,
                          const std::string& device,
                          const std::shared_ptr<std::atomic<bool>>& failed) {
    Completer<int> done;
    spawn(forwardTo(writeBatch(&database, std::move(batch), device, failed), done),
          "body upgrade batch");
    return done;
}

}  // namespace

Task<MarkdownMigrationStats> MarkdownMigrationService::run() {
    MarkdownMigrationStats stats;
    auto reading = db_.run([](db::Session& s) {
        std::vector<MarkdownCandidate> markdown;
        for (const db::ResultRow& row :
             s.select(std::string("SELECT id, body, is_task, version, NOT (") + kNoMetadata +
                      ") AS has_task_metadata FROM thoughts WHERE body_format = 'markdown' AND "
                      "(body_json IS NULL OR body_json = '') AND TRIM(COALESCE(body, '')) <> ''")) {
            markdown.push_back({row.read<std::int64_t>("id"), row.read<std::int64_t>("version"),
                                row.read<std::string>("body"),
                                row.read<std::int64_t>("is_task") == 1,
                                row.read<std::int64_t>("has_task_metadata") != 0});
        }
        std::vector<ChecklistCandidate> checklist;
        for (const db::ResultRow& row : s.select(
                 std::string("SELECT id, body_json, version FROM thoughts WHERE is_task = 1 AND "
                             "body_format = 'superdoc' AND body_json IS NOT NULL AND ") +
                 kNoMetadata + " AND body_json LIKE '%checked%'")) {
            checklist.push_back({row.read<std::int64_t>("id"), row.read<std::int64_t>("version"),
                                 row.readNullable<std::string>("body_json")});
        }
        return std::make_pair(std::move(markdown), std::move(checklist));
    });
    auto candidates = co_await std::move(reading);
    std::vector<MarkdownCandidate>& markdown = candidates.first;
    const std::vector<ChecklistCandidate>& checklist = candidates.second;
    if (markdown.empty() && checklist.empty()) {
        co_return stats;
    }
    auto readingDevice = db::getDeviceId(db_);
    const std::string device = co_await std::move(readingDevice);
    // The list watchers refresh a few times during the pass, not after each of its batches.
    db::NotificationBurst burst = db_.holdNotificationBurst();
    std::vector<PendingWrite> queue;
    std::deque<Completer<int>> inFlight;
    const auto failed = std::make_shared<std::atomic<bool>>(false);
    // Waits for the oldest transaction in flight, then gives way to the event loop.
    auto settleOldest = [&]() -> Task<void> {
        auto settling = inFlight.front().future();
        inFlight.pop_front();
        stats.written += co_await std::move(settling);
        ++stats.transactions;
        co_await delay(std::chrono::milliseconds(0));  // give way to the event loop
    };
    auto flush = [&]() -> Task<void> {
        if (!queue.empty()) {
            inFlight.push_back(startBatch(db_, std::exchange(queue, {}), device, failed));
        }
        while (inFlight.size() > kBatchesInFlight) {
            co_await settleOldest();
        }
    };
    auto drain = [&]() -> Task<void> {
        co_await flush();
        while (!inFlight.empty()) {
            co_await settleOldest();
        }
    };
    const auto converter = std::make_shared<const BodyFormConverter>(bodyFormConverter());
    std::deque<Completer<Writes>> ahead;
    std::size_t next = 0;
    const auto startNext = [&] {
        if (next >= markdown.size()) {
            return;
        }
        const std::size_t end = std::min(markdown.size(), next + kSlice);
        auto slice = std::make_shared<std::vector<MarkdownCandidate>>(
            std::make_move_iterator(markdown.begin() + static_cast<std::ptrdiff_t>(next)),
            std::make_move_iterator(markdown.begin() + static_cast<std::ptrdiff_t>(end)));
        next = end;
        ahead.push_back(startConversion(converter, std::move(slice)));
    };
    while (ahead.size() < kSlicesAhead && next < markdown.size()) {
        startNext();
    }
    while (!ahead.empty()) {
        auto converting = ahead.front().future();
        ahead.pop_front();
        const Writes writes = co_await std::move(converting);
        startNext();
        for (PendingWrite& w : *writes) {
            queue.push_back(std::move(w));
            if (queue.size() == kBatch) {
                co_await flush();
            }
        }
    }
    co_await flush();
    for (const ChecklistCandidate& row : checklist) {
        if (!hasTaskBlock(row.bodyJson)) {
            continue;
        }
        PendingWrite w{row.id, row.version, {}, true, std::nullopt};
        w.changes.add("is_task", db::toSqlValue(false));
        queue.push_back(std::move(w));
        if (queue.size() == kBatch) {
            co_await flush();
        }
    }
    co_await drain();
    co_return stats;
}

}  // namespace kestrova::notes
