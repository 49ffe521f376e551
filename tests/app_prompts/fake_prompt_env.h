// Fakes for the prompt tests: a manual clock, the account state and a window that records
// what it was asked to show and answers when the test says so.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/prompts/root_prompt_controller.h"

namespace kestrova::app::testing {

// Time moves only through advance(), and frame callbacks run only through frame(). A call with
// zero delay is still deferred: it needs advance(0).
class FakeClock final : public PromptClock {
  public:
    struct Entry {
        long long due;
        long long id;
        std::function<void()> fn;
    };
    using Entries = std::vector<Entry>;
    // A handle may outlive the clock (the reporter keeps its own): it then cancels nothing.
    struct FakeHandle final : Handle {
        FakeHandle(std::weak_ptr<Entries> e, long long i) : entries(std::move(e)), id(i) {}
        // Dropping the handle cancels the call, so a caller must keep it for as long as the call
        // is wanted. After the call has run its entry is gone and nothing is erased.
        ~FakeHandle() override {
            if (auto list = entries.lock()) {
                std::erase_if(*list, [this](const Entry& x) { return x.id == id; });
            }
        }
        std::weak_ptr<Entries> entries;
        long long id;
    };
    std::unique_ptr<Handle> after(std::chrono::milliseconds delay,
                                  std::function<void()> fn) override {
        // Ids are not reused, so a handle dropped late cannot cancel somebody else's call.
        const long long id = ++nextId_;
        entries_->push_back({now_ + delay.count(), id, std::move(fn)});
        return std::make_unique<FakeHandle>(entries_, id);
    }
    // Gives no handle, so a frame callback cannot be withdrawn once registered.
    void afterFrame(std::function<void()> fn) override { frames_.push_back(std::move(fn)); }
    // Runs every call due within `ms`, in due order.
    void advance(long long ms) {
        const long long end = now_ + ms;
        for (;;) {
            // Searched afresh on each turn, because a call may add or cancel entries. On equal due
            // times min_element takes the first, so such calls run in the order they were
            // scheduled.
            auto it = std::min_element(entries_->begin(), entries_->end(),
                                       [](auto& a, auto& b) { return a.due < b.due; });
            if (it == entries_->end() || it->due > end) {
                break;
            }
            // The clock stands at the due time during the call, so a follow-up counts from there.
            // A chain of 5000 ms steps thus runs 12 times within advance(60'000).
            now_ = it->due;
            // Moved out and erased before it runs: the call may schedule more, which can
            // reallocate the vector and invalidate the iterator.
            auto fn = std::move(it->fn);
            entries_->erase(it);
            fn();
        }
        // The full span passes even when nothing was due.
        now_ = end;
    }
    void frame() {
        // Takes the list away first, so a callback that asks for another frame waits for the next
        // frame() instead of growing the list being walked.
        auto frames = std::move(frames_);
        frames_.clear();
        for (auto& f : frames) {
            f();
        }
    }
    long long now() const { return now_; }
    std::size_t pending() const { return entries_->size(); }
    std::size_t pendingFrames() const { return frames_.size(); }

  private:
    long long now_ = 0;
    long long nextId_ = 0;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
    std::vector<std::function<void()>> frames_;
};

// Tests set the fields and the overrides hand them back. Loads and actions add their name to
// calls, in order; plain reads do not.
class FakeAccount final : public RootPromptAccountPort {
  public:
    std::optional<std::string> user;
    std::optional<bool> syncEnabled = true;
    bool setupTrigger = false;
    int setupTriggerRaised = 0;
    std::optional<LegalStatusResult> legal;  // none: the load never answers
    std::function<void(LegalStatusResult)> pendingLegal;
    std::optional<LegalAcceptanceStatus> loaded;
    std::optional<AccountMismatch> mismatch;
    std::vector<std::string> calls;
    std::optional<std::string> signOutError;
    std::function<void(bool)> pendingRemoval;

    std::optional<std::string> signedInUserId() override { return user; }
    std::optional<bool> cloudSyncEnabled() override { return syncEnabled; }
    bool syncSetupTriggerRaised() override { return setupTrigger; }
    // Only counts. setupTrigger stays as the test set it, so raising does not by itself block
    // later prompts.
    void raiseSyncSetupTrigger() override { ++setupTriggerRaised; }
    void loadLegalStatus(std::function<void(LegalStatusResult)> done) override {
        calls.push_back("loadLegal");
        if (legal) {
            done(*legal);
        } else {
            // Held until the test runs it; a second load would replace the first callback.
            pendingLegal = std::move(done);
        }
    }
    std::optional<LegalAcceptanceStatus> loadedLegalStatus() override { return loaded; }
    std::optional<AccountMismatch> currentMismatch() override { return mismatch; }
    void clearMismatch() override {
        calls.push_back("clear");
        mismatch.reset();
    }
    void dismissMismatch() override {
        calls.push_back("dismiss");
        // Leaves the same state as clearMismatch(), so only the entry in calls tells the two
        // apart.
        mismatch.reset();
    }
    void signOut(std::function<void(std::optional<std::string>)> done) override {
        calls.push_back("signOut");
        // Answers before returning, with an empty optional when the test set no error.
        done(signOutError);
    }
    void removeLocalNotes(const AccountMismatch&, std::function<void(bool)> done) override {
        calls.push_back("remove");
        // Kept for the test to run, so it can look at the controller while the removal is still in
        // progress.
        pendingRemoval = std::move(done);
    }
};

// Records every dialog; the test answers the one it wants through the stored callbacks.
class FakeUi final : public RootPromptUi {
  public:
    bool navigator = true;
    std::vector<std::string> shown;
    std::function<void(bool)> legal;
    std::function<void(std::optional<AccountMismatchChoice>)> mismatch;
    std::function<void(bool)> removal;
    std::function<void(std::optional<error_report::ErrorReportConsent>)> consent;
    // Running an entry plays the closing of that route.
    std::map<std::string, std::function<void()>> routes;
    std::vector<std::pair<std::string, bool>> snackbars;

    bool hasNavigator() override { return navigator; }
    void runLegalAcceptance(const LegalAcceptanceStatus&, std::function<void(bool)> done) override {
        shown.push_back("legal");
        legal = std::move(done);
    }
    void showAccountMismatchDialog(
        const AccountMismatch&,
        std::function<void(std::optional<AccountMismatchChoice>)> done) override {
        shown.push_back("mismatch");
        mismatch = std::move(done);
    }
    void showRemoveLocalNotesDialog(const AccountMismatch&,
                                    std::function<void(bool)> done) override {
        shown.push_back("removal");
        removal = std::move(done);
    }
    void openRoute(const std::string& name, std::function<void()> closed) override {
        shown.push_back("route:" + name);
        routes[name] = std::move(closed);
    }
    void showErrorReportConsentDialog(
        const std::shared_ptr<error_report::ErrorReporter>&,
        std::function<void(std::optional<error_report::ErrorReportConsent>)> done) override {
        shown.push_back("consent");
        consent = std::move(done);
    }
    void showSnackbar(const std::string& message, bool isError) override {
        snackbars.emplace_back(message, isError);
    }
    // Answers a stored callback once (the real dialogs answer once).
    template <typename Fn, typename... A>
    static void answer(Fn& fn, A&&... args) {
        // The member is emptied before the call, because the callback may open the same kind of
        // dialog again and store a new callback there. Clearing afterwards would lose it.
        // Answering a dialog that was not shown throws std::bad_function_call.
        auto f = std::move(fn);
        fn = nullptr;
        f(std::forward<A>(args)...);
    }
};

}  // namespace kestrova::app::testing
