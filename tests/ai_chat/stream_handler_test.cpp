// Stream handling on a manual clock: what reaches the view, the row and the checkpoint, when.
#include "core/async/run_until_complete.h"
#include "reply_fakes.h"

namespace kestrova::ai::testing {
namespace {

using namespace std::chrono_literals;

// Sets up a reply that is already under way: the state, the checkpoint and the stored row for
// message 7 exist before the handler is built. The state and the handler share one text buffer, so
// a test can check through either what has been written.
struct StreamRig : ReplyRig {
    StreamRig() {
        state->streamingMessageId = 7;
        state->runConversationId = "conv-1";
        state->checkpoint = runningCheckpoint();
        state->replyBuffer = buffer;
        rows->rows[7] = {"", "streaming", {}, 0};
        handler = std::make_unique<AiChatStreamHandler>(handlerDeps(), 7, buffer);
        // The clock is manual and starts counting here, so the timings the handler reports are the
        // sum of the advances a test makes.
        handler->startStopwatch();
    }
    // What the run does with one event.
    void feed(LocalAiStreamEvent event) {
        // A true result from handle means a store is due. It is run to its end before pump, so the
        // log is complete when feed returns.
        if (handler->handle(event)) {
            runUntilComplete(handler->persist());
        }
        pump();
    }
    // Matches only the start of a log entry, so save:partial_reply also counts
    // save:partial_reply:running.
    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(
            log->begin(), log->end(), [&](const auto& e) { return e.starts_with(prefix); }));
    }
    // Default member initialisers run before the constructor body, so the buffer already exists
    // when the body hands it to the state and the handler. Being declared first, it is also
    // destroyed after the handler member.
    std::shared_ptr<std::string> buffer = std::make_shared<std::string>();
    std::unique_ptr<AiChatStreamHandler> handler;
};

TEST(StreamHandling, RowAndCheckpointAtMostOnceASecondViewWithin50Ms) {
    StreamRig rig;
    std::vector<std::string> shown;
    rig.state->onStreamingReply = [&](const auto& reply) { shown.push_back(reply->text); };

    rig.feed(LocalAiTextEvent{"A"});  // the first piece is stored at once
    EXPECT_EQ(rig.count("persist:"), 1);
    EXPECT_EQ(rig.count("save:partial_reply"), 1);
    rig.advance(20ms);
    rig.feed(LocalAiTextEvent{"B"});
    rig.advance(20ms);
    rig.feed(LocalAiTextEvent{"C"});
    EXPECT_TRUE(shown.empty());  // one flush, 50 ms after the first piece
    // The pieces came at 0, 20 and 40 ms. Later pieces don't restart the wait, or nothing would
    // show until 90 ms; at 50 ms one reply appears with all three.
    rig.advance(10ms);
    EXPECT_EQ(shown, std::vector<std::string>{"ABC"});
    EXPECT_EQ(rig.container.read(aiStreamingReplyTextProvider).at("conv-1").text, "ABC");

    rig.advance(900ms);  // 950 ms after the first store
    // Only 950 ms have passed since the store at 0 ms, so D goes into the buffer and no store
    // follows.
    rig.feed(LocalAiTextEvent{"D"});
    EXPECT_EQ(rig.count("persist:"), 1);
    rig.advance(50ms);  // exactly one second
    // The limit includes the exact second: 50 + 900 + 50 = 1000 ms. This store also picks up B, C
    // and D, which had been waiting in the buffer.
    rig.feed(LocalAiTextEvent{"E"});
    EXPECT_EQ(rig.count("persist:"), 2);
    // The checkpoint is the last entry, so it is saved after the row has been written.
    EXPECT_EQ(rig.log->back(), "save:partial_reply:running");
    EXPECT_EQ(rig.state->checkpoint->partialAnswer(), "ABCDE");
    EXPECT_EQ(rig.rows->rows.at(7).content, "ABCDE");
}

TEST(StreamHandling, PartialCheckpointWaitsForTheControllersLastOne) {
    StreamRig rig;
    rig.advance(5000ms);
    // The row and the checkpoint are throttled apart. The last partial checkpoint is 400 ms old,
    // less than a second, so it is held back, while this handler has not stored the row yet and
    // does so at once.
    rig.state->lastPartialCheckpointAt = rig.timers->now() - 400ms;  // an earlier turn's
    rig.feed(LocalAiTextEvent{"A"});
    EXPECT_EQ(rig.count("persist:"), 1);
    EXPECT_EQ(rig.count("save:partial_reply"), 0);
}

TEST(StreamHandling, ThinkingReachesTheViewOnlyAndMarksFirstOutput) {
    StreamRig rig;
    rig.feed(LocalAiThinkingEvent{"  Let me think"});
    // The pieces are joined before the ends are trimmed, which keeps the space between "think" and
    // "harder".
    rig.feed(LocalAiThinkingEvent{" harder  "});
    EXPECT_TRUE(rig.log->empty());  // thinking never writes
    const int before = rig.notifications;
    rig.advance(100ms);
    EXPECT_EQ(rig.state->thinkingText, "Let me think harder");
    EXPECT_EQ(rig.notifications, before + 1);
    // This adds only spaces at the end, so the trimmed text is the same as what the view already
    // has.
    rig.feed(LocalAiThinkingEvent{"   "});
    rig.advance(100ms);
    EXPECT_EQ(rig.notifications, before + 1);  // unchanged after trimming: no notification

    rig.advance(30ms);
    // The first text arrives at 100 + 100 + 30 = 230 ms, the first token time expected below.
    // Thinking came before the clock moved, so its time is 0.
    rig.feed(LocalAiTextEvent{"Answer"});
    const auto& entries = rig.state->timeline->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "first output");
    EXPECT_EQ(entries[1].first, "thinking & tools");
    EXPECT_EQ(rig.handler->firstThinkingMs(), 0);
    EXPECT_EQ(rig.handler->firstTokenMs(), 230);
    EXPECT_TRUE(
        rig.host.item("synthesizing_draft")->details->starts_with("First token in 230ms.\n"));
}

TEST(StreamHandling, TextWrittenBeforeAToolCallLeavesTheReplyOnlyAtTheEnd) {
    StreamRig rig;
    rig.feed(LocalAiTextEvent{"Sure. Let me check."});
    // leftOutText names the words to take back out of the reply. The buffer ends with them at the
    // first event, so "Sure. Let me check." becomes "Sure. ".
    AiToolActivity activity{.id = "search-1",
                            .message = "Searching notes",
                            .state = AiToolActivityState::running,
                            .details = "",
                            .line = std::nullopt,
                            .leftOutText = "Let me check."};
    rig.feed(LocalAiToolActivityEvent{activity});
    EXPECT_EQ(*rig.buffer, "Sure. ");
    rig.feed(LocalAiTextEvent{" More text"});
    rig.feed(LocalAiToolActivityEvent{activity});  // the buffer no longer ends with it
    // Nothing is cut from the middle of the text. The two spaces are the one left by the first cut
    // and the one that starts " More text".
    EXPECT_EQ(*rig.buffer, "Sure.  More text");
    // The progress item's id is the activity's id with tool_ in front. Empty details become no
    // details rather than an empty string.
    const AiProgressItem* item = rig.host.item("tool_search-1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->state, AiProgressItemState::running);
    EXPECT_FALSE(item->details);
}

TEST(StreamHandling, FlushAfterStopPublishesNothing) {
    StreamRig rig;
    int shown = 0;
    rig.state->onStreamingReply = [&](const auto&) { ++shown; };
    rig.feed(LocalAiTextEvent{"A"});
    // The stop comes while the flush for "A" is still waiting. When its time passes, neither the
    // callback nor the provider may receive the text.
    rig.stop();
    rig.advance(60ms);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(rig.container.read(aiStreamingReplyTextProvider).empty());
}

TEST(StreamHandling, StatusUsageProviderStateCompletionAndPlan) {
    StreamRig rig;
    rig.feed(LocalAiStatusEvent{"Working memory ran out before the model answered."});
    EXPECT_EQ(rig.host.item("runtime_status")->message,
              "Working memory ran out before the model answered.");
    rig.feed(LocalAiContextUsageEvent{10, 100, std::nullopt, 0});
    // Usage is filed under the run's conversation id, which the rig set to conv-1.
    EXPECT_EQ(rig.state->contextUsage.at("conv-1").usedTokens, 10);
    rig.feed(LocalAiProviderStateEvent{"{\"a\":1}"});
    // The later provider state replaces the earlier one; the two are not merged.
    rig.feed(LocalAiProviderStateEvent{"{\"a\":2}"});
    EXPECT_EQ(rig.handler->providerState(), "{\"a\":2}");
    rig.feed(LocalAiCompletionEvent{true, {}});
    EXPECT_TRUE(rig.handler->limitReached());
    // Steps are numbered from 1 in the order given, with the status in brackets before the title.
    rig.handler->recordPlan({{"Find the note", "done"}, {"Summarise", "in_progress"}});
    EXPECT_EQ(*rig.host.item("model_plan")->details,
              "1. [done] Find the note\n2. [in_progress] Summarise");
}

}  // namespace
}  // namespace kestrova::ai::testing
