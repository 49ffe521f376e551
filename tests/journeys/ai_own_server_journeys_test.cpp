// The user's own Ollama server through the whole app, on a machine whose graphics card cannot run
// an on-device model and without cloud AI: the chat's setup takes the server's address and offers
// its models, the replies come from the server, a chat's settings saved without a change keep it
// there, and a server that went away is named in the reply.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_ollama.h"

namespace kestrova::journeys {
namespace {

using Json = nlohmann::json;

// Both models share this answer. The window size sits under a key that starts with the
// architecture's name, so "llama" here and "llama.context_length" belong together; a test that
// wants another window overwrites that key in its own copy.
Json showReply() {
    return {{"details", {{"parameter_size", "3.2B"}, {"quantization_level", "Q4_K_M"}}},
            {"model_info", {{"general.architecture", "llama"}, {"llama.context_length", 8192}}},
            {"capabilities", Json::array({"completion", "tools"})}};
}

std::unique_ptr<standin::StandinOllama> serverWithTwoModels() {
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel("llama3.2:3b", 2000000000, showReply());
    server->addModel("qwen3:4b", 2500000000, showReply());
    return server;
}

// Counts the assistant rows of all chats whatever their status, so a reply that is still streaming
// or has failed counts too. Callers pair the number with a status check to know that a given reply
// has ended.
std::size_t replyCount(const JourneyApp& app) {
    return std::stoul(
        app.queryValue("SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant'")
            .value_or("0"));
}

// Looks once and does not wait. After a model is chosen the setup takes a moment to go, so its
// absence is polled through waitFor.
bool setupShown(const JourneyApp& app) {
    return app.findNamed("ai-chat-setup") != nullptr;
}

TEST(OwnServerJourney, WithoutAUsableGraphicsCardTheUsersOwnServerAnswers) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    // The setup has to appear by itself first: it shows that the app found no model it could use
    // before the server was named.
    ASSERT_TRUE(app.waitFor([&] { return setupShown(app); })) << app.describeShown();
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); }))
        << "the chat still asks for a model: " << app.describeShown();
    send(app, "Where do tomatoes grow best");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();
    EXPECT_EQ(lastReply(app).content, "Hello.") << "the server's reply";
    const auto requests = server->chatRequests();
    // Stops the test here when nothing reached the server, because back() on an empty list is
    // undefined.
    ASSERT_FALSE(requests.empty());
    // The latest request is the one compared, so the check holds however many requests the turn
    // made. A request without a model yields "" and fails.
    EXPECT_EQ(requests.back().value("model", ""), "qwen3:4b");

    // The server goes away: the reply names it and says how to start it.
    const std::string address = server->baseUrl();
    server.reset();
    send(app, "And peppers");
    // Right after sending, the last reply can still be the finished first one, so its status alone
    // would end the wait too early; the count of 2 rules that out. Any status but "streaming" will
    // do, as this reply is expected to carry an error text.
    ASSERT_TRUE(app.waitFor(
        [&] { return replyCount(app) == 2 && lastReply(app).status != "streaming"; }, 60s))
        << app.describeShown();
    // Only the start is compared; the advice that follows the address may be worded freely.
    EXPECT_TRUE(lastReply(app).content.starts_with("Ollama is not running at " + address))
        << lastReply(app).content;
}

// Something else at the address streaming one endless line (a file, a media stream): the reply
// says the server did not answer as Ollama does instead of reading it for as long as it streams,
// and the next question is answered.
TEST(OwnServerJourney, AnEndlessLineIsGivenUpOnAndTheNextQuestionIsAnswered) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); })) << app.describeShown();
    standin::OllamaChatScript endless;
    // 64 MiB without a line end. Ollama streams one JSON object per line, so a reader that waits
    // for the end of the line would have to take in all of it before it could parse anything.
    endless.unendedLineBytes = 64 * 1024 * 1024;
    server->queueChat(endless);
    send(app, "Where do tomatoes grow best");
    const std::string unreadable =
        "The server at " + server->baseUrl() + " did not answer as Ollama does.";
    // Waits for the reply to leave "streaming" instead of for a set final status; the text below
    // then tells whether it ended for the right reason.
    ASSERT_TRUE(app.waitFor(
        [&] { return replyCount(app) == 1 && lastReply(app).status != "streaming"; }, 60s))
        << "the reply is still reading: " << lastReply(app).status << app.describeShown();
    EXPECT_TRUE(lastReply(app).content.starts_with(unreadable)) << lastReply(app).content;
    // The stored reply and the text on screen are checked separately: the row in the database can
    // be right before the chat has drawn it, hence the wait.
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, unreadable); })) << app.describeShown();

    send(app, "And peppers");
    // The count keeps the given-up reply from being taken for the new one, and "complete" demands
    // that this one succeeded.
    ASSERT_TRUE(app.waitFor(
        [&] { return replyCount(app) == 2 && lastReply(app).status == "complete"; }, 60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_EQ(lastReply(app).content, "Hello.");
    EXPECT_EQ(server->chatRequests().back().value("model", ""), "qwen3:4b");
}

// A server whose model reports a window of no tokens: the chat takes the largest window instead
// of none, so the reply comes and so does the next one.
TEST(OwnServerJourney, AModelThatReportsNoWindowStillAnswers) {
    auto server = std::make_unique<standin::StandinOllama>();
    Json show = showReply();
    // Changed before the model is added, because the server is given this object as the model's
    // description. The key is present with the value 0, which is a different case from a model
    // that reports no window at all.
    show["model_info"]["llama.context_length"] = 0;
    server->addModel("tiny:1b", 1000000000, show);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "tiny:1b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); })) << app.describeShown();
    send(app, "Where do tomatoes grow best");
    // Ends on any final status and leaves "complete" to the check below, so a failed reply shows
    // its text at once instead of running into the time limit.
    ASSERT_TRUE(app.waitFor(
        [&] { return replyCount(app) == 1 && lastReply(app).status != "streaming"; }, 60s))
        << app.describeShown();
    EXPECT_EQ(lastReply(app).status, "complete") << lastReply(app).content;
    EXPECT_EQ(lastReply(app).content, "Hello.");
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, "Hello."); })) << app.describeShown();
    ASSERT_FALSE(server->chatRequests().empty());
    // With the reported window of 0, the request has to ask for 65536 tokens. The fallback of 0
    // makes a request that names no window fail here as well.
    EXPECT_EQ(server->chatRequests().back()["options"].value("num_ctx", 0), 65536);

    send(app, "And peppers");
    ASSERT_TRUE(app.waitFor(
        [&] { return replyCount(app) == 2 && lastReply(app).status == "complete"; }, 60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_EQ(lastReply(app).content, "Hello.");
}

// Opens the settings of a chat that has already been answered by the server, saves them untouched,
// and then proves by a new request that the chat still uses the same server and model.
TEST(OwnServerJourney, SavingAServerChatsSettingsKeepsItOnTheServer) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "llama3.2:3b");
    send(app, "Hello there");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();

    GtkWidget* settings = app.waitForNamed("ai-chat-settings-button");
    ASSERT_NE(settings, nullptr) << app.describeShown();
    app.click(settings);
    // The Save button doubles as the sign that the settings are open; its pointer is kept for the
    // click further down.
    GtkWidget* save = app.waitForText("Save");
    ASSERT_NE(save, nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("llama3.2:3b runs on your Ollama server at"))
        << "the Model section shows another model: " << app.describeShown();
    // GTK ignores clicks on an insensitive button, so the click waits until Save can be pressed.
    ASSERT_TRUE(app.waitFor([&] { return gtk_widget_is_sensitive(save); }));
    app.click(save);
    // The settings count as closed once no "Save" is shown; only then is the chat itself looked at
    // and used again.
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Save") == nullptr; }));

    // Taken after saving and before the next question, so that a rise in the number can be told
    // apart from the requests of the first question.
    const std::size_t before = server->chatRequests().size();
    EXPECT_FALSE(setupShown(app)) << "the chat left its server model";
    send(app, "Once more");
    // A reply alone would not prove where it came from. If the chat had moved to another model,
    // this server's count would stay at its old value and the wait would run out.
    EXPECT_TRUE(app.waitFor([&] { return server->chatRequests().size() > before; }, 60s))
        << app.describeShown();
    // Means something only together with the count above: without a new request, back() would
    // still be one from before the settings were saved.
    EXPECT_EQ(server->chatRequests().back().value("model", ""), "llama3.2:3b");
}

bool hasStyleClass(GtkWidget* widget, const char* name) {
    return gtk_style_context_has_class(gtk_widget_get_style_context(widget), name) != 0;
}

// The walk starts at the widget itself, so a widget that carries the class counts as inside it. It
// ends with false when the top of the widget tree is passed.
bool insideClass(GtkWidget* widget, const char* name) {
    for (GtkWidget* up = widget; up != nullptr; up = gtk_widget_get_parent(up)) {
        if (hasStyleClass(up, name)) {
            return true;
        }
    }
    return false;
}

// Whether the widget lies wholly inside the chat column, as it is laid out now.
bool withinChatColumn(JourneyApp& app, GtkWidget* widget) {
    // A widget outside the column's tree is refused first, as its position would not be comparable
    // with the column's.
    GtkWidget* column = app.findNamed("home-chat-column");
    if (column == nullptr || !gtk_widget_is_ancestor(widget, column)) {
        return false;
    }
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, column, 0, 0, &x, &y);
    // Only the horizontal extent counts, since a chat may be scrolled up or down. In a column 700
    // wide, a widget at x 20 with a width of 680 ends at 700 and passes; with 681 it spills over.
    return x >= 0 &&
           x + gtk_widget_get_allocated_width(widget) <= gtk_widget_get_allocated_width(column);
}

// Whether a text in a scrolled box ends a little before the box's scroll bar begins, so that no
// letter touches it.
bool clearOfScrollBar(GtkWidget* text, std::string& where) {
    // The text must be a GtkLabel, because its Pango layout is read below.
    GtkWidget* scroller = gtk_widget_get_ancestor(text, GTK_TYPE_SCROLLED_WINDOW);
    GtkWidget* bar = scroller != nullptr
                         ? gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scroller))
                         : nullptr;
    // Without a drawn scroll bar there is nothing to touch, so the answer is true and the caller's
    // text in where stays as it was.
    if (bar == nullptr || !gtk_widget_is_drawable(bar)) {
        return true;
    }
    int textX = 0;
    int barX = 0;
    int y = 0;
    // Both positions are taken relative to the scrolled window, which makes them comparable
    // however far the text is scrolled.
    gtk_widget_translate_coordinates(text, scroller, 0, 0, &textX, &y);
    gtk_widget_translate_coordinates(bar, scroller, 0, 0, &barX, &y);
    // Where the label's lines end as drawn, which is not always inside its allocation.
    int layoutX = 0;
    int layoutY = 0;
    // GTK gives these offsets in the same coordinates as the label's allocation, so the
    // allocation's x has to be subtracted to get the offset within the label.
    gtk_label_get_layout_offsets(GTK_LABEL(text), &layoutX, &layoutY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(text, &allocation);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(text)), &ink, &logical);
    // With the label at 12, layout offset and allocation both at 40, and ink from 0 with a width
    // of 300, the drawing ends at 12 + 0 + 0 + 300 = 312.
    const int drawnEnd = textX + (layoutX - allocation.x) + ink.x + ink.width;
    where = "the text spans " + std::to_string(textX) + ".." +
            std::to_string(textX + allocation.width) + ", drawn to " + std::to_string(drawnEnd) +
            ", its scroll bar starts at " + std::to_string(barX);
    // At least 4 pixels must stay free: text drawn to 312 passes with a bar at 316 and fails with
    // one at 315.
    return drawnEnd + 4 <= barX;
}

// A reply with a span of thinking streamed from the user's own server, walked as a user sees it:
// the working card while it streams, then the finished reply with its reasoning closed and opened,
// each pictured narrow and wide (in the theme the test sets).
void walkAThinkingReply(const std::string& theme) {
    // The theme passed in only goes into the names of the pictures; the caller has to set the real
    // one before calling, because the app is started in here.
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel("qwen3:4b", 2500000000,
                     {{"details", {{"parameter_size", "4B"}, {"quantization_level", "Q4_K_M"}}},
                      {"model_info", {{"general.architecture", "qwen3"}}},
                      {"capabilities", Json::array({"completion", "thinking"})}});
    // The turn first asks whether the question needs the notes (it does not), then for the reply.
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    // 80 thinking lines, 80 content lines and the closing line at 40 ms each stream for about 6.4
    // seconds, of which the thinking takes about 3.2. The working card is found and opened while
    // this runs.
    standin::OllamaChatScript script;
    for (int i = 0; i < 80; ++i) {
        script.lines.push_back(standin::ollamaThinkingLine("Weighing what grows where. "));
    }
    for (int i = 0; i < 80; ++i) {
        // Each twentieth piece (i = 19, 39, 59, 79) ends a paragraph, which gives four paragraphs
        // long enough to wrap at the narrow width.
        script.lines.push_back(
            standin::ollamaContentLine(i % 20 == 19 ? "beds.\n\n" : "Tomatoes like sun "));
    }
    script.lines.push_back(standin::ollamaDoneLine());
    script.delayBetweenLines = 40ms;
    server->queueChat(script);

    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); })) << app.describeShown();
    // Waits for the new width to be allocated, for up to 3 seconds, because positions measured
    // before that would belong to the old layout.
    const auto resize = [&](int width) {
        gtk_window_resize(app.window(), width, 860);
        app.waitFor(
            [&] { return gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) == width; }, 3s);
        app.pump(300ms);  // a deliberate hold: the panel lays itself out before its picture
    };
    resize(760);
    send(app, "Where do tomatoes grow best");
    GtkWidget* card = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] {
            // The card exists only while the reply is being made, so the search is repeated from
            // the moment of sending, and the widget found is kept for the check below.
            card = app.find([](GtkWidget* w) {
                return gtk_widget_is_visible(w) && hasStyleClass(w, "kv-chat-working-card");
            });
            return card != nullptr;
        },
        20s))
        << app.describeShown();
    EXPECT_TRUE(withinChatColumn(app, card)) << "the working card spills out of the chat";
    // The card's reasoning opened while the model thinks: the thinking streams into its box.
    GtkWidget* open = app.waitForText("Reasoning");
    ASSERT_NE(open, nullptr) << app.describeShown();
    app.click(open);
    GtkWidget* live = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        // One piece is 27 characters long, so more than 200 means at least eight pieces have
        // arrived. This shows that text is streaming into the box, and gives the width checks
        // lines to measure.
        live = app.find([](GtkWidget* w) {
            return GTK_IS_LABEL(w) && gtk_widget_is_drawable(w) &&
                   hasStyleClass(w, "kv-chat-thinking-text") &&
                   std::string(gtk_label_get_text(GTK_LABEL(w))).size() > 200;
        });
        return live != nullptr;
    })) << "the opened card shows no thinking: "
        << app.describeShown();
    // The same label is measured at both widths, first at 760 and then at 1440. The suffix names
    // the width both in failures and in the picture's file name, such as
    // "chat-working-card-light-narrow".
    for (const auto& [suffix, width] : {std::pair<const char*, int>{"-narrow", 760},
                                        std::pair<const char*, int>{"-wide", 1440}}) {
        resize(width);
        EXPECT_TRUE(withinChatColumn(app, live)) << suffix;
        std::string where;
        EXPECT_TRUE(clearOfScrollBar(live, where)) << suffix << ": " << where;
        saveScreenshot(app, "chat-working-card-" + theme + suffix);
    }

    // The finished reply is built from other widgets than the working card, so nothing found above
    // is used after this point.
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();
    GtkWidget* reasoning = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        reasoning = app.find([](GtkWidget* w) {
            return gtk_widget_is_visible(w) && hasStyleClass(w, "kv-chat-reasoning");
        });
        return reasoning != nullptr;
    })) << "the finished reply keeps no reasoning: "
        << app.describeShown();
    EXPECT_TRUE(lastReply(app).content.starts_with("Tomatoes like sun")) << lastReply(app).content;
    // Searches anew on each call and accepts only a label that is drawable, so thinking held in a
    // closed part does not count. Its style class differs from that of the streaming text in the
    // working card.
    const auto thinkingShown = [&] {
        return app.find([](GtkWidget* w) {
            return GTK_IS_LABEL(w) && gtk_widget_is_drawable(w) &&
                   hasStyleClass(w, "kv-chat-reasoning-text") &&
                   std::string(gtk_label_get_text(GTK_LABEL(w))).starts_with("Weighing");
        });
    };
    EXPECT_EQ(thinkingShown(), nullptr) << "the thinking shows before it is opened";
    for (const auto& [suffix, width] : {std::pair<const char*, int>{"-narrow", 760},
                                        std::pair<const char*, int>{"-wide", 1440}}) {
        resize(width);
        // Done after each resize, because a new width wraps the text differently and moves the
        // reasoning up or down.
        scrollIntoSight(app, reasoning);
        EXPECT_TRUE(withinChatColumn(app, reasoning)) << suffix;
        saveScreenshot(app, "chat-reply-closed-" + theme + suffix);
    }

    // Opened: the steps' toggle, then the thinking's own.
    const auto toggles = [&] {
        // Finds just the buttons that can be drawn now. Opening the steps reveals the thinking's
        // own toggle, so the list grows and has to be fetched again after a click.
        return app.findAll([](GtkWidget* w) {
            return GTK_IS_BUTTON(w) && gtk_widget_is_drawable(w) &&
                   insideClass(w, "kv-chat-reasoning");
        });
    };
    ASSERT_FALSE(toggles().empty()) << app.describeShown();
    app.click(toggles().front());
    // The second toggle is the proof that the steps are open. From here on front() is the steps'
    // toggle and back() the thinking's; clicking front() again would work on the wrong one.
    ASSERT_TRUE(app.waitFor([&] { return toggles().size() >= 2; })) << app.describeShown();
    scrollIntoSight(app, toggles().back());
    app.click(toggles().back());
    GtkWidget* thinking = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (thinking = thinkingShown()) != nullptr; }))
        << "the opened reasoning shows no thinking: " << app.describeShown();
    for (const auto& [suffix, width] : {std::pair<const char*, int>{"-narrow", 760},
                                        std::pair<const char*, int>{"-wide", 1440}}) {
        resize(width);
        scrollIntoSight(app, thinking);
        EXPECT_TRUE(withinChatColumn(app, thinking)) << suffix;
        // A label squeezed to no height would still pass the width check, so its height is checked
        // as well.
        EXPECT_GT(gtk_widget_get_allocated_height(thinking), 0) << suffix;
        std::string where;
        EXPECT_TRUE(clearOfScrollBar(thinking, where)) << suffix << ": " << where;
        saveScreenshot(app, "chat-reply-thinking-" + theme + suffix);
    }
}

TEST(OwnServerJourney, AThinkingReplyShowsWholeNarrowAndWideInTheLightTheme) {
    walkAThinkingReply("light");
}

TEST(OwnServerJourney, AThinkingReplyShowsWholeNarrowAndWideInTheDarkTheme) {
    // Has to come before the app is started inside the walk, since GTK takes its theme from this
    // variable when it sets up its settings.
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkAThinkingReply("dark");
}

// The reasoning of a reply, opened while the model thinks, keeps its newest words in view as
// they stream in, over many lines; the reply then arrives and is stored whole.
TEST(OwnServerJourney, OpenedReasoningFollowsItsNewestWordsWhileTheyStream) {
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel("qwen3:4b", 2500000000,
                     {{"details", {{"parameter_size", "4B"}}},
                      {"model_info", {{"general.architecture", "qwen3"}}},
                      {"capabilities", Json::array({"completion", "thinking"})}});
    // Answers the turn's first request, whether the question needs the notes, with "no". Scripts
    // are used in the order they were queued, so without this one the long thinking would go to
    // that request.
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    standin::OllamaChatScript script;
    // 150 numbered pieces at 40 ms each keep the thinking going for about 6 seconds, time enough
    // to open the box, let it overflow and watch it grow.
    for (int i = 0; i < 150; ++i) {
        script.lines.push_back(
            standin::ollamaThinkingLine("Thought " + std::to_string(i) + " on the beds. "));
    }
    script.lines.push_back(standin::ollamaContentLine("Put the tomatoes by the south wall."));
    script.lines.push_back(standin::ollamaDoneLine());
    script.delayBetweenLines = 40ms;
    server->queueChat(script);

    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); })) << app.describeShown();
    send(app, "Where do tomatoes grow best");
    GtkWidget* open = app.waitForText("Reasoning", 20s);
    ASSERT_NE(open, nullptr) << app.describeShown();
    app.click(open);
    // The box of the streaming thinking, once it holds more than it shows.
    const auto box = [&]() -> GtkAdjustment* {
        // Goes from the label up to the scrolled window around it and yields null while either is
        // absent, so it can be polled before the box is there.
        GtkWidget* label = app.find([](GtkWidget* w) {
            return GTK_IS_LABEL(w) && gtk_widget_is_drawable(w) &&
                   hasStyleClass(w, "kv-chat-thinking-text");
        });
        GtkWidget* scroll =
            label != nullptr ? gtk_widget_get_ancestor(label, GTK_TYPE_SCROLLED_WINDOW) : nullptr;
        return scroll != nullptr ? gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll))
                                 : nullptr;
    };
    const auto atEnd = [](GtkAdjustment* a) {
        // The largest value an adjustment can take is upper minus page size. With an upper of 500
        // and a page of 200 the end is 300, and 299 already counts, which allows for rounding.
        return gtk_adjustment_get_value(a) >=
               gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a) - 1;
    };
    GtkAdjustment* thinking = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] {
            thinking = box();
            // More than 100 pixels must be hidden; in a box that shows everything, the start and
            // the end are the same place and following could not be seen.
            return thinking != nullptr && gtk_adjustment_get_upper(thinking) >
                                              gtk_adjustment_get_page_size(thinking) + 100;
        },
        20s))
        << app.describeShown();
    const double seen = gtk_adjustment_get_upper(thinking);
    // Waits for 40 more pixels of text, so that the position is judged after new words have come
    // in and not only as it was when the box was opened.
    ASSERT_TRUE(app.waitFor([&] { return gtk_adjustment_get_upper(thinking) > seen + 40; }, 10s));
    // The scroll may come a moment after the text has grown, so being at the end is waited for
    // briefly instead of demanded at once.
    EXPECT_TRUE(app.waitFor([&] { return atEnd(thinking); }, 2s))
        << "the thinking shows " << gtk_adjustment_get_value(thinking) << " of "
        << gtk_adjustment_get_upper(thinking) - gtk_adjustment_get_page_size(thinking);

    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();
    // Compared whole, which also shows that none of the thinking ended up in the stored reply.
    EXPECT_EQ(lastReply(app).content, "Put the tomatoes by the south wall.");
}

// After a reply, the composer's context ring tells what that reply measured, not an estimate,
// and its tooltip offers what a click on it does; the next question is still answered.
TEST(OwnServerJourney, TheContextSheetTellsWhatTheLastReplyMeasured) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); })) << app.describeShown();
    sendOnceFree(app, "How deep do carrots go");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();
    const auto gauge = [&] {
        // The ring is recognised by how its tooltip begins. GTK returns a new string on each call,
        // which g_autofree releases, and null for a widget without a tooltip, so null is ruled out
        // before a std::string is made from it.
        return app.find([](GtkWidget* w) {
            g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
            return gtk_widget_is_drawable(w) && tip != nullptr &&
                   std::string(tip).starts_with("Context: ~");
        });
    };
    ASSERT_TRUE(app.waitFor([&] { return gauge() != nullptr; })) << app.describeShown();
    g_autofree gchar* tip = gtk_widget_get_tooltip_text(gauge());
    // The number of tokens is left open; only the unit and the offer to click are fixed.
    EXPECT_TRUE(std::string(tip).ends_with(" tokens\nClick for details")) << tip;
    app.click(gauge());
    // The title is written with the typographic apostrophe U+2019; a plain one would not match.
    ASSERT_NE(app.waitForText("This chat\u2019s context"), nullptr) << app.describeShown();
    EXPECT_TRUE(
        app.waitFor([&] { return app.showsTextContaining("at the end of the last reply"); }, 5s))
        << app.describeShown();
    app.keys({GDK_KEY_Escape});
    // The next question is sent only after the sheet is gone, so that it goes to the chat and not
    // to the sheet.
    ASSERT_TRUE(app.waitFor([&] { return app.findText("This chat\u2019s context") == nullptr; }))
        << app.describeShown();
    sendOnceFree(app, "And parsnips");
    EXPECT_TRUE(app.waitFor(
        [&] {
            // Counts finished replies alone, so the 2 is reached only when the second one is
            // complete as well. A query without a value compares unequal and the wait goes on.
            return app.queryValue(
                       "SELECT count(*) FROM ai_chat_messages WHERE role = "
                       "'assistant' AND status = 'complete'") == "2";
        },
        60s))
        << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys

namespace kestrova::journeys {
namespace {

// The open chat's "Chat options" menu, opened by its button; the entries' texts as shown.
GtkWidget* openChatOptions(JourneyApp& app) {
    GtkWidget* options = app.waitForNamed("ai-chat-options-button");
    EXPECT_NE(options, nullptr) << app.describeShown();
    // EXPECT_NE records the failure but does not leave the function, and ASSERT cannot be used
    // where a value is returned, so null is handed on to the caller.
    if (options == nullptr) {
        return nullptr;
    }
    app.click(options);
    // The "Rename chat" entry stands for the open menu: once it is shown, the caller can look for
    // the other entries without waiting.
    return app.waitForText("Rename chat");
}

TEST(ChatOptionsJourney, TheHeaderMenuRenamesAndOffersPinOrUnpinByState) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    send(app, "Hello there");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();

    ASSERT_NE(openChatOptions(app), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("Pin chat"), nullptr);
    EXPECT_EQ(app.findText("Unpin chat"), nullptr) << "an unpinned chat offers only Pin";
    app.click(app.findText("Pin chat"));
    // The pin is first awaited in the database; the menu can lag behind it, which the next step
    // allows for.
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT count(*) FROM ai_chats WHERE pinned_at IS NOT NULL") == "1";
    }));

    // Once the list has the pin, the menu offers Unpin alone.
    ASSERT_TRUE(app.waitFor([&] {
        // An open menu may still show the old state, so each try opens it anew and closes it with
        // Escape if "Unpin chat" is absent. On success it stays open, and the lines below depend
        // on that.
        if (openChatOptions(app) == nullptr) {
            return false;
        }
        if (app.findText("Unpin chat") != nullptr) {
            return true;
        }
        app.keys({GDK_KEY_Escape});
        return false;
    })) << app.describeShown();
    EXPECT_EQ(app.findText("Pin chat"), nullptr);

    app.click(app.findText("Rename chat"));
    GtkWidget* rename = app.waitForText("Rename");
    ASSERT_NE(rename, nullptr) << "no rename dialog: " << app.describeShown();
    // Selects the title already in the field, so that typing replaces it instead of adding to it.
    app.keys({GDK_KEY_Control_L, GDK_KEY_a});
    app.type("Garden questions");
    app.click(rename);
    EXPECT_TRUE(app.waitFor([&] {
        // Reads the title back from the stored chat that is not deleted, so the new name has to be
        // saved and not merely shown.
        return app.queryValue("SELECT title FROM ai_chats WHERE deleted = 0") == "Garden questions";
    })) << app.queryValue("SELECT title FROM ai_chats").value_or("(none)");
}

}  // namespace
}  // namespace kestrova::journeys
