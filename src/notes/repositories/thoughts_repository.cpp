#include "notes/repositories/thoughts_repository.h"

#include "notes/repositories/thought_row_without_long_texts.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "core/text/case.h"
#include "core/text/changed_span.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/query/errors.h"
#include "db/query/row_cursor.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thoughts.h"
#include "notes/logic/capture_text.h"
#include "notes/logic/note_links.h"
#include "notes/logic/thought_body_facts.h"
#include "notes/services/body_forms.h"

namespace kestrova::notes {

namespace {

// Columns the write path stamps itself or that only sync and the database maintain.
bool isBookkeepingColumn(std::string_view column) {
    return column == "id" || column == "updated_at" || column == "version" ||
           column == "last_writer_device_id" || column == "created_at" || column == "sync_id" ||
           column == "sensitive_changed_at";
}

const db::SqlValue* valueOf(const db::ColumnMap& map, std::string_view column) {
    const db::ColumnWrite* write = map.find(column);
    return write == nullptr ? nullptr : &write->value;
}

// The content columns of `candidate` that differ from `reference`.
db::ColumnMap changedColumns(const db::Thought& reference, const db::Thought& candidate) {
    const db::ColumnMap before = reference.toColumnMap(false);
    db::ColumnMap changed;
    for (const db::ColumnWrite& write : candidate.toColumnMap(false)) {
        if (isBookkeepingColumn(write.column)) {
            continue;
        }
        const db::SqlValue* old = valueOf(before, write.column);
        if (old == nullptr || *old != write.value) {
            changed.add(write.column, write.value);
        }
    }
    return changed;
}

// Holds a row's long texts aside for a scope and puts them back.
class LongTextsAside {
  public:
    explicit LongTextsAside(db::Thought& row) : row_(row) { swapWithRow(); }
    ~LongTextsAside() { swapWithRow(); }
    LongTextsAside(const LongTextsAside&) = delete;
    LongTextsAside& operator=(const LongTextsAside&) = delete;

    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyPlaintext;

  private:
    void swapWithRow() {
        std::swap(body, row_.body);
        std::swap(bodyJson, row_.bodyJson);
        std::swap(bodyPlaintext, row_.bodyPlaintext);
    }
    db::Thought& row_;
};

// The row's long texts moved into the values of the column map's long columns for its write, and
// back into the row when it goes: the map holds no copy of them, and what it is given is exactly
// what the row holds.
class LongTextsLent {
  public:
    LongTextsLent(db::ColumnMap& columns, db::Thought& row) : columns_(columns), row_(row) {
        if (db::ColumnWrite* w = longColumn("body")) {
            w->value = std::move(row_.body);
        }
        if (db::ColumnWrite* w = longColumn("body_json")) {
            w->value = row_.bodyJson ? db::SqlValue(std::move(*row_.bodyJson)) : nullptr;
        }
        if (db::ColumnWrite* w = longColumn("body_plaintext")) {
            w->value = std::move(row_.bodyPlaintext);
        }
    }
    ~LongTextsLent() {
        if (db::ColumnWrite* w = longColumn("body")) {
            row_.body = std::move(std::get<std::string>(w->value));
        }
        if (db::ColumnWrite* w = longColumn("body_json")) {
            if (auto* json = std::get_if<std::string>(&w->value)) {
                row_.bodyJson = std::move(*json);
            }
        }
        if (db::ColumnWrite* w = longColumn("body_plaintext")) {
            row_.bodyPlaintext = std::move(std::get<std::string>(w->value));
        }
    }
    LongTextsLent(const LongTextsLent&) = delete;
    LongTextsLent& operator=(const LongTextsLent&) = delete;

  private:
    db::ColumnWrite* longColumn(std::string_view name) {
        db::ColumnWrite* w = columns_.find(name);
        return w != nullptr && !w->expression ? w : nullptr;
    }
    db::ColumnMap& columns_;
    db::Thought& row_;
};

// A save's candidate made from the stored row with the row's long texts set aside: every
// candidate sets them (or keeps the caller's whole row), so they are not copied into it first.
db::Thought candidateWithout(db::Thought& stored,
                             const std::function<db::Thought(const db::Thought&)>& candidateOf) {
    const LongTextsAside aside(stored);
    return candidateOf(stored);
}

// The stored row's short columns, its long texts left empty: an editor's save reads those
// where SQLite holds them (StoredLongTexts) and copies none of them. Reading the whole row
// copied a long note's three forms twice (the result row, then the mapped row) into fresh
// buffers, only to compare and count them.
db::Thought storedWithoutLongTexts(db::Session& s, const db::ThoughtsTable& t, std::int64_t id) {
    const std::string sql = thoughtRowWithoutLongTextsSql(t, "'' AS body");
    std::optional<db::Thought> found;
    s.selectEach(sql, {db::SqlValue(id)}, [&](const db::ResultRow& row) { found = t.map(row); });
    if (!found) {
        throw db::RowCountError("Expected one row of " + t.sqlName() + ", got none");
    }
    return std::move(*found);
}

// A row's three long texts as SQLite holds them for one statement, valid while this lives: to
// be compared and counted before the row is written (the update may move the pages they lie
// in), never kept.
class StoredLongTexts {
  public:
    StoredLongTexts(db::Session& s, std::int64_t id)
        : query_(s, "SELECT body, body_json, body_plaintext FROM thoughts WHERE id = ?") {
        query_.bind(1, id);
        std::optional<db::ColumnCursor> row = query_.next();
        if (!row) {
            throw db::RowCountError("Expected one row of thoughts, got none");
        }
        body = row->textInPlace().value_or(std::string_view());
        bodyJson = row->textInPlace();
        bodyPlaintext = row->textInPlace().value_or(std::string_view());
    }

    std::string_view body;
    std::optional<std::string_view> bodyJson;
    std::string_view bodyPlaintext;

  private:
    db::RowQuery query_;
};

bool sameJson(const std::optional<std::string>& a, const std::optional<std::string_view>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

std::optional<DateTime> normalisedDate(const std::optional<DateTime>& date, const DateTime& now) {
    if (!date) {
        return std::nullopt;
    }
    const DateTime utc = date->toUtc();
    const int year = utc.year();
    return (year < 1 || year > 9999) ? now.toUtc() : utc;
}

std::string displayLabel(const std::optional<std::string>& title) {
    return linkLabelForTitle(title);
}

}  // namespace

DatabaseCorruptionRecoveryRequiredException::DatabaseCorruptionRecoveryRequiredException(
    std::int64_t id, std::exception_ptr update, std::exception_ptr recovery)
    // Both errors in the text: the log is often all a report carries of what went wrong.
    : std::runtime_error("Database corruption recovery required for thought " + std::to_string(id) +
                         ". Original error: " + describeError(update) +
                         " | Recovery error: " + describeError(recovery)),
      thoughtId(id),
      updateError(std::move(update)),
      recoveryError(std::move(recovery)) {}

ThoughtDeletedException::ThoughtDeletedException(std::int64_t id)
    : std::runtime_error("Thought " + std::to_string(id) + " is deleted"), thoughtId(id) {}

bool isDatabaseCorruptionError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    // By result code only: a message that merely mentions damage (a trigger's RAISE text, a
    // constraint's name) must never send a save down the delete-and-reinsert repair.
    try {
        std::rethrow_exception(error);
    } catch (const db::SqliteException& e) {
        return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
    } catch (...) {
        return false;
    }
}

ThoughtsRepository::ThoughtsRepository(db::AppDatabase& database, ThoughtsRepositoryOptions options)
    : db_(database), options_(std::move(options)) {
    if (!options_.relabelStore) {
        options_.relabelStore = std::make_shared<InMemoryPendingBacklinkRelabelStore>();
    }
    restorePending();
}

ThoughtsRepository::~ThoughtsRepository() {
    dispose();
    *alive_ = false;
}

void ThoughtsRepository::dispose() {
    for (auto& [id, timer] : timers_) {
        timer.cancel();
    }
    timers_.clear();
}

void ThoughtsRepository::notifyChanged() {
    if (options_.prioritySyncUpload) {
        options_.prioritySyncUpload();
    }
}

std::int64_t ThoughtsRepository::insertThought(db::Session& s, const std::string& title,
                                               const NewThoughtFields& fields,
                                               const DateTime& now) {
    const std::string device = db::deviceId(s, db_);
    const auto due = normalisedDate(fields.dueDate, now);
    const auto reminder = normalisedDate(fields.reminderAt, now);
    const auto start = normalisedDate(fields.startDate, now);
    auto end = normalisedDate(fields.endDate, now);
    if (start && end && !end->isAfter(*start)) {
        end = start->add(std::chrono::seconds(900));
    }
    std::optional<std::string> context;
    if (fields.reminderContext) {
        std::string trimmed(text::trim(*fields.reminderContext));
        if (!trimmed.empty()) {
            context = std::move(trimmed);
        }
    }
    const StoredBodyForms forms = storedBodyFormsFromMarkdown(fields.body.value_or(""));
    db::ThoughtsCompanion row;
    row.title = title;
    row.preview = previewOfTitle(title);
    row.bodyFormat = forms.bodyFormat;
    row.bodyJson = forms.bodyJson && fields.bodyJson ? fields.bodyJson : forms.bodyJson;
    row.bodyPlaintext = forms.bodyPlaintext;
    row.status = std::string("open");
    row.isTask = fields.isTask;
    row.dueDate = due;
    row.startDate = start;
    row.endDate = end;
    row.reminderAt = reminder;
    row.reminderContext = context;
    row.riverId = fields.riverId;
    row.createdAt = now;
    row.updatedAt = now;
    row.syncId = db::AppDatabase::generateUuid();
    row.version = std::int64_t{1};
    row.lastWriterDeviceId = device;
    return s.insert(db_.thoughts(), db::ThoughtsCompanion::insert(forms.body, row));
}

Task<std::int64_t> ThoughtsRepository::create(std::string text, NewThoughtFields fields) {
    const CaptureSplit split = splitCaptureText(text, fields.body);
    fields.body = split.body;
    const DateTime now = options_.clock();
    auto inserting = db_.run([this, title = split.title, fields, now](db::Session& s) {
        return insertThought(s, title, fields, now);
    });
    const std::int64_t id = co_await std::move(inserting);
    auto bookkeeping = db_.run([this, id](db::Session& s) {
        if (options_.activity != nullptr) {
            options_.activity->ensureActivity(s, id);
        }
        const auto& t = db_.thoughts();
        const auto row = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
        if (row && options_.recap != nullptr) {
            options_.recap->recordThoughtCreated(s, *row);
        }
    });
    co_await std::move(bookkeeping);
    notifyChanged();
    co_return id;
}

Task<std::int64_t> ThoughtsRepository::quickCapture(std::string text, NewThoughtFields fields) {
    const CaptureSplit split = splitCaptureText(text, std::nullopt);
    fields.body = split.body;
    const DateTime now = options_.clock();
    auto inserting = db_.run([this, title = split.title, fields, now](db::Session& s) {
        return insertThought(s, title, fields, now);
    });
    const std::int64_t id = co_await std::move(inserting);
    notifyChanged();
    // The worker job holds only the borrowed collaborators, never the repository itself.
    auto bookkeeping = [](db::AppDatabase* database, ThoughtActivityRepository* activity,
                          RecapMetricsRecorder* recap, std::int64_t noteId) -> Task<void> {
        auto seeding = database->run([database, activity, recap, noteId](db::Session& s) {
            if (activity != nullptr) {
                try {
                    activity->ensureActivity(s, noteId);
                } catch (...) {
                    debugLog("Failed to seed activity for quick-captured thought " +
                                 std::to_string(noteId) + ".",
                             {}, std::current_exception());
                }
            }
            if (recap != nullptr) {
                try {
                    const auto& t = database->thoughts();
                    if (auto row = s.selectSingleOrNull(t, {.where = t.id.equals(noteId)})) {
                        recap->recordThoughtCreated(s, *row);
                    }
                } catch (...) {
                    debugLog("Failed to record recap metrics for quick-captured thought " +
                                 std::to_string(noteId) + ".",
                             {}, std::current_exception());
                }
            }
        });
        try {
            co_await std::move(seeding);
        } catch (...) {
            debugLog("Quick-capture bookkeeping failed", {}, std::current_exception());
        }
    };
    if (options_.activity != nullptr || options_.recap != nullptr) {
        spawn(bookkeeping(&db_, options_.activity, options_.recap, id),
              "quick capture bookkeeping");
    }
    co_return id;
}

Task<db::Thought> ThoughtsRepository::updateThought(db::Thought thought, WithinSave withinSave,
                                                    BodyFormsInto forms) {
    const std::int64_t id = thought.id;
    auto candidateOf = [thought = std::move(thought),
                        forms = std::move(forms)](const db::Thought& stored) {
        // Read inside the save's transaction, so a delete that won the race is seen here.
        if (stored.deleted) {
            throw ThoughtDeletedException(stored.id);
        }
        // The stored row comes without its long texts (saveOnWorker sets them aside): they are
        // replaced here, and copying them first cost a whole copy of a long note per save.
        db::Thought candidate = stored;
        candidate.title = thought.title;
        if (forms) {
            forms(candidate);
        } else {
            candidate.body = thought.body;
            candidate.bodyJson = thought.bodyJson;
            candidate.bodyPlaintext = thought.bodyPlaintext;
        }
        candidate.bodyFormat = thought.bodyFormat;
        candidate.preview = thought.preview;
        return candidate;
    };
    return writeUpdate(id, std::move(candidateOf), std::nullopt, true, std::move(withinSave));
}

Task<db::Thought> ThoughtsRepository::updateThoughtFields(db::Thought thought,
                                                          std::optional<db::Thought> base,
                                                          WithinSave withinSave) {
    auto candidateOf = [thought](const db::Thought&) { return thought; };
    return writeUpdate(thought.id, candidateOf, std::move(base), false, std::move(withinSave));
}

std::string ThoughtsRepository::normalizeBodyLinks(db::Session& s, const std::string& body) {
    if (body.find("[[") == std::string::npos) {
        return body;
    }
    static const text::Regex wiki(R"(\[\[([^\[\]]+)\]\])");
    auto keyFor = [&](std::string_view title) -> std::optional<std::string> {
        const std::string trimmed(text::trim(title));
        if (trimmed.empty()) {
            return std::nullopt;
        }
        const auto rows = s.select(
            "SELECT id, sync_id FROM thoughts WHERE deleted = 0 AND LOWER(title) = ? "
            "ORDER BY updated_at DESC LIMIT 1",
            {text::toLower(trimmed)});
        if (rows.empty()) {
            return std::nullopt;
        }
        const auto sync = rows.front().readNullable<std::string>("sync_id");
        return (sync && !sync->empty()) ? *sync
                                        : std::to_string(rows.front().read<std::int64_t>("id"));
    };
    return wiki.replaceAllWith(body, [&](const text::RegexMatch& m) {
        const std::string_view inner = m.group(1);
        const std::size_t bar = inner.find('|');
        if (bar == std::string_view::npos) {
            if (auto key = keyFor(inner)) {
                return "[[" + std::string(inner) + "|" + *key + "]]";
            }
            return std::string(m.group(0));
        }
        const std::string left(text::trim(inner.substr(0, bar)));
        const std::string right(text::trim(inner.substr(bar + 1)));
        if (!left.empty() && left == right) {
            if (auto key = keyFor(left)) {
                return "[[" + left + "|" + *key + "]]";
            }
        }
        return std::string(m.group(0));
    });
}

void ThoughtsRepository::recordEditBookkeeping(db::Session& s, std::int64_t charsAdded,
                                               const db::Thought& row,
                                               const std::optional<RecapContentDelta>& delta) {
    if (options_.activity == nullptr && options_.recap == nullptr) {
        return;
    }
    try {
        s.transaction([&](db::Session& inner) {
            if (options_.activity != nullptr) {
                options_.activity->recordEdit(inner, row, charsAdded);
            }
            if (options_.recap != nullptr && delta) {
                options_.recap->recordContentDelta(inner, *delta, row);
            }
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (isDatabaseCorruptionError(error)) {
            throw;
        }
        debugLog("Edit bookkeeping failed for thought " + std::to_string(row.id) +
                     "; saving the content anyway.",
                 {}, error);
    }
}

void ThoughtsRepository::forceDeleteThoughtRow(db::Session& s, std::int64_t id) {
    if (!s.select("SELECT name FROM sqlite_master WHERE type='table' AND name = 'calendar_sync'")
             .empty()) {
        s.customUpdate("DELETE FROM calendar_sync WHERE thought_id = ?", {id},
                       {{"calendar_sync", db::UpdateKind::remove}});
    }
    s.customUpdate("DELETE FROM thoughts WHERE id = ?", {id},
                   {{"thoughts", db::UpdateKind::remove}});
}

// What a save found changed, and what it counts of the stored long texts: the characters the
// activity records are added, and the recap's figures of the version replaced.
struct ThoughtsRepository::SaveChanges {
    db::ColumnMap columns;
    std::int64_t storedBodyUnits = 0;
    std::optional<RecapFigures> storedFigures;
    // Read in place, the counts come from what changed: the body's added characters and the
    // recap's words counted over the changed span of the texts, the stored checklist counted once
    // for the recap and (when the body JSON stays) for the checklist's completion.
    std::optional<std::int64_t> wordsChange;
    std::optional<std::int64_t> bodyUnitsChange;
    std::optional<db::TaskStats> storedTasks;
};

namespace {

// Read in place, the stored row holds no long text: those the save leaves are the stored ones
// byte for byte, so the row handed on takes them from the candidate.
void unchangedLongTextsInto(const db::ColumnMap& columns, db::Thought& candidate,
                            db::Thought& row) {
    if (!columns.contains("body")) {
        row.body = std::move(candidate.body);
    }
    if (!columns.contains("body_json")) {
        row.bodyJson = std::move(candidate.bodyJson);
    }
    if (!columns.contains("body_plaintext")) {
        row.bodyPlaintext = std::move(candidate.bodyPlaintext);
    }
}

// The stored row (as it is now) with only the changed columns taken from the candidate. The long
// forms the candidate replaces are set aside rather than copied (a 20 MB note's save copied 80 MB
// only to drop it).
db::Thought rowToWrite(db::Thought& stored, db::Thought& candidate, const db::ColumnMap& columns,
                       bool inPlace) {
    const bool newBody = columns.contains("body");
    const bool newJson = columns.contains("body_json");
    const bool newPlaintext = columns.contains("body_plaintext");
    std::string storedBody = newBody ? std::exchange(stored.body, {}) : std::string();
    std::optional<std::string> storedJson =
        newJson ? std::exchange(stored.bodyJson, std::nullopt) : std::nullopt;
    std::string storedPlaintext =
        newPlaintext ? std::exchange(stored.bodyPlaintext, {}) : std::string();
    db::Thought toWrite = stored;
    if (inPlace) {
        unchangedLongTextsInto(columns, candidate, toWrite);
    }
    if (newBody) {
        stored.body = std::move(storedBody);
    }
    if (newJson) {
        stored.bodyJson = std::move(storedJson);
    }
    if (newPlaintext) {
        stored.bodyPlaintext = std::move(storedPlaintext);
    }
    auto take = [&](auto member, std::string_view column) {
        if (columns.contains(column)) {
            // The candidate is not read again: long bodies move instead of being copied.
            toWrite.*member = std::move(candidate.*member);
        }
    };
    take(&db::Thought::title, "title");
    take(&db::Thought::preview, "preview");
    take(&db::Thought::body, "body");
    take(&db::Thought::bodyJson, "body_json");
    take(&db::Thought::bodyFormat, "body_format");
    take(&db::Thought::bodyPlaintext, "body_plaintext");
    take(&db::Thought::dueDate, "due_date");
    take(&db::Thought::startDate, "start_date");
    take(&db::Thought::endDate, "end_date");
    take(&db::Thought::status, "status");
    take(&db::Thought::isTask, "is_task");
    take(&db::Thought::completedAt, "completed_at");
    take(&db::Thought::reminderAt, "reminder_at");
    take(&db::Thought::reminderContext, "reminder_context");
    take(&db::Thought::riverId, "river_id");
    take(&db::Thought::isInsight, "is_insight");
    take(&db::Thought::insightId, "insight_id");
    take(&db::Thought::sourceQuote, "source_quote");
    take(&db::Thought::sourceCitationNumber, "source_citation_number");
    take(&db::Thought::sourceQuickAbsorbed, "source_quick_absorbed");
    take(&db::Thought::absorbedAt, "absorbed_at");
    take(&db::Thought::ingestedAt, "ingested_at");
    take(&db::Thought::archived, "archived");
    take(&db::Thought::archivedAt, "archived_at");
    take(&db::Thought::pinnedAt, "pinned_at");
    take(&db::Thought::isSensitive, "is_sensitive");
    take(&db::Thought::deleted, "deleted");
    return toWrite;
}

// The checklist of the row written, counted once for its completion and the recap.
db::TaskStats checklistOfWritten(const db::Thought& toWrite, const db::ColumnMap& columns,
                                 const std::optional<db::TaskStats>& storedTasks) {
    std::optional<db::TaskStats> tasks;
    const std::optional<std::string_view> json =
        toWrite.bodyJson ? std::optional<std::string_view>(*toWrite.bodyJson) : std::nullopt;
    if (columns.contains("body_json")) {
        // One read of a long body for what this save and the list's read of the row count.
        if (const std::optional<db::TaskStats> counted = rememberBodyJson(toWrite.bodyJson)) {
            tasks = db::taskStatsOfCounted(toWrite.bodyFormat, json, *counted);
        }
    } else if (storedTasks && !columns.contains("body_format")) {
        tasks = storedTasks;
    }
    if (!tasks) {
        tasks = db::taskStatsForBodyText(toWrite.bodyFormat, json);
    }
    return *tasks;
}

}  // namespace

// Read in place: the stored long texts are compared where they lie, and the counts come from
// what changed.
ThoughtsRepository::SaveChanges ThoughtsRepository::changesInPlace(db::Session& s, std::int64_t id,
                                                                   const db::Thought& stored,
                                                                   db::Thought& candidate) const {
    SaveChanges changes;
    db::ColumnMap& columns = changes.columns;
    const StoredLongTexts texts(s, id);
    {
        const LongTextsAside after(candidate);
        if (after.body != texts.body) {
            columns.add("body", std::string());
        }
        if (!sameJson(after.bodyJson, texts.bodyJson)) {
            columns.add("body_json", nullptr);
        }
        if (after.bodyPlaintext != texts.bodyPlaintext) {
            columns.add("body_plaintext", std::string());
        }
        for (const db::ColumnWrite& write : changedColumns(stored, candidate)) {
            columns.add(write.column, write.value);
        }
    }
    if (!columns.empty()) {
        if (options_.activity != nullptr && columns.contains("body")) {
            changes.bodyUnitsChange = text::utf16LengthChange(texts.body, candidate.body);
        }
        if (options_.recap != nullptr || !columns.contains("body_json")) {
            changes.storedTasks = db::taskStatsForBodyText(stored.bodyFormat, texts.bodyJson);
        }
        if (options_.recap != nullptr) {
            changes.wordsChange =
                recapWordCountChange(stored.title, texts.body, texts.bodyPlaintext, candidate.title,
                                     candidate.body, candidate.bodyPlaintext);
        }
    }
    return changes;
}

// With the caller's base, only what the caller changed is written; the stored values of every
// other column (a concurrent archive, move or sync import) stay.
ThoughtsRepository::SaveChanges ThoughtsRepository::changesAgainstBase(
    const db::Thought& base, const db::Thought& stored, const db::Thought& candidate) const {
    SaveChanges changes;
    const db::ColumnMap asked = changedColumns(base, candidate);
    const db::ColumnMap now = stored.toColumnMap(false);
    for (const db::ColumnWrite& w : asked) {
        const db::SqlValue* current = valueOf(now, w.column);
        if (current == nullptr || *current != w.value) {
            changes.columns.add(w.column, w.value);
        }
    }
    if (options_.activity != nullptr && !changes.columns.empty()) {
        changes.storedBodyUnits = static_cast<std::int64_t>(text::utf16Length(stored.body));
    }
    if (options_.recap != nullptr && !changes.columns.empty()) {
        changes.storedFigures = recapFiguresOf(
            stored, stored.body,
            stored.bodyJson ? std::optional<std::string_view>(*stored.bodyJson) : std::nullopt,
            stored.bodyPlaintext);
    }
    return changes;
}

// Only what the relabel needs: a long body is not copied again for it.
void ThoughtsRepository::noteForRelabel(RelabelProbe& probe, const db::Thought& stored,
                                        const db::Thought& candidate) {
    probe.before.emplace();
    probe.before->id = stored.id;
    probe.before->title = stored.title;
    probe.before->syncId = stored.syncId;
    probe.candidateTitle = candidate.title;
}

// Only the activity record counts characters (two scans of a long body otherwise).
std::int64_t ThoughtsRepository::charsAddedBy(const SaveChanges& changes,
                                              const db::Thought& candidate) const {
    std::int64_t charsAdded = 0;
    if (options_.activity != nullptr && changes.columns.contains("body")) {
        charsAdded = std::max<std::int64_t>(
            0, changes.bodyUnitsChange
                   ? *changes.bodyUnitsChange
                   : static_cast<std::int64_t>(text::utf16Length(candidate.body)) -
                         changes.storedBodyUnits);
    }
    return charsAdded;
}

ThoughtsRepository::SaveOutcome ThoughtsRepository::saveOnWorker(
    db::Session& s, std::int64_t id,
    const std::function<db::Thought(const db::Thought&)>& candidateOf,
    const std::optional<db::Thought>& base, const WithinSave& withinSave, RelabelProbe* probe) {
    const auto& t = db_.thoughts();
    // A save with the caller's base compares every column with the base and with the row as
    // stored, so it reads the whole row. Any other save reads the stored long texts in place.
    const bool inPlace = !base;
    db::Thought stored =
        inPlace ? storedWithoutLongTexts(s, t, id) : s.selectSingle(t, {.where = t.id.equals(id)});
    db::Thought candidate = inPlace ? candidateOf(stored) : candidateWithout(stored, candidateOf);
    if (probe != nullptr) {
        noteForRelabel(*probe, stored, candidate);
    }
    if (candidate.body.find("[[") != std::string::npos) {
        candidate.body = normalizeBodyLinks(s, candidate.body);
    }
    SaveChanges changes = inPlace ? changesInPlace(s, id, stored, candidate)
                                  : changesAgainstBase(*base, stored, candidate);
    db::ColumnMap& columns = changes.columns;
    SaveOutcome outcome;
    if (columns.empty()) {
        if (inPlace) {
            unchangedLongTextsInto(columns, candidate, stored);
        }
        if (withinSave) {
            withinSave(s, stored);
        }
        outcome.row = stored;
        return outcome;
    }
    const std::string device = db::deviceId(s, db_);
    const std::int64_t charsAdded = charsAddedBy(changes, candidate);
    const DateTime now = options_.clock();
    db::Thought toWrite = rowToWrite(stored, candidate, columns, inPlace);
    toWrite.updatedAt = now;
    toWrite.version = stored.version + 1;
    toWrite.lastWriterDeviceId = device;
    const db::TaskStats tasks = checklistOfWritten(toWrite, columns, changes.storedTasks);
    toWrite = db::syncChecklistCompletion(stored, std::move(toWrite), now, tasks);
    if (toWrite.completedAt != stored.completedAt && !columns.contains("completed_at")) {
        columns.add("completed_at", db::toSqlValue(toWrite.completedAt));
    }
    std::optional<RecapContentDelta> delta;
    if (changes.wordsChange) {
        delta =
            recapContentDeltaOf(*changes.wordsChange, recapDoneMarks(stored, *changes.storedTasks),
                                recapDoneMarks(toWrite, tasks));
    } else if (changes.storedFigures) {
        delta = recapContentDelta(toWrite, *changes.storedFigures);
    }
    outcome.oldLabel = displayLabel(stored.title);
    outcome.titleChanged = outcome.oldLabel != displayLabel(toWrite.title);
    columns.add("updated_at", db::toSqlValue(now));
    columns.add("version", db::toSqlValue(toWrite.version));
    columns.add("last_writer_device_id", db::toSqlValue(device));
    // Announced by row: the home list refreshes this note's row instead of reading every row.
    std::int64_t n = 0;
    {
        const LongTextsLent lent(columns, toWrite);
        n = s.updateRow(t, columns, id, t.id.equals(id) && t.version.equals(stored.version));
    }
    if (n != 1) {
        throw db::RowCountError("Thought " + std::to_string(id) + " changed during its save");
    }
    if (withinSave) {
        withinSave(s, toWrite);
    }
    recordEditBookkeeping(s, charsAdded, toWrite, delta);
    outcome.row = std::move(toWrite);
    outcome.written = true;
    return outcome;
}

Task<db::Thought> ThoughtsRepository::writeUpdate(
    std::int64_t id, std::function<db::Thought(const db::Thought&)> candidateOf,
    std::optional<db::Thought> base, bool deferRelabel, WithinSave withinSave) {
    // One trip to the worker: the save's transaction hands out the row as it read it (its label
    // is needed for the pending relabel even when the write then fails). A separate trip for
    // that read alone doubled the cost of every editor save.
    struct Attempt {
        RelabelProbe probe;
        SaveOutcome outcome;
        std::exception_ptr failure;
    };
    // Shared by the save and its repair, so the captured note (a long body) is not copied.
    const auto candidate = std::make_shared<const std::function<db::Thought(const db::Thought&)>>(
        std::move(candidateOf));
    auto attempting = db_.run([this, id, candidate, base, withinSave](db::Session& s) {
        Attempt attempt;
        try {
            attempt.outcome = s.transaction([&](db::Session& inner) {
                return saveOnWorker(inner, id, *candidate, base, withinSave, &attempt.probe);
            });
        } catch (...) {
            attempt.failure = std::current_exception();
        }
        return attempt;
    });
    Attempt attempt = co_await std::move(attempting);
    const std::optional<db::Thought>& before = attempt.probe.before;
    if (before && deferRelabel &&
        displayLabel(before->title) != displayLabel(attempt.probe.candidateTitle)) {
        queuePendingRelabel(*before, displayLabel(before->title));
    }
    SaveOutcome outcome = std::move(attempt.outcome);
    std::exception_ptr failure = attempt.failure;
    if (failure) {
        if (!isDatabaseCorruptionError(failure)) {
            std::rethrow_exception(failure);
        }
        debugLog("Detected SQLite corruption while updating thought " + std::to_string(id) +
                     ". Attempting row recovery.",
                 {}, failure);
        std::exception_ptr recoveryFailure;
        auto recovering = db_.run([this, id, candidate, withinSave](db::Session& s) {
            const auto& t = db_.thoughts();
            db::Thought stored = s.selectSingle(t, {.where = t.id.equals(id)});
            const DateTime now = options_.clock();
            db::Thought row =
                db::syncChecklistCompletion(stored, candidateWithout(stored, *candidate), now);
            row.updatedAt = now;
            row.version = stored.version + 1;
            row.lastWriterDeviceId = db::deviceId(s, db_);
            forceDeleteThoughtRow(s, id);
            s.insert(t, row.toCompanion(), db::InsertMode::insertOrReplace);
            if (withinSave) {
                withinSave(s, row);
            }
            // The repaired save counts as the edit it is, as an ordinary save would have.
            if (options_.activity != nullptr || options_.recap != nullptr) {
                const std::int64_t charsAdded = std::max<std::int64_t>(
                    0, static_cast<std::int64_t>(text::utf16Length(row.body)) -
                           static_cast<std::int64_t>(text::utf16Length(stored.body)));
                std::optional<RecapContentDelta> delta;
                if (options_.recap != nullptr) {
                    delta = recapContentDelta(row, stored);
                }
                recordEditBookkeeping(s, charsAdded, row, delta);
            }
            SaveOutcome repaired;
            repaired.oldLabel = displayLabel(stored.title);
            repaired.titleChanged = repaired.oldLabel != displayLabel(row.title);
            repaired.row = row;
            repaired.written = true;
            return repaired;
        });
        try {
            outcome = co_await std::move(recovering);
        } catch (...) {
            recoveryFailure = std::current_exception();
        }
        if (recoveryFailure) {
            debugLog("Failed to recover corrupted thought " + std::to_string(id) +
                         " after update failure.",
                     {}, recoveryFailure);
            throw DatabaseCorruptionRecoveryRequiredException(id, failure, recoveryFailure);
        }
    }
    if (!outcome.written) {
        co_return std::move(outcome.row);
    }
    if (outcome.titleChanged) {
        if (deferRelabel) {
            scheduleRelabel(id);
        } else {
            auto relabel = relabelNow(outcome.row, outcome.oldLabel);
            co_await std::move(relabel);
        }
    }
    notifyChanged();
    co_return std::move(outcome.row);
}

}  // namespace kestrova::notes
