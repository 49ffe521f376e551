// The stream behind a watched query: each listener gets its own watcher, which runs the query on
// the database's worker when it starts listening and again whenever a write announces one of the
// tables the query reads. Results and errors arrive on the main loop; the stream ends when the
// database closes. Dropping the subscription stops the watcher.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/stream.h"
#include "core/async/stream_channel.h"
#include "db/query/connection.h"
#include "db/query/stream_query_store.h"

namespace kestrova::db::detail {

using kestrova::detail::Channel;
using kestrova::detail::ChannelOwner;
using kestrova::detail::DoneEvent;
using kestrova::detail::ErrorEvent;
using kestrova::detail::StreamHandlers;
using kestrova::detail::StreamSource;
using kestrova::detail::SubscriptionBase;

template <typename T>
using WatchQuery = std::function<T(Session&)>;
// Reads only the given rows of the watcher's row-patch table and gives what to emit for them, or
// nothing when they cannot be taken alone (the whole query then runs in the same job).
template <typename T>
using WatchPatch = std::function<std::optional<T>(Session&, const std::vector<std::int64_t>&)>;
// A listener's own pair of queries: the patch may keep what the whole query last read (both run
// on the worker, one after the other), so each listener gets a pair of its own.
template <typename T>
struct PatchedQueries {
    WatchQuery<T> whole;
    WatchPatch<T> patch;
};

template <typename T>
class Watcher final : public WatcherBase,
                      public ChannelOwner,
                      public std::enable_shared_from_this<Watcher<T>> {
  public:
    Watcher(std::set<std::string> readsFrom, WatchInterest interest,
            std::shared_ptr<const WatchQuery<T>> query, std::shared_ptr<const WatchPatch<T>> patch,
            std::weak_ptr<ConnectionCore> core, std::weak_ptr<StreamQueryStore> store)
        : WatcherBase(std::move(readsFrom), std::move(interest)),
          query_(std::move(query)),
          patch_(std::move(patch)),
          core_(std::move(core)),
          store_(std::move(store)) {}

    void attach(const std::shared_ptr<Channel<T>>& channel) { channel_ = channel; }

    void rerun() override {
        if (running_) {
            again_ = true;
            return;
        }
        const auto core = core_.lock();
        PendingRerun pending = takePending();
        auto patch = pending.whole || pending.rows.empty() ? nullptr : patch_;
        running_ = core && core->post([weak = this->weak_from_this(), query = query_,
                                       patch = std::move(patch),
                                       rows = std::move(pending.rows)](ConnectionCore& connection) {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                if (patch) {
                    value = (*patch)(connection.session(), rows);
                }
                if (!value) {
                    value.emplace((*query)(connection.session()));
                }
            } catch (...) {
                error = std::current_exception();
            }
            runOnMain([weak, value = std::move(value), error]() mutable {
                if (const auto self = weak.lock()) {
                    self->deliver(std::move(value), error);
                }
            });
        });
        if (!running_) {
            end();
        }
    }

    void end() override {
        if (const auto channel = channel_.lock()) {
            channel->push(DoneEvent{});
        }
    }

    void channelPaused() override {}
    void channelResumed() override {}
    void channelEnded(const void*) override {
        if (const auto store = store_.lock()) {
            store->remove(this);
        }
    }

  private:
    void deliver(std::optional<T> value, std::exception_ptr error) {
        running_ = false;
        if (const auto channel = channel_.lock()) {
            if (error) {
                channel->push(ErrorEvent{error});
            } else {
                channel->push(std::move(*value));
            }
        }
        if (again_) {
            again_ = false;
            rerun();
        }
    }

    std::shared_ptr<const WatchQuery<T>> query_;
    std::shared_ptr<const WatchPatch<T>> patch_;
    std::weak_ptr<ConnectionCore> core_;
    std::weak_ptr<StreamQueryStore> store_;
    std::weak_ptr<Channel<T>> channel_;
    bool running_ = false;  // main thread only, like the rest of the watcher's state
    bool again_ = false;
};

template <typename T>
class WatchSource final : public StreamSource<T> {
  public:
    WatchSource(std::set<std::string> readsFrom, WatchInterest interest, WatchQuery<T> query,
                std::weak_ptr<ConnectionCore> core, std::weak_ptr<StreamQueryStore> store)
        : readsFrom_(std::move(readsFrom)),
          interest_(std::move(interest)),
          query_(std::make_shared<const WatchQuery<T>>(std::move(query))),
          core_(std::move(core)),
          store_(std::move(store)) {
        interest_.rowPatchTable.clear();  // nothing here can take single rows
    }
    WatchSource(std::set<std::string> readsFrom, WatchInterest interest,
                std::function<PatchedQueries<T>()> makeQueries, std::weak_ptr<ConnectionCore> core,
                std::weak_ptr<StreamQueryStore> store)
        : readsFrom_(std::move(readsFrom)),
          interest_(std::move(interest)),
          makeQueries_(std::move(makeQueries)),
          core_(std::move(core)),
          store_(std::move(store)) {}

    std::shared_ptr<SubscriptionBase> listen(StreamHandlers<T> handlers) override {
        auto query = query_;
        std::shared_ptr<const WatchPatch<T>> patch;
        if (makeQueries_) {
            PatchedQueries<T> own = makeQueries_();
            query = std::make_shared<const WatchQuery<T>>(std::move(own.whole));
            patch = std::make_shared<const WatchPatch<T>>(std::move(own.patch));
        }
        auto watcher = std::make_shared<Watcher<T>>(readsFrom_, interest_, std::move(query),
                                                    std::move(patch), core_, store_);
        auto channel = std::make_shared<Channel<T>>(std::weak_ptr<ChannelOwner>(watcher));
        watcher->attach(channel);
        channel->attach(std::move(handlers));
        if (const auto store = store_.lock()) {
            store->add(watcher);
        } else {
            channel->push(DoneEvent{});
        }
        return channel;
    }

    bool isBroadcast() const noexcept override { return true; }

  private:
    std::set<std::string> readsFrom_;
    WatchInterest interest_;
    std::shared_ptr<const WatchQuery<T>> query_;
    std::function<PatchedQueries<T>()> makeQueries_;
    std::weak_ptr<ConnectionCore> core_;
    std::weak_ptr<StreamQueryStore> store_;
};

}  // namespace kestrova::db::detail
