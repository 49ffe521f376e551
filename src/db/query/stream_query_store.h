// The watched queries of one database (main thread only). A write announces the tables it
// touched; every watcher that reads one of them is marked, and all marked watchers re-run once
// in a later turn of the main loop, so a burst of writes costs one re-run per watcher.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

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

  private:
    void rerunMarked();

    std::vector<std::shared_ptr<WatcherBase>> watchers_;
    bool rerunScheduled_ = false;
    bool closed_ = false;
};

}  // namespace kestrova::db::detail
