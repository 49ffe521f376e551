/*
 * Runs asynchronous providers on the main loop and checks the states a listener hears. A test
 * starts a build through listen, read or future, completes it by hand or lets it finish, and pumps
 * the loop until the result has arrived. The states are turned into short strings by describe, so
 * a whole history can be compared at once. Session adds a notifier whose operation moves through
 * the same states.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../async/async_test_support.h"
#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "core/state/providers.h"

namespace kestrova {
namespace {

// "loading", "loading(v)" while reloading with a kept value, "data(v)", "error(what)".
template <typename T>
std::string describe(const AsyncValue<T>& value) {
    // The earlier value in brackets, or nothing on a first load. Only the loading branch uses it,
    // so an error that still holds a value is written as error(what) alone.
    std::string kept = value.valueOrNull() ? "(" + std::to_string(*value.valueOrNull()) + ")" : "";
    if (value.isLoading()) {
        return "loading" + kept;
    }
    return value.when([](const T& v) { return "data(" + std::to_string(v) + ")"; },
                      [](const std::exception_ptr& e) {
                          // The message inside an exception_ptr is reached by throwing it again;
                          // something not derived from std::exception would leave describe as an
                          // exception.
                          try {
                              std::rethrow_exception(e);
                          } catch (const std::exception& error) {
                              return std::string("error(") + error.what() + ")";
                          }
                      },
                      [] { return std::string("loading"); });
}

TEST(FutureProviderTest, LoadingThenDataOrErrorAndTheValueIsKeptWhileReloading) {
    // One completer per build, in build order, so a test can finish a chosen load, and at(n)
    // throws if that build never began.
    std::vector<Completer<int>> loads;
    const auto status = FutureProvider<int>(
        [&](Ref) -> Task<int> {
            loads.emplace_back();
            co_return co_await loads.back().future();
        },
        {.name = "legalAcceptanceStatusProvider"});
    ProviderContainer container;
    std::vector<std::string> seen;
    ProviderSubscription subscription = container.listen(
        status, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); }, true);
    loads.at(0).complete(1);
    ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() == 2; }));

    // The listener makes the reload start inside this call, which is why loads.at(1) exists on the
    // next line. The state goes to loading(1), then to error(offline).
    container.invalidate(status);
    loads.at(1).completeError(std::make_exception_ptr(std::runtime_error("offline")));
    ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"loading", "data(1)", "loading(1)", "error(offline)"}));
    EXPECT_EQ(*container.read(status).valueOrNull(), 1) << "an error keeps the earlier value";
    EXPECT_THROW(runUntilComplete(container.future(status)), std::runtime_error);

    container.invalidate(status);
    loads.at(2).complete(3);
    EXPECT_EQ(runUntilComplete(container.future(status)), 3);
}

TEST(FutureProviderTest, AResultOfAnOlderBuildIsDropped) {
    std::vector<Completer<int>> loads;
    const auto source = Provider<int>([](Ref&) { return 0; });
    const auto slow = FutureProvider<int>([&](Ref ref) -> Task<int> {
        loads.emplace_back();
        Completer<int>& mine = loads.back();
        co_return co_await mine.future() + ref.read(source);
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(slow, [](const AsyncValue<int>&) {});
    container.invalidate(slow);
    ASSERT_EQ(loads.size(), 2u);
    loads[1].complete(20);
    loads[0].complete(10);  // the superseded build finishes last
    // The condition never holds, so this just runs the loop for 5 ms and gives the late 10 time to
    // replace the 20 if it could.
    testing::pumpUntil([] { return false; }, std::chrono::milliseconds(5));
    EXPECT_EQ(describe(container.read(slow)), "data(20)");
}

TEST(FutureProviderTest, FutureOfAnAutoDisposeProviderAndOverrides) {
    const auto answer =
        FutureProvider<int>([](Ref) -> Task<int> { co_return 42; }, {.autoDispose = true});
    ProviderContainer container;
    EXPECT_EQ(runUntilComplete(container.future(answer)), 42);

    const auto userSettings = FutureProvider<int>([](Ref) -> Task<int> { co_return 1; });
    ProviderContainer loadingForever({userSettings.overrideWithValue(AsyncValue<int>::loading())});
    EXPECT_TRUE(loadingForever.read(userSettings).isLoading());
    // Without co_await or co_return this lambda is a plain function and throws before a Task
    // exists; future() has to deliver that error too.
    ProviderContainer failing({userSettings.overrideWith(
        [](const Ref&) -> Task<int> { throw std::runtime_error("no row"); })});
    EXPECT_THROW(runUntilComplete(failing.future(userSettings)), std::runtime_error);
}

TEST(FutureProviderTest, AwaitsAnotherAsyncProviderAndReloadsWhenItChanges) {
    int userBuilds = 0;
    const auto user = FutureProvider<int>([&](Ref) -> Task<int> {
        // Puts off the result, so that usage really has to wait for user. The first round gives 1
        // * 100 + 1 = 101, the one after the invalidation 2 * 100 + 1 = 201.
        co_await onMain();
        co_return ++userBuilds * 100;
    });
    const auto usage = FutureProvider<int>([&](Ref ref) -> Task<int> {
        const int id = co_await ref.future(user);
        co_return id + 1;
    });
    ProviderContainer container;
    EXPECT_EQ(runUntilComplete(container.future(usage)), 101);
    ProviderSubscription subscription = container.listen(usage, [](const AsyncValue<int>&) {});
    container.invalidate(user);
    EXPECT_TRUE(container.read(usage).isRefreshing()) << "the dependent reloads at once";
    ASSERT_TRUE(testing::pumpUntil([&] { return !container.read(usage).isLoading(); }));
    EXPECT_EQ(*container.read(usage).valueOrNull(), 201);
    pumpMainLoop();  // lets the superseded build finish (and free its frame)
}

TEST(StreamProviderTest, FollowsTheStreamAndCancelsItsSubscriptionWhenDisposed) {
    std::vector<std::string> sourceEvents;
    StreamController<int> controller;
    controller.setOnListen([&] { sourceEvents.push_back("listen"); });
    controller.setOnCancel([&] { sourceEvents.push_back("cancel"); });
    const auto watched = StreamProvider<int>([&](Ref&) { return controller.stream(); },
                                             {.name = "watchedQuery", .autoDispose = true});
    ProviderContainer container;
    std::vector<std::string> seen;
    {
        ProviderSubscription subscription = container.listen(
            watched, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); }, true);
        controller.add(1);
        controller.addError(std::runtime_error("query failed"));
        controller.add(2);
        ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() == 4; }));
        // The error between 1 and 2 neither ends the stream nor sticks: the future gives the
        // latest value.
        EXPECT_EQ(runUntilComplete(container.future(watched)), 2);
    }
    ASSERT_TRUE(testing::pumpUntil([&] { return !container.contains(watched); }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"loading", "data(1)", "error(query failed)", "data(2)"}));
    EXPECT_EQ(sourceEvents, (std::vector<std::string>{"listen", "cancel"}));
}

class Session : public AsyncNotifier<int> {
  public:
    Task<int> build() override { co_return 5; }
    // Goes to loading with the old value kept, then to the outcome. asyncGuard turns a throw from
    // check into an error state, so signIn(-1) itself ends normally.
    Task<void> signIn(int user) {
        setState(AsyncValue<int>::loading().withPrevious(state()));
        // The provider may be gone once the check ends: the change is then ignored.
        setState(co_await asyncGuard(check(user)));
    }

  private:
    static Task<int> check(int user) {
        co_await onMain();
        if (user < 0) {
            throw std::invalid_argument("bad user");
        }
        co_return user;
    }
};

TEST(AsyncNotifierTest, BuildsAsynchronouslyAndChangesThroughItsOperations) {
    const auto session = AsyncNotifierProvider<Session>({.name = "session"});
    ProviderContainer container;
    // build() has nothing to wait for, yet the first read still finds loading.
    EXPECT_TRUE(container.read(session).isLoading());
    EXPECT_EQ(runUntilComplete(container.future(session)), 5);

    std::vector<std::string> seen;
    ProviderSubscription subscription =
        container.listen(session, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); });
    runUntilComplete(container.notifier(session)->signIn(7));
    runUntilComplete(container.notifier(session)->signIn(-1));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"loading(5)", "data(7)", "loading(7)", "error(bad user)"}));

    const auto kept = container.notifier(session);
    Task<void> late = kept->signIn(3);
    // The lambda needs a name: its coroutine reaches container through the closure after the wait,
    // and a temporary closure would be gone by then.
    auto disposeMidway = [&]() -> Task<void> {
        co_await onMain();
        container.dispose();
    };
    spawn(disposeMidway());
    EXPECT_NO_THROW(runUntilComplete(std::move(late)));
    // kept holds the notifier beyond the container's disposal. Setting the state then was ignored,
    // but reading it throws.
    EXPECT_FALSE(kept->mounted());
    EXPECT_THROW((void)kept->state(), std::logic_error);
}

}  // namespace
}  // namespace kestrova
