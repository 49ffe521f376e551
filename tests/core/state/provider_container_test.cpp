/*
 * Tests the graph a ProviderContainer keeps: which providers are built, in what order, and when
 * they are let go. Builds and disposals leave marks in local lists and counters, which are
 * compared with the expected run. Counter serves as the changing input: a change made through its
 * notifier rebuilds listened providers at once and unobserved ones on their next read. Automatic
 * disposal waits for a later turn of the main loop, which is what settle provides.
 */
#include "core/state/provider_container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../async/async_test_support.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

namespace kestrova {
namespace {

// A counter that tests can bump; what the graph tests watch.
class Counter : public Notifier<int> {
  public:
    int build() override { return 0; }
    void increment() { setState(state() + 1); }
};

// The condition never becomes true, so the loop runs for the full 5 ms, and disposals that are due
// take place in that time.
void settle() {
    testing::pumpUntil([] { return false; }, std::chrono::milliseconds(5));
}

TEST(ProviderContainerTest, DiamondDependencyRebuildsEachProviderOncePerChange) {
    const auto source = NotifierProvider<Counter>({.name = "source"});
    std::vector<std::string> builds;
    const auto left = Provider<int>(
        [&](Ref& ref) {
            builds.push_back("left");
            return ref.watch(source) + 1;
        },
        {.name = "left"});
    const auto right = Provider<int>(
        [&](Ref& ref) {
            builds.push_back("right");
            return ref.watch(source) * 10;
        },
        {.name = "right"});
    const auto bottom = Provider<std::string>(
        [&](Ref& ref) {
            builds.push_back("bottom");
            // The two values must belong to the same change: with the source at 1 they are 2 and
            // 10, and a build between the two updates would have shown 2/0.
            const int l = ref.watch(left);
            const int r = ref.watch(right);
            return std::to_string(l) + "/" + std::to_string(r);
        },
        {.name = "bottom"});

    ProviderContainer container;
    std::vector<std::string> seen;
    ProviderSubscription subscription =
        container.listen(bottom, [&](const std::string* previous, const std::string& next) {
            seen.push_back((previous ? *previous : "none") + "->" + next);
        });
    EXPECT_EQ(container.read(bottom), "1/0");
    // Drops the entries of the first build, which runs from the outside in (bottom, left, right).
    // After a change the inputs come first and bottom last.
    builds.clear();

    container.notifier(source)->increment();
    EXPECT_EQ(builds, (std::vector<std::string>{"left", "right", "bottom"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"1/0->2/10"}));
}

TEST(ProviderContainerTest, UnchangedValuesStopThePropagation) {
    const auto source = NotifierProvider<Counter>({.name = "source"});
    const auto parity = Provider<bool>([&](Ref& ref) { return ref.watch(source) % 2 == 0; });
    int labelBuilds = 0;
    const auto label = Provider<std::string>([&](Ref& ref) {
        ++labelBuilds;
        return std::string(ref.watch(parity) ? "even" : "odd");
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(label, [](const std::string&) {});
    const auto counter = container.notifier(source);
    counter->increment();  // odd
    counter->increment();  // even
    // One build at the start, one for odd and one for even. The later step from 2 to 4 runs parity
    // again, but its result stays true, so label has no reason to rebuild.
    EXPECT_EQ(labelBuilds, 3);
    counter->setState(counter->state() + 2);  // still even: the label is left alone
    EXPECT_EQ(labelBuilds, 3);
    EXPECT_EQ(container.read(label), "even");
}

TEST(ProviderContainerTest, UnobservedProvidersRebuildLazilyOnRead) {
    const auto source = NotifierProvider<Counter>({.name = "source"});
    int builds = 0;
    const auto doubled = Provider<int>([&](Ref& ref) {
        ++builds;
        return ref.watch(source) * 2;
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(doubled), 0);
    // Nobody listens to doubled, so these two changes cost it nothing; the read below makes up for
    // both with one build, 2 * 2 = 4.
    container.notifier(source)->increment();
    container.notifier(source)->increment();
    EXPECT_EQ(builds, 1) << "nobody listens: no eager rebuild";
    EXPECT_EQ(container.read(doubled), 4);
    EXPECT_EQ(builds, 2);
}

TEST(ProviderContainerTest, AutoDisposeAfterTheLastListenerUnlessKeptAlive) {
    // Declared ahead of the container and so destroyed after it, since the onDispose callbacks
    // write here by reference.
    std::vector<std::string> disposed;
    const auto transient = Provider<int>(
        [&](Ref& ref) {
            ref.onDispose([&] { disposed.push_back("transient"); });
            return 1;
        },
        {.name = "transient", .autoDispose = true});
    const auto lasting = Provider<int>(
        [&](Ref& ref) {
            ref.onDispose([&] { disposed.push_back("lasting"); });
            return ref.watch(transient) + 1;
        },
        {.name = "lasting"});

    ProviderContainer container;
    {
        ProviderSubscription first = container.listen(transient, [](int) {});
        ProviderSubscription second = container.listen(transient, [](int) {});
        first.close();
        settle();
        EXPECT_TRUE(container.contains(transient));
    }
    EXPECT_TRUE(container.contains(transient)) << "disposal waits for the main-loop turn";
    settle();
    EXPECT_FALSE(container.contains(transient));
    EXPECT_EQ(disposed, (std::vector<std::string>{"transient"}));

    // A keep-alive provider that watches it keeps it alive as a dependent.
    EXPECT_EQ(container.read(lasting), 2);
    settle();
    EXPECT_TRUE(container.contains(transient));
    EXPECT_TRUE(container.contains(lasting));

    // Re-subscribing within the same turn does not lose the state.
    disposed.clear();
    container.invalidate(lasting);  // drops the dependency until the next read
    EXPECT_EQ(disposed, (std::vector<std::string>{"lasting"}));
    // transient is due for disposal here, having lost its last dependent; a listener that arrives
    // before the loop turns calls that off.
    ProviderSubscription again = container.listen(transient, [](int) {});
    settle();
    EXPECT_EQ(disposed, (std::vector<std::string>{"lasting"}));
}

TEST(ProviderContainerTest, KeepAliveLinkHoldsAnAutoDisposeProvider) {
    KeepAliveLink link;
    int builds = 0;
    const auto cached = Provider<int>(
        [&](Ref& ref) {
            // Hands the link out of the build. Nobody listens to cached, so this link alone holds
            // it until close() lets a later turn dispose of it.
            link = ref.keepAlive();
            return ++builds;
        },
        {.autoDispose = true});
    ProviderContainer container;
    EXPECT_EQ(container.read(cached), 1);
    settle();
    EXPECT_TRUE(container.contains(cached));
    EXPECT_EQ(container.read(cached), 1);
    link.close();
    settle();
    EXPECT_FALSE(container.contains(cached));
    EXPECT_EQ(container.read(cached), 2);
}

TEST(ProviderContainerTest, RefListenLastsAsLongAsTheBuild) {
    const auto source = NotifierProvider<Counter>({.name = "source"});
    std::vector<int> heard;
    const auto logger = Provider<int>([&](Ref& ref) {
        ref.listen(
            source,
            [&](const int* previous, const int& next) {
                // Packs both values into one number. The immediate call has no previous value and
                // gives -0, that is 0; the step from 0 to 1 gives 0 * 10 + 1 = 1. The step from 1
                // to 2 would add 12, and its absence shows that the listener is gone.
                heard.push_back(previous ? *previous * 10 + next : -next);
            },
            true);
        return 0;
    });
    ProviderContainer container;
    container.read(logger);
    container.notifier(source)->increment();
    container.invalidate(logger);  // the build ends, and its listener with it
    container.notifier(source)->increment();
    EXPECT_EQ(heard, (std::vector<int>{0, 1}));
}

TEST(ProviderContainerTest, InvalidateDisposesNowAndRebuildsForListeners) {
    int instances = 0;
    std::vector<int> closed;
    const auto database = Provider<std::shared_ptr<int>>(
        [&](Ref& ref) {
            auto db = std::make_shared<int>(++instances);
            // db is copied into the callback, so the object lives until its disposal and its
            // number can still be read then.
            ref.onDispose([&closed, db] { closed.push_back(*db); });
            return db;
        },
        {.name = "databaseProvider"});
    ProviderContainer container;
    EXPECT_EQ(*container.read(database), 1);
    container.invalidate(database);
    EXPECT_EQ(closed, (std::vector<int>{1})) << "closed at invalidation, without waiting";
    EXPECT_EQ(instances, 1) << "nobody listens: rebuilt on the next read";
    EXPECT_EQ(*container.read(database), 2);

    std::vector<int> heard;
    ProviderSubscription subscription =
        container.listen(database, [&](const std::shared_ptr<int>& db) { heard.push_back(*db); });
    // Drops instance 2 and builds 3 at once. Instance 2 was built before the listener came, so the
    // listener hears just 3.
    EXPECT_EQ(*container.refresh(database), 3);
    EXPECT_EQ(heard, (std::vector<int>{3})) << "a listened provider rebuilds at once";

    container.dispose();
    EXPECT_EQ(closed, (std::vector<int>{1, 2, 3}));
    EXPECT_THROW(container.read(database), std::logic_error);
}

TEST(ProviderContainerTest, FamilyMembersAreKeyedByArgument) {
    int builds = 0;
    const auto labelProvider = Provider<std::string>::family<std::pair<std::string, int>>(
        [&](Ref&, const std::pair<std::string, int>& key) {
            ++builds;
            return key.first + "#" + std::to_string(key.second);
        },
        {.name = "labelProvider", .autoDispose = true});
    ProviderContainer container;
    // No loop turn comes between these reads, so the unobserved member lasts and equal keys share
    // one build; two different keys make two builds.
    EXPECT_EQ(container.read(labelProvider({"a", 1})), "a#1");
    EXPECT_EQ(container.read(labelProvider({"a", 1})), "a#1");
    EXPECT_EQ(container.read(labelProvider({"a", 2})), "a#2");
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(container.contains(labelProvider({"a", 2})));
    settle();
    EXPECT_FALSE(container.contains(labelProvider({"a", 1}))) << "each member is disposed alone";
}

// Changes just the starting value; increment() is inherited, so one step gives 101.
class FakeCounter : public Counter {
  public:
    int build() override { return 100; }
};

TEST(ProviderContainerTest, OverridesReplaceProvidersInOneContainer) {
    const auto baseUrl = Provider<std::string>([](Ref&) { return std::string("https://real"); });
    const auto endpoint = Provider<std::string>(
        [&](Ref& ref) { return ref.watch(baseUrl) + "/rest"; }, {.name = "endpoint"});
    const auto counter = NotifierProvider<Counter>({.name = "counter"});
    const auto squares =
        Provider<int>::family<int>([](Ref&, const int& n) { return n * n; }, {.name = "squares"});

    // Replaces a value, a notifier, the function of a whole family and a single member. endpoint
    // is not replaced itself, but it watches baseUrl and so follows it.
    ProviderContainer fake({baseUrl.overrideWithValue("http://127.0.0.1:9"),
                            counter.overrideWith([] { return std::make_shared<FakeCounter>(); }),
                            squares.overrideWith([](Ref&, const int& n) { return -n; }),
                            squares(3).overrideWithValue(1000)});
    EXPECT_EQ(fake.read(endpoint), "http://127.0.0.1:9/rest");
    EXPECT_EQ(fake.read(counter), 100);
    fake.notifier(counter)->increment();
    EXPECT_EQ(fake.read(counter), 101);
    EXPECT_EQ(fake.read(squares(2)), -2);
    EXPECT_EQ(fake.read(squares(3)), 1000) << "a member override wins over the family's";

    ProviderContainer real;
    EXPECT_EQ(real.read(endpoint), "https://real/rest");
    EXPECT_EQ(real.read(squares(3)), 9);
}

// Providers that watch each other in a ring.
extern const Provider<int> ringA;
// ringA is named here before its definition, hence the extern declaration. The function runs on a
// read and not during initialization, so both providers exist by then.
const Provider<int> ringB([](Ref& ref) { return ref.watch(ringA) + 1; }, {.name = "ringB"});
const Provider<int> ringA([](Ref& ref) { return ref.watch(ringB) + 1; }, {.name = "ringA"});

TEST(ProviderContainerTest, CyclesAreReportedClearly) {
    ProviderContainer container;
    try {
        // The reported path starts at the provider that was read and ends where it meets a name
        // again, which is why ringA stands at both ends.
        container.read(ringA);
        FAIL() << "a cycle must not build";
    } catch (const ProviderCycleError& e) {
        EXPECT_STREQ(e.what(), "Provider cycle: ringA -> ringB -> ringA");
    }
    const auto self = Provider<int>([](Ref& ref) {
        ref.invalidateSelf();  // harmless while building: it just rebuilds later
        return 1;
    });
    EXPECT_EQ(container.read(self), 1);
}

TEST(ProviderContainerTest, BuildErrorsAndMisuseAreLoud) {
    testing::UncaughtErrors errors;
    const auto source = NotifierProvider<Counter>({.name = "source"});
    const auto fragile = Provider<int>(
        [&](Ref& ref) {
            // Fails at 1 alone, so the second increment, to 2, shows that a failed provider
            // recovers when its input changes.
            if (ref.watch(source) == 1) {
                throw std::runtime_error("cannot build");
            }
            return 7;
        },
        {.name = "fragile"});
    ProviderContainer container;
    std::vector<std::string> heard;
    ProviderSubscription withHandler = container.listen(
        fragile, [&](int v) { heard.push_back(std::to_string(v)); }, false,
        [&](const std::exception_ptr&) { heard.push_back("error"); });
    // The failure reaches both subscriptions. The one above has a handler; this one has none, so
    // its error goes to errors under the provider's name.
    ProviderSubscription withoutHandler = container.listen(fragile, [](int) {});
    container.notifier(source)->increment();
    EXPECT_THROW(container.read(fragile), std::runtime_error);
    EXPECT_EQ(heard, (std::vector<std::string>{"error"}));
    ASSERT_EQ(errors.entries().size(), 1u);
    EXPECT_EQ(errors.entries()[0].context, "provider fragile");
    container.notifier(source)->increment();
    EXPECT_EQ(container.read(fragile), 7);

    // A build must not change other providers, and an old Ref refuses to act.
    std::optional<Ref> kept;
    const auto meddling = Provider<int>([&](Ref& ref) {
        // Copies the Ref out before the forbidden change below throws, so there is one left to
        // test after the build has failed.
        kept.emplace(ref);
        ref.read(source);
        // The change is refused with an exception that leaves through this build, and read passes
        // it on to the caller.
        container.notifier(source)->increment();
        return 0;
    });
    EXPECT_THROW(container.read(meddling), std::logic_error);
    container.invalidate(meddling);
    EXPECT_FALSE(kept->mounted());
    EXPECT_THROW(kept->watch(source), std::logic_error);
}

}  // namespace
}  // namespace kestrova
