#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend::testing {
namespace {

using AuthTest = BackendTest;

TEST_F(AuthTest, SignUpSignOutAndSignInAgain) {
    auto d = device();
    const auto session = wait(d->client->auth().signUp("ann@example.com", "correct horse"));
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->user.id.empty());
    EXPECT_EQ(wait(d->client->auth().getUser()).email, "ann@example.com");

    wait(d->client->auth().signOut());
    EXPECT_FALSE(d->client->auth().currentSession());
    // The stored copy has to go as well as the one in memory, or the next start could bring the
    // session back.
    EXPECT_FALSE(d->secrets->peek(kSessionSecretKey));

    try {
        wait(d->client->auth().signInWithPassword("ann@example.com", "wrong"));
        // FAIL returns from the test instead of throwing an AuthException, so the handler below
        // cannot hide a sign-in that wrongly succeeds.
        FAIL();
    } catch (const AuthException& error) {
        EXPECT_STREQ(error.what(), "Invalid login credentials");
        EXPECT_EQ(error.statusCode(), 400);
    }
    const AuthSession again =
        wait(d->client->auth().signInWithPassword("ann@example.com", "correct horse"));
    EXPECT_EQ(again.user.id, session->user.id);
    EXPECT_THROW(wait(d->client->auth().signUp("ann@example.com", "correct horse")), AuthException);
}

TEST_F(AuthTest, TheSessionIsKeptInTheSecretStoreAndReadBackAfterARestart) {
    auto first = signedUp("bo@example.com");
    const auto stored = first->secrets->peek(kSessionSecretKey);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("refresh_token"), std::string::npos);

    auto restarted = device();
    // The client made by device() is tied to that device's own empty store, so changing the
    // pointer is not enough: a new client is built on the first one's store. It gets no clock
    // callback, so clockOffset has no effect on it.
    restarted->secrets = first->secrets;
    restarted->client = std::make_unique<BackendClient>(
        settings(), std::make_shared<SoupHttpClient>(), first->secrets);
    wait(restarted->client->initialize());
    ASSERT_TRUE(restarted->client->auth().currentSession());
    EXPECT_EQ(wait(restarted->client->auth().getUser()).email, "bo@example.com");
}

TEST_F(AuthTest, AnExpiredSessionIsRefreshedBeforeTheNextRequest) {
    auto d = signedUp("cy@example.com");
    const AuthSession before = *d->client->auth().currentSession();
    d->clockOffset = 7200;  // past the token's hour
    EXPECT_EQ(wait(d->client->auth().getUser()).email, "cy@example.com");
    const AuthSession after = *d->client->auth().currentSession();
    EXPECT_NE(after.accessToken, before.accessToken);
    EXPECT_NE(after.refreshToken, before.refreshToken);

    // The used refresh token is spent: presenting it again ends the session.
    auto other = device();
    // The old session is put in the store before initialize(), which loads it. The clock moves
    // only afterwards, so loading still sees a token within its hour.
    wait(other->secrets->write(kSessionSecretKey, before.toJson().dump()));
    wait(other->client->initialize());
    other->clockOffset = 7200;
    EXPECT_THROW(wait(other->client->auth().refreshSession()), AuthException);
    EXPECT_FALSE(other->client->auth().currentSession());
}

TEST_F(AuthTest, ConcurrentRequestsShareOneRefresh) {
    auto d = signedUp("di@example.com");
    d->clockOffset = 7200;
    auto both = [](AuthClient& auth) -> Task<std::pair<std::string, std::string>> {
        Completer<std::optional<std::string>> first;
        // A coroutine lambda reaches its captures through the closure, so run must outlive the
        // spawned task's use of auth. It does, because this frame waits for first before
        // returning.
        auto run = [&auth](Completer<std::optional<std::string>> out) -> Task<void> {
            auto token = auth.accessToken();
            out.complete(co_await std::move(token));
        };
        spawn(run(first));
        auto second = auth.accessToken();
        const auto b = co_await std::move(second);
        auto pending = first.future();
        const auto a = co_await std::move(pending);
        co_return std::make_pair(a.value_or(""), b.value_or(""));
    };
    const auto [a, b] = wait(both(d->client->auth()));
    // A missing token becomes an empty string, so two failures would compare equal without this
    // check.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace kestrova::backend::testing
