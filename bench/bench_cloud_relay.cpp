// Reading a 1 MB relay reply: the cloud relay link and driver (lines, JSON events, decision
// reader, segment events) against the backend client's bare SSE reader over the same bytes.
// The ratio of the two rates is the figure docs/benchmarks.md records.
#include <benchmark/benchmark.h>

#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "features/ai/cloud/bridge/cloud_tool_loop_driver.h"
#include "services/backend/functions_client.h"

namespace kestrova::ai {
namespace {

// Two benchmarks read the same in-memory reply of server-sent events, one through the relay driver
// and one through the backend's own client. A scripted HTTP client answers both, so no network is
// involved and only the reading code differs. In each, a coroutine pulls events from an iterator
// until the stream ends and returns their count, and runUntilComplete drives it to the end inside
// the timed loop. Both rates divide the same reply size by time, which makes them comparable.
constexpr std::size_t kChunk = 64 * 1024;

// About 1 MB of text events of 200 characters each, then the completion.
const std::string& replyBytes() {
    // Built once, on first use. A text event takes 234 bytes, so the loop stops after 4,274 of
    // them, and with the opening status and the completion the reply is 1,000,223 bytes long.
    static const std::string kBytes = [] {
        std::string out = "data: {\"type\":\"status\",\"requestId\":\"r\"}\n\n";
        const std::string token(200, 'w');
        while (out.size() < 1'000'000) {
            out += "data: {\"type\":\"text\",\"token\":\"" + token + "\"}\n\n";
        }
        out += "data: {\"type\":\"completion\",\"inputTokens\":10,\"outputTokens\":5000}\n\n";
        return out;
    }();
    return kBytes;
}

Stream<backend::Bytes> chunks() {
    StreamController<backend::Bytes> controller;
    const std::string& bytes = replyBytes();
    // The reply is cut by size, not at event borders: the first chunk ends 209 bytes into the
    // 280th text event, so a reader has to join events across chunks. There are 16 chunks, the
    // last one shorter.
    for (std::size_t i = 0; i < bytes.size(); i += kChunk) {
        const auto piece = std::string_view(bytes).substr(i, kChunk);
        controller.add(backend::Bytes(piece.begin(), piece.end()));
    }
    controller.close();
    return controller.stream();
}

class ScriptedClient final : public backend::HttpClient {
  public:
    // The request is ignored, so address, token and body have no effect on the answer. The body is
    // a new stream for each call, because reading uses a stream up.
    Task<backend::HttpResponse> send(backend::HttpRequest) override {
        backend::HttpResponse response;
        response.statusCode = 200;
        response.body = chunks();
        co_return response;
    }
};

// The driver is taken by value so that the coroutine itself keeps it alive while it is suspended
// between events.
Task<std::size_t> readSegment(std::shared_ptr<CloudToolLoopDriver> driver) {
    std::size_t events = 0;
    auto it = driver->nextSegment().iterator();
    while (co_await it.moveNext()) {
        ++events;
    }
    co_return events;
}

void BM_RelayAndDriver(benchmark::State& state) {
    LocalAiGenerateRequest request;
    request.prompt = "Write";
    CloudRelayConfig relay;
    relay.client = std::make_shared<ScriptedClient>();
    relay.relayUrl = "http://relay.invalid/functions/v1/ai-generate";
    relay.accessToken = [](bool) -> Task<std::optional<std::string>> { co_return "token"; };
    CancellationSource cancel;
    for (auto _ : state) {
        // A driver reads one segment and is then dropped, so its construction is part of the
        // measured time, as the client's is in readBare.
        auto driver = std::make_shared<CloudToolLoopDriver>(cloudChatModels().front(), request, "",
                                                            relay, cancel.token());
        benchmark::DoNotOptimize(runUntilComplete(readSegment(driver)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * replyBytes().size()));
}
BENCHMARK(BM_RelayAndDriver)->Unit(benchmark::kMillisecond);

// The backend client's own event stream over the same answer.
Task<std::size_t> readBare() {
    auto transport = std::make_shared<backend::BackendTransport>(
        std::make_shared<ScriptedClient>(),
        backend::BackendSettings{"http://relay.invalid", "key"});
    backend::FunctionsClient functions(transport);
    // The call gives a task first; awaiting it yields the event stream that is counted below.
    auto opening = functions.invokeStream("ai-generate", backend::Json::object());
    auto events = co_await std::move(opening);
    std::size_t count = 0;
    auto it = events.iterator();
    while (co_await it.moveNext()) {
        ++count;
    }
    co_return count;
}

void BM_BareSseReader(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(runUntilComplete(readBare()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * replyBytes().size()));
}
BENCHMARK(BM_BareSseReader)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova::ai
