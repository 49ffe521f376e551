/*
 * Copies an insight's text fields and version, tells whether a row still matches that copy, and
 * writes the copy back under a version check. The restore works out which version the row should
 * hold, compares it with a fresh read, and has the write compare again in its transaction. A
 * mismatch at either point yields changedElsewhere.
 */
#include "features/insights/services/insight_snapshot_restore.h"

#include <stdexcept>

namespace kestrova::insights {

namespace {

// Raised inside the write's transaction when the row moved on, so nothing is written.
class RowMovedOn : public std::runtime_error {
  public:
    RowMovedOn() : std::runtime_error("the insight changed since it was read") {}
};

}  // namespace

InsightSnapshot InsightSnapshot::of(const db::Thought& insight) {
    InsightSnapshot s;
    s.taken = true;
    s.title = insight.title;
    s.body = insight.body;
    s.bodyJson = insight.bodyJson;
    s.bodyPlaintext = insight.bodyPlaintext;
    s.bodyFormat = insight.bodyFormat;
    s.version = insight.version;
    return s;
}

bool insightChangedSince(const InsightSnapshot& snapshot, const std::optional<db::Thought>& row) {
    if (!row) {
        return false;
    }
    // The version is left out: a row edited and then returned to the same text has a higher
    // version yet counts as unchanged.
    return row->title != snapshot.title || row->body != snapshot.body ||
           row->bodyPlaintext != snapshot.bodyPlaintext || row->bodyFormat != snapshot.bodyFormat ||
           row->bodyJson.value_or("") != snapshot.bodyJson.value_or("");
}

// Opening at 5 with saves 5, 6, 6, 7 skips the 5 and ends at 7. Saves 6, 8 give none, because 7
// belongs to another writer. No saves give the opening version.
std::optional<std::int64_t> versionAfterOwnSaves(std::int64_t opening,
                                                 const std::vector<std::int64_t>& ownSaves) {
    std::int64_t version = opening;
    for (const std::int64_t saved : ownSaves) {
        if (saved <= opening) {
            continue;  // stored before the snapshot was read
        }
        if (saved != version && saved != version + 1) {
            return std::nullopt;
        }
        version = saved;
    }
    return version;
}

// The snapshot and the saves are taken by value so they live in the coroutine across its
// suspensions; the repository is a reference and must outlive the task.
Task<RestoreOutcome> restoreInsightSnapshot(notes::ThoughtsRepository& thoughts,
                                            std::int64_t insightId, InsightSnapshot snapshot,
                                            std::vector<std::int64_t> ownSaves) {
    if (!snapshot.taken) {
        co_return RestoreOutcome::notTaken;
    }
    const auto expected = versionAfterOwnSaves(snapshot.version, ownSaves);
    auto reading = thoughts.getThoughtById(insightId);
    const std::optional<db::Thought> row = co_await std::move(reading);
    if (!row) {
        co_return RestoreOutcome::missing;
    }
    // A row flagged deleted is reported as changedElsewhere; `missing` is kept for a row that
    // cannot be read at all.
    if (!expected || row->version != *expected || row->deleted) {
        co_return RestoreOutcome::changedElsewhere;
    }
    // Starting from the row just read keeps its current values in the fields the snapshot does not
    // cover.
    db::Thought restored = *row;
    restored.title = snapshot.title;
    restored.body = snapshot.body;
    restored.bodyJson = snapshot.bodyJson;
    restored.bodyFormat = snapshot.bodyFormat;
    restored.bodyPlaintext = snapshot.bodyPlaintext;
    const std::int64_t base = *expected;
    // The read above and the write are two trips to the database: the write checks again.
    notes::WithinSave check = [base](db::Session&, const db::Thought& written) {
        // With base 7, a written version of 7 or 8 passes. If another writer reached 8 in between,
        // this write becomes 9 and throws.
        if (written.version != base + 1 && written.version != base) {
            throw RowMovedOn();
        }
    };
    bool movedOn = false;
    try {
        auto writing = thoughts.updateThoughtFields(std::move(restored), *row, std::move(check));
        co_await std::move(writing);
    } catch (const RowMovedOn&) {
        movedOn = true;
    }
    co_return movedOn ? RestoreOutcome::changedElsewhere : RestoreOutcome::restored;
}

}  // namespace kestrova::insights
