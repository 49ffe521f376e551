// A hostile or broken server against the client's limits: answers nested far past the JSON
// reader's bound, bodies that never end or unpack to gigabytes. Each must end in a clean error of
// the caller's kind, quickly, with the process's memory staying small.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "core/async/timer.h"
#include "core/json/json_reader.h"
#include "core/platform/atomic_file.h"
#include "core/platform/temp_folder.h"
#include "services/backend/backend_errors.h"
#include "services/backend/sse_parser.h"

namespace kestrova::backend::testing {
namespace {

using HostileResponseTest = BackendTest;
using standin::HostileAnswer;
using standin::HostileBody;
using test_support::TempFolder;

// AddressSanitizer's shadow memory and its quarantine of freed blocks make the resident size
// say nothing about what the client holds: the bound is checked in the plain build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakResidentLimitMiB = 1L << 20;
#else
constexpr long kPeakResidentLimitMiB = 300;
#endif

// The process's peak resident size so far, in MiB.
long peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

TEST_F(HostileResponseTest, EachAnswerFailsCleanlyWithBoundedMemory) {
    using Call = std::function<void(BackendClient&)>;
    const Call signIn = [](BackendClient& client) {
        wait(client.auth().signInWithPassword("eve@example.com", "correct horse"));
    };
    const Call select = [](BackendClient& client) {
        wait(client.from("sync_rows").select("*").execute());
    };
    const Call procedure = [](BackendClient& client) {
        wait(client.rpc("get_my_sync_usage_snapshot"));
    };
    const std::string tooDeep = jsonReadFailureMessage(JsonReadFailure::tooDeep);
    struct Row {
        const char* name;
        HostileAnswer answer;
        Call call;
        std::function<void(const std::exception&)> check;
    };
    const auto isA = [](auto* kind) {
        return [](const std::exception& error) {
            EXPECT_NE(dynamic_cast<decltype(kind)>(&error), nullptr) << error.what();
        };
    };
    const std::vector<Row> rows = {
        {"deep sign-in",
         {"/auth/v1/token", HostileBody::deepJson},
         signIn,
         [&](const std::exception& error) {
             const auto* auth = dynamic_cast<const AuthException*>(&error);
             ASSERT_NE(auth, nullptr) << error.what();
             EXPECT_EQ(auth->what(), tooDeep);
         }},
        {"deep select",
         {"/rest/v1/sync_rows", HostileBody::deepJson},
         select,
         [&](const std::exception& error) {
             const auto* rest = dynamic_cast<const PostgrestException*>(&error);
             ASSERT_NE(rest, nullptr) << error.what();
             EXPECT_EQ(rest->what(), tooDeep);
         }},
        {"deep procedure answer",
         {"/rest/v1/rpc/", HostileBody::deepJson},
         procedure,
         isA(static_cast<const PostgrestException*>(nullptr))},
        {"2 GiB declared",
         {"/rest/v1/sync_rows", HostileBody::hugeDeclared},
         select,
         isA(static_cast<const ResponseTooLargeException*>(nullptr))},
        {"endless chunks",
         {"/rest/v1/sync_rows", HostileBody::endlessChunked},
         select,
         isA(static_cast<const ResponseTooLargeException*>(nullptr))},
        {"gzip bomb to a select",
         {"/rest/v1/sync_rows", HostileBody::gzipBomb},
         select,
         isA(static_cast<const ResponseTooLargeException*>(nullptr))},
        {"gzip bomb to sign-in",
         {"/auth/v1/token", HostileBody::gzipBomb},
         signIn,
         isA(static_cast<const ResponseTooLargeException*>(nullptr))},
    };
    auto d = signedUp("eve@example.com");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        standin::Switches switches;
        switches.hostileAnswer = row.answer;
        server.setSwitches(switches);
        try {
            row.call(*d->client);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            row.check(error);
        }
        EXPECT_LT(peakResidentMiB(), kPeakResidentLimitMiB);
    }
    // The client is still usable once the server behaves again.
    server.setSwitches({});
    EXPECT_TRUE(wait(d->client->from("sync_rows").select("*").execute()).is_array());
}

Task<std::size_t> readEvents(BackendClient& client) {
    auto call = client.functions().invokeStream("ai-generate", Json{{"prompt", "hi"}});
    Stream<SseEvent> stream = co_await std::move(call);
    std::size_t count = 0;
    auto it = stream.iterator();
    while (co_await it.moveNext()) {
        ++count;
    }
    co_return count;
}

// An event stream whose event never ends (no blank line, ever) fails once the event passes the
// parser's bound instead of growing the reader until memory runs out.
TEST_F(HostileResponseTest, AnEventThatNeverEndsFailsTheStream) {
    auto d = signedUp("jo@example.com");
    standin::Switches switches;
    switches.hostileAnswer =
        HostileAnswer{"/functions/v1/ai-generate", HostileBody::endlessChunked};
    server.setSwitches(switches);
    EXPECT_THROW(wait(readEvents(*d->client)), ResponseTooLargeException);
    EXPECT_LT(peakResidentMiB(), kPeakResidentLimitMiB);

    SseParser parser(64);
    EXPECT_TRUE(parser.feed("data: short\n\n").size() == 1);
    EXPECT_TRUE(parser.feed("data: " + std::string(100, 'x')).empty());
    EXPECT_TRUE(parser.overflowed());
    EXPECT_TRUE(parser.feed("\n\ndata: later\n\n").empty());
    EXPECT_FALSE(parser.finish());
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Media downloads stream to disk, capped by the size recorded with the object: a longer body,
// announced or not, fails and leaves neither the file nor its temporary copy.
TEST_F(HostileResponseTest, DownloadsToFileStopAtTheDeclaredSize) {
    auto d = signedUp("ida@example.com");
    const std::string object = d->client->auth().currentSession()->user.id + "/clip.enc";
    wait(d->client->storage().upload("kestrova-media", object, Bytes(10, 7)));
    TempFolder folder;
    const auto target = folder.path() / "clip.enc";

    wait(d->client->storage().downloadToFile("kestrova-media", object, target, 10));
    EXPECT_EQ(readFileIfExists(target), std::string(10, '\x07'));
    std::filesystem::remove(target);

    EXPECT_THROW(wait(d->client->storage().downloadToFile("kestrova-media", object, target, 4)),
                 ResponseTooLargeException);
    EXPECT_TRUE(filesIn(folder.path()).empty());

    for (const HostileBody body :
         {HostileBody::endlessChunked, HostileBody::gzipBomb, HostileBody::hugeDeclared}) {
        standin::Switches switches;
        switches.hostileAnswer = HostileAnswer{"/storage/v1/object/authenticated/", body};
        server.setSwitches(switches);
        EXPECT_THROW(wait(d->client->storage().downloadToFile("kestrova-media", object, target,
                                                              std::size_t{8} << 20)),
                     ResponseTooLargeException);
        EXPECT_TRUE(filesIn(folder.path()).empty());
        EXPECT_LT(peakResidentMiB(), kPeakResidentLimitMiB);
    }
}

Task<Json> joinAndExchange(std::shared_ptr<RealtimeChannel> sender,
                           std::shared_ptr<RealtimeChannel> receiver) {
    auto joinA = sender->subscribe();
    co_await std::move(joinA);
    auto joinB = receiver->subscribe();
    co_await std::move(joinB);
    Completer<Json> first;
    const StreamSubscription listening =
        receiver->broadcasts("sync").listen([first](Json payload) mutable {
            if (!first.isCompleted()) {
                first.complete(std::move(payload));
            }
        });
    const Timer timeout = Timer::oneShot(std::chrono::seconds(5), [first]() mutable {
        if (!first.isCompleted()) {
            first.completeError(std::make_exception_ptr(std::runtime_error("no broadcast")));
        }
    });
    auto send = sender->send("sync", Json{{"n", 1}});
    co_await std::move(send);
    auto got = first.future();
    co_return co_await std::move(got);
}

// Deep frames (a reply and a broadcast) arrive before each real join reply: they are dropped, the
// join completes with the real reply and the next broadcast is the real one. 20,000 levels are
// past the reader's bound and within the socket's own frame limit (128 KiB), which closes the
// socket on anything larger before it reaches the client.
TEST_F(HostileResponseTest, DeepRealtimeFramesAreDropped) {
    auto one = signedUp("rae@example.com");
    auto two = device();
    wait(two->client->auth().signInWithPassword("rae@example.com", "correct horse"));
    standin::Switches switches;
    switches.deepRealtimeFrames = 20000;
    server.setSwitches(switches);
    const std::string topic = "user_sync:" + one->client->auth().currentSession()->user.id;
    const Json payload = wait(joinAndExchange(one->client->realtime().channel(topic),
                                              two->client->realtime().channel(topic)));
    EXPECT_EQ(payload, (Json{{"n", 1}}));
}

}  // namespace
}  // namespace kestrova::backend::testing
