/*
 * Drives the scheduler over a fake runtime whose streams are fed by hand, so each test decides
 * when a run produces text, fails or ends. A test attaches listeners, pumps the GLib main context
 * to let queued work through, and then compares the lines each listener collected with the prompts
 * that reached the runtime. Together the cases hold that one generation runs at a time, that
 * waiting ones start in order, and that stopping a session leaves the others alone.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "ai_harness/kit/loop_events.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "features/ai/runtime/services/scheduled_local_ai_service.h"

namespace kestrova::ai {
namespace {

using testing::describeEvent;

// The runtime under the scheduler: each generate hands out a stream the test feeds by hand.
class ManualService : public LocalAiService {
  public:
    // The prompt is recorded at the call, so prompts shows which requests got past the scheduler
    // and in what order. Its indexes match those of runs.
    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override {
        prompts.push_back(request.prompt);
        auto& controller = runs.emplace_back();
        controller.setOnPause([this] { ++pauses; });
        controller.setOnResume([this] { ++resumes; });
        return controller.stream();
    }
    bool supportsDurableRecovery() const override { return false; }
    Task<void> stop() override {
        ++stops;
        co_return;
    }
    // Every session is this same object, so the counters cover all of them. shared_from_this needs
    // a shared_ptr owner, which the fixture provides.
    std::shared_ptr<LocalAiService> openSession() override { return shared_from_this(); }

    // The index counts started runs, not requests: after a waiting request is stopped, the next
    // one to start takes the next index. The run must already have started, as the index is not
    // checked.
    void finish(std::size_t run, const std::string& text) {
        runs[run].add(LocalAiTextEvent{text});
        runs[run].add(LocalAiCompletionEvent{});
        runs[run].close();
    }

    std::vector<std::string> prompts;
    // A deque, because adding at its end leaves references to earlier controllers valid.
    std::deque<StreamController<LocalAiStreamEvent>> runs;
    int stops = 0;
    int pauses = 0;
    int resumes = 0;
};

// Runs whatever is ready without ever blocking, so a test that expects silence does not hang. The
// repeated passes pick up work that becomes ready after an earlier pass found nothing.
void pump() {
    for (int i = 0; i < 20; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}

// Records events, errors and the end of a stream apart: done without a completion line means the
// stream closed early. The callbacks hold this, so a listener must stay where it was built.
struct Listener {
    std::vector<std::string> lines;
    bool done = false;
    StreamSubscription subscription;

    explicit Listener(Stream<LocalAiStreamEvent> stream) {
        subscription = stream.listen(
            [this](LocalAiStreamEvent event) { lines.push_back(describeEvent(event)); },
            [this](std::exception_ptr) { lines.push_back("error"); }, [this] { done = true; });
    }
};

LocalAiGenerateRequest ask(std::string prompt) {
    LocalAiGenerateRequest request;
    request.prompt = std::move(prompt);
    return request;
}

struct SchedulerTest : ::testing::Test {
    std::shared_ptr<ManualService> inner = std::make_shared<ManualService>();
    std::shared_ptr<ScheduledLocalAiService> scheduler =
        std::make_shared<ScheduledLocalAiService>(inner);
};

const std::string kWaiting = std::string("status:") + kWaitingForOnDeviceText;
const std::string kStarting = std::string("status:") + kStartingOnDeviceText;

TEST_F(SchedulerTest, AlonePassesThroughThenSecondWaitsForTheFirst) {
    // The session pointer is a temporary that is dropped at once; the stream has to carry on
    // without it.
    Listener first(scheduler->openSession()->generate(ask("one")));
    Listener second(scheduler->openSession()->generate(ask("two")));
    pump();
    // The first request found the runtime free and so gets no status line at all; just the second
    // is told to wait.
    EXPECT_TRUE(first.lines.empty());
    EXPECT_EQ(second.lines, std::vector<std::string>{kWaiting});
    EXPECT_EQ(inner->prompts, std::vector<std::string>{"one"});

    inner->finish(0, "A");
    pump();
    EXPECT_EQ(first.lines, (std::vector<std::string>{"text:A", "complete:ok"}));
    EXPECT_TRUE(first.done);
    EXPECT_EQ(second.lines, (std::vector<std::string>{kWaiting, kStarting}));
    inner->finish(1, "B");
    pump();
    EXPECT_EQ(second.lines,
              (std::vector<std::string>{kWaiting, kStarting, "text:B", "complete:ok"}));
    EXPECT_TRUE(second.done);
}

TEST_F(SchedulerTest, StoppedWhileWaitingGivesUpItsPlace) {
    Listener first(scheduler->openSession()->generate(ask("one")));
    auto stoppedSession = scheduler->openSession();
    Listener second(stoppedSession->generate(ask("two")));
    Listener third(scheduler->openSession()->generate(ask("three")));
    pump();
    runUntilComplete(stoppedSession->stop());
    // The stopped stream ends with neither an error nor a completion. It never reached the
    // runtime, so the runtime's own stop must not be called: that would hit the first run.
    EXPECT_EQ(second.lines, std::vector<std::string>{kWaiting});
    EXPECT_TRUE(second.done);
    EXPECT_EQ(inner->stops, 0);

    inner->finish(0, "A");
    pump();
    EXPECT_EQ(inner->prompts, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(third.lines, (std::vector<std::string>{kWaiting, kStarting}));

    // A stopped session cancels a later generation from the start.
    Listener again(stoppedSession->generate(ask("four")));
    // Run 1 belongs to "three", since "two" never started.
    inner->finish(1, "C");
    pump();
    EXPECT_TRUE(again.done);
    EXPECT_TRUE(again.lines.empty());
    EXPECT_EQ(inner->prompts.size(), 2u);
}

// The session's stop counts from when a stream is listened to: one asked for before the stop
// and listened to after it runs nothing.
TEST_F(SchedulerTest, AStreamListenedToAfterItsSessionStoppedRunsNothing) {
    auto session = scheduler->openSession();
    auto stream = session->generate(ask("one"));
    runUntilComplete(session->stop());
    Listener late(std::move(stream));
    pump();
    EXPECT_TRUE(late.done);
    EXPECT_TRUE(late.lines.empty());
    EXPECT_TRUE(inner->prompts.empty());
    // A generation that was cancelled before it began must not keep the place, or this one would
    // wait forever.
    Listener other(scheduler->openSession()->generate(ask("two")));
    pump();
    EXPECT_EQ(inner->prompts, std::vector<std::string>{"two"});
}

TEST_F(SchedulerTest, StoppingARunningSessionStopsOnlyItsOwnRun) {
    auto session = scheduler->openSession();
    Listener running(session->generate(ask("one")));
    auto other = scheduler->openSession();
    Listener waiting(other->generate(ask("two")));
    pump();
    inner->runs[0].add(LocalAiTextEvent{"partial"});
    pump();
    // This request is the one running, so here the stop does go through to the runtime. Text
    // already delivered stays, and no completion follows it.
    runUntilComplete(session->stop());
    EXPECT_EQ(inner->stops, 1);
    EXPECT_TRUE(running.done);
    EXPECT_EQ(running.lines, std::vector<std::string>{"text:partial"});
    pump();
    EXPECT_EQ(inner->prompts, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(waiting.done);
    inner->finish(1, "B");
    pump();
    EXPECT_EQ(waiting.lines.back(), "complete:ok");
}

TEST_F(SchedulerTest, PauseReachesTheRuntime) {
    Listener listener(scheduler->generate(ask("one")));
    pump();
    listener.subscription.pause();
    pump();
    // Without this link a paused listener would leave the runtime producing events that nobody
    // takes.
    EXPECT_EQ(inner->pauses, 1);
    listener.subscription.resume();
    pump();
    EXPECT_EQ(inner->resumes, 1);
    inner->finish(0, "A");
    pump();
    EXPECT_TRUE(listener.done);
}

TEST_F(SchedulerTest, RuntimeFailureReachesTheListenerAndTheNextStarts) {
    Listener first(scheduler->generate(ask("one")));
    Listener second(scheduler->generate(ask("two")));
    pump();
    inner->runs[0].addError(std::runtime_error("boom"));
    inner->runs[0].close();
    pump();
    EXPECT_EQ(first.lines, std::vector<std::string>{"error"});
    // The failed run frees its place like a finished one.
    EXPECT_EQ(inner->prompts.size(), 2u);
    inner->finish(1, "B");
    pump();
    EXPECT_TRUE(second.done);
}

}  // namespace
}  // namespace kestrova::ai
