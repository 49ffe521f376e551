/*
 * Exercises single-listener and broadcast streams, their subscriptions, the map and where
 * operators, and the iterator that reads a stream inside a coroutine. Events put into a controller
 * are queued and reach a listener only when the main loop turns, so the tests add events, call
 * settle() or pumpUntil, and then compare what was collected. Control runs the other way: pausing,
 * resuming and cancelling a subscription reach the producer through the controller's setOn
 * callbacks. The end of a stream finishes its subscription and counts as a cancel there too.
 */
#include "core/async/stream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "async_test_support.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"

namespace kestrova {
namespace {

using std::chrono::milliseconds;

// What a listener saw, in order: values as text, "error:<what>", "done".
struct Recorder {
    std::vector<std::string> events;

    // The handlers capture this Recorder's address, so it must neither move nor go while the
    // subscription is active. Declaring it before the subscription gives that order, since locals
    // are destroyed in reverse.
    StreamSubscription listen(const Stream<int>& stream, bool cancelOnError = false) {
        return stream.listen(
            [this](int v) { events.push_back(std::to_string(v)); },
            [this](const std::exception_ptr& e) { events.push_back("error:" + what(e)); },
            [this] { events.push_back("done"); }, cancelOnError);
    }

    // An exception_ptr gives no access to its message, so the error is rethrown and caught to read
    // it. `error` must not be null, and an exception not derived from std::exception passes on to
    // the caller.
    static std::string what(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

// The condition never holds, so this turns the loop for the full 5 ms. It suits checks that
// nothing more arrives, for which there is no condition to wait on.
void settle() {
    testing::pumpUntil([] { return false; }, milliseconds(5));
}

TEST(StreamTest, EventsBeforeListenAndWhilePausedAreDeliveredInOrder) {
    StreamController<int> controller;
    controller.add(1);  // before anyone listens: held for the single listener
    Recorder seen;
    StreamSubscription subscription = seen.listen(controller.stream());
    EXPECT_TRUE(seen.events.empty()) << "delivery always goes through the main loop";
    settle();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"1"}));

    subscription.pause();
    EXPECT_TRUE(subscription.isPaused());
    controller.add(2);
    controller.addError(std::runtime_error("hiccup"));
    controller.add(3);
    // Closing while paused puts the end behind the three held events, so "done" comes last after
    // the resume.
    controller.close();
    settle();
    EXPECT_EQ(seen.events.size(), 1u) << "nothing arrives while paused";

    subscription.resume();
    settle();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"1", "2", "error:hiccup", "3", "done"}));
    // Delivering the end also finishes the subscription, without a cancel() from the listener.
    EXPECT_FALSE(subscription.isActive());
    EXPECT_THROW(controller.add(4), std::logic_error);
}

// An on-demand producer (an HTTP body reader) rides on its stream: a body nobody listens to frees
// the producer with the stream, where a producer kept by its own callbacks would never go.
TEST(StreamTest, AKeptOwnerLivesAsLongAsTheStreamAndItsCopies) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owner;
    StreamController<int> controller;
    // The move leaves the test with only the weak `watch`, so from here the owner lives through
    // the stream and its copies.
    Stream<int> kept = controller.stream().keeping(std::move(owner));
    {
        Stream<int> copy = kept;
        kept = Stream<int>();
        EXPECT_FALSE(watch.expired()) << "a copy still holds the owner";
        controller.add(1);
        controller.close();
        Recorder seen;
        StreamSubscription subscription = seen.listen(copy);
        settle();
        EXPECT_EQ(seen.events, (std::vector<std::string>{"1", "done"}));
    }
    // The controller is still in scope here, so it is not what held the owner; `copy` and the
    // subscription went with the block.
    EXPECT_TRUE(watch.expired()) << "the last stream went and took its owner";
}

TEST(StreamTest, PauseResumeAndCancelReachTheSourceOnce) {
    StreamController<int> controller;
    std::vector<std::string> source;
    controller.setOnListen([&] { source.push_back("listen"); });
    controller.setOnPause([&] { source.push_back("pause"); });
    controller.setOnResume([&] { source.push_back("resume"); });
    controller.setOnCancel([&] { source.push_back("cancel"); });

    Recorder seen;
    StreamSubscription subscription = seen.listen(controller.stream());
    EXPECT_TRUE(controller.hasListener());
    subscription.pause();
    // Pauses are not counted: the source hears of the first alone, and the single resume() below
    // undoes both.
    subscription.pause();
    EXPECT_TRUE(controller.isPaused());
    subscription.resume();
    controller.add(1);
    controller.add(2);
    // The loop has not turned since 1 and 2 were added, so both are still queued and the cancel
    // discards them.
    subscription.cancel();
    subscription.cancel();
    controller.add(3);  // the source has not noticed yet: dropped quietly
    settle();
    EXPECT_TRUE(seen.events.empty()) << "nothing is delivered after cancel";
    EXPECT_EQ(source, (std::vector<std::string>{"listen", "pause", "resume", "cancel"}));
    EXPECT_FALSE(controller.hasListener());
    // A single-listener stream can be listened to once; the cancel does not free it for another
    // listener.
    EXPECT_THROW((void)controller.stream().listen([](int) {}), std::logic_error);
}

TEST(StreamTest, CancelFromInsideOnDataStopsTheRestAndTheEndAlsoCountsAsCancel) {
    StreamController<int> controller;
    int cancels = 0;
    controller.setOnCancel([&] { ++cancels; });
    std::vector<int> seen;
    // Declared ahead of the assignment because the callback names it. Delivery waits for the loop,
    // so the assignment is finished before the callback can run.
    StreamSubscription subscription;
    subscription = controller.stream().listen([&](int v) {
        seen.push_back(v);
        if (v == 2) {
            subscription.cancel();
        }
    });
    // All five values are queued before the first is delivered, so the cancel on 2 has to drop 3,
    // 4 and 5, which are already waiting.
    for (int i = 1; i <= 5; ++i) {
        controller.add(i);
    }
    settle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(cancels, 1);

    StreamController<int> ending;
    int endCancels = 0;
    ending.setOnCancel([&] { ++endCancels; });
    StreamSubscription finished = ending.stream().listen([](int) {});
    ending.close();
    settle();
    // The end has already run onCancel during settle(), so this cancel must add nothing and the
    // count stays at 1.
    finished.cancel();
    EXPECT_EQ(endCancels, 1) << "onCancel runs once, when the subscription ends";
}

TEST(StreamTest, BroadcastReachesEveryListenerWithItsOwnPause) {
    auto controller = StreamController<int>::broadcast();
    int listens = 0;
    int cancels = 0;
    controller.setOnListen([&] { ++listens; });
    controller.setOnCancel([&] { ++cancels; });
    controller.add(0);  // nobody listens yet: dropped

    Recorder a;
    Recorder b;
    StreamSubscription subA = a.listen(controller.stream());
    StreamSubscription subB = b.listen(controller.stream());
    // Two listeners but one call: onListen marks the step from none to one, as onCancel later
    // marks the step back to none.
    EXPECT_EQ(listens, 1);
    // From here 1 and 2 are held for B alone, while A gets them in the next settle().
    subB.pause();
    controller.add(1);
    controller.add(2);
    settle();
    EXPECT_EQ(a.events, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(b.events.empty());
    subB.resume();
    // A leaves before the end is sent and so never records "done"; B still gets 1 and 2 first and
    // the end after them.
    subA.cancel();
    EXPECT_EQ(cancels, 0) << "one listener is left";
    controller.close();
    settle();
    EXPECT_EQ(a.events, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(b.events, (std::vector<std::string>{"1", "2", "done"}));
    EXPECT_EQ(cancels, 1);
}

TEST(StreamTest, MapAndWhereTransformAndTurnThrowsIntoErrors) {
    StreamController<int> controller;
    std::vector<std::string> seen;
    // where() lets the odd numbers 1, 3, 5 and 7 through, then map() fails on 5. The error takes
    // that value's place in the order, and 7 still arrives because an error does not end the
    // subscription unless cancelOnError is set.
    StreamSubscription subscription = controller.stream()
                                          .where([](int v) { return v % 2 == 1; })
                                          .map([](int v) {
                                              if (v == 5) {
                                                  throw std::invalid_argument("five");
                                              }
                                              return "n" + std::to_string(v);
                                          })
                                          .listen([&](const std::string& v) { seen.push_back(v); },
                                                  [&](const std::exception_ptr& e) {
                                                      seen.push_back("error:" + Recorder::what(e));
                                                  });
    for (int i = 1; i <= 7; ++i) {
        controller.add(i);
    }
    settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"n1", "n3", "error:five", "n7"}));
}

TEST(StreamTest, ErrorWithoutHandlerIsReportedAndCancelOnErrorEnds) {
    testing::UncaughtErrors errors;
    StreamController<int> controller;
    int cancels = 0;
    controller.setOnCancel([&] { ++cancels; });
    std::vector<int> seen;
    // With no error handler the error goes to the uncaught-error handler, and the final `true`,
    // cancelOnError, ends the subscription as well. The 2 queued behind the error is therefore
    // never delivered.
    StreamSubscription subscription =
        controller.stream().listen([&](int v) { seen.push_back(v); }, {}, {}, true);
    controller.add(1);
    controller.addError(std::runtime_error("unhandled"));
    controller.add(2);
    settle();
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_EQ(cancels, 1);
    ASSERT_EQ(errors.entries().size(), 1u);
    EXPECT_EQ(errors.entries()[0].message, "unhandled");
}

TEST(StreamTest, EventsFromWorkersArriveOnTheMainThreadInOrder) {
    StreamController<int> controller;
    std::vector<int> seen;
    bool allOnMain = true;
    StreamSubscription subscription = controller.stream().listen([&](int v) {
        // And-ed on each delivery, so a single one off the main thread leaves it false for good.
        allOnMain = allOnMain && isMainThread();
        seen.push_back(v);
    });
    std::jthread producer([&] {
        for (int i = 0; i < 500; ++i) {
            controller.add(i);
        }
        controller.close();
    });
    producer.join();
    ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() == 500; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(seen[i], i);
    }
}

// Reads until something stops it and records what that was as the last entry: "end", "cancelled"
// or the error. The stream and token are taken by value, so the coroutine frame keeps them while
// it is suspended. Handlers are tried in order, so the one for OperationCancelled stands before
// the general one.
Task<std::vector<std::string>> readAll(Stream<int> stream, CancellationToken token) {
    std::vector<std::string> out;
    StreamIterator<int> it = stream.iterator();
    try {
        // True means that current() holds a value and false that the stream has ended; errors and
        // cancellation come out as exceptions.
        while (co_await it.moveNext(token)) {
            out.push_back(std::to_string(it.current()));
        }
        out.push_back("end");
    } catch (const OperationCancelled&) {
        out.push_back("cancelled");
    } catch (const std::exception& e) {
        out.push_back(std::string("error:") + e.what());
    }
    co_return out;
}

TEST(StreamIteratorTest, ReadsValuesErrorsAndTheEndInsideACoroutine) {
    EXPECT_EQ(runUntilComplete(readAll(streamFromValues<int>({1, 2, 3}), {})),
              (std::vector<std::string>{"1", "2", "3", "end"}));

    StreamController<int> failing;
    failing.add(1);
    failing.addError(std::runtime_error("broken"));
    // Queued behind the error and so never read, because the throw has already left the reading
    // loop.
    failing.add(2);
    EXPECT_EQ(runUntilComplete(readAll(failing.stream(), {})),
              (std::vector<std::string>{"1", "error:broken"}));

    EXPECT_EQ(runUntilComplete(streamFromValues<int>({8, 9}).first()), 8);
    // An empty stream has no first value to give, so first() fails instead of making one up.
    EXPECT_THROW(runUntilComplete(streamFromValues<int>({}).first()), std::runtime_error);

    auto nexts = [](Stream<int> stream) -> Task<int> {
        StreamIterator<int> it = stream.iterator();
        int sum = 0;
        // The loop tests whether there is a value, not the number itself, so a 0 in the stream
        // would not end it.
        while (auto value = co_await it.next()) {
            sum += *value;
        }
        co_return sum;
    };
    EXPECT_EQ(runUntilComplete(nexts(streamFromValues<int>({1, 2, 3, 4}))), 10);
}

TEST(StreamIteratorTest, HoldsTheSourceBackBetweenReadsAndCancelReachesIt) {
    StreamController<int> controller;
    std::vector<std::string> source;
    controller.setOnPause([&] { source.push_back("pause"); });
    controller.setOnResume([&] { source.push_back("resume"); });
    controller.setOnCancel([&] { source.push_back("cancel"); });
    CancellationSource stop;

    std::vector<std::string> result;
    auto consumer = [&]() -> Task<void> {
        // Assigned only when readAll has returned, so a non-empty `result` tells the pump below
        // that the reader has stopped.
        result = co_await readAll(controller.stream(), stop.token());
    };
    spawn(consumer());
    controller.add(1);
    ASSERT_TRUE(testing::pumpUntil([&] { return !source.empty(); }));
    EXPECT_EQ(source.front(), "pause") << "the reader pauses after each value";

    // No second value is added and the stream is not closed, so only this cancel can end the read.
    // The Timer is kept in a variable because dropping it would stop it.
    Timer stopper = Timer::oneShot(milliseconds(5), [&] { stop.cancel(); });
    ASSERT_TRUE(testing::pumpUntil([&] { return !result.empty(); }));
    EXPECT_EQ(result, (std::vector<std::string>{"1", "cancelled"}));
    EXPECT_EQ(source.back(), "cancel");
    EXPECT_FALSE(controller.hasListener());
}

}  // namespace
}  // namespace kestrova
