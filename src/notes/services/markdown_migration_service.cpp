#include "notes/services/markdown_migration_service.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/async/timer.h"
#include "core/json/json_reader.h"
#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thought_task_stats.h"
#include "notes/services/body_forms.h"

namespace kestrova::notes {

namespace {

constexpr std::size_t kBatch = 8;
constexpr const char* kNoMetadata =
    "due_date IS NULL AND start_date IS NULL AND end_date IS NULL AND reminder_at IS NULL AND "
    "reminder_context IS NULL AND completed_at IS NULL";

struct PendingWrite {
    std::int64_t id = 0;
    std::int64_t version = 0;
    db::ColumnMap changes;
    bool requireNoTaskMetadata = false;
};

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

}  // namespace

Task<MarkdownMigrationStats> MarkdownMigrationService::run() {
    MarkdownMigrationStats stats;
    auto reading = db_.run([](db::Session& s) {
        auto markdown =
            s.select(std::string("SELECT id, body, is_task, version, NOT (") + kNoMetadata +
                     ") AS has_task_metadata FROM thoughts WHERE body_format = 'markdown' AND "
                     "(body_json IS NULL OR body_json = '') AND TRIM(COALESCE(body, '')) <> ''");
        auto checklist = s.select(
            std::string("SELECT id, body_json, version FROM thoughts WHERE is_task = 1 AND "
                        "body_format = 'superdoc' AND body_json IS NOT NULL AND ") +
            kNoMetadata + " AND body_json LIKE '%checked%'");
        return std::make_pair(std::move(markdown), std::move(checklist));
    });
    const auto [markdown, checklist] = co_await std::move(reading);
    if (markdown.empty() && checklist.empty()) {
        co_return stats;
    }
    auto readingDevice = db::getDeviceId(db_);
    const std::string device = co_await std::move(readingDevice);
    std::vector<PendingWrite> queue;
    auto flush = [&]() -> Task<void> {
        if (queue.empty()) {
            co_return;
        }
        std::vector<PendingWrite> batch = std::move(queue);
        queue.clear();
        const DateTime now = DateTime::now();
        auto writing = db_.transaction([this, batch, device, now](db::Session& s) {
            int written = 0;
            for (const PendingWrite& w : batch) {
                db::ColumnMap c = w.changes;
                c.add("updated_at", db::toSqlValue(now));
                c.add("version", w.version + 1);
                c.add("last_writer_device_id", device);
                const auto& t = db_.thoughts();
                db::Expression where = t.id.equals(w.id) && t.version.equals(w.version);
                if (w.requireNoTaskMetadata) {
                    where = where && db::Expression(std::string("(") + kNoMetadata + ")");
                }
                written += static_cast<int>(s.update(t, c, where));
            }
            return written;
        });
        stats.written += co_await std::move(writing);
        ++stats.transactions;
        co_await delay(std::chrono::milliseconds(0));  // give way to the event loop
    };
    const BodyFormConverter& converter = bodyFormConverter();
    for (const db::ResultRow& row : markdown) {
        const std::string body = row.read<std::string>("body");
        const std::string plain(text::trim(converter.markdownToPlaintext(body)));
        if (plain.empty()) {
            continue;
        }
        const std::string json = converter.markdownToJson(body);
        PendingWrite w{row.read<std::int64_t>("id"), row.read<std::int64_t>("version"), {}, false};
        w.changes.add("body_json", json);
        w.changes.add("body_format", std::string("superdoc"));
        w.changes.add("body_plaintext", plain);
        if (row.read<std::int64_t>("is_task") == 1 &&
            row.read<std::int64_t>("has_task_metadata") == 0 && hasTaskBlock(json)) {
            w.changes.add("is_task", db::toSqlValue(false));
        }
        queue.push_back(std::move(w));
        if (queue.size() == kBatch) {
            co_await flush();
        }
    }
    co_await flush();
    for (const db::ResultRow& row : checklist) {
        if (!hasTaskBlock(row.readNullable<std::string>("body_json"))) {
            continue;
        }
        PendingWrite w{row.read<std::int64_t>("id"), row.read<std::int64_t>("version"), {}, true};
        w.changes.add("is_task", db::toSqlValue(false));
        queue.push_back(std::move(w));
        if (queue.size() == kBatch) {
            co_await flush();
        }
    }
    co_await flush();
    co_return stats;
}

}  // namespace kestrova::notes
