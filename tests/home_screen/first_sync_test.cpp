// The first-sync setup sequence over fake ports: the holds it leaves and what it asks.
#include "features/home_screen/services/first_sync_setup.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <utility>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"

namespace kestrova::home {
namespace {

// Runs the setup against in-memory ports, with one plain struct holding both the scripted answers
// and the record of what the setup did. A test fills in the answers, portsFor wires them into
// callbacks, and the fixture's run() drives one sequence to its end and returns the hold left in
// the provider container. Struct and container both outlive a single run, so a second run sees
// what the first one left unless the test resets them. The busy-slot and disposal tests build the
// setup themselves, because they must fire the stored retry by hand and turn the GLib main context
// until it has finished.
struct World {
    bool slotFree = true;
    bool slotHeld = false;
    std::vector<std::optional<bool>> legal{false};  // one answer per attempt; last repeats
    int legalLoads = 0;
    bool accepts = true;
    int termsShown = 0;
    bool hasPassword = false;
    bool cloudRows = false;
    bool cloudCheckFails = false;
    std::optional<std::string> typed = "secret";
    bool deriveWorks = true;
    std::optional<std::string> stored;
    std::vector<bool> askedCreate;
    std::vector<std::string> askedWith;
    std::optional<std::string> passwordIssue;
    bool seen = false;
    bool syncNow = true;
    int offers = 0;
    int syncs = 0;
    std::vector<std::string> toasts;
    std::vector<std::string> reasons;
    std::vector<std::function<void()>> scheduled;
    bool signedIn = true;
    bool signsOutWhenAsked = false;  // the account let go of while a question is open
};

// Every port that uses the world captures it by reference, so w must outlive the setup and any
// callback left in scheduled. It also means a test can change an answer after the ports are built,
// as the retry tests do with slotFree. claimLegalPrompt stays unset here; the test that needs it
// adds its own.
FirstSyncPorts portsFor(World& w) {
    FirstSyncPorts p;
    p.signedInUserId = [&w] {
        return w.signedIn ? std::optional<std::string>("user-1") : std::nullopt;
    };
    p.tryAcquireSlot = [&w] {
        if (!w.slotFree) {
            return false;
        }
        w.slotHeld = true;
        return true;
    };
    p.releaseSlot = [&w] { w.slotHeld = false; };
    p.resetTrigger = [] {};
    p.raiseTrigger = [] {};
    p.loadLegalRequiresAcceptance = [&w]() -> Task<std::optional<bool>> {
        // legal needs at least one entry, since size() - 1 would wrap on an empty vector. With
        // {nullopt}, attempts 0, 1 and 2 all read index 0 while legalLoads climbs to 3.
        const std::size_t at = std::min<std::size_t>(w.legalLoads++, w.legal.size() - 1);
        co_return w.legal[at];
    };
    p.promptLegalAcceptance = [&w]() -> Task<bool> {
        ++w.termsShown;
        // The account goes before the answer is returned, so the setup already finds no user when
        // it resumes with the reply.
        w.signedIn = w.signedIn && !w.signsOutWhenAsked;
        co_return w.accepts;
    };
    // A password saved during a run counts from then on. forgetPassword undoes only that one, not
    // the hasPassword a test has set.
    p.hasPassword = [&w]() -> Task<bool> { co_return w.hasPassword || w.stored.has_value(); };
    p.cloudHasSyncedData = [&w]() -> Task<bool> {
        if (w.cloudCheckFails) {
            // A failed check differs from an answer of false: false leads to creating a password,
            // a failure to entering the existing one.
            throw std::runtime_error("offline");
        }
        co_return w.cloudRows;
    };
    p.passwordIssue = [&w] { return w.passwordIssue; };
    p.askPassword = [&w](bool create, std::string message) -> Task<std::optional<std::string>> {
        w.askedCreate.push_back(create);
        w.askedWith.push_back(std::move(message));
        w.signedIn = w.signedIn && !w.signsOutWhenAsked;
        co_return w.typed;
    };
    p.savePassword = [&w](std::string password) -> Task<void> {
        w.stored = password;
        co_return;
    };
    p.forgetPassword = [&w]() -> Task<void> {
        w.stored.reset();
        co_return;
    };
    p.deriveKey = [&w](std::string) -> Task<bool> { co_return w.deriveWorks; };
    p.hasSeenSyncPrompt = [&w](std::string) -> Task<bool> { co_return w.seen; };
    p.markSyncPromptSeen = [&w](std::string) -> Task<void> {
        w.seen = true;
        co_return;
    };
    p.syncRunActive = [] { return false; };
    p.askSyncNow = [&w]() -> Task<bool> {
        ++w.offers;
        co_return w.syncNow;
    };
    p.runManualSync = [&w]() -> Task<void> {
        ++w.syncs;
        co_return;
    };
    p.toast = [&w](std::string message, bool) { w.toasts.push_back(std::move(message)); };
    // Returns at once, so repeated attempts cost the test no real time.
    p.wait = [](std::chrono::milliseconds) -> Task<void> { co_return; };
    // The delay is dropped and the callback only stored: nothing is retried until a test calls it.
    p.schedule = [&w](std::chrono::milliseconds, std::function<void()> f) {
        w.scheduled.push_back(std::move(f));
    };
    p.report = [&w](std::string code) { w.reasons.push_back(std::move(code)); };
    return p;
}

class FirstSyncTest : public ::testing::Test {
  protected:
    // Builds a fresh setup each time over the same world and container. What persists between two
    // calls is therefore the seen flag, the counters and the hold, not anything inside the setup.
    std::optional<FirstSyncHold> run(bool announce = true) {
        auto setup = std::make_shared<FirstSyncSetup>(portsFor(world),
                                                      *container.notifier(firstSyncStateProvider));
        runUntilComplete(setup->maybeStart(announce));
        EXPECT_FALSE(world.slotHeld) << "the slot is always given back";
        return container.read(firstSyncStateProvider).hold;
    }
    World world;
    ProviderContainer container;
};

// legal defaults to {false}, so no terms are due, and the password is there, which leaves just the
// offer. The first run marks the prompt as seen; the second stops on that mark, so offers stays at
// 1.
TEST_F(FirstSyncTest, AcceptedTermsAndAStoredPasswordOnlyOfferSyncOnce) {
    world.hasPassword = true;
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(world.offers, 1);
    EXPECT_EQ(world.syncs, 1);
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(world.offers, 1);
    EXPECT_EQ(world.reasons.back(), "already_seen");
}

TEST_F(FirstSyncTest, HoldsFollowWhereTheSetupStops) {
    struct Case {
        const char* name;
        std::function<void(World&)> given;
        std::optional<FirstSyncHold> hold;
        // nullptr means the case does not check a reason.
        const char* reason;
    };
    const std::vector<Case> cases{
        {"terms declined",
         [](World& w) {
             w.legal = {true};
             w.accepts = false;
         },
         FirstSyncHold::needsTerms, "legal_not_accepted"},
        {"password dialog dismissed", [](World& w) { w.typed.reset(); },
         FirstSyncHold::needsPassword, "encryption_not_ready"},
        {"offer declined",
         [](World& w) {
             // With a password present the run gets past the password question and reaches the
             // offer.
             w.hasPassword = true;
             w.syncNow = false;
         },
         FirstSyncHold::paused, nullptr},
        // Nothing is held for a user signed out meanwhile (the account let go of).
        {"signed out while the terms were asked",
         [](World& w) {
             w.legal = {true};
             w.accepts = false;
             w.signsOutWhenAsked = true;
         },
         std::nullopt, "legal_not_accepted"},
        {"signed out while the password was asked",
         [](World& w) {
             w.typed.reset();
             w.signsOutWhenAsked = true;
         },
         std::nullopt, "encryption_not_ready"},
    };
    for (const Case& c : cases) {
        // Assigning keeps the struct at its address and clears the records of the case before.
        world = World{};
        // The container outlives the cases: without this, a case expecting no hold could read the
        // one left by its predecessor.
        container.notifier(firstSyncStateProvider)->clear();
        c.given(world);
        EXPECT_EQ(run(), c.hold) << c.name;
        if (c.reason != nullptr) {
            EXPECT_EQ(world.reasons.back(), c.reason) << c.name;
        }
    }
}

// The documents are claimed before they are shown: ones already put to the user are not shown
// again and stop the setup at the terms as a refusal does, without saying so a second time.
TEST_F(FirstSyncTest, TermsAlreadyPutToTheUserAreNotAskedAgain) {
    world.legal = {true};
    world.accepts = false;
    FirstSyncPorts ports = portsFor(world);
    bool asked = false;
    // exchange returns the old value, so the first claim gives true and later ones false.
    ports.claimLegalPrompt = [&asked] { return !std::exchange(asked, true); };
    auto setup = std::make_shared<FirstSyncSetup>(std::move(ports),
                                                  *container.notifier(firstSyncStateProvider));
    for (int run = 1; run <= 2; ++run) {
        // Clearing first proves that the second pass sets needsTerms itself.
        container.notifier(firstSyncStateProvider)->clear();
        runUntilComplete(setup->maybeStart(false));
        EXPECT_EQ(container.read(firstSyncStateProvider).hold, FirstSyncHold::needsTerms) << run;
        EXPECT_EQ(world.reasons.back(), "legal_not_accepted") << run;
        EXPECT_FALSE(world.slotHeld) << run;
        EXPECT_EQ(world.termsShown, 1) << run;
        EXPECT_EQ(world.toasts.size(), 1u) << run;
    }
}

// nullopt stands for a status that could not be loaded. Three such attempts end in the same hold
// as a refusal, and the announce flag decides only whether the user is told.
TEST_F(FirstSyncTest, LegalStatusFailingThreeTimesHoldsTermsWithOrWithoutAToast) {
    world.legal = {std::nullopt};
    EXPECT_EQ(run(false), FirstSyncHold::needsTerms);
    EXPECT_EQ(world.legalLoads, 3);
    EXPECT_TRUE(world.toasts.empty());
    EXPECT_EQ(run(true), FirstSyncHold::needsTerms);
    ASSERT_EQ(world.toasts.size(), 1u);
}

TEST_F(FirstSyncTest, AFailedKeyDerivationLeavesNoPasswordStored) {
    world.deriveWorks = false;
    EXPECT_EQ(run(), FirstSyncHold::needsPassword);
    // A password left here would make hasPassword answer true on the next run, although no key
    // could be derived from it.
    EXPECT_FALSE(world.stored.has_value());
    EXPECT_EQ(world.toasts.back(),
              "Unable to derive encryption key. Check your password and try again.");
}

TEST_F(FirstSyncTest, ANewAccountCreatesItsPasswordAndAKnownOneEntersIt) {
    struct Case {
        bool cloudRows;
        bool checkFails;
        bool create;
    };
    // Unknown (the check failed): ask for the existing one rather than make a second.
    for (const Case c :
         {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        world = World{};
        world.cloudRows = c.cloudRows;
        world.cloudCheckFails = c.checkFails;
        run();
        EXPECT_EQ(world.askedCreate, std::vector<bool>{c.create});
    }
}

// Another device changed the password (the pass let go of this one): the setup asks for the
// new one in the pass's words, whatever the cloud holds, never to create one.
TEST_F(FirstSyncTest, APasswordChangedElsewhereIsAskedForInThoseWords) {
    const std::string changed = "The encryption password was changed on another device.";
    for (const bool cloudRows : {true, false}) {
        world = World{};
        // With no cloud rows and no issue the setup would ask to create a password, so the false
        // case shows that the issue takes precedence.
        world.cloudRows = cloudRows;
        world.passwordIssue = changed;
        run();
        EXPECT_EQ(world.askedWith, std::vector<std::string>{changed});
        EXPECT_EQ(world.askedCreate, std::vector<bool>{false});
    }
}

// A busy slot retries later; only a run that held the slot reports its end (the wiring runs a
// setup asked for meanwhile from there).
TEST_F(FirstSyncTest, ABusySlotRetriesLaterAndOnlyARunThatHeldItReportsItsEnd) {
    world.slotFree = false;
    world.hasPassword = true;
    auto setup = std::make_shared<FirstSyncSetup>(portsFor(world),
                                                  *container.notifier(firstSyncStateProvider));
    std::vector<bool> ended;
    // Receives the announce value given to maybeStart; the false seen at the end shows that the
    // retry carried it over.
    setup->finished = [&ended](bool announce) { ended.push_back(announce); };
    runUntilComplete(setup->maybeStart(false));
    EXPECT_EQ(world.reasons.back(), "another_root_prompt_is_active");
    ASSERT_EQ(world.scheduled.size(), 1u);
    EXPECT_EQ(world.offers, 0);
    EXPECT_TRUE(ended.empty());
    world.slotFree = true;
    world.scheduled.front()();  // the retry, spawned
    // The retry runs on the main context, so it has to be turned by hand. Iterations do not block
    // and stop at 100, so a retry that never ends fails the test instead of hanging it.
    for (int i = 0; i < 100 && ended.empty(); ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_EQ(world.offers, 1);
}

// A retry runs from a timer after the home screen may have dropped the setup: the running
// sequence keeps it alive until it has ended, resumes on it, sees it disposed and gives the slot
// back without showing anything.
TEST_F(FirstSyncTest, ARetriedRunKeepsItsSetupUntilItEndsAfterTheHomeWent) {
    world.slotFree = false;
    // Holds the retry suspended in the middle of its sequence, with the slot taken, until the test
    // answers.
    Completer<std::optional<bool>> legalAnswer;
    bool loading = false;
    FirstSyncPorts ports = portsFor(world);
    ports.loadLegalRequiresAcceptance = [&loading, legalAnswer]() -> Task<std::optional<bool>> {
        loading = true;
        co_return co_await legalAnswer.future();
    };
    auto setup = std::make_shared<FirstSyncSetup>(std::move(ports),
                                                  *container.notifier(firstSyncStateProvider));
    runUntilComplete(setup->maybeStart(false));
    ASSERT_EQ(world.scheduled.size(), 1u);
    world.slotFree = true;
    world.scheduled.front()();
    for (int i = 0; i < 100 && !loading; ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    ASSERT_TRUE(loading);
    ASSERT_TRUE(world.slotHeld);

    // Watches the setup's lifetime without extending it; once setup is reset, only the running
    // sequence can keep it alive.
    std::weak_ptr<FirstSyncSetup> held = setup;
    setup->dispose();
    setup.reset();
    ASSERT_FALSE(held.expired()) << "the suspended retry must hold its setup";
    // true means the terms are due, so termsShown staying 0 is down to the disposal and not to the
    // answer.
    legalAnswer.complete(true);
    for (int i = 0; i < 100 && !held.expired(); ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_TRUE(held.expired()) << "released once its sequence ended";
    EXPECT_FALSE(world.slotHeld);
    EXPECT_EQ(world.termsShown, 0);
    EXPECT_EQ(world.reasons.back(), "home_unmounted");
}

}  // namespace
}  // namespace kestrova::home
