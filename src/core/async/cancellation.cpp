/*
 * Implements cancellation around one state shared by sources, tokens and registrations. Cancelling
 * sets a flag once and then runs the registered callbacks one by one on the cancelling thread,
 * with the mutex released. A registration takes its callback back when reset or destroyed, and
 * waits if another thread is just running it.
 */
#include "core/async/cancellation.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/platform/error_hooks.h"

namespace kestrova {
namespace detail {

class CancellationState {
  public:
    bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    // Returns 0 when already cancelled (the caller then runs the callback itself).
    std::uint64_t add(UniqueFunction<void()>& callback) {
        // cancel() sets the flag under this same mutex, so a callback is either stored before the
        // loop starts or refused with 0, and none gets lost. A refused callback is not moved from.
        std::lock_guard lock(mutex_);
        if (isCancelled()) {
            return 0;
        }
        // The first id is 1, which leaves 0 to mean none. Rising ids in a sorted map make
        // callbacks run in the order they were added.
        const std::uint64_t id = ++lastId_;
        callbacks_.emplace(id, std::move(callback));
        return id;
    }

    void remove(std::uint64_t id) noexcept {
        std::unique_lock lock(mutex_);
        if (callbacks_.erase(id) > 0) {
            return;
        }
        // The callback is running or already done. A callback that drops its own registration is
        // on the cancelling thread, where waiting would never end.
        if (runningId_ == id && cancellingThread_ != std::this_thread::get_id()) {
            finished_.wait(lock, [&] { return runningId_ != id; });
        }
    }

    void cancel() noexcept {
        std::unique_lock lock(mutex_);
        if (isCancelled()) {
            return;
        }
        cancelled_.store(true, std::memory_order_release);
        cancellingThread_ = std::this_thread::get_id();
        while (!callbacks_.empty()) {
            // Fetched anew each round, because other callbacks may be removed while the mutex is
            // free.
            auto first = callbacks_.begin();
            // Set before unlocking, so remove() finds the callback either in the map or marked as
            // running.
            runningId_ = first->first;
            UniqueFunction<void()> callback = std::move(first->second);
            callbacks_.erase(first);
            lock.unlock();
            run(callback);
            callback = nullptr;  // what it captured goes before waiters are told
            lock.lock();
            runningId_ = 0;
            finished_.notify_all();
        }
    }

    static void run(const UniqueFunction<void()>& callback) noexcept {
        // A throwing callback is reported and the remaining ones still run.
        try {
            callback();
        } catch (...) {
            reportUncaughtError(std::current_exception(), "cancellation callback");
        }
    }

  private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::uint64_t, UniqueFunction<void()>> callbacks_;
    std::uint64_t lastId_ = 0;
    std::uint64_t runningId_ = 0;
    std::thread::id cancellingThread_;
};

}  // namespace detail

CancellationRegistration::CancellationRegistration(std::shared_ptr<detail::CancellationState> state,
                                                   std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(
    CancellationRegistration&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() {
    reset();
}

// May block until the callback ends, so don't call it while holding a lock the callback needs.
void CancellationRegistration::reset() noexcept {
    if (state_ && id_ != 0) {
        state_->remove(id_);
    }
    state_.reset();
    id_ = 0;
}

bool CancellationToken::isCancelled() const noexcept {
    return state_ && state_->isCancelled();
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw OperationCancelled();
    }
}

CancellationRegistration CancellationToken::onCancel(UniqueFunction<void()> callback) const {
    // A token without a state can't be cancelled, so the callback is dropped unrun.
    if (!state_ || !callback) {
        return {};
    }
    const std::uint64_t id = state_->add(callback);
    if (id == 0) {
        // Already cancelled: the callback runs here, on the caller's thread, before onCancel()
        // returns.
        detail::CancellationState::run(callback);
        return {};
    }
    return CancellationRegistration(state_, id);
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

bool CancellationSource::isCancelled() const noexcept {
    return state_->isCancelled();
}

void CancellationSource::cancel() noexcept {
    state_->cancel();
}

}  // namespace kestrova
