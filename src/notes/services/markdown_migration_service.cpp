#include "notes/services/markdown_migration_service.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/async/worker_pool.h"
#include "core/json/json_reader.h"
#include "core/text/whitespace.h"
#include "db/fts/thoughts_fts.h"
#include "db/query/memory_map.h"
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

// Whether a note's full-text entry can stay as it is while its plain text changes: when the new
// text has the old one's tokens, the entry (tokens, positions, sizes) would be written back the
// same, and deleting and inserting it is most of the pass's cost. Made on the worker at the
// first batch and used by every batch of the pass, on the worker only.
class KeptEntries {
  public:
    bool keeps(db::Session& s, const std::optional<std::string>& stored, const std::string& next) {
        if (!checked_) {
            checked_ = true;
            prepare(s);
        }
        if (!tokenizer_) {
            return false;
        }
        try {
            return tokenizer_->sameTokens(stored.value_or(""), next);
        } catch (const std::exception&) {
            return false;  // the triggers write the entry, and report what they find
        }
    }

  private:
    void prepare(db::Session& s) {
        // The write goes past every trigger of `thoughts`, so only where the triggers there are
        // the ones known here: the full-text three and the sensitive clock, which watches a
        // column the pass does not write.
        static const std::set<std::string> known = {
            "thoughts_fts_ai", "thoughts_fts_ad", "thoughts_fts_au", "thoughts_sensitive_clock_ai",
            "thoughts_sensitive_clock_au"};
        for (const db::ResultRow& row :
             s.select("SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                      "tbl_name = 'thoughts'")) {
            if (!known.contains(row.read<std::string>("name"))) {
                return;
            }
        }
        try {
            tokenizer_.emplace(s);
        } catch (const std::exception&) {
            tokenizer_.reset();  // every entry is written again, as the triggers do it
        }
    }

    bool checked_ = false;
    std::optional<db::FtsTokenizer> tokenizer_;
};

// The updates of the notes whose full-text entries stay, with the connection's triggers off
// for them alone. Turning triggers off or on expires every prepared statement, so this happens
// once per batch, and the statements run inside are only these (their text is run nowhere else).
std::int64_t updateKeepingEntries(db::Session& s, const std::vector<const PendingWrite*>& writes) {
    if (writes.empty()) {
        return 0;
    }
    const db::TriggersOff off(s);
    std::int64_t written = 0;
    for (const PendingWrite* w : writes) {
        std::string sql = "UPDATE thoughts SET ";
        std::vector<db::SqlValue> args;
        for (const db::ColumnWrite& write : w->changes) {
            sql += (args.empty() ? "" : ", ") + write.column + " = ?";
            args.push_back(write.value);
        }
        sql += " WHERE id = ? AND version = ? /* full-text entry kept */";
        args.emplace_back(w->id);
        args.emplace_back(w->version);
        written += s.customUpdate(sql, args, {{"thoughts", db::UpdateKind::update}});
    }
    return written;
}

// One batch in one transaction on the database worker. The worker runs jobs in order, so once a
// batch has failed every later one finds the flag set and writes nothing: the batches before
// the failure stay, the rest of the pass is abandoned.
Task<int> writeBatch(db::AppDatabase* database, std::vector<PendingWrite> batch, std::string device,
                     std::shared_ptr<std::atomic<bool>> failed, std::shared_ptr<KeptEntries> kept) {
    // The format changes, the text does not: `updated_at` keeps the note's own time, so the
    // list's dates stay and newest-wins merging never prefers the upgrade over an edit made
    // elsewhere. Version and writer still move.
    auto writing = database->transaction([database, batch = std::move(batch), device, failed,
                                          kept](db::Session& s) mutable {
        if (*failed) {
            throw std::runtime_error("an earlier batch of the body upgrade failed");
        }
        try {
            int written = 0;
            const auto& t = database->thoughts();
            std::vector<const PendingWrite*> keepingEntries;
            for (PendingWrite& w : batch) {
                bool keepEntry = false;
                if (w.plaintext) {
                    const auto stored =
                        s.select("SELECT body_plaintext FROM thoughts WHERE id = ? AND version = ?",
                                 {w.id, w.version});
                    const std::optional<std::string> old =
                        stored.empty() ? std::nullopt
                                       : stored.front().readNullable<std::string>("body_plaintext");
                    if (stored.empty() || old != w.plaintext) {
                        // A row the version check will pass over is not worth the tokenizer.
                        keepEntry = !stored.empty() && kept->keeps(s, old, *w.plaintext);
                        w.changes.add("body_plaintext", std::move(*w.plaintext));
                    }
                }
                w.changes.add("version", w.version + 1);
                w.changes.add("last_writer_device_id", device);
                if (keepEntry) {
                    keepingEntries.push_back(&w);
                    continue;
                }
                db::Expression where = t.id.equals(w.id) && t.version.equals(w.version);
                if (w.requireNoTaskMetadata) {
                    where = where && db::Expression(std::string("(") + kNoMetadata + ")");
                }
                written += static_cast<int>(s.update(t, w.changes, where));
            }
            written += static_cast<int>(updateKeepingEntries(s, keepingEntries));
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
                          const std::shared_ptr<std::atomic<bool>>& failed,
                          const std::shared_ptr<KeptEntries>& kept) {
    Completer<int> done;
    spawn(forwardTo(writeBatch(&database, std::move(batch), device, failed, kept), done),
          "body upgrade batch");
    return done;
}

}  // namespace

Task<MarkdownMigrationStats> MarkdownMigrationService::run() {
    MarkdownMigrationStats stats;
    auto reading = db_.run([](db::Session& s) {
        const db::MappedPagesRelease release(s);  // every markdown body once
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
    const auto kept = std::make_shared<KeptEntries>();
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
            inFlight.push_back(startBatch(db_, std::exchange(queue, {}), device, failed, kept));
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
