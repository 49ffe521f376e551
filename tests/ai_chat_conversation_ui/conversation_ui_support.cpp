/*
 * Sets up a window, a controller and a stored conversation for the conversation view's tests, and
 * supplies the key presses and pictures they use. Messages get into the database in two ways:
 * through the controller's submit, or directly through insert and finish, after which until lets
 * the controller's list catch up. The fixture ends by setting taskSession and thinking, which the
 * hooks hand to a view. Since it leaves one reply held open, TearDown has to release that before
 * it stops the controller.
 */
#include "conversation_ui_support.h"

#include <gdkmm/pixbuf.h>

#include <cstdlib>

#include "core/async/task.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/models/ai_message_reasoning.h"

namespace kestrova::ai::testing {

// The wait is bounded: 500 rounds of 2 ms, about a second of sleep, after which the event is sent
// whatever state the widget is in.
void pressKey(Gtk::Widget& target, guint keyval, guint state) {
    // A widget shown a moment ago may not be realized and mapped yet.
    for (int i = 0; i < 500 && !(target.get_realized() && target.get_mapped()); ++i) {
        // Realizing and mapping progress through the main loop, so pending events are drained
        // without blocking before each sleep.
        while (gtk_events_pending()) {
            gtk_main_iteration_do(false);
        }
        g_usleep(2000);
    }
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops the event's reference to its window, so the event needs one of its own.
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target.gobj())));
    e->key.keyval = keyval;
    e->key.state = state;
    e->key.time = GDK_CURRENT_TIME;
    // A new event carries no device, and GTK 3 warns about key events without one.
    gdk_event_set_device(
        e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(target.gobj(), e);
    gdk_event_free(e);
}

// The pixbuf has no alpha channel, so the lowest byte of the colour is ignored: 0x5ea5e8ff fills
// with red 5e, green a5, blue e8.
std::vector<std::uint8_t> pngBytes(int width, int height, guint32 rgba) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
    pixbuf->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

void ConversationUi::SetUp() {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    // Fixes local time to UTC, so that formatted times don't depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    kestrova::testing::UiHarnessOptions options;
    options.dataHome = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "data";
    options.width = 500;
    options.height = 900;
    harness = std::make_unique<kestrova::testing::UiHarness>(options);
    callbacks.openLink = [this](const std::string& uri) { opened.push_back(uri); };
    controller = make();
}

// Also runs after SetUp has skipped, when no controller exists.
void ConversationUi::TearDown() {
    if (controller) {
        replies->hold = false;
        wait(controller->stop());
        wait(controller->dispose());
    }
}

// The lambdas read the fixture's members at each call, so a test can change thinking or
// taskSession after building its view.
AiChatConversationHooks ConversationUi::hooks() {
    AiChatConversationHooks h;
    h.taskSession = [this](const AiChatSessionController&) { return taskSession; };
    h.thinkingText = [this](const AiChatSessionController&) { return thinking; };
    h.clock = [this] { return now; };
    return h;
}

// Needs conversation to be set, which happens only after a first submit. The row bypasses the
// controller, so callers wait until its list shows it.
std::int64_t ConversationUi::insert(std::string role, std::string content, std::string status,
                                    std::string attachmentsJson) {
    return wait(db::insertAiChatMessage(*db, {.conversationId = conversation,
                                              .role = std::move(role),
                                              .content = std::move(content),
                                              .status = std::move(status),
                                              .attachmentsJson = std::move(attachmentsJson)}));
}

// The id, content and status given here replace any in extra. Despite the name, the status may
// also be "streaming".
void ConversationUi::finish(std::int64_t id, std::string content, std::string status,
                            db::AiChatMessageUpdate extra) {
    extra.messageId = id;
    extra.content = std::move(content);
    extra.status = std::move(status);
    wait(db::updateAiChatMessage(*db, std::move(extra)));
}

bool ConversationUi::until(const std::function<bool()>& done) {
    return harness->runUntil(done, std::chrono::seconds(10));
}

void ConversationUi::shoot(Gtk::Widget& widget, const std::string& name, int width, int height) {
    harness->window().resize(width, height);
    harness->show(widget);
    harness->waitForNextFrame();
    const auto png = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / (name + ".png");
    harness->savePng(png);
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
}

// Leaves replies->hold set and the last reply unfinished.
void ConversationUi::plantFixture() {
    replies->streamed = "Paris is the capital of France.";
    wait(controller->submit("What is the capital of France?"));
    conversation = *controller->conversationId();
    // Both the question and its reply must be listed before back() can be taken as the reply.
    until([&] { return controller->messages().size() == 2; });
    firstReplyId = controller->messages().back().id;

    AiMessageReasoning reasoning;
    reasoning.thinking = "The user asks about France. Paris is its capital.";
    reasoning.thinkingMs = 1800;
    reasoning.durationMs = 2400;
    // The view's summary for this is "Reasoned for 2 s · 1 step": of these two steps, one is
    // counted.
    reasoning.steps = {{.label = "Searched notes",
                        .tool = "search",
                        .verb = "Search",
                        .preview = "capital of France"},
                       {.label = "Answered", .tool = "answer"}};
    reasoning.review = "Saved to memory: likes geography";
    reasoning.reviewDetails = {"Memory: likes geography"};
    // The detail lines follow from these numbers: 1234 tokens in 500 ms give 2,468 token/s, and
    // 300 in 3001 ms give 100.0 token/s and "Took 3.0s".
    finish(firstReplyId, "Paris is the capital of France.", "complete",
           {.reasoningJson = reasoning.toJson(),
            .readTokenCount = 1234,
            .readDurationMs = 500,
            .generatedTokenCount = 300,
            .generationDurationMs = 3001});

    AiIngestedAttachment image;
    image.id = "img-1";
    image.label = "harbour.png";
    image.kind = AiIngestedAttachmentKind::image;
    image.bytes = pngBytes(160, 120, 0x5ea5e8ff);
    imageUserId =
        insert("user", "What is in this picture?", "complete", encodeAttachmentList({image}));
    errorId = insert("assistant", "", "streaming");
    // The view shows and copies only the sentence before the fenced block.
    finish(
        errorId,
        "The cloud model could not answer.\n\n```\nCloudAiProviderException: 502 Bad Gateway\n```",
        "error", {.generationDurationMs = 2400});

    insert("user", "Draft a note about it", "complete");
    AiIngestedAttachment draft;
    draft.id = "draft-1";
    draft.label = "Harbour notes";
    draft.kind = AiIngestedAttachmentKind::thoughtDraft;
    draft.content = "A harbour at dawn, boats in blue light.";
    draftReplyId = insert("assistant", "", "streaming", encodeAttachmentList({draft}));
    finish(draftReplyId, "Here is a draft.", "cancelled", {.generationDurationMs = 900});
    const auto system = insert("system", "", "streaming");
    finish(system, "Compacting older chat context to make room", "complete");

    // Must be set before submit, so that this reply stays open; submit is spawned rather than
    // waited for.
    replies->hold = true;
    replies->streamed = "";
    spawn(controller->submit("Tell me more about Paris"), "fixture send");
    until([&] { return replies->streaming.isCompleted() && controller->streamingMessageId(); });
    streamingId = *controller->streamingMessageId();
    // Older stored text, newer live text: the longer one shows.
    finish(streamingId, "Paris sits on", "streaming");
    controller->replyText(streamingId, "Paris sits on the Seine and has");
    // Waits for the stored text, since the live text doesn't replace the content in messages().
    until([&] {
        const auto& m = controller->messages();
        return !m.empty() && m.back().id == streamingId && m.back().content == "Paris sits on";
    });

    AiTaskSession session;
    // The working card appears only when this matches the conversation shown.
    session.sourceSessionId = conversation;
    session.state = AiTaskState::synthesizingDraft;
    // The rig's clock stands at 12:00:42, so the card shows "42s" elapsed.
    session.createdAt = DateTime::utcFrom(2026, 3, 10, 12, 0, 0);
    AiProgressItem search;
    search.key = "tool:1";
    search.message = "Searched notes";
    search.state = AiProgressItemState::done;
    AiActivityLine line;
    line.tool = "search";
    line.verb = "Search";
    line.preview = "Paris history";
    line.notes = {"3 notes"};
    search.line = line;
    // Copied after search.line is filled, so read has a line to change and keeps the done state
    // and the notes. With both steps done, the card shows its general wording.
    AiProgressItem read = search;
    read.key = "tool:2";
    read.line->tool = "read";
    read.line->verb = "Read";
    read.line->preview = "Trip to Paris";
    session.progressItems = {search, read};
    taskSession = session;
    thinking = "Looking at the notes on Paris and its river.";
}

}  // namespace kestrova::ai::testing
