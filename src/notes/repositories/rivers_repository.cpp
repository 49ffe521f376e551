/*
 * Writes rivers, a tree of folders linked by parentRiverId, through one database transaction per
 * public method. Checks on the river, its parent and its neighbours run inside that transaction,
 * on the same state the write then changes, and a throw there skips the changed() call that
 * follows the await. Updates go through stamp(), which needs the stored version plus one, or
 * through SQL that raises the version itself. Create, update, nest and move lambdas hand back a
 * value, and for the last three false means that nothing was written and changed() is skipped.
 * Deletion sets a flag, so lookups must filter on deleted.
 */
#include "notes/repositories/rivers_repository.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notes {

namespace {

// Keyed by id so that isDescendant can climb from child to parent without a query per level, and
// so that moveRiver runs its checks against one snapshot.
std::map<std::int64_t, db::River> liveRivers(db::Session& s, const db::AppDatabase& database) {
    const auto& r = database.rivers();
    std::map<std::int64_t, db::River> out;
    for (db::River& river : s.select(r, {.where = r.deleted.equals(false)})) {
        out.emplace(river.id, std::move(river));
    }
    return out;
}

std::optional<db::River> liveRiver(db::Session& s, const db::AppDatabase& database,
                                   std::int64_t id) {
    const auto& r = database.rivers();
    return s.selectSingleOrNull(r, {.where = r.id.equals(id) && r.deleted.equals(false)});
}

// Climbs from candidate towards the root and reports whether riverId is met, counting candidate
// itself as a match. With 3 inside 2 and 2 inside 1, asking about candidate 3 and river 1 visits
// 3, 2, 1 and gives true, so 1 must not go under 3. An empty candidate means the top level, which
// is below nothing.
bool isDescendant(const std::map<std::int64_t, db::River>& rivers,
                  std::optional<std::int64_t> candidate, std::int64_t riverId) {
    if (!candidate) {
        return false;
    }
    std::set<std::int64_t> visited;
    std::optional<std::int64_t> current = candidate;
    while (current) {
        if (*current == riverId) {
            return true;
        }
        // Without the visited set, stored parents that form a loop not containing riverId would
        // keep this walk going forever.
        if (!visited.insert(*current).second) {
            return false;  // a cycle in stored data
        }
        // A parent absent from the map is deleted or unknown, and the climb ends there as if at a
        // root.
        const auto it = rivers.find(*current);
        if (it == rivers.end()) {
            return false;
        }
        current = it->second.parentRiverId;
    }
    return false;
}

// Adds the three bookkeeping columns to a partial update. The version is written as given, so the
// caller passes the stored one already raised by one.
void stamp(db::ColumnMap& c, const DateTime& now, std::int64_t version, const std::string& device) {
    c.add("updated_at", db::toSqlValue(now));
    c.add("version", version);
    c.add("last_writer_device_id", device);
}

std::string idText(std::int64_t id) {
    return std::to_string(id);
}

}  // namespace

// Only whether a river is pinned counts, not when: two pinned rivers still sort by createdAt. The
// final id comparison gives rivers with equal times a fixed order, so repeated sorts agree.
bool riverDisplayLess(const db::River& a, const db::River& b) {
    const bool pa = a.pinnedAt.has_value();
    const bool pb = b.pinnedAt.has_value();
    if (pa != pb) {
        return pa;
    }
    if (a.createdAt.epochMicros != b.createdAt.epochMicros) {
        return a.createdAt.epochMicros < b.createdAt.epochMicros;
    }
    return a.id < b.id;
}

Task<std::int64_t> RiversRepository::createRiver(std::string name, std::uint32_t color,
                                                 std::optional<std::int64_t> parentRiverId) {
    const DateTime now = clock_();
    auto creating = db_.transaction([this, name, color, parentRiverId, now](db::Session& s) {
        // Checked in the same transaction as the insert, so the parent cannot be deleted between
        // the two. No parent means a top-level river and needs no check.
        if (parentRiverId && !liveRiver(s, db_, *parentRiverId)) {
            throw RiverStateError("Parent river " + idText(*parentRiverId) + " does not exist.");
        }
        db::RiversCompanion row;
        row.colorValue = static_cast<std::int64_t>(color);
        row.parentRiverId = parentRiverId;
        row.showInHome = true;
        row.isSensitive = false;
        row.createdAt = now;
        row.updatedAt = now;
        row.syncId = db::AppDatabase::generateUuid();
        row.version = std::int64_t{1};
        row.lastWriterDeviceId = db::deviceId(s, db_);
        return s.insert(db_.rivers(), db::RiversCompanion::insert(name, row));
    });
    const std::int64_t id = co_await std::move(creating);
    changed();
    co_return id;
}

Task<void> RiversRepository::updateRiverDetails(std::int64_t riverId, RiverDetails details) {
    const DateTime now = clock_();
    auto updating = db_.transaction([this, riverId, details, now](db::Session& s) {
        const auto stored = liveRiver(s, db_, riverId);
        // A missing or deleted river is passed over silently here, whereas nestRiver and moveRiver
        // throw for it.
        if (!stored) {
            return false;
        }
        std::string name(text::trim(details.name));
        // A name that is blank after trimming keeps the stored one, so the other details can still
        // be saved.
        if (name.empty()) {
            name = stored->name;
        }
        const auto color = static_cast<std::int64_t>(details.color);
        // Compared after the name is trimmed and defaulted, so saving an unchanged form neither
        // raises the version nor calls changed().
        if (name == stored->name && stored->colorValue == color &&
            details.pinned == stored->pinnedAt.has_value() &&
            details.isSensitive == stored->isSensitive) {
            return false;
        }
        db::ColumnMap c;
        c.add("name", name);
        c.add("color_value", color);
        // A river that is already pinned keeps its first pin time; now is used only when the pin
        // is new, and unpinning writes NULL.
        c.add("pinned_at", details.pinned ? db::toSqlValue(stored->pinnedAt.value_or(now))
                                          : db::SqlValue(nullptr));
        c.add("is_sensitive", db::toSqlValue(details.isSensitive));
        stamp(c, now, stored->version + 1, db::deviceId(s, db_));
        const auto& r = db_.rivers();
        s.update(r, c, r.id.equals(riverId));
        return true;
    });
    if (co_await std::move(updating)) {
        changed();
    }
}

// Changes the parent but leaves created_at alone, so the river's place among its new siblings
// follows from the time it already had. Use moveRiver to choose the place.
Task<void> RiversRepository::nestRiver(std::int64_t parentRiverId, std::int64_t riverId) {
    if (parentRiverId == riverId) {
        throw RiverStateError("A river cannot be nested inside itself.");
    }
    const DateTime now = clock_();
    auto nesting = db_.transaction([this, parentRiverId, riverId, now](db::Session& s) {
        const auto river = liveRiver(s, db_, riverId);
        if (!river) {
            throw RiverStateError("River " + idText(riverId) + " does not exist.");
        }
        if (!liveRiver(s, db_, parentRiverId)) {
            throw RiverStateError("Target river " + idText(parentRiverId) + " does not exist.");
        }
        if (river->parentRiverId == parentRiverId) {
            return false;
        }
        // This check comes before the write because a river placed under its own descendant would
        // form a loop cut off from the root.
        if (isDescendant(liveRivers(s, db_), parentRiverId, riverId)) {
            throw RiverStateError("Cannot move river into one of its descendants.");
        }
        db::ColumnMap c;
        c.add("parent_river_id", parentRiverId);
        c.add("show_in_home", db::toSqlValue(river->showInHome));
        stamp(c, now, river->version + 1, db::deviceId(s, db_));
        const auto& r = db_.rivers();
        s.update(r, c, r.id.equals(riverId));
        return true;
    });
    if (co_await std::move(nesting)) {
        changed();
    }
}

// Places a river under a parent, or at the top level when parentRiverId is empty, just before
// beforeRiverId or last when that is empty. The order is stored by giving the whole sibling group
// new created_at values, so siblings that did not move are rewritten too.
Task<void> RiversRepository::moveRiver(std::optional<std::int64_t> parentRiverId,
                                       std::int64_t riverId, bool showInHome,
                                       std::optional<std::int64_t> beforeRiverId) {
    // An empty optional never equals an id, so a move to the top level passes this test, as a move
    // without an anchor passes the next.
    if (parentRiverId == riverId) {
        throw RiverStateError("A river cannot be nested inside itself.");
    }
    if (beforeRiverId == riverId) {
        throw RiverStateError("A river cannot be inserted before itself.");
    }
    const DateTime now = clock_();
    auto moving = db_.transaction([this, parentRiverId, riverId, showInHome, beforeRiverId,
                                   now](db::Session& s) {
        const auto rivers = liveRivers(s, db_);
        const auto moved = rivers.find(riverId);
        if (moved == rivers.end()) {
            throw RiverStateError("River " + idText(riverId) + " does not exist.");
        }
        if (parentRiverId && !rivers.contains(*parentRiverId)) {
            throw RiverStateError("Target river " + idText(*parentRiverId) + " does not exist.");
        }
        if (beforeRiverId) {
            const auto anchor = rivers.find(*beforeRiverId);
            if (anchor == rivers.end()) {
                throw RiverStateError("Insertion anchor river " + idText(*beforeRiverId) +
                                      " does not exist.");
            }
            // Together with the refusal of beforeRiverId == riverId above, this guarantees that
            // the anchor is among the siblings, so the later find_if cannot come back
            // empty-handed.
            if (anchor->second.parentRiverId != parentRiverId) {
                throw RiverStateError("Insertion anchor river " + idText(*beforeRiverId) +
                                      " is not in target parent.");
            }
        }
        if (isDescendant(rivers, parentRiverId, riverId)) {
            throw RiverStateError("Cannot move river into one of its descendants.");
        }
        // siblings leaves out the moved river and is the base for the new order; current keeps it
        // if it already lives here and shows the order before the move.
        std::vector<db::River> siblings;
        std::vector<db::River> current;
        for (const auto& [id, river] : rivers) {
            if (river.parentRiverId == parentRiverId) {
                current.push_back(river);
                if (id != riverId) {
                    siblings.push_back(river);
                }
            }
        }
        std::sort(siblings.begin(), siblings.end(), riverDisplayLess);
        std::sort(current.begin(), current.end(), riverDisplayLess);
        std::size_t index = siblings.size();
        if (beforeRiverId) {
            const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const db::River& r) {
                return r.id == *beforeRiverId;
            });
            index = static_cast<std::size_t>(at - siblings.begin());
        }
        std::vector<std::int64_t> order;
        for (const db::River& r : siblings) {
            order.push_back(r.id);
        }
        // With siblings 1, 2 and river 3 moved before 1, index is 0 and order becomes 3, 1, 2.
        // Without an anchor, index is the sibling count and the river goes last.
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), riverId);
        // Moving 2 before 3 in the list 1, 2, 3 rebuilds the same list, so nothing is written. A
        // new parent or a different showInHome must be written even if the order would match.
        if (moved->second.parentRiverId == parentRiverId &&
            moved->second.showInHome == showInHome) {
            std::vector<std::int64_t> before;
            for (const db::River& r : current) {
                before.push_back(r.id);
            }
            if (before == order) {
                return false;
            }
        }
        const std::string device = db::deviceId(s, db_);
        const auto count = static_cast<std::int64_t>(order.size());
        // Three rivers get now minus 3, 2 and 1 seconds. All of them lie before now, so a river
        // created later sorts after them, and the distinct times leave no tie for the id to
        // settle. Pinned rivers still come first whatever their time.
        const DateTime base = now.subtract(std::chrono::seconds(count));
        const auto& r = db_.rivers();
        for (std::size_t i = 0; i < order.size(); ++i) {
            const db::River& river = rivers.at(order[i]);
            db::ColumnMap c;
            c.add("created_at",
                  db::toSqlValue(base.add(std::chrono::seconds(static_cast<std::int64_t>(i)))));
            // The other siblings change only their created_at and bookkeeping; each raises its own
            // version, not the moved river's.
            if (river.id == riverId) {
                c.add("parent_river_id", db::toSqlValue(parentRiverId));
                c.add("show_in_home", db::toSqlValue(showInHome));
            }
            stamp(c, now, river.version + 1, device);
            s.update(r, c, r.id.equals(river.id));
        }
        return true;
    });
    if (co_await std::move(moving)) {
        changed();
    }
}

// Detaches the notes and direct children, then marks the river deleted, all in one transaction.
// Deeper folders stay inside their own parents. The CASE in both updates can only switch
// is_sensitive on: a row that is already sensitive stays so when the folder is not.
Task<void> RiversRepository::deleteRiver(std::int64_t riverId) {
    const DateTime now = clock_();
    auto deleting = db_.transaction([this, riverId, now](db::Session& s) {
        const std::string device = db::deviceId(s, db_);
        // Computed before anything moves: a note that is hidden only because of this folder (or
        // one above it) must not surface once it has no folder.
        const bool folderSensitive = sensitive::isRiverInSensitiveScope(s, riverId);
        const bool childrenStaySensitive = folderSensitive;
        s.customUpdate(
            "UPDATE thoughts SET river_id = NULL,"
            " is_sensitive = CASE WHEN ?2 THEN 1 ELSE is_sensitive END,"
            " updated_at = ?3, version = version + 1, last_writer_device_id = ?4"
            " WHERE river_id = ?1 AND deleted = 0",
            {riverId, db::toSqlValue(folderSensitive), db::toSqlValue(now), device},
            {{"thoughts", db::UpdateKind::update}});
        // Sub-folders that were sensitive through this folder keep their own flag.
        s.customUpdate(
            "UPDATE rivers SET parent_river_id = NULL,"
            " is_sensitive = CASE WHEN ?2 THEN 1 ELSE is_sensitive END,"
            " updated_at = ?3, version = version + 1, last_writer_device_id = ?4"
            " WHERE parent_river_id = ?1 AND deleted = 0",
            {riverId, db::toSqlValue(childrenStaySensitive), db::toSqlValue(now), device},
            {{"rivers", db::UpdateKind::update}});
        // The deleted = 0 condition keeps a repeated delete from raising the version of a river
        // that is already deleted.
        s.customUpdate(
            "UPDATE rivers SET deleted = 1, updated_at = ?2, version = version + 1,"
            " last_writer_device_id = ?3 WHERE id = ?1 AND deleted = 0",
            {riverId, db::toSqlValue(now), device}, {{"rivers", db::UpdateKind::update}});
    });
    co_await std::move(deleting);
    changed();
}

// Switches show_in_home on for live top-level rivers that have it off. created_at is not touched,
// so their order stays as it was.
Task<void> RiversRepository::ensureRootRiversShownInHome() {
    const DateTime now = clock_();
    auto repairing = db_.transaction([this, now](db::Session& s) {
        const auto& r = db_.rivers();
        const auto hidden =
            s.select(r, {.where = r.parentRiverId.isNull() && r.showInHome.equals(false) &&
                                  r.deleted.equals(false)});
        if (hidden.empty()) {
            return;
        }
        const std::string device = db::deviceId(s, db_);
        for (const db::River& river : hidden) {
            db::ColumnMap c;
            c.add("show_in_home", db::toSqlValue(true));
            stamp(c, now, river.version + 1, device);
            s.update(r, c, r.id.equals(river.id));
        }
    });
    co_await std::move(repairing);
    changed();
}

}  // namespace kestrova::notes
