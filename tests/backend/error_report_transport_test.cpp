#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "core/async/completer.h"
#include "core/async/timer.h"
#include "services/backend/backend_errors.h"
#include "services/backend/error_report_transport.h"

namespace kestrova::backend::testing {
namespace {

using error_report::ErrorReport;
using error_report::ErrorReportAccount;
using error_report::ErrorReportDevice;
using error_report::ErrorReportRejected;
using error_report::ErrorReportRetryLater;
using error_report::ErrorReportSendResult;
using error_report::ErrorReportSent;
using error_report::ErrorReportTransport;

// "sent", "sent -fp1 -fp2", "retry", "retry 120s" or "rejected": easy to compare in tables.
std::string describe(const ErrorReportSendResult& result) {
    if (const auto* sent = std::get_if<ErrorReportSent>(&result)) {
        std::string out = "sent";
        for (const auto& fingerprint : sent->rejectedFingerprints) {
            out += " -" + fingerprint;
        }
        return out;
    }
    if (const auto* later = std::get_if<ErrorReportRetryLater>(&result)) {
        // An absent delay prints as plain "retry", which keeps it apart from a delay the server
        // did ask for.
        return later->retryAfter ? "retry " + std::to_string(later->retryAfter->count()) + "s"
                                 : "retry";
    }
    return "rejected";
}

// The body is taken by value so that it lives in the coroutine's frame, but the transport is only
// referenced and must outlive the task.
Task<ErrorReportSendResult> upload(ErrorReportTransport& transport, Json body) {
    Completer<ErrorReportSendResult> answer;
    // The callback holds its own copy of the completer, which shares its state with the one here,
    // so completing the copy resolves the future awaited below.
    transport.send(body, [answer](ErrorReportSendResult result) mutable {
        EXPECT_FALSE(answer.isCompleted()) << "answered twice";
        answer.complete(std::move(result));
    });
    auto future = answer.future();
    co_return co_await std::move(future);
}

// The batch is valid and the same on each call with the same flag. A test can therefore break one
// part of it, or compare a received body with a fresh call.
Json reportBody(bool signedIn) {
    ErrorReport report;
    report.fingerprint = "0123456789abcdef";
    report.day = "2026-12-17";
    report.source = "ui";
    report.error = "StateError: Bad state: <redacted>";
    report.frames = {"notes/note_list.cpp:12"};
    const auto device = ErrorReportDevice::resolve(ErrorReportAccount{signedIn, signedIn},
                                                   "1.6.0+212", "Debian 12", "linux");
    return device->bodyFor({report});
}

using ErrorReportTransportTest = BackendTest;

TEST_F(ErrorReportTransportTest, GoesWithThePublicKeyOnlyWhetherSignedInOrNot) {
    auto signedIn = signedUp("ria@example.com");
    BackendErrorReportTransport viaUser(*signedIn->client);
    bool answeredInsideSend = false;
    bool sending = true;
    // The callback stores the value of sending at the moment it runs: true while send is still on
    // the stack, false once it has returned. An answer given inside the call would therefore show
    // up in the check below.
    viaUser.send(reportBody(true), [&](ErrorReportSendResult) { answeredInsideSend = sending; });
    sending = false;
    EXPECT_EQ(describe(wait(upload(viaUser, reportBody(true)))), "sent");
    EXPECT_FALSE(answeredInsideSend);

    auto anonymous = device();
    BackendErrorReportTransport viaNobody(*anonymous->client);
    EXPECT_EQ(describe(wait(upload(viaNobody, reportBody(false)))), "sent");

    const auto received = server.receivedErrorReports();
    ASSERT_EQ(received.size(), 3U);
    for (const auto& report : received) {
        EXPECT_EQ(report.userId, "") << "a report must not name the user";
        EXPECT_EQ(report.authorization, "Bearer " + server.publicKey());
    }
    // Entries 0 and 1 are the direct send and the first awaited upload. Both carry the same body,
    // so their order does not matter here.
    EXPECT_EQ(Json::parse(received[1].body), reportBody(true));
    EXPECT_EQ(Json::parse(received[2].body), reportBody(false));

    // A stray byte that is not UTF-8 must not make the batch unsendable forever.
    Json broken = reportBody(false);
    // The byte 0xFF cannot occur in UTF-8. It arrives as the replacement character, with the text
    // around it kept.
    broken["reports"][0]["error"] = "bad \xff byte";
    EXPECT_EQ(describe(wait(upload(viaNobody, broken))), "sent");
    EXPECT_EQ(Json::parse(server.receivedErrorReports().back().body)["reports"][0]["error"],
              "bad \uFFFD byte");
}

TEST_F(ErrorReportTransportTest, AnswersMapToTheReportersOutcomes) {
    auto d = device();
    BackendErrorReportTransport transport(*d->client);
    struct Case {
        int status;
        std::optional<std::string> retryAfter;
        std::string body;
        std::string expected;
    };
    // A 200 counts as sent even when its body cannot be read. A delay is taken only from a
    // positive number of seconds, with spaces trimmed: " 600 " gives 600s, while a date or 0 gives
    // none. Of the 4xx answers, 404, 408 and 429 are retried; 400 and 413 are final, and the 60
    // sent with 413 is ignored.
    const std::vector<Case> cases = {
        {202, {}, R"({"rejected_fingerprints":["0123456789abcdef"]})", "sent -0123456789abcdef"},
        {200, {}, "", "sent"},
        {200, {}, "{not json", "sent"},
        {429, "120", "", "retry 120s"},
        {429, " 600 ", "", "retry 600s"},
        {429, "Wed, 21 Oct 2026 07:28:00 GMT", "", "retry"},
        {429, "0", "", "retry"},
        {503, {}, R"({"error":"down"})", "retry"},
        {500, "30", "", "retry 30s"},
        {404, {}, "", "retry"},
        {408, {}, "", "retry"},
        {400, {}, R"({"error":"bad"})", "rejected"},
        {413, "60", "", "rejected"},
    };
    for (const auto& c : cases) {
        // Fresh switches for each row keep one row's scripted answer out of the next.
        standin::Switches switches;
        switches.errorReportAnswer = standin::ScriptedAnswer{c.status, c.retryAfter, c.body};
        server.setSwitches(switches);
        EXPECT_EQ(describe(wait(upload(transport, reportBody(false)))), c.expected)
            << c.status << " " << c.retryAfter.value_or("-");
    }
}

TEST_F(ErrorReportTransportTest, AMalformedUploadIsRefusedForGood) {
    auto d = device();
    BackendErrorReportTransport transport(*d->client);
    Json body = reportBody(false);
    body["reports"] = Json::array();
    EXPECT_EQ(describe(wait(upload(transport, body))), "rejected");
    EXPECT_TRUE(server.receivedErrorReports().empty());
}

// Waiting through a task keeps the main loop turning, so pending work can still run; a sleeping
// thread would hold it up.
Task<void> pause(std::chrono::milliseconds duration) {
    co_await delay(duration);
}

Task<FunctionsClient> notConfigured() {
    throw BackendNotConfiguredException();
    // Never reached, but the co_return makes this function a coroutine, so the exception arrives
    // through the task when it is awaited and not from the call itself.
    co_return FunctionsClient(nullptr);
}

// Each cause ends in plain "retry", since no server answer supplies a delay.
TEST_F(ErrorReportTransportTest, FailuresAreRetriedLaterWithoutADelay) {
    auto d = device();
    const auto limit = std::chrono::milliseconds(300);

    standin::Switches silent;
    silent.silentPathPrefix = "/functions/v1/error-report";
    server.setSwitches(silent);
    BackendErrorReportTransport unanswered(*d->client, limit);
    EXPECT_EQ(describe(wait(upload(unanswered, reportBody(false)))), "retry");
    // Normal answers are needed again from here on: a late upload would then be recorded, which
    // gives the emptiness check below its meaning.
    server.setSwitches({});

    // A backend start that outlasts the limit: the answer does not wait for it, and when the
    // start ends at last, the upload that was already given up is not sent after all.
    Completer<FunctionsClient> slowStart;
    BackendErrorReportTransport hangingStart([slowStart] { return slowStart.future(); }, limit);
    EXPECT_EQ(describe(wait(upload(hangingStart, reportBody(false)))), "retry");
    slowStart.complete(d->client->functions());
    // Gives a wrongly sent upload time to reach the server; checking at once could pass too early.
    wait(pause(std::chrono::milliseconds(200)));
    EXPECT_TRUE(server.receivedErrorReports().empty());

    BackendErrorReportTransport noBackend(&notConfigured, limit);
    EXPECT_EQ(describe(wait(upload(noBackend, reportBody(false)))), "retry");

    // Nothing listens on the port any more.
    BackendSettings gone = settings();
    gone.baseUrl = "http://127.0.0.1:1";
    BackendClient unreachable(gone, std::make_shared<SoupHttpClient>(),
                              std::make_shared<services::MemorySecretStore>());
    BackendErrorReportTransport refused(unreachable, limit);
    EXPECT_EQ(describe(wait(upload(refused, reportBody(false)))), "retry");
}

}  // namespace
}  // namespace kestrova::backend::testing
