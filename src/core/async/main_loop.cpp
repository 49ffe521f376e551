#include "core/async/main_loop.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/async/resume.h"
#include "core/platform/error_hooks.h"

namespace kestrova {
namespace {

std::atomic<GMainContext*> boundContext{nullptr};
std::atomic<std::thread::id> boundThread{};

// One entry of the main queue: either a coroutine to resume or a plain callback.
struct MainJob {
    std::coroutine_handle<> handle;
    UniqueFunction<void()> fn;
};

// All posts to the main loop go through one FIFO queue drained by one GSource, so ordering holds
// across threads and a post costs no source of its own. The source may recurse: a callback that
// runs a nested loop (a modal wait) still lets the posts behind it run.
class MainQueue {
  public:
    // Never destroyed: a database worker still finishing a job while the process exits posts
    // its answer here after the exit handlers have run.
    static MainQueue& instance() {
        static MainQueue& queue = *new MainQueue();
        return queue;
    }

    GMainContext* context() const { return context_; }

    void post(MainJob job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!wakePending_) {
            wakePending_ = true;
            g_source_set_ready_time(source_, 0);
        }
    }

    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

  private:
    struct QueueSource {
        GSource base;
        MainQueue* queue;
    };

    MainQueue() {
        GMainContext* context = boundContext.load();
        context_ = g_main_context_ref(context != nullptr ? context : g_main_context_default());
        static GSourceFuncs funcs = {nullptr, nullptr, &MainQueue::dispatch,
                                     nullptr, nullptr, nullptr};
        source_ = g_source_new(&funcs, sizeof(QueueSource));
        reinterpret_cast<QueueSource*>(source_)->queue = this;
        g_source_set_name(source_, "kestrova-main-queue");
        g_source_set_priority(source_, G_PRIORITY_DEFAULT);
        g_source_set_can_recurse(source_, TRUE);
        g_source_attach(source_, context_);
    }

    ~MainQueue() {
        g_source_destroy(source_);
        g_source_unref(source_);
        g_main_context_unref(context_);
    }

    static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
        reinterpret_cast<QueueSource*>(source)->queue->drain();
        return G_SOURCE_CONTINUE;
    }

    void drain() {
        // Only what was queued on entry: work that keeps posting more must not starve timers and
        // I/O of the same loop.
        std::size_t budget = 0;
        {
            std::lock_guard lock(mutex_);
            budget = jobs_.size();
        }
        for (; budget > 0; --budget) {
            MainJob job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    break;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            run(std::move(job));
        }
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) {
            wakePending_ = false;
            g_source_set_ready_time(source_, -1);
        }
    }

    static void run(MainJob job) {
        if (job.handle) {
            detail::resumeNow(job.handle);
            return;
        }
        try {
            job.fn();
        } catch (...) {
            reportUncaughtError(std::current_exception(), "main-loop callback");
        }
    }

    GMainContext* context_ = nullptr;
    GSource* source_ = nullptr;
    std::mutex mutex_;
    std::deque<MainJob> jobs_;
    bool wakePending_ = false;
};

}  // namespace

void bindMainContext(GMainContext* context) {
    GMainContext* chosen = context != nullptr ? context : g_main_context_get_thread_default();
    if (chosen == nullptr) {
        chosen = g_main_context_default();
    }
    GMainContext* expected = nullptr;
    if (!boundContext.compare_exchange_strong(expected, chosen) && expected != chosen) {
        throw std::logic_error("The main context is already bound to another context");
    }
    if (MainQueue::instance().context() != chosen) {
        throw std::logic_error("Main-loop work was posted before the main context was bound");
    }
    boundThread.store(std::this_thread::get_id());
}

GMainContext* mainContext() {
    return MainQueue::instance().context();
}

bool isMainThread() {
    return std::this_thread::get_id() == boundThread.load() ||
           g_main_context_is_owner(mainContext()) != FALSE;
}

void runOnMain(UniqueFunction<void()> fn) {
    MainQueue::instance().post(MainJob{{}, std::move(fn)});
}

void detail::postResumeOnMain(std::coroutine_handle<> handle) {
    MainQueue::instance().post(MainJob{handle, {}});
}

void pumpMainLoop() {
    const MainContextOwnership owner;
    GMainContext* context = mainContext();
    // A source that is ready again every time (an idle that never stops, a connection left
    // readable) would hold the pump, as the one at shutdown, forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (g_main_context_iteration(context, FALSE) != FALSE &&
           std::chrono::steady_clock::now() < deadline) {
    }
}

MainContextOwnership::MainContextOwnership() {
    if (g_main_context_acquire(mainContext()) == FALSE) {
        throw std::logic_error("The main context is owned by another thread");
    }
}

MainContextOwnership::~MainContextOwnership() {
    g_main_context_release(mainContext());
}

}  // namespace kestrova
