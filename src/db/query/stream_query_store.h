// The watched queries of one database (main thread only). A write announces the tables it
// touched; every watcher that reads one of them is marked, and all marked watchers re-run once
// in a later turn of the main loop, so a burst of writes costs one re-run per watcher. While a
// long run of writes holds a burst open, marked watchers re-run at growing intervals instead
// (and once more when it closes), so the run costs a handful of re-runs, not one per write.
#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/async/timer.h"
#include "db/query/table_update.h"

namespace kestrova::db::detail {

class WatcherBase {
  public:
    explicit WatcherBase(std::set<std::string> readsFrom) : readsFrom_(std::move(readsFrom)) {}
    virtual ~WatcherBase() = default;

    const std::set<std::string>& readsFrom() const noexcept { return readsFrom_; }
    // Runs the query again (or once more after the run in flight) and emits its result.
    virtual void rerun() = 0;
    // The database closed: the stream ends.
    virtual void end() = 0;

    bool marked = false;

  private:
    std::set<std::string> readsFrom_;
};

class StreamQueryStore : public std::enable_shared_from_this<StreamQueryStore> {
  public:
    // Registers a listening watcher; it runs at once. A closed store ends it instead.
    void add(const std::shared_ptr<WatcherBase>& watcher);
    void remove(const WatcherBase* watcher);
    void handleUpdates(const std::vector<TableUpdate>& updates);
    // Ends every watcher; later watchers end at once.
    void close();
    bool isClosed() const noexcept { return closed_; }

    // Bursts nest; the last end re-runs what the burst left marked.
    void beginBurst();
    void endBurst();

    // The first re-run inside a burst waits this long; each later one waits twice as long as
    // the one before, up to the cap.
    static constexpr std::chrono::milliseconds kFirstBurstRefresh{500};
    static constexpr std::chrono::milliseconds kLongestBurstRefresh{8000};

  private:
    void scheduleRerun();
    void rerunMarked();

    std::vector<std::shared_ptr<WatcherBase>> watchers_;
    bool rerunScheduled_ = false;
    bool closed_ = false;
    int bursts_ = 0;
    std::chrono::milliseconds burstRefresh_ = kFirstBurstRefresh;
    Timer burstTimer_;
};

}  // namespace kestrova::db::detail
