// The watched queries of one database (main thread only). A write announces the tables it
// touched; every watcher that reads one of them is marked, and all marked watchers re-run once
// in a later turn of the main loop, so a burst of writes costs one re-run per watcher. While a
// long run of writes holds a burst open, marked watchers re-run at growing intervals instead
// (and once more when it closes), so the run costs a handful of re-runs, not one per write.
// A write that names its columns passes over watchers that read other columns of the table, and
// one that names its rows lets a watcher that can refresh single rows read only those.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/timer.h"
#include "db/query/table_update.h"

namespace kestrova::db::detail {

// What of its tables a watched query reads, beyond their names.
struct WatchInterest {
    // Per table, the columns the query reads, ascending; a table not named here is read whole.
    // An update naming only other columns of the table does not re-run the query.
    std::map<std::string, std::vector<std::string>> columns{};
    // The table whose updates that name their rows the watcher can take by those rows alone
    // (empty: none); every other write re-runs the whole query.
    std::string rowPatchTable{};
    // Per table, the one row the query reads (by row id): an update naming only other rows of
    // that table does not re-run it.
    std::map<std::string, std::int64_t> row{};
    // Writes signed by this writer do not re-run the query (0: none is ignored): the writer
    // keeps what it wrote itself.
    std::uint64_t ignoredWriter = 0;
};

// What a watcher owes since its last run started: the whole query, or only some rows of its
// row-patch table.
struct PendingRerun {
    bool whole = false;
    std::vector<std::int64_t> rows;  // ascending
};

class WatcherBase {
  public:
    explicit WatcherBase(std::set<std::string> readsFrom, WatchInterest interest = {})
        : readsFrom_(std::move(readsFrom)), interest_(std::move(interest)) {}
    virtual ~WatcherBase() = default;

    const std::set<std::string>& readsFrom() const noexcept { return readsFrom_; }
    // Whether `update` may change what the query reads; when so, it is owed.
    bool take(const TableUpdate& update);
    // Runs the query again (or once more after the run in flight) and emits its result.
    virtual void rerun() = 0;
    // The database closed: the stream ends.
    virtual void end() = 0;

    bool marked = false;

  protected:
    // What is owed, cleared for the next writes. A watcher's first run is whole.
    PendingRerun takePending() { return std::exchange(pending_, {}); }

  private:
    std::set<std::string> readsFrom_;
    WatchInterest interest_;
    PendingRerun pending_{true, {}};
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

    // Bursts nest; the last end re-runs what the burst left marked. The outermost burst's
    // `firstRefresh` is how long its first re-run waits.
    void beginBurst(std::chrono::milliseconds firstRefresh = kFirstBurstRefresh);
    void endBurst();

    // The first re-run inside a burst waits this long unless the burst says otherwise; each
    // later one waits twice as long as the one before, up to the cap.
    static constexpr std::chrono::milliseconds kFirstBurstRefresh{500};
    // As a burst's `firstRefresh`: nothing re-runs until the last burst ends (what the writes
    // show in between is not final, a download's notes before their folders are known).
    static constexpr std::chrono::milliseconds kRefreshAtEnd{0};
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
