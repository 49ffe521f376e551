// A reply of 20,000 text pieces streamed to the chat's stream handling (buffer, coalesced view
// flushes, the once-a-second row write), read the way the reply run reads the harness, against
// a listener of the same stream that only appends the pieces. The clock moves 0.1 ms a piece,
// so the 2 s reply reaches the view every 50 ms and the row once a second; the row-write count
// is reported beside the time.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "features/ai/chat/services/ai_chat_stream_handler.h"

namespace {

using namespace kestrova;
using namespace kestrova::ai;

// At one millisecond for every ten pieces, this count makes 2,000 clock steps, which is where the
// two seconds of the reply come from.
constexpr int kPieces = 20000;

// Row storage without a database: its methods finish without waiting on anything, so the measured
// time holds the handling around the writes and not the cost of storing.
class CountingRows final : public AiChatReplyRows {
  public:
    Task<std::int64_t> insertStreaming(std::string) override { co_return 1; }
    Task<void> update(db::AiChatMessageUpdate) override { co_return; }
    Task<std::optional<Row>> read(std::int64_t) override { co_return std::nullopt; }
    Task<void> persistStreamingText(std::int64_t, std::string) override {
        ++writes;
        co_return;
    }
    Task<void> appendDraft(std::int64_t, std::string, std::string) override { co_return; }
    Task<void> saveCheckpoint(AiTurnCheckpointStore&, AiTurnCheckpoint,
                              std::vector<AiTurnJournalEvent>, std::vector<AiTurnOperationReceipt>,
                              std::string, std::optional<db::AiChatMessageUpdate>) override {
        co_return;
    }
    // Covers one reply only, because the benchmark makes a new object in each iteration.
    int writes = 0;
};

class NoHost final : public AiChatReplyHost {
  public:
    std::string turnId() const override { return "t"; }
};

// Every seventh piece, from the first on, is five bytes and the others two: 2,858 × 5 + 17,142 × 2
// = 48,574 bytes of reply.
std::vector<LocalAiStreamEvent> pieces() {
    std::vector<LocalAiStreamEvent> events;
    events.reserve(kPieces);
    for (int i = 0; i < kPieces; ++i) {
        events.emplace_back(LocalAiTextEvent{i % 7 == 0 ? " word" : "ab"});
    }
    return events;
}

// All events are queued before anyone listens, so the callers can do this copying while the timing
// is paused.
Stream<LocalAiStreamEvent> streamOf(const std::vector<LocalAiStreamEvent>& events) {
    StreamController<LocalAiStreamEvent> controller;
    for (const auto& event : events) {
        controller.add(event);
    }
    return controller.stream();
}

void tick(ManualTimerSource& timers, int& index) {
    // The index is tested before it is raised, so pieces 0, 10, 20 and so on move the clock, the
    // very first included.
    if (index++ % 10 == 0) {
        timers.advance(std::chrono::milliseconds(1));
    }
}

// The clock moves as the run's harness would: between pieces.
Stream<LocalAiStreamEvent> ticking(Stream<LocalAiStreamEvent> stream, ManualTimerSource* timers) {
    // The counter is on the heap because the mapping closure outlives this call, and copies of the
    // closure must go on counting together.
    auto index = std::make_shared<int>(0);
    return stream.map([timers, index](LocalAiStreamEvent event) {
        // The clock moves before the piece is passed on. The source is held by raw pointer, so the
        // caller must keep it alive until the stream has ended.
        tick(*timers, *index);
        return event;
    });
}

void BM_StreamHandling20kTextEvents(benchmark::State& state) {
    const auto events = pieces();
    // The writer and the handler are given only this address, so the host is declared outside the
    // loop and outlives them.
    NoHost host;
    int writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto stream = streamOf(events);
        // The same source goes to the writer, the handler and the ticking stream. With separate
        // ones, the pieces would not move the clock that the handler and writer were given.
        auto timers = std::make_shared<ManualTimerSource>();
        auto rows = std::make_shared<CountingRows>();
        auto replyState = std::make_shared<AiChatReplyState>();
        // The same id that insertStreaming returns, set by hand because the benchmark starts with
        // the row already in place.
        replyState->streamingMessageId = 1;
        auto writer = std::make_shared<AiChatCheckpointWriter>(
            AiChatCheckpointWriter::Dependencies{.state = replyState,
                                                 .host = &host,
                                                 .store = nullptr,
                                                 .rows = rows,
                                                 .timers = timers,
                                                 .clock = systemCheckpointClock(),
                                                 .executorId = "e"});
        auto buffer = std::make_shared<std::string>();
        // The reply state and the handler share this one string, so text added through either is
        // seen by both.
        replyState->replyBuffer = buffer;
        AiChatStreamHandler handler({replyState, &host, rows, writer, timers, nullptr}, 1, buffer);
        handler.startStopwatch();
        state.ResumeTiming();
        runUntilComplete(handler.consume(ticking(stream, timers.get())));
        benchmark::DoNotOptimize(buffer->size());
        // Overwritten and not summed, so the counter shows the writes of the last reply.
        writes = rows->writes;
    }
    state.counters["row_writes"] = writes;
}
BENCHMARK(BM_StreamHandling20kTextEvents)->Unit(benchmark::kMillisecond);

Task<void> listenAndAppend(Stream<LocalAiStreamEvent> stream, std::string* buffer,
                           ManualTimerSource* timers) {
    Completer<void> done;
    auto subscription = ticking(stream, timers)
                            .listen(
                                [&](LocalAiStreamEvent event) {
                                    // std::get throws for another kind of event, so this listener
                                    // only suits streams made from pieces().
                                    buffer->append(std::get<LocalAiTextEvent>(event).text);
                                },
                                {}, [done]() mutable { done.complete(); });
    auto finished = done.future();
    co_await std::move(finished);
}

// Takes the same pieces through the same ticking wrapper, so the clock steps cost both benchmarks
// alike. Nothing here sets a timer on that clock.
void BM_AppendingListener20kTextEvents(benchmark::State& state) {
    const auto events = pieces();
    for (auto _ : state) {
        state.PauseTiming();
        auto stream = streamOf(events);
        auto timers = std::make_shared<ManualTimerSource>();
        std::string buffer;
        state.ResumeTiming();
        runUntilComplete(listenAndAppend(stream, &buffer, timers.get()));
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_AppendingListener20kTextEvents)->Unit(benchmark::kMillisecond);

}  // namespace
