// The app-wide holders: unread marks, edit offers and open editors, landed text on a manual
// clock, the background review queue and the open-note context budget.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/coordination/ai_background_review.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/ai/chat/providers/ai_landed_text.h"
#include "features/ai/chat/providers/ai_thought_edit_offers.h"
#include "features/ai/chat/services/ai_thought_context_service.h"

namespace kestrova::ai {
namespace {

// Exercises the holders one by one, with their surroundings replaced by plain variables and
// lambdas: a string for storage, an integer for the clock, and a review runner whose job ends when
// it is stopped. A test changes the input, calls the holder and reads its state straight back, so
// most checks need no waiting; the review tests drive their tasks to completion explicitly. The
// lambdas capture locals by reference, so those locals are declared before the holder that uses
// them. The last part checks the same context walk the chat turn uses, with full-length bodies
// against its size budget.
TEST(UnreadRepliesTest, LimitOrderAndWrites) {
    std::optional<std::string> stored;
    int writes = 0;
    AiChatUnreadReplies unread({.read = [&] { return stored; },
                                .write =
                                    [&](const std::string& json) {
                                        stored = json;
                                        ++writes;
                                    },
                                .logDiagnostic = {}});
    // Marking 101 different conversations is one more than the limit of 100, so the oldest, c0,
    // falls out. Each mark is written once, which gives 101 writes.
    for (int i = 0; i < 101; ++i) {
        unread.markUnread("c" + std::to_string(i), i);
    }
    EXPECT_EQ(unread.entries().size(), 100U);
    EXPECT_FALSE(unread.contains("c0"));
    EXPECT_EQ(writes, 101);
    unread.markUnread("c50", 50);  // same message: nothing written
    EXPECT_EQ(writes, 101);
    unread.markUnread("c1", 7);  // moves to the end, dropped last
    EXPECT_EQ(unread.entries().back(), std::make_pair(std::string("c1"), std::int64_t{7}));
    // After c1 moved to the end, c2 is the oldest. The list is full again at 100, so adding one
    // more entry drops c2 and keeps c1.
    unread.markUnread("new", 1);
    EXPECT_TRUE(unread.contains("c1"));
    EXPECT_FALSE(unread.contains("c2"));

    // A second instance reads the string the first one wrote. Comparing whole lists checks the
    // order too, which decides what is dropped next.
    AiChatUnreadReplies reloaded(
        {.read = [&] { return stored; }, .write = {}, .logDiagnostic = {}});
    EXPECT_EQ(reloaded.entries(), unread.entries());

    std::vector<std::string> logged;
    AiChatUnreadReplies broken(
        {.read = [] { return std::optional<std::string>("not json"); },
         .write = {},
         .logDiagnostic = [&](const std::string& m) { logged.push_back(m); }});
    // Unreadable storage gives an empty list and one diagnostic, not an exception.
    EXPECT_TRUE(broken.entries().empty());
    EXPECT_EQ(logged.size(), 1U);
    // Decoding is tolerant entry by entry: "b" holds a string instead of a number and is skipped,
    // while "a" is kept.
    EXPECT_TRUE(AiChatUnreadReplies::decode(std::string("{\"a\":1,\"b\":\"x\"}")).size() == 1);
}

TEST(UnreadRepliesTest, DerivedStatuses) {
    // When both inputs are true the second wins, and the first field is suppressed until the
    // second input turns false.
    EXPECT_EQ(aiChatListStatus(true, true), (AiChatListStatus{false, true}));
    EXPECT_EQ(aiChatListStatus(true, false), (AiChatListStatus{true, false}));
    const AiChatUnreadReplies::Entries marks = {{"a", 1}, {"hidden", 2}};
    EXPECT_FALSE(aiChatUnreadElsewhere({}, "a", {"a", "b"}));
    // Neither mark counts: "a" is the conversation being looked at, and "hidden" is missing from
    // the list of known ones. With "b" in view instead, the mark on "a" does count.
    EXPECT_FALSE(aiChatUnreadElsewhere(marks, "a", {"a", "b"}));
    EXPECT_TRUE(aiChatUnreadElsewhere(marks, "b", {"a", "b"}));
    // The pair is a message id and its status. An error gives no mark, a complete reply does, and
    // the mark goes away once the second argument equals that id, here 4.
    EXPECT_EQ(thoughtAiChatStatus(std::make_pair(std::int64_t{4}, std::string("error")), {}, false),
              (AiChatListStatus{}));
    EXPECT_EQ(
        thoughtAiChatStatus(std::make_pair(std::int64_t{4}, std::string("complete")), {}, false),
        (AiChatListStatus{true, false}));
    EXPECT_EQ(
        thoughtAiChatStatus(std::make_pair(std::int64_t{4}, std::string("complete")), 4, false),
        (AiChatListStatus{}));
}

TEST(EditOffersTest, QueueIdsAndOpenEditors) {
    ProviderContainer container;
    auto offers = container.notifier(aiThoughtEditProposalProvider);
    AiThoughtEditProposalIds ids;
    const std::string a = ids.next(1000);
    const std::string b = ids.next(1000);
    EXPECT_NE(a, b);  // one microsecond, two proposals
    offers->add({.id = a, .thoughtId = 1});
    offers->add({.id = b, .thoughtId = 1});
    // Both proposals concern the same note, so the request must find its target by proposal id and
    // leave the other one untouched.
    offers->requestApply(a);
    EXPECT_TRUE(container.read(aiThoughtEditProposalProvider)[0].applyRequested);
    EXPECT_FALSE(container.read(aiThoughtEditProposalProvider)[1].applyRequested);
    // Taking an unknown id returns nothing and changes nothing, while taking a known one also
    // removes it from the queue.
    EXPECT_EQ(offers->take("missing"), std::nullopt);
    EXPECT_EQ(offers->take(b)->id, b);
    EXPECT_EQ(container.read(aiThoughtEditProposalProvider).size(), 1U);

    auto editors = container.notifier(aiMountedThoughtEditorsProvider);
    // Mounts are counted, not flagged: two editors for note 7 need two unmounts before it counts
    // as closed.
    editors->mount(7);
    editors->mount(7);
    editors->unmount(7);
    EXPECT_TRUE(editors->isOpen(7));
    editors->unmount(7);
    EXPECT_FALSE(editors->isOpen(7));
}

TEST(ReplyAlertOpenTest, ATappedNotificationWaitsForThePanelToTakeIt) {
    ProviderContainer container;
    auto open = container.notifier(aiReplyNotificationOpenProvider);
    open->request("c-7");  // what a tapped reply notification asks
    EXPECT_EQ(container.read(aiReplyNotificationOpenProvider), "c-7");
    // Taking the request also clears it, so a second take finds nothing and the panel opens the
    // chat once.
    EXPECT_EQ(open->take(), "c-7");
    EXPECT_EQ(container.read(aiReplyNotificationOpenProvider), std::nullopt);
    EXPECT_EQ(open->take(), std::nullopt);
}

TEST(LandedTextTest, HighlightWindowsOnAManualClock) {
    std::int64_t now = 0;
    AiLandedText landed([&] { return now; });
    int notified = 0;
    landed.addListener([&] { ++notified; });

    landed.recordTyped(1, "A", " first ");
    landed.recordTyped(1, "B", "second");  // A was still waiting: replaced
    ASSERT_EQ(landed.blocksFor(1).size(), 1U);
    EXPECT_EQ(landed.blocksFor(1)[0].nodeId, "B");
    // The clock is in microseconds. A reveal at 500,000 plus the 600,000 window ends at 1,100,000:
    // one microsecond earlier the block is still active, and at the end itself it no longer is.
    now = 500'000;
    landed.startReveal(1);
    now = 1'099'999;
    EXPECT_TRUE(landed.hasActive(1));
    now = 1'100'000;
    EXPECT_FALSE(landed.hasActive(1));  // 0.6 s after the reveal, not 7.1 s
    EXPECT_TRUE(landed.prune(1));
    EXPECT_TRUE(landed.blocksFor(1).empty());

    // A block that is not revealed stays active for 7,100,000 microseconds: still active at
    // 7,099,999, over one later.
    landed.recordTyped(2, "W", "waiting");
    now += 7'099'999;
    EXPECT_TRUE(landed.hasActive(2));
    now += 1;
    EXPECT_FALSE(landed.hasActive(2));
    EXPECT_FALSE(landed.prune(2));  // a waiting block is never pruned

    const int before = notified;
    // A block that is not text causes no notification when it comes alone.
    landed.recordApplied(3, {{.isText = false, .text = "| a |"}});
    EXPECT_EQ(notified, before);
    landed.recordApplied(3, {{.isText = true, .text = " new line "}});
    EXPECT_FALSE(landed.hasActive(3));  // not painted yet
    EXPECT_FALSE(landed.prune(3));
    // Ten seconds pass before the block is painted, longer than the window itself. Its 4,200,000
    // microseconds are counted from the arrival stamp and not from when the text was applied, so
    // it is still active just before painted + 4,200,000.
    const std::int64_t painted = now + 10'000'000;
    now = painted;
    EXPECT_TRUE(landed.stampArrival(3));
    now = painted + 4'199'999;
    EXPECT_TRUE(landed.hasActive(3));
    now = painted + 4'200'000;
    EXPECT_FALSE(landed.hasActive(3));
}

// Builds a review context with a fixed prompt and message id, so tests vary just what matters for
// competition and naming. The trace has no calls yet; the queue tests resize it themselves.
AiReviewContext context(std::string conversation, bool cloud, std::string model,
                        bool first = false) {
    AiReviewContext c;
    c.conversationId = std::move(conversation);
    c.isCloud = cloud;
    c.modelId = std::move(model);
    c.reviewAllowed = true;
    c.firstExchange = first;
    c.prompt = "Plan the trip";
    c.messageId = 1;
    return c;
}

// The first three arguments describe the chat turn and the last one the review. The same
// conversation competes whatever the model is. Otherwise two cloud runs compete when their model
// is the same, two device runs compete even with different models, and a cloud run does not
// compete with a device run.
TEST(BackgroundReviewTest, Competition) {
    const AiReviewContext cloudA = context("c1", true, "A");
    const AiReviewContext local = context("c1", false, "L");
    EXPECT_TRUE(reviewTurnCompetes("c1", "B", true, cloudA));   // same conversation
    EXPECT_FALSE(reviewTurnCompetes("c2", "B", true, cloudA));  // other cloud model
    EXPECT_TRUE(reviewTurnCompetes("c2", "A", true, cloudA));   // same cloud model
    EXPECT_FALSE(reviewTurnCompetes("c2", "A", true, local));   // cloud vs device
    EXPECT_TRUE(reviewTurnCompetes("c2", "X", false, local));   // one device runtime
}

TEST(BackgroundReviewTest, QueueNamingMergeAndRetries) {
    // No review runner is supplied and no chat turn is ended, so the jobs stay in the queue where
    // they can be counted.
    auto reviews =
        std::make_shared<AiBackgroundReviewNotifier>(AiBackgroundReviewNotifier::Ports{});
    reviews->tracker().skillCallsAfterTurn = 1;
    AiReviewContext first = context("c1", true, "A", true);
    first.trace.calls.resize(1);
    reviews->recordFinishedTurn(first);
    ASSERT_FALSE(reviews->queue().empty());
    // The first exchange also asks for a title, and that job stands ahead of the review.
    EXPECT_TRUE(reviews->queue().front().isTitle);
    AiReviewContext later = context("c1", true, "A");
    later.trace.calls.resize(2);
    reviews->recordFinishedTurn(later);
    std::size_t titles = 0;
    std::size_t jobs = 0;
    for (const auto& job : reviews->queue()) {
        titles += job.isTitle ? 1 : 0;
        jobs += job.isTitle ? 0 : 1;
    }
    EXPECT_EQ(titles, 1U);
    EXPECT_EQ(jobs, 1U);  // both plans merged into one review

    // Removes the title job and the review job together, as both belong to this conversation.
    reviews->forgetConversation("c1");
    EXPECT_TRUE(reviews->queue().empty());
}

TEST(BackgroundReviewTest, ACompetingTurnStopsTheJobAtMostThreeTimes) {
    std::vector<std::shared_ptr<AiBackgroundReviewNotifier::JobControl>> runs;
    std::vector<Completer<AiReviewOutcome>> pending;
    auto reviews = std::make_shared<AiBackgroundReviewNotifier>(AiBackgroundReviewNotifier::Ports{
        .runReview = [&](AiReviewJob,
                         std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control)
            -> Task<AiReviewOutcome> {
            // Copies of the completer share one result, so completing the copy inside the stop
            // function ends the await below.
            Completer<AiReviewOutcome> done;
            control->stop = [done]() mutable -> Task<void> {
                // A completer may be completed once, so a repeated stop must do nothing.
                if (!done.isCompleted()) {
                    done.complete(AiReviewOutcome{});
                }
                co_return;
            };
            runs.push_back(control);
            pending.push_back(done);
            co_return co_await done.future();
        }});
    reviews->tracker().memoryTurnsAfterTurn = 1;
    AiReviewContext c = context("c1", true, "A");
    c.trace.calls.resize(1);
    reviews->recordFinishedTurn(c);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // No turn with this id was begun; the call serves to let the queue go on. Each round must
        // have started exactly one more run.
        reviews->endChatTurn("none");  // starts the next job
        ASSERT_EQ(runs.size(), static_cast<std::size_t>(attempt + 1));
        // The turn is in another conversation but uses the same cloud model A, so it competes and
        // makes the running job stop.
        runUntilComplete(
            reviews->beginChatTurn(true, "c2", "A", "turn-" + std::to_string(attempt)));
        // The stopped job has to settle before the turn ends, so that the next round starts it
        // anew.
        runUntilComplete(reviews->idle());
        reviews->endChatTurn("turn-" + std::to_string(attempt));
    }
    runUntilComplete(reviews->idle());
    // After the third stop the job is given up: there is no fourth run, and the queue is empty
    // instead of keeping it for later.
    EXPECT_EQ(runs.size(), 3U);
    EXPECT_TRUE(reviews->queue().empty());
    EXPECT_FALSE(reviews->state().running);
}

TEST(ThoughtContextTest, BudgetAndSensitiveNotes) {
    const std::string body(6000, 'x');
    const std::vector<AiThoughtContextEntry> entries = {{1, "One", ""},    {2, "Two", ""},
                                                        {5, "Secret", ""}, {3, "Three", ""},
                                                        {6, "Gone", ""},   {4, "Four", ""}};
    // The rows are in a different order from the entries and there is none for note 6. The result
    // must follow the entries, and a note without a row is passed over without a label.
    const std::vector<AiThoughtContextRow> rows = {{1, "One", body, false},
                                                   {2, "Two", body, false},
                                                   {3, "Three", body, false},
                                                   {4, "Four", body, false},
                                                   {5, "Secret", "s", true}};
    // Notes 1 and 2 use 12,000 characters, the sensitive note 5 is left out and uses none, and
    // note 3 still fits. Note 4 finds no room and is dropped without a label, since labels name
    // just the sensitive notes.
    const auto result = AiThoughtContextService::walk(entries, rows, false);
    EXPECT_EQ(result.thoughtIds, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(result.leftOutLabels, std::vector<std::string>{"Secret"});
    // Allowed, the small sensitive note takes its place and the third still gets the rest.
    EXPECT_EQ(AiThoughtContextService::walk(entries, rows, true).thoughtIds,
              (std::vector<std::int64_t>{1, 2, 5, 3}));
    EXPECT_EQ(leftOutSensitiveNotice(1),
              "Left out a sensitive note. Turn on sensitive notes in chat settings to include it.");
    EXPECT_EQ(leftOutSensitiveDetails({"A", "B"}),
              "A, B — turn on sensitive notes in chat settings to include them.");
}

}  // namespace
}  // namespace kestrova::ai
