/*
 * Drives an ExternalDropRouter with fake drop targets and a fake platform context. The targets of
 * a test write to one shared journal, so the tests can check the order of calls across targets and
 * not just their number. Registration is a coroutine that awaits the context lookup, and the
 * fixture runs it to completion before a test sends drag events. An update then chooses the active
 * target, and the later perform, leave or ended event is checked against that choice.
 */
#include "app/router/external_drop_router.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/async/run_until_complete.h"

namespace kestrova {
namespace {

using platform::DropOperation;

// Records every call it gets, in one shared journal, and answers updates as told.
class FakeTarget : public ExternalDropTarget {
  public:
    // Keeps a reference to the journal, so the vector must outlive the target. The default answer
    // refuses the drag.
    FakeTarget(std::string name, std::vector<std::string>& journal,
               DropOperation answer = DropOperation::none)
        : name_(std::move(name)), journal_(journal), answer(answer) {}

    DropOperation dropUpdate(const platform::DropEvent&) override {
        journal_.push_back(name_ + ":update");
        return answer;
    }
    void performDrop(const platform::DroppedContent& content) override {
        // Content without files gives an entry that ends in a space, such as "editor:perform ".
        journal_.push_back(name_ + ":perform " + (content.files.empty() ? "" : content.files[0]));
        // The hook runs while the router is still inside its own onPerform, which lets a test look
        // at the router's state at that moment. Calling an empty std::function would throw, hence
        // the check.
        if (onPerform) {
            onPerform();
        }
    }
    void dropLeave() override { journal_.push_back(name_ + ":leave"); }
    void dropEnded() override { journal_.push_back(name_ + ":ended"); }

    std::function<void()> onPerform;

  private:
    std::string name_;
    std::vector<std::string>& journal_;

  public:
    // Public so that a test can change it between two updates, which stands for the pointer moving
    // on or off this target.
    DropOperation answer;
};

// Keeps each format list it is given, so a test can check both how often the router registered and
// with what.
class FakeContext : public ExternalDropContext {
  public:
    void setDelegate(ExternalDropRouter* router) override { delegate = router; }
    void registerFormats(const std::vector<std::string>& formats) override {
        registrations.push_back(formats);
    }
    ExternalDropRouter* delegate = nullptr;
    std::vector<std::vector<std::string>> registrations;
};

using Strings = std::vector<std::string>;

class DropRouterTest : public ::testing::Test {
  protected:
    // The lambda only stores the fixture pointer here. lookups_ and failLookup_ are declared after
    // router_, so they are not initialised yet while the router is being built.
    DropRouterTest()
        : context_(std::make_shared<FakeContext>()),
          router_([this]() -> Task<std::shared_ptr<ExternalDropContext>> { return lookup(this); }) {
    }

    // A static coroutine with the fixture as its parameter: the pointer is copied into the
    // coroutine frame and does not depend on the lambda object staying alive.
    static Task<std::shared_ptr<ExternalDropContext>> lookup(DropRouterTest* self) {
        ++self->lookups_;
        // The co_return below makes the whole body a coroutine, so this exception goes to the
        // task's promise and not straight out of the call.
        if (self->failLookup_) {
            throw std::runtime_error("no window");
        }
        co_return self->context_;
    }

    // Waits for the registration to finish, so the next line of a test already sees its effect.
    // The router lists the raw pointer, so the target must stay alive while events are sent.
    void registerTarget(ExternalDropTarget& target, Strings formats) {
        runUntilComplete(router_.registerTarget(&target, std::move(formats)));
    }

    std::shared_ptr<FakeContext> context_;
    ExternalDropRouter router_;
    int lookups_ = 0;
    bool failLookup_ = false;
    Strings journal_;
};

TEST_F(DropRouterTest, AsksTheLastRegisteredTargetFirst) {
    FakeTarget first("first", journal_, DropOperation::copy);
    FakeTarget second("second", journal_);
    registerTarget(first, {"text/uri-list"});
    registerTarget(second, {"text/uri-list"});
    EXPECT_EQ(router_.targets(), (std::vector<ExternalDropTarget*>{&second, &first}));
    EXPECT_EQ(context_->delegate, &router_);

    // second is asked first and answers none, so the router goes on to first, whose copy becomes
    // the result and makes it the active target.
    EXPECT_EQ(router_.onUpdate({}), DropOperation::copy);
    EXPECT_EQ(journal_, (Strings{"second:update", "first:update"}));
    EXPECT_EQ(router_.activeTarget(), &first);

    // Now both refuse. The target that was active gets its leave after the updates, which is why
    // it is the last journal entry.
    first.answer = DropOperation::none;
    EXPECT_EQ(router_.onUpdate({}), DropOperation::none);
    EXPECT_EQ(router_.activeTarget(), nullptr);
    EXPECT_EQ(journal_.back(), "first:leave");
}

TEST_F(DropRouterTest, MovingBetweenTargetsSendsOneLeave) {
    FakeTarget editor("editor", journal_);
    FakeTarget chat("chat", journal_, DropOperation::copy);
    registerTarget(editor, {"text/uri-list"});
    registerTarget(chat, {"text/uri-list"});
    // chat was registered last, so it is asked first, and its copy makes it active.
    router_.onUpdate({});
    router_.onUpdate({});  // still over the chat region: no leave
    // Swapping the answers moves the drag from chat to editor. The next update sends chat its
    // leave; the one after asks chat again, but chat is no longer active and gets no second leave.
    chat.answer = DropOperation::none;
    editor.answer = DropOperation::move;
    EXPECT_EQ(router_.onUpdate({}), DropOperation::move);
    router_.onUpdate({});
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "chat:leave"), 1);
    EXPECT_EQ(router_.activeTarget(), &editor);

    journal_.clear();
    platform::DroppedContent dropped;
    dropped.files = {"/tmp/a.png"};
    router_.onPerform(dropped);
    // Only the active target hears of the drop, and it gets neither a leave nor an ended call with
    // it.
    EXPECT_EQ(journal_, (Strings{"editor:perform /tmp/a.png"}));
    EXPECT_EQ(router_.activeTarget(), nullptr);
}

TEST_F(DropRouterTest, PerformClearsTheActiveTargetBeforeHandingOver) {
    FakeTarget editor("editor", journal_, DropOperation::copy);
    registerTarget(editor, {"text/uri-list"});
    router_.onUpdate({});
    // Starts as a non-null pointer, so the null found below proves that the hook ran and saw a
    // cleared target.
    ExternalDropTarget* activeDuringPerform = &editor;
    editor.onPerform = [&] { activeDuringPerform = router_.activeTarget(); };
    router_.onPerform({});
    EXPECT_EQ(activeDuringPerform, nullptr);
    journal_.clear();
    router_.onPerform({});  // nothing active: nothing happens
    EXPECT_TRUE(journal_.empty());
}

TEST_F(DropRouterTest, UnregisteringTheActiveTargetEndsItsDragSilently) {
    FakeTarget editor("editor", journal_, DropOperation::copy);
    FakeTarget other("other", journal_);
    registerTarget(other, {"text/plain"});
    registerTarget(editor, {"text/uri-list"});
    router_.onUpdate({});
    journal_.clear();
    router_.unregisterTarget(&editor);
    EXPECT_EQ(router_.activeTarget(), nullptr);
    // With the active target gone the drop goes nowhere: it is not passed on to other, which is
    // still registered.
    router_.onPerform({});
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(router_.targets(), (std::vector<ExternalDropTarget*>{&other}));
}

TEST_F(DropRouterTest, LeaveAndEndedReachTheRightTargets) {
    FakeTarget a("a", journal_, DropOperation::copy);
    FakeTarget b("b", journal_);
    registerTarget(a, {"text/uri-list"});
    registerTarget(b, {"text/uri-list"});
    router_.onUpdate({});
    journal_.clear();
    // A leave goes to the active target alone. b was asked during the update but refused, so it
    // hears nothing.
    router_.onLeave();
    EXPECT_EQ(journal_, (Strings{"a:leave"}));

    // The leave cleared the active target, so another update is needed to make a active again
    // before the end is tested.
    router_.onUpdate({});
    journal_.clear();
    router_.onEnded();  // the active target is cleared without a leave
    // Unlike a leave, the end reaches b as well, although b never accepted the drag. The newest
    // target comes first here too.
    EXPECT_EQ(journal_, (Strings{"b:ended", "a:ended"}));
    EXPECT_EQ(router_.activeTarget(), nullptr);
}

TEST_F(DropRouterTest, RegisteringAgainMovesToTheFrontAndAccumulatesFormats) {
    FakeTarget a("a", journal_);
    FakeTarget b("b", journal_);
    registerTarget(a, {"text/uri-list"});
    registerTarget(b, {"text/plain"});
    // a is already listed, so it moves from the back to the front and does not appear twice.
    registerTarget(a, {"image/png", "text/uri-list"});
    EXPECT_EQ(router_.targets(), (std::vector<ExternalDropTarget*>{&a, &b}));
    // Three registrations share one lookup, because its result is kept.
    EXPECT_EQ(lookups_, 1);
    ASSERT_EQ(context_->registrations.size(), 3u);
    // The context gets the union of the formats so far, sorted and without duplicates, and not
    // just the new ones.
    EXPECT_EQ(context_->registrations.back(),
              (Strings{"image/png", "text/plain", "text/uri-list"}));
}

TEST_F(DropRouterTest, AFailedLookupIsFinalAndSilent) {
    failLookup_ = true;
    FakeTarget a("a", journal_, DropOperation::copy);
    FakeTarget b("b", journal_);
    EXPECT_NO_THROW(registerTarget(a, {"text/uri-list"}));
    failLookup_ = false;  // too late: the outcome is kept
    EXPECT_NO_THROW(registerTarget(b, {"text/plain"}));
    EXPECT_EQ(lookups_, 1);
    // Without a context no formats are registered, yet both targets stay in the router's list.
    EXPECT_TRUE(context_->registrations.empty());
    EXPECT_TRUE(router_.registeredFormats().empty());
    EXPECT_EQ(router_.targets().size(), 2u);
}

TEST_F(DropRouterTest, ATargetFailurePassesToTheCaller) {
    class Throwing : public FakeTarget {
      public:
        using FakeTarget::FakeTarget;
        DropOperation dropUpdate(const platform::DropEvent&) override {
            throw std::runtime_error("broken view");
        }
    };
    Throwing broken("broken", journal_);
    registerTarget(broken, {"text/uri-list"});
    // The router does not catch what a target throws, so the same exception type arrives here.
    EXPECT_THROW(router_.onUpdate({}), std::runtime_error);
}

TEST_F(DropRouterTest, ATargetRemovedDuringTheEndIsNotCalled) {
    FakeTarget a("a", journal_);
    FakeTarget b("b", journal_);
    registerTarget(a, {"text/uri-list"});
    registerTarget(b, {"text/uri-list"});
    // b closes a when the drag ends (an editor pane closing another).
    class Closing : public FakeTarget {
      public:
        Closing(std::vector<std::string>& journal, ExternalDropRouter& router,
                ExternalDropTarget* victim)
            : FakeTarget("closing", journal), router_(router), victim_(victim) {}
        void dropEnded() override {
            // Writes the journal entry before removing the victim, so the journal shows that this
            // call came first.
            FakeTarget::dropEnded();
            router_.unregisterTarget(victim_);
        }

      private:
        ExternalDropRouter& router_;
        ExternalDropTarget* victim_;
    };
    Closing closing(journal_, router_, &a);
    registerTarget(closing, {"text/uri-list"});
    router_.onEnded();
    // The order of calls would be closing, b, a. Since closing removes a before its turn, the
    // router must check that a target is still registered just before calling it, or "a:ended"
    // would follow.
    EXPECT_EQ(journal_, (Strings{"closing:ended", "b:ended"}));
}

TEST(ExternalDropRouter, OneInstancePerProcess) {
    EXPECT_EQ(&ExternalDropRouter::instance(), &ExternalDropRouter::instance());
}

}  // namespace
}  // namespace kestrova
