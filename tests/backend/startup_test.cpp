#include "services/backend/supabase_startup.h"

#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "core/async/completer.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend::testing {
namespace {

using StartupTest = BackendTest;

// The start is process-wide, so each case runs in a child process of its own.
TEST_F(StartupTest, OneStartPerProcessAndTokensWithoutANetworkRequest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto secrets = std::make_shared<services::MemorySecretStore>();
            setBackendStartupOverrides({nullptr, secrets, settings()});
            BackendClient* first = supabaseClient();
            wait(ensureSupabaseInitialized());
            wait(ensureSupabaseInitialized());
            bool ok =
                first != nullptr && supabaseClientOrNull() == first && supabaseClient() == first;
            ok = ok && !wait(freshSupabaseAccessTokenOrNull());
            const auto session =
                wait(first->auth().signUp("uma@example.com", "correct horse")).value();
            ok = ok && wait(freshSupabaseAccessTokenOrNull()) == session.accessToken;
            const auto forced = wait(freshSupabaseAccessTokenOrNull(true));
            ok = ok && forced && *forced != session.accessToken;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, AFailedStartStaysFailedForTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setBackendStartupOverrides({nullptr, nullptr, BackendSettings{}});
            bool failed = false;
            try {
                wait(ensureSupabaseInitialized());
            } catch (const BackendNotConfiguredException&) {
                failed = true;
            }
            // A later configuration does not matter: the start is not retried.
            setBackendStartupOverrides({nullptr, nullptr, settings()});
            bool failedAgain = false;
            try {
                wait(ensureSupabaseInitialized());
            } catch (const BackendNotConfiguredException&) {
                failedAgain = true;
            }
            const bool ok = failed && failedAgain && supabaseClientOrNull() == nullptr &&
                            !wait(freshSupabaseAccessTokenOrNull());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The app's teardown: a call still waiting for the server ends as aborted and unwinds (with the
// transfer under it) before the loop stops; left waiting, its frames would never be freed.
TEST_F(StartupTest, EndingRequestsInFlightUnwindsTheirCallers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    standin::Switches switches;
    switches.silentPathPrefix = "/rest/v1/";
    server.setSwitches(switches);
    EXPECT_EXIT(
        {
            setBackendStartupOverrides(
                {nullptr, std::make_shared<services::MemorySecretStore>(), settings()});
            wait(ensureSupabaseInitialized());
            const int before = runningDetachedTasks();
            auto outcome = std::make_shared<std::string>();
            spawn(
                recordOutcome(supabaseClient()->from("sync_rows").select("*").execute(), outcome));
            pumpMainLoop();
            const bool started = outcome->empty() && runningDetachedTasks() > before;
            endBackendRequestsInFlight(std::chrono::seconds(5));
            const bool ok = started && *outcome == "aborted" && runningDetachedTasks() == before;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Answers each request when the test says so.
class HeldClient final : public HttpClient {
  public:
    Task<HttpResponse> send(HttpRequest) override {
        ++sent;
        auto answer = reply.future();
        co_return co_await std::move(answer);
    }
    Completer<HttpResponse> reply;
    int sent = 0;
};

void answerInTheLastTurn(const BackendSettings& settings) {
    auto held = std::make_shared<HeldClient>();
    setBackendStartupOverrides({held, std::make_shared<services::MemorySecretStore>(), settings});
    wait(ensureSupabaseInitialized());
    const int before = runningDetachedTasks();
    auto outcome = std::make_shared<std::string>();
    spawn(recordOutcome(supabaseClient()->from("sync_rows").select("*").execute(), outcome));
    pumpMainLoop();
    const bool sent = held->sent == 1;
    // The answer comes in the loop's last turn: the callers' resumes are queued, not yet run.
    HttpResponse response;
    response.statusCode = 200;
    response.body = bodyOf("[]");
    held->reply.complete(response);
    endBackendRequestsInFlight(std::chrono::seconds(5));
    const bool ok = sent && !outcome->empty() && runningDetachedTasks() == before;
    std::exit(ok ? 0 : 1);
}

// An answer that arrives as the app goes: its waiters still run to their end (left in the main
// queue at exit, their frames would never be freed).
TEST_F(StartupTest, AnAnswerInTheLastTurnStillReachesItsCaller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(answerInTheLastTurn(settings()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrova::backend::testing
