// The conversation's smaller views on their own: the message editor's keys, bubbles of single
// messages (reasoning, drafts, images, details), the working card's steps and the row status mark.
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>

#include "conversation_ui_support.h"
#include "design/widgets/prism_refract_line.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_chat_bubble_parts.h"
#include "features/ai/chat/widgets/ai_chat_conversation_style.h"
#include "features/ai/chat/widgets/ai_chat_message_editor.h"
#include "features/ai/chat/widgets/ai_food_card.h"
#include "features/ai/chat/widgets/ai_working_card.h"
#include "features/nutrition/nutrition_food_card.h"

namespace kestrova::ai::testing {
namespace {

// Adds nothing to the base fixture; it exists so the tests below share one suite name. Members
// such as `now`, which these tests use without declaring, come from ConversationUi.
class ConversationParts : public ConversationUi {};

TEST_F(ConversationParts, MessageEditorKeys) {
    // One key press and its expected outcome. `sent` tells three results apart: nullopt means
    // onSend never ran, "" means it ran with an empty message, and other text must match exactly,
    // so the trailing blank of "New text " has to arrive untrimmed.
    struct Case {
        const char* text;
        bool enabled;
        bool allowEmpty;
        guint key;
        guint state;
        std::optional<std::string> sent;
        bool cancelled;
    };
    const Case cases[] = {
        {"New text ", true, false, GDK_KEY_Return, GDK_CONTROL_MASK, "New text ", false},
        {"New text", true, false, GDK_KEY_KP_Enter, GDK_META_MASK, "New text", false},
        // Blanks only: nothing happens, and no line is added either.
        {"  \n ", true, false, GDK_KEY_Return, GDK_CONTROL_MASK, std::nullopt, false},
        // A message with attachments may be sent empty.
        {"", true, true, GDK_KEY_Return, GDK_CONTROL_MASK, "", false},
        {"Text", false, false, GDK_KEY_Return, GDK_CONTROL_MASK, std::nullopt, false},
        {"Text", true, false, GDK_KEY_Escape, 0, std::nullopt, true},
        {"Text", false, false, GDK_KEY_Escape, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a send in one row cannot satisfy the next. Both are declared
        // before the editor because its callbacks write to them by reference, and the editor is
        // destroyed first.
        std::optional<std::string> sent;
        bool cancelled = false;
        AiChatMessageEditor editor({.initialText = c.text,
                                    .onSend = [&](const std::string& t) { sent = t; },
                                    .onCancel = [&] { cancelled = true; },
                                    .enabled = c.enabled,
                                    .allowEmpty = c.allowEmpty,
                                    .showReplaceNotice = true});
        harness->show(editor);
        // Works out the Send button's state from the inputs instead of storing it in the table. "
        // \n " has no character other than blanks and line breaks, so it is not sendable; "" is
        // sendable only because its row sets allowEmpty.
        const bool sendable =
            c.enabled &&
            (c.allowEmpty || std::string(c.text).find_first_not_of(" \n") != std::string::npos);
        EXPECT_EQ(editor.sendButton().get_sensitive(), sendable) << c.text;
        EXPECT_EQ(editor.cancelButton().get_sensitive(), c.enabled) << c.text;
        pressKey(editor.field(), c.key, c.state);
        EXPECT_EQ(sent, c.sent) << c.text << " key " << c.key;
        EXPECT_EQ(cancelled, c.cancelled) << c.text << " key " << c.key;
        // No key in the table may change the text. This catches a refused Ctrl+Enter that falls
        // through to the text view and adds a line there.
        EXPECT_EQ(editor.text(), c.text);
    }
    // Plain Enter adds a line instead of sending; typing blanks away disables Send.
    std::optional<std::string> sent;
    AiChatMessageEditor editor({.initialText = "Line",
                                .onSend = [&](const std::string& t) { sent = t; },
                                .onCancel = {},
                                .enabled = true,
                                .allowEmpty = false,
                                .showReplaceNotice = false});
    harness->show(editor);
    harness->waitForNextFrame();
    pressKey(editor.field(), GDK_KEY_Return);
    EXPECT_FALSE(sent);
    EXPECT_EQ(editor.text(), "Line\n");
    // set_text replaces the whole buffer without any key press, so the button's state has to
    // follow buffer changes and not just typed keys.
    editor.field().get_buffer()->set_text("   ");
    EXPECT_FALSE(editor.sendButton().get_sensitive());
    // clicked() emits the signal from code instead of going through the pointer, so this checks
    // that blanks are not sent even when the click handler is reached.
    editor.sendButton().clicked();
    EXPECT_FALSE(sent);
}

// Inputs for an assistant message with the fixed id 7. The display text is left unset, so a test
// that needs a body must set it. Calling setInputs again with another result of this helper counts
// as new data for the same message, not as a different message.
AiChatBubbleInputs reply(std::string status, std::optional<std::string> reasoning = {}) {
    AiChatBubbleInputs in;
    in.messageId = 7;
    in.role = "assistant";
    in.status = std::move(status);
    in.reasoningJson = std::move(reasoning);
    in.time = DateTime::utcFrom(2026, 3, 10, 0, 5);
    return in;
}

TEST_F(ConversationParts, ReplyBubblesByStatusAndReasoning) {
    AiChatConversationHooks h = hooks();
    AiChatMessageBubble bubble(callbacks, h, {});
    AiChatBubbleInputs streaming = reply("streaming");
    bubble.setInputs(streaming);
    // There is no text yet, so a streaming reply shows dots as a placeholder.
    EXPECT_EQ(bubble.bodyText(), "...");
    EXPECT_EQ(bubble.statusWord(), "Generating");
    EXPECT_EQ(bubble.timeText(), "00:05");
    EXPECT_FALSE(bubble.detailsButton().get_visible());

    // An error with only a duration has details: the duration line alone.
    AiChatBubbleInputs error = reply("error");
    // 61000 ms is one minute and one second, shown as "1m 01s" with padded seconds. The token
    // count is set as well, yet must not add a second line to the details of this failed reply.
    error.figures.generationDurationMs = 61000;
    error.figures.generatedTokenCount = 50;
    bubble.setInputs(error);
    EXPECT_TRUE(bubble.detailsButton().get_visible());
    EXPECT_EQ(bubble.detailLines(), (std::vector<std::string>{"Took 1m 01s"}));
    bubble.detailsButton().set_active(true);
    EXPECT_TRUE(bubble.detailsExpanded());
    EXPECT_EQ(bubble.detailsButton().get_tooltip_text(), "Hide reply details");
    // New data for the same message keeps what the user opened.
    error.displayText = "Something failed";
    bubble.setInputs(error);
    EXPECT_TRUE(bubble.detailsExpanded());

    // Reasoning JSON and the toggle's summary; nullopt means that the bubble builds no disclosure
    // at all.
    struct Case {
        const char* json;
        std::optional<std::string> summary;
    };
    // Successful "start", "model" and "answer" steps do not count, so the first row has nothing to
    // disclose, while a failed "model" step does count. Thinking time comes first when present:
    // 999 ms reads "<1 s" and 61000 ms reads "1 min 1 s". Without thinking, the total duration
    // follows the step count, and 2500 ms is shown as 3 s. Text that is not JSON gives no
    // disclosure and no failure.
    const Case cases[] = {
        {R"({"steps":[{"label":"a","tool":"start"},{"label":"b","tool":"model"},{"label":"c","tool":"answer"}]})",
         std::nullopt},
        {R"({"steps":[{"label":"b","tool":"model","failed":true}]})", "1 step"},
        {R"({"thinking":"hm","thinkingMs":999})", "Reasoned for <1 s"},
        {R"({"thinking":"hm","thinkingMs":61000,"steps":[{"label":"s","tool":"search"},{"label":"r","tool":"read"}]})",
         "Reasoned for 1 min 1 s \u00b7 2 steps"},
        {R"({"steps":[{"label":"s","tool":"search"}],"durationMs":2500})", "1 step \u00b7 3 s"},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        // A new bubble for each row, so a disclosure built for an earlier row cannot be mistaken
        // for one built from this JSON.
        AiChatMessageBubble b(callbacks, h, {});
        b.setInputs(reply("complete", std::string(c.json)));
        if (c.summary) {
            ASSERT_NE(b.disclosure(), nullptr) << c.json;
            EXPECT_EQ(b.disclosure()->summary(), *c.summary);
        } else {
            EXPECT_EQ(b.disclosure(), nullptr) << c.json;
        }
    }
    // The steps open under the toggle; the thinking has a toggle of its own.
    AiChatMessageBubble open(callbacks, h, {});
    // Index 3 is the one row with both thinking and countable steps, which the checks below need:
    // two step rows and a thinking toggle that is not null. Keep the index in step when the table
    // changes.
    open.setInputs(reply("complete", std::string(cases[3].json)));
    AiReasoningDisclosure& disclosure = *open.disclosure();
    disclosure.stepsToggle().clicked();
    EXPECT_TRUE(disclosure.stepsExpanded());
    EXPECT_EQ(disclosure.lines().rows().size(), 2u);
    ASSERT_NE(disclosure.thinkingToggle(), nullptr);
    disclosure.thinkingToggle()->clicked();
    EXPECT_TRUE(disclosure.thinkingExpanded());
    harness->show(open);
}

// Walks the widget tree depth first and appends each scrolled window, parents before children. A
// scrolled window is a container too, so the search goes on inside it and finds nested ones. `out`
// is not cleared first, and its pointers are not owned: they are good only while the widgets live.
void collectScrollers(Gtk::Widget& widget, std::vector<Gtk::ScrolledWindow*>& out) {
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) {
        out.push_back(scroller);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectScrollers(*child, out);
        }
    }
}

// An on-device reply's steps and thinking, opened in a narrow column: every wrapped line is in
// view (a scroller sized to one unwrapped line cut the list off under the reply text).
TEST_F(ConversationParts, OpenedStepsAndThinkingShowEveryWrappedLine) {
    AiChatConversationHooks h = hooks();
    AiChatMessageBubble bubble(callbacks, h, {});
    const std::string longStep =
        "Searched your notes for the ferry times of the Oslo trip and the harbour's timetable";
    // The neighbouring raw literals are joined at compile time and longStep is then spliced in
    // between them. It goes into the JSON without escaping, so it must not contain a double quote
    // or a backslash; its apostrophe is harmless.
    bubble.setInputs(reply(
        "complete",
        R"({"thinking":"The user asks when the ferry leaves. The notes mention a timetable for the )"
        R"(harbour and a booking confirmation; the confirmation is newer, so its time wins over )"
        R"(the timetable, which lists the summer schedule only.","thinkingMs":10000,"steps":[)"
        R"({"label":")" +
            longStep + R"(","tool":"search"},{"label":")" + longStep +
            R"(","tool":"read"},{"label":")" + longStep + R"(","tool":"answer"}]})"));
    // Asks for a width of 360 and leaves the height to the content, so the long texts wrap onto
    // several lines. Wrapping is what the test is about: with room for a single line it would
    // prove nothing.
    bubble.set_size_request(360, -1);
    AiReasoningDisclosure& disclosure = *bubble.disclosure();
    harness->show(bubble);
    disclosure.stepsToggle().clicked();
    disclosure.thinkingToggle()->clicked();
    std::vector<Gtk::ScrolledWindow*> scrollers;
    collectScrollers(disclosure, scrollers);
    // One scroller for the steps and one for the thinking. The count is asserted because the loop
    // below would pass over an empty list without checking anything.
    ASSERT_EQ(scrollers.size(), 2u);
    // The hidden part is the content height minus the visible page: content of 120 with a page of
    // 40 hides 80 and fails, while up to 1 px is allowed for rounding. The page size check comes
    // first because a scroller that has no layout yet may report 0 for both, which would look like
    // nothing hidden.
    const auto allInView = [&] {
        for (Gtk::ScrolledWindow* s : scrollers) {
            const auto a = s->get_vadjustment();
            if (a->get_page_size() <= 0 || a->get_upper() - a->get_page_size() > 1) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(until(allInView)) << "a scroller hides part of its text";
}

TEST_F(ConversationParts, DraftCardsImagesAndUserMessages) {
    AiChatConversationHooks h = hooks();
    std::vector<std::string> calls;
    // Keeps the completion callback of the save, so the test decides when the save ends and can
    // look at the card while it is still running.
    std::function<void()> finishSave;
    h.saveDraft = [&](std::int64_t id, AiIngestedAttachment draft, std::function<void()> done) {
        calls.push_back("save " + std::to_string(id) + " " + draft.id);
        finishSave = std::move(done);
    };
    h.setDraftDismissed = [&](std::int64_t, AiIngestedAttachment draft, bool dismissed) {
        calls.push_back(std::string(dismissed ? "dismiss " : "restore ") + draft.id);
    };
    AiIngestedAttachment draft;
    draft.id = "d1";
    draft.label = "Plan";
    draft.kind = AiIngestedAttachmentKind::thoughtDraft;
    draft.content = "Step one";

    // The card knows nothing of message ids; these two callbacks bind it to message 7 and pass on
    // to the hooks. They hold `h` and `draft` by reference, so both have to outlive the card.
    AiThoughtDraftPreviewCard card(
        draft, callbacks,
        {.save = [&](std::function<void()> done) { h.saveDraft(7, draft, std::move(done)); },
         .setDismissed = [&](bool d) { h.setDraftDismissed(7, draft, d); }});
    ASSERT_NE(card.notNowButton(), nullptr);
    card.primaryButton()->clicked();
    EXPECT_TRUE(card.busy());
    EXPECT_FALSE(card.primaryButton()->get_sensitive());
    card.primaryButton()->clicked();  // once at a time
    EXPECT_EQ(calls, (std::vector<std::string>{"save 7 d1"}));
    // Ends the save started by the first click. Until now the card stayed busy and the second
    // click recorded no further call, which is why the list above holds a single entry.
    finishSave();
    EXPECT_FALSE(card.busy());
    card.notNowButton()->clicked();
    EXPECT_EQ(calls.back(), "dismiss d1");

    // A draft with a saved thought id has nothing left to put off, so there is no "not now"
    // button, but it still shows in full and not in the compact form.
    AiIngestedAttachment saved = draft;
    saved.savedThoughtId = 12;
    AiThoughtDraftPreviewCard savedCard(saved, callbacks, {});
    EXPECT_EQ(savedCard.notNowButton(), nullptr);
    EXPECT_FALSE(savedCard.compact());
    // A dismissed draft shrinks to the compact form. Expanding it reports setDismissed(false),
    // which the hook above records as "restore d1".
    AiIngestedAttachment dismissed = draft;
    dismissed.dismissed = true;
    AiThoughtDraftPreviewCard compact(
        dismissed, callbacks,
        {.save = {}, .setDismissed = [&](bool d) { h.setDraftDismissed(7, dismissed, d); }});
    ASSERT_TRUE(compact.compact());
    compact.expandButton()->clicked();
    EXPECT_EQ(calls.back(), "restore d1");

    // Images get thumbnails (a broken one too); a file attachment does not, but the editor is
    // still told the message has attachments.
    AiIngestedAttachment image;
    image.id = "i1";
    image.label = "cat.png";
    image.bytes = pngBytes(40, 30, 0xffd28aff);
    AiIngestedAttachment broken = image;
    broken.id = "i2";
    // Three bytes that no image loader can read. The thumbnail must still settle, and the bubble
    // below still counts it: two images, two thumbnails.
    broken.bytes = std::vector<std::uint8_t>{1, 2, 3};
    AiChatAttachmentImage brokenThumb(broken, {});
    // decoded() is also false before loading has finished, so the check below means a failed
    // decode only once the thumbnail has settled.
    ASSERT_TRUE(until([&] { return brokenThumb.settled(); }));
    EXPECT_FALSE(brokenThumb.decoded());
    AiIngestedAttachment file;
    file.id = "f1";
    file.kind = AiIngestedAttachmentKind::thoughtDraft;
    AiChatBubbleInputs user;
    user.messageId = 3;
    user.role = "user";
    user.status = "complete";
    // The blanks around the text tell the two uses apart: the body shows it trimmed, while the
    // copy button hands over the text as stored.
    user.displayText = "  Look at these  ";
    user.attachments = std::make_shared<const std::vector<AiIngestedAttachment>>(
        std::vector<AiIngestedAttachment>{image, broken});
    user.canEdit = true;
    user.actionsEnabled = true;
    std::vector<std::string> shown;
    AiChatMessageBubble bubble(
        callbacks, h,
        {.edit = {}, .retry = {}, .showImage = [&](Gtk::Widget&, const AiIngestedAttachment& a) {
             shown.push_back(a.label);
         }});
    bubble.setInputs(user);
    EXPECT_EQ(bubble.thumbnailCount(), 2u);
    EXPECT_EQ(bubble.bodyText(), "Look at these");
    EXPECT_EQ(bubble.statusWord(), "");
    EXPECT_FALSE(bubble.detailsButton().get_visible());
    harness->show(bubble);
    // Set after the bubble was built, and still expected to take effect. The bubble must therefore
    // read the caller's hooks at the time of the click, so `h` has to stay alive as long as the
    // bubble.
    h.copyText = [](const std::string& text) { return "[" + text + "]"; };
    bubble.copyButton().clicked();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "[  Look at these  ]");
    bubble.startEditing();
    ASSERT_TRUE(bubble.editing());
    // The message has attachments, so its editor is created with empty text allowed and Send stays
    // enabled after the text is cleared.
    bubble.editor()->field().get_buffer()->set_text("");
    EXPECT_TRUE(bubble.editor()->sendButton().get_sensitive());
}

// A progress step whose key doubles as the preview, so expected row texts can be read off the key.
// The activity line is always filled in, which lets a test write to `line->` directly.
AiProgressItem step(std::string key, AiProgressItemState state, std::string tool) {
    AiProgressItem item;
    item.key = key;
    item.message = "Working on " + key;
    item.state = state;
    AiActivityLine line;
    line.tool = std::move(tool);
    line.verb = "Do";
    line.preview = key;
    item.line = line;
    return item;
}

TEST_F(ConversationParts, WorkingCardStepsHistoryAndTicker) {
    AiTaskSession session;
    session.state = AiTaskState::readingSelectedNotes;
    session.createdAt = DateTime::utcFrom(2026, 3, 10, 12, 0, 0);
    session.progressItems = {step("a", AiProgressItemState::done, "search"),
                             step("b", AiProgressItemState::failed, "read"),
                             step("c", AiProgressItemState::running, "calculate")};
    session.progressItems[1].line->error = "note gone";
    // Hides the fixture's `now`. The card's clock captures this variable by reference, so
    // assigning to it later moves the card's time without any real waiting.
    DateTime now = DateTime::utcFrom(2026, 3, 10, 12, 0, 9);
    AiWorkingCard card([&] { return now; });
    card.update({.session = session,
                 .thinkingText = "",
                 .reasoningExpanded = false,
                 .toggleReasoning = {},
                 .festive = {}});
    harness->show(card);
    // The running step is the footer row; the toggle counts all three.
    ASSERT_NE(card.historyToggle(), nullptr);
    EXPECT_EQ(card.historyToggle()->labelText(), "3 steps");
    EXPECT_FALSE(card.statusLine().get_visible());
    // The rows are not there until the history is opened. Then there are two and not three,
    // because the running step "c" is already in the footer.
    EXPECT_TRUE(card.steps().rows().empty());
    card.historyToggle()->clicked();
    ASSERT_TRUE(until([&] { return card.steps().rows().size() == 2; }));
    const auto rows = card.steps().rows();
    EXPECT_EQ(rows[0]->iconName(), "system-search-symbolic");
    // A failed step shows its preview, two spaces and the error in brackets.
    EXPECT_EQ(rows[1]->shownText(), "b  [note gone]");
    EXPECT_FALSE(card.reasoningToggle().get_visible());

    // Without a running step: the wording and the elapsed time, ticking on.
    session.progressItems[2].state = AiProgressItemState::done;
    card.update({.session = session,
                 .thinkingText = "Thinking about it",
                 .reasoningExpanded = true,
                 .toggleReasoning = {},
                 .festive = {}});
    EXPECT_EQ(card.statusLine().text(), "musing\u2026");
    EXPECT_EQ(card.statusLine().elapsedText(), "9.0s");
    // 12:01:15 is 75 seconds after the session's start, hence "1m 15s". tick() is called by hand,
    // so the check does not depend on a timer firing. Nine seconds read "9.0s" above, and 42
    // seconds read "42s" below.
    now = DateTime::utcFrom(2026, 3, 10, 12, 1, 15);
    card.tick();
    EXPECT_EQ(card.statusLine().elapsedText(), "1m 15s");
    EXPECT_TRUE(card.reasoningToggle().get_visible());
    EXPECT_EQ(card.thinkingLabel().get_text(), "Thinking about it");
    {
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        AiChatConversationStyle style;
        shoot(card, "working-card", 500, 300);
    }

    // On a festive night the running line refracts in the colours the event names; its wording
    // is the playful one.
    AiActivityStatusLine festiveLine;
    // No text together with running means that the line picks its own wording from the elapsed
    // seconds. At 42 the playful flag decides the phrase; the plain wording for the same second is
    // a different one.
    festiveLine.update({.text = std::nullopt, .failed = false, .running = true}, 42,
                       {.wording = {.playful = true, .seasonalPhrases = {}},
                        .refractingLines = true,
                        .refractPalette = design::PrismRefractPalette::ember},
                       now);
    EXPECT_EQ(festiveLine.text(), "working out the answer to everything\u2026");
    EXPECT_EQ(festiveLine.elapsedText(), "42s");
    // The refracting line is looked for among the direct children, so wrapping it in another
    // container would leave this null and fail the assertion below.
    const design::PrismRefractLine* refract = nullptr;
    for (Gtk::Widget* child : festiveLine.get_children()) {
        if (auto* line = dynamic_cast<design::PrismRefractLine*>(child)) {
            refract = line;
        }
    }
    ASSERT_NE(refract, nullptr);
    EXPECT_EQ(refract->palette(), design::PrismRefractPalette::ember);

    // No failure message is set, so the status falls back to the plain "Failed". A finished
    // session has no status to show, and the card hides itself.
    session.state = AiTaskState::failed;
    card.update({.session = session,
                 .thinkingText = "",
                 .reasoningExpanded = false,
                 .toggleReasoning = {},
                 .festive = {}});
    EXPECT_EQ(card.statusLine().text(), "Failed");
    session.state = AiTaskState::done;
    card.update({.session = session,
                 .thinkingText = "",
                 .reasoningExpanded = false,
                 .toggleReasoning = {},
                 .festive = {}});
    EXPECT_FALSE(card.get_visible());
}

// The opened reasoning of a running reply keeps its newest words in view as they stream in; a
// reader who scrolled up and came back down to the end is followed again.
TEST_F(ConversationParts, StreamingThinkingStaysScrolledToItsEnd) {
    AiTaskSession session;
    session.state = AiTaskState::readingSelectedNotes;
    session.createdAt = DateTime::utcFrom(2026, 3, 10, 12, 0, 0);
    AiWorkingCard card([] { return DateTime::utcFrom(2026, 3, 10, 12, 0, 5); });
    std::string thinking;
    // Each call sends the whole thinking text so far, not just the new sentences, as `thinking`
    // keeps growing between calls. The card's clock is fixed, so the text is the one thing that
    // changes.
    const auto stream = [&](int sentences) {
        for (int i = 0; i < sentences; ++i) {
            thinking += "The notes name the ferry and its timetable for the summer months. ";
        }
        card.update({.session = session,
                     .thinkingText = thinking,
                     .reasoningExpanded = true,
                     .toggleReasoning = {},
                     .festive = {}});
    };
    const auto adjustment = card.thinkingScroll().get_vadjustment();
    // The first condition asks for more than 20 px of overflow, so a text that simply fits does
    // not count as scrolled to its end. With content of 300 and a page of 100 the end is at 200,
    // and any value from 199 on passes.
    const auto atEnd = [&] {
        return adjustment->get_upper() > adjustment->get_page_size() + 20 &&
               adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 1;
    };
    stream(12);
    harness->show(card);
    EXPECT_TRUE(until(atEnd)) << adjustment->get_value() << " of " << adjustment->get_upper();
    // Remembered so that the next wait cannot be met by the old layout: the content must have
    // grown past this height and be scrolled to its new end.
    const double firstEnd = adjustment->get_upper();
    stream(12);
    EXPECT_TRUE(until([&] { return adjustment->get_upper() > firstEnd && atEnd(); }))
        << adjustment->get_value() << " of " << adjustment->get_upper();
    // Plays the reader: up to the top, which stops the following, then back to the end, which has
    // to start it again before more text arrives.
    adjustment->set_value(0);
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    stream(12);
    EXPECT_TRUE(until(atEnd)) << adjustment->get_value() << " of " << adjustment->get_upper();
}

TEST_F(ConversationParts, ReflectingAndSavedReviewLines) {
    AiReviewReflectingLine line(true, true, 7, {}, [this] { return now; });
    EXPECT_EQ(line.text(), "reflecting on my work\u2026");
    // The first phrase is fixed, while later ones start from an offset that depends on the message
    // id, so only the presence of a text is checked here.
    line.advance();
    EXPECT_NE(line.text(), "");
    // A review of blanks and JSON that does not parse both give no notice, so callers must expect
    // null. A real review is trimmed for display.
    EXPECT_EQ(makeSavedReviewNotice(std::string(R"({"review":"   "})")), nullptr);
    EXPECT_EQ(makeSavedReviewNotice(std::string("{")), nullptr);
    auto notice = makeSavedReviewNotice(
        std::string(R"({"review":" Saved a skill ","reviewDetails":["Skill: plans"]})"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Saved a skill");
    notice->toggle();
    EXPECT_TRUE(notice->expanded());

    // The reflecting line shows only while a review runs for this very reply.
    AiChatConversationHooks h = hooks();
    AiChatMessageBubble bubble(callbacks, h, {});
    AiChatBubbleInputs in = reply("complete");
    bubble.setInputs(in);
    EXPECT_EQ(bubble.reflectingLine(), nullptr);
    // The same bubble gets the review added and then taken away, so setInputs has to both create
    // the reflecting line and remove it again.
    in.review = AiReviewRunning{.memory = true, .skills = false};
    bubble.setInputs(in);
    ASSERT_NE(bubble.reflectingLine(), nullptr);
    EXPECT_EQ(bubble.reflectingLine()->text(), "reflecting on my work\u2026");
    in.review.reset();
    bubble.setInputs(in);
    EXPECT_EQ(bubble.reflectingLine(), nullptr);
}

TEST_F(ConversationParts, AReplyShowsTheFoodCardsStoredWithIt) {
    nutrition::NutritionFoodCard carrot;
    carrot.id = "06.001";
    carrot.nb = "Gulrot";
    carrot.en = "Carrot";
    carrot.url = "https://example.org/06.001";
    carrot.values = {{"fibre", "Fibre", "Kostfiber", "g", 1, std::nullopt, 2.8}};
    nutrition::NutritionFoodCard milk = carrot;
    milk.id = "01.001";
    milk.nb = "Melk";
    milk.en = "Milk";

    AiChatConversationHooks h = hooks();
    // The bubble does not build food cards itself; it asks this hook for each one and receives a
    // widget it owns. The view callbacks are passed along so that the card can open its link.
    h.foodCard = [](const nutrition::NutritionFoodCard& card, const AiChatViewCallbacks& c) {
        return std::unique_ptr<Gtk::Widget>(makeAiFoodCard(card, c.openLink));
    };
    AiChatMessageBubble bubble(callbacks, h, {});
    AiChatBubbleInputs in = reply("complete");
    in.cardsJson = nutrition::foodCardsToJson({carrot, milk}).dump();  // as a reply stores them
    bubble.setInputs(in);
    EXPECT_EQ(bubble.foodCardCount(), 2u);
    // The second food has nothing but an id. The same bubble showed two cards a moment ago, so the
    // count of 0 also proves that the old cards are taken down.
    in.cardsJson = R"({"v":1,"foods":[{"id":"06.001","nb":"Gulrot","url":"u"},{"id":"x"}]})";
    bubble.setInputs(in);
    EXPECT_EQ(bubble.foodCardCount(), 0u) << "a set with a food that does not read shows none";
}

}  // namespace
}  // namespace kestrova::ai::testing

#include "features/ai/chat/widgets/ai_thinking_selector.h"

namespace kestrova::ai::testing {
namespace {

AiModelRating rated(int score) {
    AiModelRating rating;
    rating.score = score;
    return rating;
}

TEST_F(ConversationParts, ThinkingSelectorFollowsItsLevel) {
    AiThinkingOptions options;
    // The label shows a relative figure and not the raw score: "low" has 30 and reads 71, which is
    // 30 / 42 as a whole percentage, 42 being the highest score in this list.
    options.options = {{AiThinkingLevel::off, rated(21)},
                       {AiThinkingLevel::low, rated(30)},
                       {AiThinkingLevel::high, rated(42)}};
    std::vector<AiThinkingLevel> changes;
    AiThinkingSelector selector(options, AiThinkingLevel::low, true,
                                [&](AiThinkingLevel level) { changes.push_back(level); });
    Gtk::Box row;
    row.pack_start(selector, Gtk::PACK_SHRINK);
    harness->show(row);
    EXPECT_EQ(selector.labelText(), "Low");
    EXPECT_EQ(selector.figureText(), "71");
    EXPECT_EQ(selector.get_tooltip_text(), "Thinking: Low \u00b7 Intelligence 71");

    selector.clicked();
    EXPECT_TRUE(selector.menuOpen());
    // Selecting moves the panel's own value and reports the level, but the level passed in stays
    // `low` until setInputs is called.
    selector.select(AiThinkingLevel::high);
    EXPECT_EQ(selector.menuValue(), AiThinkingLevel::high);
    // The same level again still reaches the controller.
    selector.select(AiThinkingLevel::high);
    EXPECT_EQ(changes,
              (std::vector<AiThinkingLevel>{AiThinkingLevel::high, AiThinkingLevel::high}));
    // The input level changing resets the panel's value; opening it again does too.
    selector.setInputs(options, AiThinkingLevel::off, true);
    EXPECT_EQ(selector.menuValue(), AiThinkingLevel::off);
    EXPECT_EQ(selector.labelText(), "No thinking");
    // The panel has stayed open since the first click, through both selections and the new inputs,
    // so this click closes it.
    selector.clicked();
    EXPECT_FALSE(selector.menuOpen());

    // Disabled: a tap opens nothing.
    selector.setInputs(options, AiThinkingLevel::off, false);
    selector.clicked();
    EXPECT_FALSE(selector.menuOpen());
}

}  // namespace
}  // namespace kestrova::ai::testing

#include "features/ai/chat/widgets/ai_notice_close_button.h"

namespace kestrova::ai::testing {
namespace {

TEST_F(ConversationParts, NoticeCloseButtonDismisses) {
    int taps = 0;
    AiNoticeCloseButton close([&] { ++taps; });
    harness->show(close);
    EXPECT_EQ(close.get_accessible()->get_name(), "Dismiss");
    int width = 0;
    int height = 0;
    // Reads the size the button asks for, through the two out parameters, and not the size it was
    // given in the window, so the layout around it has no influence on the result.
    close.get_size_request(width, height);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
    close.clicked();
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

// Lines "Step 0" to "Step n-1". A larger n repeats the earlier lines and adds new ones at the end,
// just as the list of a running reply grows.
std::vector<AiActivityLineView> lineViews(int n) {
    std::vector<AiActivityLineView> lines;
    for (int i = 0; i < n; ++i) {
        AiActivityLineView line;
        line.text = "Step " + std::to_string(i);
        line.tool = "search";
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ConversationParts, ActivityLinesFollowTheNewestLineWithin24px) {
    AiActivityLines lines(132, true);
    lines.setContent(lineViews(20), {});
    harness->show(lines);
    const auto adjustment = lines.scroller().get_vadjustment();
    // The content must be taller than the page, otherwise a list that fits would count as being at
    // its end. One pixel is allowed for rounding.
    const auto atEnd = [&] {
        return adjustment->get_upper() > adjustment->get_page_size() &&
               adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 1;
    };
    // The first build scrolls to the end.
    ASSERT_TRUE(until(atEnd));

    // Scrolled up more than 24 px: new lines leave the list where it is.
    const double reading = adjustment->get_upper() - adjustment->get_page_size() - 40;
    // This position is 40 px above the end, outside the 24 px within which the list follows; the
    // later one, 10 px above the end, is inside.
    adjustment->set_value(reading);
    lines.setContent(lineViews(22), {});
    // Nothing is expected to happen, so there is no condition to wait for. Two frames give a late
    // scroll the chance to show itself before the position is compared.
    harness->waitForNextFrame();
    harness->waitForNextFrame();
    EXPECT_EQ(adjustment->get_value(), reading);

    // Within 24 px: pulled along to the new end.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size() - 10);
    lines.setContent(lineViews(24), {});
    // The row count is part of the condition, so being at the end of the previous 22 lines is not
    // enough.
    EXPECT_TRUE(until([&] { return atEnd() && lines.rows().size() == 24; }));

    // Without follow-the-end (a finished reply's disclosure) nothing moves.
    AiActivityLines still(180, false);
    still.setContent(lineViews(30), {});
    harness->show(still);
    harness->waitForNextFrame();
    EXPECT_EQ(still.scroller().get_vadjustment()->get_value(), 0);
}

}  // namespace
}  // namespace kestrova::ai::testing

#include "features/ai/chat/widgets/ai_ask_anything_line.h"

namespace kestrova::ai::testing {
namespace {

TEST_F(ConversationParts, AskAnythingLineOpensTheChat) {
    int opens = 0;
    AskAnythingLine line([&] { ++opens; }, "Ctrl+J");
    harness->show(line);
    EXPECT_EQ(line.get_name(), "desktop-ask-anything");
    EXPECT_EQ(line.get_accessible()->get_name(), "Ask anything about your notes");
    EXPECT_EQ(line.shortcutText(), "Ctrl+J");
    // The allocated height is known only after the line has been shown and laid out, so this check
    // has to follow show().
    EXPECT_GE(line.get_allocated_height(), 44);
    line.clicked();
    EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace kestrova::ai::testing
