// The reads of ThoughtsRepository (by id, link targets, backlinks) and the deferred relabel of
// the links that point at a retitled note.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/log/debug_log.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thought_visibility.h"
#include "notes/logic/capture_text.h"
#include "notes/logic/note_links.h"
#include "notes/repositories/thought_row_without_long_texts.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notes {

namespace {

// Takes an optional sign followed by decimal digits or by 0x and hex digits, with nothing before
// or after. Each character is checked here because strtoll on its own would skip leading blanks
// and stop quietly at the first foreign character. So "42" gives 42, "-0x1F" gives -31, and "42
// notes" gives nothing.
std::optional<std::int64_t> parseReferenceInteger(std::string_view text) {
    std::string s(text);
    if (s.empty()) {
        return std::nullopt;
    }
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    int base = 10;
    // The size test asks for at least one character after the prefix. A bare "0x" therefore stays
    // decimal and fails below on the x.
    if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
    }
    const std::size_t digitsFrom = base == 16 ? i + 2 : i;
    // Catches a lone "+" or "-".
    if (digitsFrom >= s.size()) {
        return std::nullopt;
    }
    for (std::size_t k = digitsFrom; k < s.size(); ++k) {
        // References can be titles with UTF-8 bytes above 127; passed as negative chars they would
        // be undefined behaviour in isdigit and isxdigit.
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (base == 10 ? !std::isdigit(c) : !std::isxdigit(c)) {
            return std::nullopt;
        }
    }
    // strtoll reports overflow through errno but does not clear it on success, so a leftover
    // ERANGE would reject a good number. An overflowing number is no id, and the caller goes on to
    // try it as a sync id or title.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(s.c_str(), &end, base);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

std::vector<db::Thought> mapRows(const db::AppDatabase& database,
                                 const std::vector<db::ResultRow>& rows) {
    std::vector<db::Thought> out;
    out.reserve(rows.size());
    for (const db::ResultRow& row : rows) {
        out.push_back(database.thoughts().map(row));
    }
    return out;
}

// A note counts as hidden by its own flag or through the river it lies in. The caller gets the
// same empty result as for a missing note.
std::optional<db::Thought> unlessSensitive(db::Session& s, std::optional<db::Thought> row,
                                           bool includeSensitive) {
    if (!row || includeSensitive) {
        return row;
    }
    if (row->isSensitive || sensitive::isRiverInSensitiveScope(s, row->riverId)) {
        return std::nullopt;
    }
    return row;
}

}  // namespace

// There is no filter on `deleted`, so a deleted note's row is returned too; callers that need a
// live note must check the flag.
Task<std::optional<db::Thought>> ThoughtsRepository::getThoughtById(std::int64_t id) {
    return db_.run([this, id](db::Session& s) {
        const auto& t = db_.thoughts();
        return s.selectSingleOrNull(t, {.where = t.id.equals(id)});
    });
}

Stream<std::optional<db::Thought>> ThoughtsRepository::watchThoughtById(std::int64_t id) {
    const auto& t = db_.thoughts();
    return db_.watchSingleOrNull(t, {.where = t.id.equals(id)});
}

Stream<std::optional<db::Thought>> ThoughtsRepository::watchThoughtHeadById(std::int64_t id) {
    const auto& t = db_.thoughts();
    // An empty title counts as missing, but the preview has to be NULL: a note with an
    // empty-string preview gets an empty body. With title '' and preview NULL the first 8,192
    // characters come through; with the title "Plan" the body is ''.
    std::string sql =
        thoughtRowWithoutLongTextsSql(t,
                                      "CASE WHEN COALESCE(title, '') = '' AND preview IS NULL "
                                      "THEN substr(body, 1, 8192) ELSE '' END AS body");
    return db_.watchQuery<std::optional<db::Thought>>(
        [&t, sql = std::move(sql), id](db::Session& s) {
            // Stays empty when the query yields no row, since the callback then does not run, and
            // the stream carries nullopt.
            std::optional<db::Thought> found;
            s.selectEach(sql, {db::SqlValue(id)},
                         [&](const db::ResultRow& row) { found = t.map(row); });
            return found;
        },
        {"thoughts"});
}

Task<std::map<std::int64_t, db::Thought>> ThoughtsRepository::getThoughtsByIds(
    std::set<std::int64_t> ids, bool includeSensitive, bool includeArchived, bool includeSources) {
    // Without ids the statement would read "IN ()", so the answer is given without going to the
    // database.
    if (ids.empty()) {
        co_return std::map<std::int64_t, db::Thought>{};
    }
    auto reading =
        db_.run([this, ids, includeSensitive, includeArchived, includeSources](db::Session& s) {
            std::string sql = "SELECT * FROM thoughts WHERE id IN (";
            std::vector<db::SqlValue> args;
            for (const std::int64_t id : ids) {
                // The argument list doubles as the first-item test, which keeps placeholders and
                // values in step: three ids give "?, ?, ?".
                sql += args.empty() ? "?" : ", ?";
                args.emplace_back(id);
            }
            // An id that is missing or filtered out is simply absent from the map, so callers
            // cannot expect an entry for each id they asked for.
            sql += ") AND " + db::visibleThoughtsSqlFilter(includeSensitive,
                                                           {.includeArchived = includeArchived,
                                                            .includeSources = includeSources,
                                                            .thoughtAlias = "thoughts"});
            std::map<std::int64_t, db::Thought> out;
            for (db::Thought& row : mapRows(db_, s.select(sql, args))) {
                out.emplace(row.id, std::move(row));
            }
            return out;
        });
    co_return co_await std::move(reading);
}

Task<std::optional<db::Thought>> ThoughtsRepository::getThoughtBySyncId(std::string syncId) {
    return db_.run([this, syncId = std::move(syncId)](db::Session& s) {
        const std::string trimmed(text::trim(syncId));
        std::optional<db::Thought> none;
        // Checked before the query so that a blank sync id cannot match a row that stores an empty
        // one.
        if (trimmed.empty()) {
            return none;
        }
        const auto& t = db_.thoughts();
        auto rows =
            s.select(t, {.where = t.syncId.equals(trimmed) && t.deleted.equals(false), .limit = 1});
        return rows.empty() ? none : std::optional<db::Thought>(std::move(rows.front()));
    });
}

// Works on the caller's session, which lets findOrCreateLinkTarget look up and insert in one
// transaction. Hidden notes are treated differently per step: a sensitive hit by id or sync id
// ends the search with nothing, while the title query leaves sensitive notes out, so a visible
// note with the same title is still found.
std::optional<db::Thought> ThoughtsRepository::resolveReference(db::Session& s,
                                                                const db::AppDatabase& database,
                                                                std::string_view reference,
                                                                bool includeSensitive) {
    const std::string trimmed(text::trim(reference));
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const auto& t = database.thoughts();
    // A number that matches no live note falls through to the later steps, so "2024" can still
    // find a note titled 2024.
    if (const auto id = parseReferenceInteger(trimmed)) {
        auto row = s.selectSingleOrNull(t, {.where = t.id.equals(*id) && t.deleted.equals(false)});
        if (row) {
            return unlessSensitive(s, std::move(row), includeSensitive);
        }
    }
    auto bySync =
        s.select(t, {.where = t.syncId.equals(trimmed) && t.deleted.equals(false), .limit = 1});
    if (!bySync.empty()) {
        return unlessSensitive(s, std::move(bySync.front()), includeSensitive);
    }
    std::string sql = "SELECT * FROM thoughts t WHERE t.deleted = 0 AND LOWER(t.title) = ?";
    if (!includeSensitive) {
        sql += " AND " + sensitive::notSensitiveThoughtSql("t");
    }
    // Several notes can share a title; the one updated last wins.
    sql += " ORDER BY t.updated_at DESC LIMIT 1";
    auto rows = mapRows(database, s.select(sql, {text::toLower(trimmed)}));
    if (rows.empty()) {
        return std::nullopt;
    }
    return std::move(rows.front());
}

Task<std::optional<db::Thought>> ThoughtsRepository::resolveThoughtReference(
    std::string reference, bool includeSensitive) {
    return db_.run([this, reference = std::move(reference), includeSensitive](db::Session& s) {
        return resolveReference(s, db_, reference, includeSensitive);
    });
}

// The result is empty in three cases: a blank title, no match while createIfMissing is false, and
// a match that the caller may not see. `created` tells a new note from a found one.
Task<std::optional<LinkTarget>> ThoughtsRepository::findOrCreateLinkTarget(
    std::string title, bool createIfMissing, bool includeSensitive,
    std::optional<std::int64_t> riverId) {
    const std::string trimmed(text::trim(title));
    if (trimmed.empty()) {
        co_return std::nullopt;
    }
    const DateTime now = options_.clock();
    // Lookup and creation share one transaction: two requests for the same new title run one
    // after the other and the second finds the note the first created.
    auto finding = db_.transaction([this, trimmed, createIfMissing, includeSensitive, riverId,
                                    now](db::Session& s) -> std::optional<LinkTarget> {
        if (auto hit = resolveReference(s, db_, trimmed, includeSensitive)) {
            return LinkTarget{false, hit->id};
        }
        if (!createIfMissing) {
            return std::nullopt;
        }
        if (!includeSensitive && resolveReference(s, db_, trimmed, true)) {
            return std::nullopt;  // a hidden note answers to it: create nothing that reveals it
        }
        NewThoughtFields fields;
        fields.riverId = riverId;
        const CaptureSplit split = splitCaptureText(trimmed, std::nullopt);
        fields.body = split.body;
        const std::int64_t id = insertThought(s, split.title, fields, now);
        // The bookkeeping uses the insert's session, so a failure here fails the transaction and
        // the new note is not kept either.
        if (options_.activity != nullptr) {
            options_.activity->ensureActivity(s, id);
        }
        if (options_.recap != nullptr) {
            const auto& t = db_.thoughts();
            // The row is read back so that the recap sees the columns as they were stored, not
            // just the fields passed in.
            options_.recap->recordThoughtCreated(s, s.selectSingle(t, {.where = t.id.equals(id)}));
        }
        return LinkTarget{true, id};
    });
    auto result = co_await std::move(finding);
    // Runs after the transaction has finished, and not at all when an existing note was found.
    if (result && result->created) {
        notifyChanged();
    }
    co_return result;
}

namespace {

// Finds notes by text search: each key of `note` adds three patterns joined by OR, for a bracketed
// link, a markdown link and a link string in the body JSON. At least one key is needed, because
// the parentheses around the conditions may not be empty in SQL. Archived notes are not filtered
// out.
std::vector<db::Thought> backlinksOf(db::Session& s, const db::AppDatabase& database,
                                     const db::Thought& note, bool includeSensitive) {
    std::string condition;
    std::vector<db::SqlValue> args;
    // Adds a condition and its value together, so the placeholders and the arguments keep the same
    // order.
    auto addCondition = [&](const std::string& sqlPart, std::string pattern) {
        condition += condition.empty() ? sqlPart : " OR " + sqlPart;
        args.emplace_back(std::move(pattern));
    };
    for (const std::string& key : linkKeysOf(note)) {
        // A "%" or "_" inside a key would act as a wildcard in LIKE; escaped, it matches itself.
        const std::string escapedKey = escapeLikePattern(key);
        const std::string escapedLink = escapeLikePattern(internalThoughtLinkFor(key));
        // The whole key up to the closing brackets: "|4]]" must not match a link to note 42.
        addCondition("t.body LIKE ? ESCAPE '\\'", "%|" + escapedKey + "]]%");
        // The closing parenthesis here, and the closing quote in the JSON pattern, end the key
        // just as the brackets do above: a link to 42 must not count as a link to 4.
        addCondition("t.body LIKE ? ESCAPE '\\'", "%" + escapedLink + ")%");
        addCondition("t.body_json LIKE ? ESCAPE '\\'", "%\"" + escapedLink + "\"%");
    }
    std::string sql =
        "SELECT * FROM thoughts t WHERE t.id IS NOT ? AND t.deleted = 0 AND (" + condition + ")";
    // The id's placeholder stands before the patterns in the statement, so its value has to go to
    // the front.
    args.insert(args.begin(), note.id);
    if (!includeSensitive) {
        sql += " AND " + sensitive::notSensitiveThoughtSql("t");
    }
    sql += " ORDER BY t.updated_at DESC";
    return mapRows(database, s.select(sql, args));
}

}  // namespace

// The search keys come from the note as passed in; its row is not read again.
Task<std::vector<db::Thought>> ThoughtsRepository::findBacklinks(db::Thought note,
                                                                 bool includeSensitive) {
    return db_.run([this, note = std::move(note), includeSensitive](db::Session& s) {
        return backlinksOf(s, db_, note, includeSensitive);
    });
}

Task<std::vector<db::Thought>> ThoughtsRepository::recentLinkTargets(
    std::set<std::int64_t> excludedIds, bool includeSensitive, bool includeSources) {
    return db_.run([this, excludedIds = std::move(excludedIds), includeSensitive,
                    includeSources](db::Session& s) {
        std::string sql =
            "SELECT * FROM thoughts WHERE " +
            db::visibleThoughtsSqlFilter(
                includeSensitive, {.includeSources = includeSources, .thoughtAlias = "thoughts"});
        std::vector<db::SqlValue> args;
        if (!excludedIds.empty()) {
            sql += " AND id NOT IN (";
            for (const std::int64_t id : excludedIds) {
                sql += args.empty() ? "?" : ", ?";
                args.emplace_back(id);
            }
            sql += ")";
        }
        // Leaves room for five results even if each excluded note came back among the rows, with a
        // floor of 20: 3 excluded ids give max(8, 20) = 20, and 30 give 35.
        const auto limit =
            std::max<std::int64_t>(static_cast<std::int64_t>(excludedIds.size()) + 5, 20);
        sql += " ORDER BY updated_at DESC LIMIT " + std::to_string(limit);
        std::vector<db::Thought> kept;
        for (db::Thought& row : mapRows(db_, s.select(sql, args))) {
            // The NOT IN clause already drops these ids; this check keeps the result right
            // independently of it.
            if (excludedIds.contains(row.id)) {
                continue;
            }
            kept.push_back(std::move(row));
            if (kept.size() == 5) {
                break;
            }
        }
        return kept;
    });
}

// The limit goes to SQLite unchecked: 0 yields no notes and a negative value means no upper bound.
Task<std::vector<db::Thought>> ThoughtsRepository::noteLinkCandidates(std::int64_t excludedId,
                                                                      std::int64_t limit) {
    return db_.run([this, excludedId, limit](db::Session& s) {
        const std::string sql = "SELECT * FROM thoughts WHERE " +
                                db::visibleThoughtsSqlFilter(
                                    false, {.includeSources = false, .thoughtAlias = "thoughts"}) +
                                " AND id <> ? ORDER BY updated_at DESC LIMIT ?";
        return mapRows(db_, s.select(sql, {db::SqlValue(excludedId), db::SqlValue(limit)}));
    });
}

// ---- Backlink relabel -------------------------------------------------------------------------

std::vector<std::int64_t> ThoughtsRepository::pendingRelabelIds() const {
    // A separate list in queue order, which flushPendingBacklinkRelabels can walk while
    // runDeferredRelabel takes entries out of `pending_`.
    std::vector<std::int64_t> ids;
    for (const auto& [id, entry] : pending_) {
        ids.push_back(id);
    }
    return ids;
}

// Writes the whole queue each time, with ids and sync ids but without the old labels, so an entry
// restored later has no label. A failed write is logged and the queue in memory stays valid.
void ThoughtsRepository::persistPending() {
    PendingRelabelMap map;
    for (const auto& [id, entry] : pending_) {
        map.emplace_back(id, entry.syncId);
    }
    try {
        options_.relabelStore->write(map);
    } catch (...) {
        debugLog("Could not persist queued backlink relabels", {}, std::current_exception());
    }
}

void ThoughtsRepository::restorePending() {
    PendingRelabelMap stored;
    try {
        stored = options_.relabelStore->read();
    } catch (...) {
        debugLog("Could not read queued backlink relabels", {}, std::current_exception());
        return;
    }
    // An entry already in memory is kept, since it may hold the old label that the store lacks.
    // Its timer is started again all the same.
    for (const auto& [id, syncId] : stored) {
        const auto known = std::find_if(pending_.begin(), pending_.end(),
                                        [id = id](const auto& e) { return e.first == id; });
        if (known == pending_.end()) {
            pending_.emplace_back(id, PendingRelabel{std::nullopt, syncId});
        }
        scheduleRelabel(id);
    }
}

// If a title goes from A to B to C before the relabel runs, the entry keeps A, because the links
// in other notes still read A. The sync id is kept to recognise the note later. Starting the timer
// is a separate step, scheduleRelabel.
void ThoughtsRepository::queuePendingRelabel(const db::Thought& stored,
                                             const std::string& oldLabel) {
    const auto known = std::find_if(pending_.begin(), pending_.end(),
                                    [&](const auto& e) { return e.first == stored.id; });
    if (known != pending_.end()) {
        return;  // the oldest label survives several quick title changes
    }
    pending_.emplace_back(stored.id, PendingRelabel{oldLabel, stored.syncId});
    persistPending();
}

void ThoughtsRepository::scheduleRelabel(std::int64_t id) {
    // emplace does not replace an existing entry, so the old timer must go first. This also
    // restarts the wait: with a delay of 2 s, calls at 0 s and 1.5 s lead to one run at 3.5 s.
    timers_.erase(id);
    timers_.emplace(id, Timer::oneShot(options_.relabelDelay, [this, id, alive = alive_] {
                        // The flag lives in its own shared object, so it can be read before `this`
                        // is touched, even when the repository is gone.
                        if (!*alive) {
                            return;
                        }
                        // The job is made first because erasing the timer ends the captured `this`
                        // and `id`; after that just the local `job` is used.
                        auto job = runDeferredRelabel(id);
                        timers_.erase(id);  // destroys this callback's timer last
                        spawn(std::move(job), "deferred backlink relabel");
                    }));
}

bool ThoughtsRepository::relabelBacklinks(db::Session& s, db::AppDatabase& database,
                                          const DateTime& now, const db::Thought& note,
                                          const std::optional<std::string>& oldLabel) {
    const std::string newLabel = linkLabelForTitle(note.title);
    // With an unknown old label this shortcut does not apply, and the linking notes are examined.
    if (oldLabel && *oldLabel == newLabel) {
        return false;
    }
    // Sensitive notes are included: their links need the new label too, and no row leaves this
    // function.
    const auto candidates = backlinksOf(s, database, note, true);
    if (candidates.empty()) {
        return false;
    }
    const auto keys = linkKeysOf(note);
    const std::string targetKey = targetLinkKeyOf(note);
    // When the old label is unknown, the new one stands in for it.
    const std::string alias = oldLabel.value_or(newLabel);
    const std::string device = db::deviceId(s, database);
    const auto& t = database.thoughts();
    bool changed = false;
    for (const db::Thought& candidate : candidates) {
        const auto content = relabelThoughtBody(candidate, keys, newLabel, targetKey, alias);
        if (!content) {
            continue;
        }
        // Body, JSON and plain text are written in one update so that the three forms of a note
        // agree, along with the version step and writer that sync relies on.
        db::ColumnMap columns;
        columns.add("body", content->body);
        columns.add("body_json", db::toSqlValue(content->bodyJson));
        columns.add("body_plaintext", content->bodyPlaintext);
        columns.add("updated_at", db::toSqlValue(now));
        columns.add("version", candidate.version + 1);
        columns.add("last_writer_device_id", device);
        // Compare-and-set on the version: a save that landed meanwhile is never overwritten.
        if (s.update(t, columns,
                     t.id.equals(candidate.id) && t.version.equals(candidate.version)) == 1) {
            // Zero updated rows means the version had moved on; that note is left as it is and
            // does not count as changed.
            changed = true;
        }
    }
    return changed;
}

// Takes over a deferred relabel of the same note: its timer is dropped and its entry removed from
// the queue, so the work is not done a second time. Unlike the deferred run, it uses the row it
// was given and passes errors on to the caller.
Task<void> ThoughtsRepository::relabelNow(db::Thought saved, std::string oldLabel) {
    timers_.erase(saved.id);
    std::optional<PendingRelabel> taken;
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const auto& e) { return e.first == saved.id; });
    if (it != pending_.end()) {
        taken = it->second;
        pending_.erase(it);
    }
    // A queued label is older than `oldLabel` and is what the links still show. With A queued and
    // a save from B to C, the search goes by A. A restored entry has no label, and that too wins
    // over `oldLabel`.
    const std::optional<std::string> label = taken ? taken->label : std::optional(oldLabel);
    ++runningRelabels_;
    auto running =
        db_.transaction([database = &db_, now = options_.clock(), saved, label](db::Session& s) {
            return relabelBacklinks(s, *database, now, saved, label);
        });
    // The error is held back so that the counter is lowered and the queue entry restored before it
    // is rethrown.
    std::exception_ptr failure;
    try {
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    --runningRelabels_;
    if (taken) {
        // A save during the wait may have queued this note again; adding a second entry would
        // break the rule of one entry per note.
        if (failure && std::none_of(pending_.begin(), pending_.end(),
                                    [&](const auto& e) { return e.first == saved.id; })) {
            pending_.emplace_back(saved.id, *taken);
        }
        persistPending();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Runs from the timer or from a flush. An entry that is already gone, for instance taken by
// relabelNow, means there is nothing to do.
Task<void> ThoughtsRepository::runDeferredRelabel(std::int64_t id) {
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const auto& e) { return e.first == id; });
    if (it == pending_.end()) {
        co_return;
    }
    // Copied before the erase, which invalidates `it`. With the entry out of the queue, a title
    // change during the run can queue a new one with its own old label.
    const PendingRelabel taken = it->second;
    pending_.erase(it);
    // A copy held by the coroutine itself, readable after the wait even if the repository no
    // longer exists.
    auto alive = alive_;
    ++runningRelabels_;
    auto running =
        db_.transaction([database = &db_, now = options_.clock(), id, taken](db::Session& s) {
            const auto& t = database->thoughts();
            // Read inside the transaction, so the new label follows the title stored now, not the
            // one at the time of queueing.
            const auto row = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
            // A different sync id means the id now belongs to another note. These cases count as
            // done: the entry is dropped, not retried. An entry without a sync id skips that
            // comparison.
            if (!row || row->deleted || (taken.syncId && taken.syncId != row->syncId)) {
                return false;
            }
            return relabelBacklinks(s, *database, now, *row, taken.label);
        });
    bool wrote = false;
    std::exception_ptr failure;
    try {
        wrote = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before members are used again, the counter included.
    if (!*alive) {
        co_return;
    }
    --runningRelabels_;
    // The entry returns to the queue but no timer is started for it here, so it waits for a flush,
    // a restore or another schedule. The error is logged and not rethrown, which lets a flush go
    // on with the next note.
    if (failure) {
        if (std::none_of(pending_.begin(), pending_.end(),
                         [&](const auto& e) { return e.first == id; })) {
            pending_.emplace_back(id, taken);
        }
        debugLog("Deferred backlink relabel failed for thought " + std::to_string(id), {}, failure);
    } else if (wrote) {
        notifyChanged();
    }
    // The store is brought up to date after the run, so a failed entry is written back with the
    // rest and a finished one disappears.
    persistPending();
}

Task<void> ThoughtsRepository::flushPendingBacklinkRelabels() {
    // The timers are cancelled first so that none fires for an entry while the loop below is
    // waiting.
    dispose();
    // The ids are taken once, and the relabels run one after another. Notes queued during the
    // flush are not part of this pass.
    for (const std::int64_t id : pendingRelabelIds()) {
        auto job = runDeferredRelabel(id);
        co_await std::move(job);
    }
}

}  // namespace kestrova::notes
