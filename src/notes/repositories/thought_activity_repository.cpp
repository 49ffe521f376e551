/*
 * Keeps one activity row per note and refreshes its score whenever an edit, an open or reading
 * time is recorded. Each of these passes a transform to updateActivity, which finds the note, gets
 * its row from ensureActivity, applies the transform, computes the score from the result and
 * writes it back. Overloads taking a session join the caller's transaction, and the others start
 * their own. Opens and reading time also go to the recorder, in the same transaction and only if
 * the activity was written.
 */
#include "notes/repositories/thought_activity_repository.h"

#include <algorithm>
#include <cmath>

#include "db/tables/sync_metadata.h"
#include "db/tables/thought_activities.h"
#include "notes/logic/hot_score.h"

namespace kestrova::notes {

// Returns the note's single activity row, creating it if there is none and deleting surplus ones,
// so a call can write even when the caller only wants to read.
db::ThoughtActivity ThoughtActivityRepository::ensureActivity(db::Session& session,
                                                              std::int64_t thoughtId) {
    return session.transaction([&](db::Session& s) {
        const auto& t = db_.thoughtActivities();
        auto rows = s.select(t, {.where = t.thoughtId.equals(thoughtId)});
        if (rows.empty()) {
            const DateTime now = clock_();
            db::ThoughtActivitiesCompanion seed;
            seed.syncId = db::AppDatabase::generateUuid();
            seed.createdAt = now;
            seed.updatedAt = now;
            seed.lastWriterDeviceId = db::deviceId(s, db_);
            seed.version = std::int64_t{1};
            const std::int64_t id =
                s.insert(t, db::ThoughtActivitiesCompanion::insert(thoughtId, seed));
            // Read back by id so that the caller gets the row as the database holds it, including
            // columns the seed did not set.
            return s.selectSingle(t, {.where = t.id.equals(id)});
        }
        // Puts the row to keep first: latest update, then highest version, then highest id. Of
        // rows 4 and 7 with equal time and version, 7 stays. The id makes the choice independent
        // of the order in which the rows were read.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            if (a.updatedAt != b.updatedAt) {
                return a.updatedAt > b.updatedAt;
            }
            if (a.version != b.version) {
                return a.version > b.version;
            }
            return a.id > b.id;
        });
        for (std::size_t i = 1; i < rows.size(); ++i) {
            s.deleteWhere(t, t.id.equals(rows[i].id));
        }
        return rows.front();
    });
}

// Returns false only when the note does not exist. A caller that passes known vouches for the
// note: it is not looked up again, and it must stay alive for the whole call.
bool ThoughtActivityRepository::updateActivity(
    db::Session& session, std::int64_t thoughtId,
    const std::function<db::ThoughtActivity(const db::ThoughtActivity&, const DateTime&,
                                            const std::string&)>& transform,
    const db::Thought* known) {
    // A note that is gone (deleted, or the tables emptied by a sign-out or a wipe while its
    // editor was open) gets no activity: no row is made for it and nothing is written.
    std::optional<db::Thought> read;
    if (known == nullptr) {
        const auto& notes = db_.thoughts();
        read = session.selectSingleOrNull(notes, {.where = notes.id.equals(thoughtId)});
        if (!read) {
            return false;
        }
    }
    const db::Thought* note = known != nullptr ? known : &*read;
    // Must come after the note check, since it would create a row for a missing note.
    const db::ThoughtActivity activity = ensureActivity(session, thoughtId);
    const std::string device = db::deviceId(session, db_);
    db::ThoughtActivity updated = transform(activity, clock_(), device);
    updated.lastWriterDeviceId = device;
    // Computed after the transform, and as of the updatedAt it left, so the score reflects the
    // event being recorded.
    const double score = computeHotScore(*note, updated, updated.updatedAt).score;
    updated.decayedScore = db::storedDecayedScore(score);
    auto columns = updated.toCompanion();
    // The row's identity and creation time are left out of the update, so a transform cannot
    // change them.
    columns.id = db::ColumnValue<std::int64_t>::absent();
    columns.createdAt = db::ColumnValue<DateTime>::absent();
    const auto& t = db_.thoughtActivities();
    // Nullable columns cleared by the transform must be written as NULL, not skipped.
    columns.dailyCharBuckets = updated.dailyCharBuckets;
    columns.lastEditedAt = updated.lastEditedAt;
    columns.lastOpenedAt = updated.lastOpenedAt;
    session.update(t, columns, t.id.equals(activity.id));
    return true;
}

namespace {

db::ThoughtActivity editRecorded(const db::ThoughtActivity& row, std::int64_t charsAdded,
                                 const DateTime& now, const std::string& device) {
    // A save that removes text has a negative count; minus 30 is recorded as an edit with 0
    // characters added, so totals do not shrink.
    return db::recordActivityEdit(row, std::max<std::int64_t>(0, charsAdded), now, device);
}

}  // namespace

void ThoughtActivityRepository::recordEdit(db::Session& session, std::int64_t thoughtId,
                                           std::int64_t charsAdded) {
    updateActivity(session, thoughtId,
                   [charsAdded](const db::ThoughtActivity& row, const DateTime& now,
                                const std::string& device) {
                       return editRecorded(row, charsAdded, now, device);
                   });
}

// The given note feeds the score directly, so it should hold the values just saved rather than
// those from before.
void ThoughtActivityRepository::recordEdit(db::Session& session, const db::Thought& note,
                                           std::int64_t charsAdded) {
    // A save's bookkeeping: the note's whole row (three body forms) was read for the save and
    // written a moment ago in the same transaction.
    updateActivity(
        session, note.id,
        [charsAdded](const db::ThoughtActivity& row, const DateTime& now,
                     const std::string& device) {
            return editRecorded(row, charsAdded, now, device);
        },
        &note);
}

Task<db::ThoughtActivity> ThoughtActivityRepository::ensureActivity(std::int64_t thoughtId) {
    // Uses run rather than transaction because the session overload opens a transaction itself.
    return db_.run([this, thoughtId](db::Session& s) { return ensureActivity(s, thoughtId); });
}

Task<void> ThoughtActivityRepository::recordEdit(std::int64_t thoughtId, std::int64_t charsAdded) {
    return db_.transaction(
        [this, thoughtId, charsAdded](db::Session& s) { recordEdit(s, thoughtId, charsAdded); });
}

Task<void> ThoughtActivityRepository::recordOpened(std::int64_t thoughtId) {
    return db_.transaction([this, thoughtId](db::Session& s) {
        const bool written = updateActivity(
            s, thoughtId,
            [](const db::ThoughtActivity& row, const DateTime& now, const std::string& device) {
                return db::recordActivityOpen(row, now, device);
            });
        // An open of a note that no longer exists is not counted.
        if (written && recorder_ != nullptr) {
            recorder_->recordOpen(s, thoughtId);
        }
    });
}

Task<void> ThoughtActivityRepository::recordReadTime(std::int64_t thoughtId,
                                                     std::chrono::microseconds duration) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration);
    // The conversion cuts off fractions: 999 microseconds become 0 ms and end here without a
    // transaction, while 1500 become 1 ms. The function is not itself a coroutine, so it returns
    // an already empty task from a small one.
    if (ms.count() <= 0) {
        return []() -> Task<void> { co_return; }();
    }
    return db_.transaction([this, thoughtId, ms](db::Session& s) {
        bool changed = false;
        const bool written =
            updateActivity(s, thoughtId,
                           [ms, &changed](const db::ThoughtActivity& row, const DateTime& now,
                                          const std::string& device) {
                               // No result means the reading changes nothing. The row is then
                               // handed back as it was, because updateActivity needs one to score,
                               // and changed stays false so that the recorder does not count the
                               // time.
                               auto next = db::recordActivityReading(row, ms.count(), now, device);
                               changed = next.has_value();
                               return next.value_or(row);
                           });
        if (written && changed && recorder_ != nullptr) {
            recorder_->recordReadTime(s, ms, thoughtId);
        }
    });
}

}  // namespace kestrova::notes
