/*
 * Runs AiChatFeatureState against fake runs, sessions and overlay, with the unread and memory
 * classes and the provider container working for real. A test sets up a Rig, calls start, changes
 * the fakes or providers, and checks sessions, marks, notices and recorded shell calls. Work takes
 * two delayed routes: frames.run carries out what was put off until after the frame, and pump
 * drives the coroutine reads and opens. A check made before the right one would see the old state.
 * Values present before start count as already there, which several tests depend on.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "core/state/provider_container.h"
#include "features/ai/chat/coordination/ai_chat_panel_holders.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/presentation/ai_chat_feature_state.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "panel_fakes.h"

namespace kestrova::ai {
namespace {

using panel_test::FakeOverlay;
using panel_test::FakeRuns;
using panel_test::FakeSession;
using panel_test::Frames;

// Runs the default main context until no source is ready. It never blocks, so a timer that is not
// yet due does not fire here.
void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The callbacks and the state keep pointers into the Rig, so it must stay in place and outlive the
// state. Tests declare it before calling start, which makes the state go first at the end of the
// test.
struct Rig {
    std::shared_ptr<AiChatUnreadReplies> unread = std::make_shared<AiChatUnreadReplies>(
        AiChatUnreadReplies::Storage{.read = {},
                                     .write = [this](const std::string&) { ++unreadWrites; },
                                     .logDiagnostic = {}});
    std::shared_ptr<ThoughtAiChatMemory> memory =
        std::make_shared<ThoughtAiChatMemory>(ThoughtAiChatMemory::Storage{});
    // The provider override reads this flag when it is evaluated. A test that flips it later also
    // invalidates the provider, so that the new value is picked up.
    bool surfaces = true;
    ProviderContainer container{
        {aiChatUnreadRepliesProvider.overrideWithValue(unread),
         thoughtAiChatMemoryProvider.overrideWithValue(memory),
         aiSurfacesEnabledProvider.overrideWith([this](Ref&) { return surfaces; })}};
    std::shared_ptr<FakeRuns> runs = std::make_shared<FakeRuns>();
    std::shared_ptr<FakeOverlay> overlay = std::make_shared<FakeOverlay>();
    Frames frames;
    int unreadWrites = 0;
    std::vector<std::pair<std::string, bool>> snackbars;
    std::vector<std::string> shell;
    std::map<std::string, std::pair<std::int64_t, std::string>> latest;
    std::map<std::string, AiChatNoticeChat> chats;
    std::shared_ptr<AiChatHandle> handle = std::make_shared<AiChatHandle>();

    std::unique_ptr<AiChatFeatureState> start(bool wide = true) {
        // Runs and overlay write to one log, so a test can check the order of calls across both of
        // them.
        overlay->log = &runs->log;
        AiChatFeatureState::Dependencies d;
        d.container = &container;
        d.runs = runs;
        d.noticeOverlay = overlay;
        d.afterFrame = frames.scheduler();
        // The id is taken by value so that the coroutine owns its copy. An id without an entry in
        // latest reads as nullopt, as a chat does below.
        d.reads.latestAssistantStatus =
            [this](std::string id) -> Task<std::optional<std::pair<std::int64_t, std::string>>> {
            const auto it = latest.find(id);
            co_return it == latest.end() ? std::nullopt : std::optional(it->second);
        };
        d.reads.chat = [this](std::string id) -> Task<std::optional<AiChatNoticeChat>> {
            const auto it = chats.find(id);
            co_return it == chats.end() ? std::nullopt : std::optional(it->second);
        };
        // The bold marks are there to show that a notice carries plain text: this content must
        // appear as "Done: the plan".
        d.reads.messageContent = [](std::int64_t) -> Task<std::optional<std::string>> {
            co_return std::string("**Done**: the plan");
        };
        d.shell.snackbar = [this](const std::string& m, bool e) { snackbars.emplace_back(m, e); };
        d.shell.openAiSurface = [this] { shell.push_back("openAiSurface"); };
        d.shell.closeRoutesAboveHome = [this] { shell.push_back("closeRoutes"); };
        d.shell.pushChatPage = [this] { shell.push_back("pushPage"); };
        d.shell.focusMessageField = [this] { shell.push_back("focus"); };
        return std::make_unique<AiChatFeatureState>(std::move(d),
                                                    AiChatFeatureInputs{wide, {7, 9}, handle});
    }
};

// Hosts are told apart by address alone, so made-up values will do. They must never be
// dereferenced.
const void* const kColumn = reinterpret_cast<const void*>(0x1);
const void* const kPage = reinterpret_cast<const void*>(0x2);
const void* const kSheet = reinterpret_cast<const void*>(0x3);

TEST(AiChatFeatureHosts, PageOverColumnTakesTheChatAndGivesItBack) {
    Rig rig;
    auto state = rig.start();
    int refreshes = 0;
    state->addHostListener([&] { ++refreshes; });

    state->attachHost(kColumn, true);
    state->attachHost(kPage, true);
    state->updateHostEnabled(kColumn, false);  // covered by the page
    // The two attaches and the update have only scheduled a refresh so far; running the frame
    // delivers it to the listener.
    rig.frames.run();
    EXPECT_EQ(refreshes, 1) << "changes within one frame fold into one refresh";
    EXPECT_EQ(state->shownHost(), kPage);
    EXPECT_FALSE(state->drawsChat(kColumn));
    EXPECT_TRUE(state->drawsChat(kPage));

    // The column is still attached but disabled, so it does not inherit the chat when the page
    // goes. It has to be enabled first.
    state->detachHost(kPage);
    EXPECT_EQ(state->shownHost(), std::nullopt) << "no visible host is left to draw the chat";
    EXPECT_FALSE(state->drawsChat(kColumn));
    state->updateHostEnabled(kColumn, true);
    EXPECT_EQ(state->shownHost(), kColumn);
    EXPECT_TRUE(state->drawsChat(kColumn));
}

TEST(AiChatFeatureHosts, InactiveHostOwnsOnlyWhenThereIsNoOwner) {
    Rig rig;
    auto state = rig.start();
    state->attachHost(kSheet, false);
    // With nothing else to show, even an inactive host gets the chat and draws it. It still does
    // not count as visible, which is a separate question.
    EXPECT_EQ(state->shownHost(), kSheet);
    EXPECT_TRUE(state->drawsChat(kSheet));
    EXPECT_FALSE(state->hasVisibleHost());

    // An enabled host takes the chat from the inactive sheet. The page, attached inactive
    // afterwards, finds an owner in place and gets nothing.
    state->attachHost(kColumn, true);
    state->attachHost(kPage, false);
    EXPECT_EQ(state->shownHost(), kColumn);
    EXPECT_FALSE(state->drawsChat(kPage));
    EXPECT_FALSE(state->drawsChat(kSheet));

    // The longest-visible host takes over when the shown one goes.
    state->updateHostEnabled(kPage, true);
    state->updateHostEnabled(kColumn, true);
    // This leaves the enabled page and the inactive sheet. The sheet was attached earlier, but
    // being enabled counts for more, so the page is chosen.
    state->detachHost(kColumn);
    EXPECT_EQ(state->shownHost(), kPage);
}

TEST(AiChatFeatureDrafts, EachSessionKeepsItsUnsentText) {
    Rig rig;
    auto a = rig.runs->session("a");
    rig.runs->currentSession = a;
    auto state = rig.start();
    state->setMessageText("half a question");
    // The switch has to store the field's text in the session being left before it loads the draft
    // of the new one. The other way round, b's empty draft would overwrite "half a question".
    rig.runs->makeCurrent(rig.runs->session("b"));
    EXPECT_EQ(a->draft, "half a question");
    EXPECT_EQ(state->messageText(), "");
    state->setMessageText("for b");
    rig.runs->makeCurrent(a);
    EXPECT_EQ(state->messageText(), "half a question");
    EXPECT_EQ(rig.runs->session("b")->draft, "for b");

    state->setMessageText("edited");
    // Destroying the state without a session switch must store the text too.
    state.reset();
    EXPECT_EQ(a->draft, "edited") << "closing the panel keeps the text";
}

TEST(AiChatFeatureDrafts, TypingWarmsTheCloudButASwappedDraftDoesNot) {
    Rig rig;
    auto a = rig.runs->session("a");
    a->draft = "stored draft";
    auto state = rig.start();
    // This puts "stored draft" into the field, but as a swap and not as typing, so the session is
    // not warmed up.
    rig.runs->makeCurrent(a);
    EXPECT_EQ(a->prewarms, 0);
    // Text made of blanks alone does not count as typing; the next call has real characters and
    // gives the first prewarm.
    state->setMessageText("  \n");
    EXPECT_EQ(a->prewarms, 0);
    state->setMessageText(" hi ");
    EXPECT_EQ(a->prewarms, 1);
}

TEST(AiChatFeatureViewed, ConversationOnScreenClearsItsMarksOncePerAnswer) {
    Rig rig;
    auto c = rig.runs->session("c1");
    c->viewOpen = true;
    c->answer = 5;
    rig.runs->currentSession = c;
    rig.unread->markUnread("c1", 5);
    // Three starting points for the same conversation check: note 41 has seen an older answer, 42
    // has seen none, and 43 belongs to another chat. Only the first two may move to answer 5.
    rig.memory->remember(41, "c1", 3);
    rig.memory->remember(42, "c1");
    rig.memory->remember(43, "other", 1);
    auto state = rig.start();
    rig.runs->notify();
    EXPECT_TRUE(rig.unread->contains("c1")) << "no host is visible yet";
    EXPECT_FALSE(rig.runs->viewers.contains(state.get()));

    state->attachHost(kColumn, true);
    // Attaching the host does not clear the mark by itself; the check runs with the frame. It
    // handles the pair of conversation and answer, here c1 and 5, and registers the state as a
    // viewer.
    rig.frames.run();
    EXPECT_FALSE(rig.unread->contains("c1"));
    EXPECT_EQ(rig.runs->viewers.at(state.get()), "c1");
    EXPECT_EQ(rig.memory->recordOf(41)->seenAnswerId, 5);
    EXPECT_EQ(rig.memory->recordOf(42)->seenAnswerId, 5);
    EXPECT_EQ(rig.memory->recordOf(43)->seenAnswerId, 1);

    // The same pair is not handled again: a mark set meanwhile stays.
    rig.unread->markUnread("c1", 5);
    rig.runs->notify();
    EXPECT_TRUE(rig.unread->contains("c1"));
    // A newer answer is a new pair.
    c->answer = 6;
    rig.runs->notify();
    EXPECT_FALSE(rig.unread->contains("c1"));
}

TEST(AiChatFeatureViewed, BackgroundHidesTheConversationUntilTheAppReturns) {
    Rig rig;
    auto c = rig.runs->session("c1");
    c->viewOpen = true;
    c->answer = 1;
    rig.runs->currentSession = c;
    auto state = rig.start();
    state->attachHost(kColumn, true);
    rig.frames.run();
    // Leaving the foreground works at once, with no frame to run. The viewer entry goes too, so
    // the runs no longer see the conversation as being watched.
    state->setLifecycle(AiAppLifecycle::paused);
    EXPECT_EQ(state->viewedConversationId(), std::nullopt);
    EXPECT_FALSE(rig.runs->viewers.contains(state.get()));
    rig.unread->markUnread("c1", 2);  // finished while in the background
    c->answer = 2;
    // Returning checks the view again. Answer 2 makes a new pair, so the mark set in the
    // background is cleared without a notify.
    state->setLifecycle(AiAppLifecycle::resumed);
    EXPECT_FALSE(rig.unread->contains("c1"));

    c->viewOpen = false;  // the recent-chats list is not a conversation in view
    rig.runs->notify();
    EXPECT_EQ(state->viewedConversationId(), std::nullopt);
}

// The mark and the notice are expected separately, since a chat can be marked unread without being
// announced. An empty noticeBody means that no notice may appear.
struct CompletionCase {
    const char* name;
    bool hostVisible;
    bool viewOpen;
    std::string status;
    AiChatNoticeChat chat;
    bool marked;
    std::optional<std::string> noticeBody;
};

TEST(AiChatFeatureCompletion, AnnouncesOnlyWhatIsNotOnScreen) {
    // Being on screen prevents both the mark and the notice. A visible panel showing its list, or
    // an archived chat, prevents only the notice. A failed reply is announced with a fixed text in
    // place of its content, and one still streaming causes nothing.
    const std::vector<CompletionCase> cases = {
        {"shown in a visible panel", true, true, "complete", {}, false, std::nullopt},
        {"panel shows the list", true, false, "complete", {}, true, std::nullopt},
        {"no panel visible",
         false,
         false,
         "complete",
         {" Plans ", false, false},
         true,
         "Done: the plan"},
        {"ended in error", false, false, "error", {"", false, false}, true, kReplyNotFinished},
        {"archived chat", false, false, "complete", {"x", true, false}, true, std::nullopt},
        {"still streaming", false, false, "streaming", {}, false, std::nullopt},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case gets its own Rig, because marks, notices and the last completion would
        // otherwise carry over into the next one.
        Rig rig;
        auto state = rig.start();
        auto done = rig.runs->session("done");
        rig.runs->currentSession = done;
        done->viewOpen = tc.viewOpen;
        if (tc.hostVisible) {
            state->attachHost(kColumn, true);
            rig.frames.run();
        }
        rig.latest["done"] = {77, tc.status};
        rig.chats["done"] = tc.chat;
        // The completion is set after start on purpose. One that is already there when the state
        // is built would be taken as old and skipped.
        rig.runs->completion = AiChatRunCompletion{1, "done"};
        rig.runs->notify();
        // The status, chat and content come from coroutines, so the mark and the notice are
        // checked only after they have run.
        pump();
        EXPECT_EQ(rig.unread->contains("done"), tc.marked);
        const auto* shown = rig.overlay->only();
        ASSERT_EQ(shown != nullptr, tc.noticeBody.has_value());
        if (shown) {
            EXPECT_EQ(shown->notice.body, *tc.noticeBody);
            // Only the two cases with a body get here. The title " Plans " is shown trimmed, and
            // an empty title is replaced by kUntitledChat.
            EXPECT_EQ(shown->notice.title, tc.chat.title == "" ? kUntitledChat : "Plans");
            EXPECT_TRUE(shown->notice.panelLayout);
        }
    }
}

TEST(AiChatFeatureCompletion, CompletionsBeforeThePanelAndOfTheHotbarAreSilent) {
    Rig rig;
    // Completion 4 exists before the state does, so the first notify brings nothing new.
    // Completion 5 is new, but its conversation is the one held by the hotbar session, so it is
    // neither marked nor announced.
    rig.runs->completion = AiChatRunCompletion{4, "old"};
    rig.latest["old"] = {1, "complete"};
    rig.latest["bar"] = {2, "complete"};
    rig.chats["old"] = rig.chats["bar"] = {"t", false, false};
    rig.container.notifier(aiHotbarSessionProvider)->setState(AiHotbarSession{1, "bar"});
    auto state = rig.start();
    rig.runs->notify();
    rig.runs->completion = AiChatRunCompletion{5, "bar"};
    rig.runs->notify();
    pump();
    EXPECT_TRUE(rig.overlay->entries.empty());
    EXPECT_TRUE(rig.unread->entries().empty());

    rig.runs->notice = AiChatRunNotice{1, "Saved", true};
    rig.runs->notify();
    rig.runs->notify();
    ASSERT_EQ(rig.snackbars.size(), 1u) << "a coordinator notice shows once";
    EXPECT_TRUE(rig.snackbars[0].second);
}

TEST(AiChatFeatureCompletion, TappingTheNoticeOpensTheChatDocked) {
    Rig rig;
    auto state = rig.start();
    rig.latest["c"] = {3, "complete"};
    rig.chats["c"] = {"Trip", false, false};
    rig.runs->completion = AiChatRunCompletion{1, "c"};
    rig.runs->notify();
    pump();
    ASSERT_NE(rig.overlay->only(), nullptr);
    // Opening reads and switches the chat asynchronously, hence the pump before the checks. The
    // layout is wide by default, so the chat opens through openAiSurface and not as a pushed page.
    rig.overlay->only()->onOpen();
    pump();
    EXPECT_TRUE(rig.overlay->entries.empty());
    EXPECT_EQ(rig.runs->currentSession->id, "c");
    EXPECT_TRUE(rig.runs->currentSession->viewOpen);
    EXPECT_EQ(rig.shell, (std::vector<std::string>{"closeRoutes", "openAiSurface"}));
}

TEST(AiChatFeatureLaunch, NewerRequestWinsAndTheOpenConversationKeepsItsText) {
    Rig rig;
    auto state = rig.start();
    // Held opens finish only when the test completes them, which lets the two requests end in
    // reverse order.
    rig.runs->holdOpens = true;
    auto& requests = *rig.container.notifier(aiChatLaunchRequestProvider);
    requests.request({.thoughtId = 1, .title = "First", .conversationId = "one"});
    // The empty conversation id asks for a fresh chat about the note. The blanks around the
    // excerpt are trimmed before it is attached.
    requests.request(
        {.thoughtId = 2, .title = "Second", .excerpt = "  gist ", .conversationId = ""});
    EXPECT_EQ(rig.container.read(aiChatLaunchRequestProvider), std::nullopt) << "taken once";
    ASSERT_EQ(rig.runs->heldOpens.size(), 2u);
    rig.runs->heldOpens[1].second->complete();
    pump();
    const auto fresh = rig.runs->currentSession;
    // The first request resumes after the second has finished. It must stop there: going on would
    // open the surface and focus the field a second time.
    rig.runs->heldOpens[0].second->complete();
    pump();
    rig.frames.run();
    ASSERT_EQ(fresh->context.size(), 1u);
    EXPECT_EQ(fresh->context[0], (AiThoughtContextAttachment{2, "Second", "gist"}));
    EXPECT_EQ(std::count(rig.shell.begin(), rig.shell.end(), "openAiSurface"), 1)
        << "the first request stops when it meets the newer generation";
    EXPECT_EQ(std::count(rig.shell.begin(), rig.shell.end(), "focus"), 1);

    // Launching the conversation already open keeps the field's text and reopens nothing.
    rig.runs->holdOpens = false;
    rig.runs->makeCurrent(rig.runs->session("kept"));
    state->setMessageText("unsent");
    rig.shell.clear();
    // The id is trimmed before it is compared, so " kept " matches the current session. The unsent
    // text would be at risk if this were treated as a switch.
    requests.request({.thoughtId = 3, .conversationId = " kept "});
    pump();
    rig.frames.run();
    EXPECT_EQ(state->messageText(), "unsent");
    EXPECT_TRUE(rig.runs->heldOpens.size() == 2u);
    EXPECT_EQ(rig.shell, (std::vector<std::string>{"closeRoutes", "focus", "openAiSurface"}));
}

TEST(AiChatFeatureLaunch, FreshChatAboutANoteAndItsRefusals) {
    Rig rig;
    auto state = rig.start();
    auto& requests = *rig.container.notifier(aiChatLaunchRequestProvider);
    state->setMessageText("old text");
    // A sensitive note is still attached and its chat still opens; the flag only adds a snackbar.
    // The field is emptied because the chat is a new one.
    requests.request(
        {.thoughtId = 8, .title = "Budget", .excerpt = " numbers ", .sensitive = true});
    pump();
    auto s = rig.runs->currentSession;
    EXPECT_TRUE(s->viewOpen);
    ASSERT_EQ(s->context.size(), 1u);
    EXPECT_EQ(s->context[0], (AiThoughtContextAttachment{8, "Budget", "numbers"}));
    EXPECT_EQ(state->messageText(), "");
    ASSERT_EQ(rig.snackbars.size(), 1u);
    EXPECT_EQ(rig.snackbars[0].first, kSensitiveNoteLaunch);

    rig.surfaces = false;
    // The container may still hold the earlier value, so changing the flag alone is not enough.
    // After this the request is answered with kAiChatUnavailable.
    rig.container.invalidate(aiSurfacesEnabledProvider);
    requests.request({.thoughtId = 9});
    pump();
    EXPECT_EQ(rig.snackbars.back().first, kAiChatUnavailable);
}

TEST(AiChatFeatureSignals, StopSignalActsOnlyOnGrowth) {
    Rig rig;
    rig.container.notifier(aiHotbarSessionProvider)->setState(AiHotbarSession{1, "bar"});
    auto state = rig.start();
    auto stop = rig.container.notifier(aiTurnStopSignalProvider);
    // The stop goes to the conversation of the hotbar session, which need not be the one the panel
    // shows.
    stop->raise();
    pump();
    EXPECT_EQ(rig.runs->stopped, std::vector<std::string>{"bar"});
    // Going back to 0 is a change of the signal as well, but a downward one. Reacting to every
    // change would stop the run twice.
    stop->setState(0);
    pump();
    EXPECT_EQ(rig.runs->stopped.size(), 1u);
}

TEST(AiChatFeatureSignals, NotificationTappedBeforeThePanelOpensAfterTheFrame) {
    Rig rig;
    rig.chats["n"] = {"From desktop", false, false};
    rig.container.notifier(aiReplyNotificationOpenProvider)->request("n");
    auto state = rig.start(/*wide=*/false);
    // The request is still there after start, because taking it is put off until after the frame.
    // The frame then begins the open and pump lets its chat read finish.
    EXPECT_EQ(rig.container.read(aiReplyNotificationOpenProvider), "n");
    rig.frames.run();
    pump();
    EXPECT_EQ(rig.container.read(aiReplyNotificationOpenProvider), std::nullopt);
    EXPECT_EQ(rig.runs->currentSession->id, "n");
    // A narrow layout pushes a page where a wide one would open the surface.
    EXPECT_EQ(rig.shell, std::vector<std::string>{"pushPage"});

    // No chat is stored under this id, so the read gives nullopt and the current session stays.
    rig.container.notifier(aiReplyNotificationOpenProvider)->request("deleted");
    rig.frames.run();
    pump();
    EXPECT_EQ(rig.runs->currentSession->id, "n") << "a chat that no longer exists stays shut";
}

TEST(AiChatFeatureLifecycle, DisposeReleasesInItsFixedOrder) {
    Rig rig;
    auto c = rig.runs->session("c");
    rig.runs->currentSession = c;
    auto state = rig.start();
    ASSERT_TRUE(rig.handle->focusComposer);
    // This completion puts a notice on display, so that dispose has one to remove.
    rig.latest["z"] = {1, "complete"};
    rig.chats["z"] = {"t", false, false};
    rig.runs->completion = AiChatRunCompletion{1, "z"};
    rig.runs->notify();
    pump();
    state->setMessageText("keep me");
    // Clearing the log here leaves only the calls made by dispose.
    rig.runs->log.clear();
    state->dispose();
    // Viewer and listener come off first, so the runs can no longer call into the state while it
    // stores the draft and removes its notice.
    EXPECT_EQ(rig.runs->log, (std::vector<std::string>{"removeViewer", "removeListener",
                                                       "draft:keep me", "removeNotice"}));
    // The handle is shared with the Rig and outlives the state. A callback left in it would reach
    // into a destroyed object.
    EXPECT_FALSE(rig.handle->focusComposer);
    EXPECT_FALSE(rig.handle->cancelVoiceInput);
    rig.container.notifier(aiHotbarSessionProvider)->setState(AiHotbarSession{1, "bar"});
    rig.container.notifier(aiTurnStopSignalProvider)->raise();
    EXPECT_TRUE(rig.runs->stopped.empty()) << "subscriptions closed";
    // The destructor also goes through the release, so after an explicit dispose it must find
    // nothing left to do.
    state.reset();
    EXPECT_EQ(rig.runs->log.size(), 4u) << "dispose runs once";
}

}  // namespace
}  // namespace kestrova::ai
