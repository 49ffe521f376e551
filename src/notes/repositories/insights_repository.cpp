/*
 * Stores insights and their sources as rows of one `thoughts` table, where a source points to its
 * insight through insight_id. A change reads the clock first, then opens a transaction that reads
 * the rows, checks them and writes through column maps finished by `stamp`. Detaching has two
 * steps: `syncSourceLinks` repairs the siblings and the insight, then `clearSource` empties the
 * source's own link columns. Both compute new versions from row snapshots, so a row already
 * written in the same transaction must be read again before a second write. Readers see live rows
 * only and sort them in memory with `sortSources`.
 */
#include "notes/repositories/insights_repository.h"

#include <algorithm>

#include "db/tables/sync_metadata.h"
#include "db/tables/thought_visibility.h"
#include "notes/services/insight_citation_cleanup.h"

namespace kestrova::notes {

namespace {

// Adds the bookkeeping columns to an update that is about to be written. `version` is the new
// value, not the old one, so callers pass the row's version + 1: a row read at 7 is stamped 8.
void stamp(db::ColumnMap& columns, const DateTime& now, std::int64_t version,
           const std::string& device) {
    columns.add("updated_at", db::toSqlValue(now));
    columns.add("version", db::toSqlValue(version));
    columns.add("last_writer_device_id", db::toSqlValue(device));
}

std::string idText(std::int64_t id) {
    return std::to_string(id);
}

// Flagged itself, or filed in a sensitive folder or one of its live sub-folders.
bool isSensitiveNote(db::Session& s, std::int64_t id) {
    // The scope fragment has to bring its own parentheses, because the two that close after it
    // belong to the groups opened here. It must also hold no placeholder, since only the id is
    // bound. The river_id test keeps an unfiled note out of the folder check, so such a note
    // counts only through its own flag.
    const std::string sql =
        "SELECT id FROM thoughts WHERE id = ? AND (is_sensitive = 1 OR "
        "(river_id IS NOT NULL AND river_id IN " +
        db::sensitiveRiverScopeSql() + ")) LIMIT 1";
    return !s.select(sql, {db::SqlValue(id)}).empty();
}

// Resets every column that describes the note as a source, so it is an ordinary note again.
// Clearing ingested_at also means that `markIngested` answers true once more if the note is
// attached and processed later. The new version comes from the `source` snapshot, so the row must
// not have been written since it was read.
void clearSource(db::Session& s, const db::AppDatabase& database, const db::Thought& source,
                 const DateTime& now, const std::string& device) {
    const auto& t = database.thoughts();
    db::ColumnMap columns;
    columns.add("insight_id", db::SqlValue(nullptr));
    columns.add("source_quote", db::SqlValue(nullptr));
    columns.add("source_citation_number", db::SqlValue(nullptr));
    columns.add("absorbed_at", db::SqlValue(nullptr));
    columns.add("ingested_at", db::SqlValue(nullptr));
    columns.add("source_quick_absorbed", db::toSqlValue(false));
    stamp(columns, now, source.version + 1, device);
    s.update(t, columns, t.id.equals(source.id));
}

}  // namespace

// Works inside the caller's session, so these writes stand or fall with the caller's own
// transaction.
std::vector<db::Thought> InsightsRepository::tombstoneInsight(db::Session& s,
                                                              const db::AppDatabase& database,
                                                              const std::string& device,
                                                              std::int64_t insightId,
                                                              const DateTime& now) {
    const auto& t = database.thoughts();
    std::vector<db::Thought> changed =
        s.select(t, {.where = t.insightId.equals(insightId) && t.deleted.equals(false)});
    // Writes only to the database and leaves the struct alone, which is why the returned rows
    // still show deleted as false and the old version. insight_id is not among the columns, so a
    // tombstoned source still tells which insight it belonged to.
    const auto tombstone = [&](const db::Thought& row) {
        db::ColumnMap columns;
        columns.add("deleted", db::toSqlValue(true));
        stamp(columns, now, row.version + 1, device);
        s.update(t, columns, t.id.equals(row.id));
    };
    for (const db::Thought& source : changed) {
        tombstone(source);
    }
    // Read on its own because the first query finds rows that point to the insight, not the
    // insight itself. It is appended only after the loop, as growing `changed` during the
    // iteration would invalidate the iterators.
    const auto insight = s.selectSingleOrNull(t, {.where = t.id.equals(insightId)});
    if (insight && !insight->deleted) {
        tombstone(*insight);
        changed.push_back(*insight);
    }
    return changed;
}

// Sources numbered 2, none and 1 come out as none, 1, 2. The sort is stable, so rows that tie on
// number and creation time keep the order they came in.
void sortSources(std::vector<db::Thought>& sources) {
    std::stable_sort(
        sources.begin(), sources.end(), [](const db::Thought& a, const db::Thought& b) {
            if (a.sourceCitationNumber.has_value() != b.sourceCitationNumber.has_value()) {
                return !a.sourceCitationNumber.has_value();
            }
            // Past the first test both rows have a number or neither has, so testing `a` is enough
            // to read both. Two unnumbered rows, or two with the same number, fall through to the
            // creation time.
            if (a.sourceCitationNumber && *a.sourceCitationNumber != *b.sourceCitationNumber) {
                return *a.sourceCitationNumber < *b.sourceCitationNumber;
            }
            return a.createdAt.epochMicros < b.createdAt.epochMicros;
        });
}

// Does not write the source row: the query for `others` leaves it out by id. The caller's snapshot
// therefore stays current for the `clearSource` or delete that follows.
void InsightsRepository::syncSourceLinks(db::Session& s, const db::AppDatabase& database,
                                         const std::string& device, const DateTime& now,
                                         const db::Thought& source) {
    if (!source.insightId) {
        return;
    }
    const auto& t = database.thoughts();
    const auto others =
        s.select(t, {.where = t.insightId.equals(*source.insightId) && t.deleted.equals(false) &&
                              t.id.notEquals(source.id)});
    // Maps each old citation number to its new one, with nullopt for a citation that goes away.
    // With sources 1, 2 and 3, removing 2 gives 2 to nullopt and 3 to 2, while 1 has no entry
    // because it does not move. An unnumbered source leaves the map empty, and then neither the
    // siblings nor the insight's body change.
    CitationRenumber renumber;
    if (const auto removed = source.sourceCitationNumber) {
        renumber[*removed] = std::nullopt;
        for (const db::Thought& other : others) {
            if (other.sourceCitationNumber && *other.sourceCitationNumber > *removed) {
                renumber[*other.sourceCitationNumber] = *other.sourceCitationNumber - 1;
                db::ColumnMap columns;
                columns.add("source_citation_number", *other.sourceCitationNumber - 1);
                stamp(columns, now, other.version + 1, device);
                s.update(t, columns, t.id.equals(other.id));
            }
        }
    }
    const auto insight = s.selectSingleOrNull(t, {.where = t.id.equals(*source.insightId)});
    if (!insight || insight->deleted) {
        return;
    }
    // Uses the same map as the sibling rows, so the numbers in the text and the numbers on the
    // sources move together.
    const auto cleanup =
        renumber.empty() ? std::nullopt : buildInsightBodyCleanup(*insight, renumber);
    // `others` holds live rows without the departing source, so empty means that this was the last
    // one. An insight with no text change and no demotion is not written, and its version stays as
    // it is.
    const bool demote = others.empty() && insight->isInsight;
    if (!cleanup && !demote) {
        return;
    }
    db::ColumnMap columns;
    if (cleanup) {
        columns.add("body", db::toSqlValue(cleanup->body));
        columns.add("body_json", db::toSqlValue(cleanup->bodyJson));
        columns.add("body_format", db::toSqlValue(cleanup->bodyFormat));
        columns.add("body_plaintext", db::toSqlValue(cleanup->bodyPlaintext));
    }
    if (demote) {
        columns.add("is_insight", db::toSqlValue(false));
    }
    stamp(columns, now, insight->version + 1, device);
    s.update(t, columns, t.id.equals(insight->id));
}

Task<PromoteToInsightResult> InsightsRepository::promoteToInsight(std::int64_t sourceId,
                                                                  std::int64_t targetId) {
    // Checked before the transaction opens, so a self drop reads and writes no row.
    if (sourceId == targetId) {
        throw std::invalid_argument("Cannot drop a thought onto itself.");
    }
    const DateTime now = clock_();
    co_return co_await db_.transaction([this, sourceId, targetId, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const auto target = s.selectSingleOrNull(t, {.where = t.id.equals(targetId)});
        if (!target) {
            throw InsightStateError("Target thought " + idText(targetId) + " not found.");
        }
        const auto source = s.selectSingleOrNull(t, {.where = t.id.equals(sourceId)});
        if (!source) {
            throw InsightStateError("Source thought " + idText(sourceId) + " not found.");
        }
        if (source->isInsight) {
            throw InsightStateError("Source thought " + idText(sourceId) +
                                    " is itself an insight; nested insights are not supported "
                                    "yet.");
        }
        // Dropping the same source on the same target again is answered without a write, so no
        // version goes up. A link to another insight is refused rather than moved, because moving
        // it here would skip the renumbering that `syncSourceLinks` does for the old insight.
        if (source->insightId) {
            if (*source->insightId == targetId) {
                return PromoteToInsightResult{target->isInsight, true};
            }
            throw InsightStateError("Source thought " + idText(sourceId) +
                                    " is already absorbed into insight " +
                                    idText(*source->insightId) + "; detach it first.");
        }
        // All refusals lie above this point, so a throw from them comes before the first write.
        const std::string device = db::deviceId(s, db_);
        db::ColumnMap targetColumns;
        // A target that is already an insight gets only the stamp: its version still rises, for
        // example from 4 to 5, because it gained a source.
        if (!target->isInsight) {
            targetColumns.add("is_insight", db::toSqlValue(true));
        }
        stamp(targetColumns, now, target->version + 1, device);
        s.update(t, targetColumns, t.id.equals(targetId));

        // A new source starts without quote or number and as quick-absorbed.
        // `ensureCitationNumber` gives the number later, and `markIngested` then drops the
        // quick-absorbed flag.
        db::ColumnMap sourceColumns;
        sourceColumns.add("insight_id", targetId);
        sourceColumns.add("source_quote", db::SqlValue(nullptr));
        sourceColumns.add("source_citation_number", db::SqlValue(nullptr));
        sourceColumns.add("source_quick_absorbed", db::toSqlValue(true));
        sourceColumns.add("absorbed_at", db::toSqlValue(now));
        stamp(sourceColumns, now, source->version + 1, device);
        s.update(t, sourceColumns, t.id.equals(sourceId));

        // A sensitive note must not become readable through an insight that is not.
        if (isSensitiveNote(s, sourceId)) {
            // Read again because the target was already written above. If it was at version 4, the
            // row is now at 5 and this write must give 6; using the old `target` would write 5 a
            // second time.
            const auto insight = s.selectSingleOrNull(t, {.where = t.id.equals(targetId)});
            if (insight && !insight->isSensitive) {
                db::ColumnMap columns;
                columns.add("is_sensitive", db::toSqlValue(true));
                stamp(columns, now, insight->version + 1, device);
                s.update(t, columns, t.id.equals(targetId));
            }
        }
        // `target` is still the snapshot from before the writes, so this tells whether it was an
        // insight before the drop.
        return PromoteToInsightResult{target->isInsight, false};
    });
}

Task<void> InsightsRepository::undoPromote(std::int64_t insightId, std::int64_t sourceId) {
    const DateTime now = clock_();
    co_await db_.transaction([this, insightId, sourceId, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const auto source = s.selectSingleOrNull(t, {.where = t.id.equals(sourceId)});
        // An empty insight_id compares unequal to any id, so a note that is already detached
        // returns here too, as does one that has moved to another insight.
        if (!source || source->insightId != insightId) {
            return;
        }
        const std::string device = db::deviceId(s, db_);
        // Runs before the columns are cleared, in the same transaction, so the numbers, the
        // insight's text and the link change together or not at all.
        syncSourceLinks(s, db_, device, now, *source);
        clearSource(s, db_, *source, now, device);
    });
}

// Takes no insight id and so has no membership check like the one in `undoPromote`; the link is
// read from the row itself.
Task<void> InsightsRepository::removeSource(std::int64_t sourceId) {
    const DateTime now = clock_();
    co_await db_.transaction([this, sourceId, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const auto source = s.selectSingleOrNull(t, {.where = t.id.equals(sourceId)});
        if (!source) {
            return;
        }
        const std::string device = db::deviceId(s, db_);
        syncSourceLinks(s, db_, device, now, *source);
        clearSource(s, db_, *source, now, device);
    });
}

Task<std::vector<db::Thought>> InsightsRepository::getSources(std::int64_t insightId) {
    auto sources = co_await db_.run([this, insightId](db::Session& s) {
        const auto& t = db_.thoughts();
        return s.select(t, {.where = t.insightId.equals(insightId) && t.deleted.equals(false)});
    });
    sortSources(sources);
    co_return sources;
}

Stream<std::vector<db::Thought>> InsightsRepository::watchSources(std::int64_t insightId) {
    const auto& t = db_.thoughts();
    return db_.watch(t, {.where = t.insightId.equals(insightId) && t.deleted.equals(false)})
        .map([](const std::vector<db::Thought>& rows) {
            // The emitted rows are const, so the sort needs its own copy.
            std::vector<db::Thought> sources = rows;
            sortSources(sources);
            return sources;
        });
}

Stream<std::map<std::int64_t, int>> InsightsRepository::watchSourceCounts() {
    // Grouping yields one row per insight, so no map entry is overwritten below.
    auto rows = db_.watchCustom(
        "SELECT insight_id, COUNT(*) AS c FROM thoughts "
        "WHERE insight_id IS NOT NULL AND deleted = 0 GROUP BY insight_id",
        {}, {"thoughts"});
    return rows.map([](const std::vector<db::ResultRow>& emitted) {
        std::map<std::int64_t, int> byInsight;
        for (const db::ResultRow& row : emitted) {
            byInsight[row.read<std::int64_t>("insight_id")] =
                static_cast<int>(row.read<std::int64_t>("c"));
        }
        return byInsight;
    });
}

// Calling it again returns the stored number without a write. Finding the highest number and
// storing the next one happen in one transaction, so both rest on the same state.
Task<int> InsightsRepository::ensureCitationNumber(std::int64_t sourceId) {
    const DateTime now = clock_();
    co_return co_await db_.transaction([this, sourceId, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const auto source = s.selectSingleOrNull(t, {.where = t.id.equals(sourceId)});
        if (!source) {
            throw InsightStateError("Source thought " + idText(sourceId) + " not found.");
        }
        if (source->sourceCitationNumber) {
            return static_cast<int>(*source->sourceCitationNumber);
        }
        if (!source->insightId) {
            throw InsightStateError("Cannot assign citation number to detached source " +
                                    idText(sourceId) + ".");
        }
        // Unnumbered siblings, the source itself among them, count as 0. The first number is
        // therefore 1, and sources numbered 1 and 3 lead to 4: a gap is not filled.
        std::int64_t highest = 0;
        for (const db::Thought& sibling : s.select(
                 t, {.where = t.insightId.equals(*source->insightId) && t.deleted.equals(false)})) {
            highest = std::max(highest, sibling.sourceCitationNumber.value_or(0));
        }
        const std::int64_t number = highest + 1;
        db::ColumnMap columns;
        columns.add("source_citation_number", number);
        stamp(columns, now, source->version + 1, db::deviceId(s, db_));
        s.update(t, columns, t.id.equals(sourceId));
        return static_cast<int>(number);
    });
}

Task<bool> InsightsRepository::markIngested(std::int64_t sourceId) {
    const DateTime now = clock_();
    co_return co_await db_.transaction([this, sourceId, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const auto source = s.selectSingleOrNull(t, {.where = t.id.equals(sourceId)});
        if (!source) {
            return false;
        }
        // Only the first call sets ingested_at, so the original time survives repeats. A later
        // call still stamps the row and raises its version, but answers false.
        const bool first = !source->ingestedAt.has_value();
        db::ColumnMap columns;
        if (first) {
            columns.add("ingested_at", db::toSqlValue(now));
            // A source with a number loses the quick-absorbed flag; one without a number keeps the
            // value it had.
            columns.add("source_quick_absorbed",
                        db::toSqlValue(source->sourceCitationNumber.has_value()
                                           ? false
                                           : source->sourceQuickAbsorbed));
        }
        stamp(columns, now, source->version + 1, db::deviceId(s, db_));
        s.update(t, columns, t.id.equals(sourceId));
        return first;
    });
}

}  // namespace kestrova::notes
