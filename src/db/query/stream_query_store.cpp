/*
 * Routes announced writes to the watchers they may affect and decides when those run again. Each
 * watcher filters an update and records what it owes, the store marks it, and a later main-loop
 * turn or the burst timer re-runs the marked ones. Deferred callbacks hold only a weak pointer, so
 * they do nothing once the store is gone.
 */
#include "db/query/stream_query_store.h"

#include <algorithm>
#include <iterator>

#include "core/async/main_loop.h"

namespace kestrova::db::detail {

void StreamQueryStore::add(const std::shared_ptr<WatcherBase>& watcher) {
    if (closed_) {
        watcher->end();
        return;
    }
    // Registered before its first run, so a write announced during that run already reaches it.
    watchers_.push_back(watcher);
    watcher->rerun();
}

void StreamQueryStore::remove(const WatcherBase* watcher) {
    std::erase_if(watchers_, [&](const auto& w) { return w.get() == watcher; });
}

bool WatcherBase::take(const TableUpdate& update) {
    if (!readsFrom_.contains(update.table) ||
        (interest_.ignoredWriter != 0 && update.writer == interest_.ignoredWriter)) {
        return false;
    }
    // An update without row ids may have touched any row, so it passes. The search needs the ids
    // in ascending order.
    if (const auto only = interest_.row.find(update.table);
        only != interest_.row.end() && !update.rowIds.empty() &&
        !std::binary_search(update.rowIds.begin(), update.rowIds.end(), only->second)) {
        return false;
    }
    if (const auto read = interest_.columns.find(update.table);
        read != interest_.columns.end() && !writesAnyOf(update, read->second)) {
        return false;
    }
    if (pending_.whole) {
        return true;
    }
    // Only a plain update with named rows can be taken row by row; anything else makes the whole
    // query owed, which drops the rows collected so far.
    if (update.table != interest_.rowPatchTable || update.kind != UpdateKind::update ||
        update.rowIds.empty()) {
        pending_ = {true, {}};
        return true;
    }
    // Both lists are ascending and stay so without repeats: {2, 5} and {3, 5} give {2, 3, 5}.
    std::vector<std::int64_t> rows;
    std::set_union(pending_.rows.begin(), pending_.rows.end(), update.rowIds.begin(),
                   update.rowIds.end(), std::back_inserter(rows));
    pending_.rows = std::move(rows);
    return true;
}

void StreamQueryStore::handleUpdates(const std::vector<TableUpdate>& updates) {
    bool any = false;
    for (const auto& watcher : watchers_) {
        bool touched = false;
        for (const TableUpdate& update : updates) {
            // take() stands first so that it runs for every update; after a short circuit, later
            // rows would not be recorded.
            touched = watcher->take(update) || touched;
        }
        if (touched) {
            watcher->marked = true;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    if (bursts_ > 0) {
        if (burstRefresh_ == kRefreshAtEnd) {
            return;
        }
        // Writes during a running wait join it. From 500 ms the waits go 1000, 2000, 4000, then
        // stay at 8000.
        if (!burstTimer_.isActive()) {
            const auto wait = burstRefresh_;
            burstRefresh_ = std::min(burstRefresh_ * 2, kLongestBurstRefresh);
            burstTimer_ = Timer::oneShot(wait, [weak = weak_from_this()] {
                if (const auto store = weak.lock()) {
                    store->rerunMarked();
                }
            });
        }
        return;
    }
    scheduleRerun();
}

void StreamQueryStore::scheduleRerun() {
    if (rerunScheduled_) {
        return;
    }
    rerunScheduled_ = true;
    runOnMain([weak = weak_from_this()] {
        if (const auto store = weak.lock()) {
            store->rerunMarked();
        }
    });
}

void StreamQueryStore::beginBurst(std::chrono::milliseconds firstRefresh) {
    if (bursts_++ == 0) {
        burstRefresh_ = firstRefresh;
    }
}

void StreamQueryStore::endBurst() {
    if (bursts_ == 0 || --bursts_ > 0) {
        return;
    }
    burstTimer_.cancel();
    if (!closed_ &&
        std::any_of(watchers_.begin(), watchers_.end(), [](const auto& w) { return w->marked; })) {
        scheduleRerun();
    }
}

void StreamQueryStore::rerunMarked() {
    // Cleared before the runs, so a write announced during them can schedule another turn.
    rerunScheduled_ = false;
    const auto watchers = watchers_;  // a re-run may end a watcher
    for (const auto& watcher : watchers) {
        if (watcher->marked) {
            watcher->marked = false;
            watcher->rerun();
        }
    }
}

void StreamQueryStore::close() {
    closed_ = true;
    burstTimer_.cancel();
    // The list is emptied first, so a watcher that removes itself while ending does not disturb
    // this loop.
    const auto watchers = std::exchange(watchers_, {});
    for (const auto& watcher : watchers) {
        watcher->end();
    }
}

}  // namespace kestrova::db::detail
