// A reload of the terms' status that a newer load overtakes: its caller reads the state next
// (the first-sync setup, the shell's terms prompt), so the reload must not end before the state
// holds an answer.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "account_test_support.h"
#include "core/async/completer.h"
#include "services/backend/backend_errors.h"

namespace kestrova::cloud_account {
namespace {

using testing::pumpUntil;
using testing::wait;

// An account service whose terms-status answers arrive only when the test releases them, in the
// order they were asked.
class HeldAnswersBackend final : public AccountBackend {
  public:
    std::deque<Completer<backend::Json>> pending;
    int asked = 0;

    // The oldest question ends as the server away (a transport failure), or as another answer.
    void failOldest(std::exception_ptr error) {
        Completer<backend::Json> oldest = std::move(pending.front());
        pending.pop_front();
        oldest.completeError(std::move(error));
    }
    void answerOldestWith(backend::Json answer) {
        Completer<backend::Json> oldest = std::move(pending.front());
        pending.pop_front();
        oldest.complete(std::move(answer));
    }

    void answerOldest(const std::string& version) {
        Completer<backend::Json> oldest = std::move(pending.front());
        pending.pop_front();
        oldest.complete(backend::Json{{"terms_version", version},
                                      {"privacy_version", version},
                                      {"accepted_current_documents", true},
                                      {"requires_acceptance", false}});
    }

    bool available() const override { return true; }
    Task<void> ensureStarted() override { co_return; }
    std::optional<AccountUser> sessionUser() const override {
        return AccountUser{"user-1", "", std::nullopt};
    }
    Task<std::optional<AccountUser>> signIn(std::string, std::string) override {
        return fail<std::optional<AccountUser>>();
    }
    Task<SignUpOutcome> signUp(std::string, std::string, backend::Json) override {
        return fail<SignUpOutcome>();
    }
    Task<void> signOut() override { return fail<void>(); }
    Task<void> resendSignupConfirmation(std::string) override { return fail<void>(); }
    Task<void> resetPasswordForEmail(std::string, std::string) override { return fail<void>(); }
    Task<void> verifyRecoveryToken(std::string) override { return fail<void>(); }
    Task<void> updatePassword(std::string) override { return fail<void>(); }
    Task<void> refreshSession() override { co_return; }
    Task<backend::Json> rpc(std::string name, backend::Json) override {
        if (name != "get_my_legal_acceptance_status") {
            throw std::runtime_error("unexpected procedure " + name);
        }
        ++asked;
        pending.emplace_back();
        auto answer = pending.back().future();
        co_return co_await std::move(answer);
    }
    Task<FunctionAnswer> invokeFunction(std::string, backend::Json) override {
        return fail<FunctionAnswer>();
    }
    int addSessionListener(SessionListener) override { return 1; }
    void removeSessionListener(int) override {}

  private:
    template <typename T>
    static Task<T> fail() {
        throw std::runtime_error("not used here");
        if constexpr (std::is_void_v<T>) {
            co_return;
        } else {
            co_return T{};
        }
    }
};

TEST(LegalStatusReload, AnOvertakenReloadEndsOnlyOnceTheNewestAnswerIsThere) {
    auto backend = std::make_shared<HeldAnswersBackend>();
    auto account =
        std::make_shared<CloudAccount>(backend, std::make_shared<services::MemorySecretStore>());
    wait(account->start());
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 1; }));
    backend->answerOldest("v1");
    ASSERT_TRUE(pumpUntil([&] { return account->state().legal.status.has_value(); }));

    // The reload asks, then a newer refresh asks while the reload's answer is still out.
    bool reloaded = false;
    auto reloading = [&]() -> Task<void> {
        co_await account->reloadLegalStatus();
        reloaded = true;
    };
    spawn(reloading(), "reload");
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 2; }));
    account->refreshLegalStatus();
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 3; }));

    // The reload's own answer comes, but the newer load has overtaken it: the reload goes on
    // waiting rather than leave its caller a status the newer load is about to replace.
    backend->answerOldest("v2");
    EXPECT_FALSE(pumpUntil([&] { return reloaded; }, std::chrono::milliseconds(200)));

    backend->answerOldest("v3");
    ASSERT_TRUE(pumpUntil([&] { return reloaded; }));
    ASSERT_TRUE(account->state().legal.status.has_value());
    EXPECT_EQ(account->state().legal.status->termsVersion, "v3");
}

// The terms were accepted; then checks fail while the server is away (or answers something that
// is no status): the last answer stands, so sync stays allowed, until a real answer replaces it.
TEST(LegalStatusReload, AFailedCheckKeepsTheLastAnswerUntilANewOneArrives) {
    auto backend = std::make_shared<HeldAnswersBackend>();
    auto account =
        std::make_shared<CloudAccount>(backend, std::make_shared<services::MemorySecretStore>());
    wait(account->start());
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 1; }));
    // The first check fails: nothing is known yet, so nothing is allowed.
    backend->failOldest(std::make_exception_ptr(std::runtime_error("Could not connect")));
    ASSERT_TRUE(pumpUntil([&] { return account->state().legal.failed; }));
    EXPECT_EQ(account->state().legalGate(), cloud_sync::CloudSyncLegalGate::unavailable);

    account->refreshLegalStatus();
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 2; }));
    backend->answerOldest("v1");
    ASSERT_TRUE(pumpUntil([&] { return account->state().cloudSyncAllowed(); }));
    EXPECT_FALSE(account->state().legal.failed);

    struct Failure {
        const char* what;
        std::function<void()> answer;
    };
    const std::vector<Failure> failures = {
        {"the server away",
         [&] {
             backend->failOldest(std::make_exception_ptr(std::runtime_error("Could not connect")));
         }},
        {"a query error",
         [&] {
             backend->failOldest(std::make_exception_ptr(
                 backend::PostgrestException("Service unavailable", 503, "", "", "")));
         }},
        {"an answer that is no status",
         [&] { backend->answerOldestWith(backend::Json("<html>")); }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        const int asked = backend->asked;
        account->refreshLegalStatus();
        ASSERT_TRUE(pumpUntil([&] { return backend->asked == asked + 1; }));
        failure.answer();
        // A non-status answer is asked once more after a session refresh: that fails the same way.
        if (pumpUntil([&] { return backend->asked == asked + 2; },
                      std::chrono::milliseconds(100))) {
            failure.answer();
        }
        (void)pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(account->state().legalGate(), cloud_sync::CloudSyncLegalGate::accepted);
        EXPECT_TRUE(account->state().cloudSyncAllowed());
        ASSERT_TRUE(account->state().legal.status.has_value());
        EXPECT_EQ(account->state().legal.status->termsVersion, "v1");
    }

    // A new answer replaces it, also one that asks for the terms again.
    account->refreshLegalStatus();
    ASSERT_TRUE(pumpUntil([&] { return !backend->pending.empty(); }));
    backend->answerOldestWith(backend::Json{{"terms_version", "v2"},
                                            {"accepted_current_documents", false},
                                            {"requires_acceptance", true}});
    ASSERT_TRUE(pumpUntil([&] {
        return account->state().legalGate() == cloud_sync::CloudSyncLegalGate::acceptanceRequired;
    }));
    EXPECT_FALSE(account->state().cloudSyncAllowed());
}

TEST(LegalStatusReload, AReloadStillWaitingWhenTheAccountGoesEndsQuietly) {
    auto backend = std::make_shared<HeldAnswersBackend>();
    auto account =
        std::make_shared<CloudAccount>(backend, std::make_shared<services::MemorySecretStore>());
    wait(account->start());
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 1; }));

    bool reloaded = false;
    auto reloading = [&]() -> Task<void> {
        co_await account->reloadLegalStatus();
        reloaded = true;
    };
    spawn(reloading(), "reload");
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 2; }));
    account->refreshLegalStatus();
    ASSERT_TRUE(pumpUntil([&] { return backend->asked == 3; }));
    backend->answerOldest("v1");
    backend->answerOldest("v2");  // the reload's own, overtaken
    (void)pumpUntil([] { return false; }, std::chrono::milliseconds(50));

    account.reset();
    EXPECT_TRUE(pumpUntil([&] { return reloaded; }));
    backend->answerOldest("v3");  // the answer after the account went changes nothing
    (void)pumpUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace kestrova::cloud_account
