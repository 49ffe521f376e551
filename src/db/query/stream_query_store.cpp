#include "db/query/stream_query_store.h"

#include <algorithm>

#include "core/async/main_loop.h"

namespace kestrova::db::detail {

void StreamQueryStore::add(const std::shared_ptr<WatcherBase>& watcher) {
    if (closed_) {
        watcher->end();
        return;
    }
    watchers_.push_back(watcher);
    watcher->rerun();
}

void StreamQueryStore::remove(const WatcherBase* watcher) {
    std::erase_if(watchers_, [&](const auto& w) { return w.get() == watcher; });
}

void StreamQueryStore::handleUpdates(const std::vector<TableUpdate>& updates) {
    bool any = false;
    for (const auto& watcher : watchers_) {
        const bool touched = std::any_of(updates.begin(), updates.end(), [&](const auto& u) {
            return watcher->readsFrom().contains(u.table);
        });
        if (touched) {
            watcher->marked = true;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    if (bursts_ > 0) {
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

void StreamQueryStore::beginBurst() {
    if (bursts_++ == 0) {
        burstRefresh_ = kFirstBurstRefresh;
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
    const auto watchers = std::exchange(watchers_, {});
    for (const auto& watcher : watchers) {
        watcher->end();
    }
}

}  // namespace kestrova::db::detail
