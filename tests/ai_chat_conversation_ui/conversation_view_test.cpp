// The conversation view on a fixture conversation with the real controller: rows and the working
// card's place, status words, the error cut, live text, actions, details, thumbnails, drafts,
// the empty state and following the newest message; screenshots light and dark, 500 and 1600 px.
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "conversation_ui_support.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"
#include "features/ai/chat/widgets/ai_chat_bubble_parts.h"
#include "features/ai/chat/widgets/ai_chat_conversation_style.h"
#include "features/ai/chat/widgets/ai_chat_message_editor.h"
#include "features/ai/chat/widgets/ai_working_card.h"

namespace kestrova::ai::testing {
namespace {

TEST_F(ConversationUi, FixtureConversationShowsEveryStatus) {
    plantFixture();
    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    harness->show(view.widget());
    ASSERT_TRUE(until([&] { return view.bubble(streamingId) != nullptr; }));

    // Eight messages and the card, which stands just above the reply being written.
    const auto rows = view.rows();
    ASSERT_EQ(rows.size(), controller->messages().size() + 1);
    const auto card = std::find(rows.begin(), rows.end(), &view.workingCard());
    ASSERT_NE(card, rows.end());
    EXPECT_EQ(*(card + 1), view.bubble(streamingId));
    EXPECT_EQ(card + 2, rows.end());

    struct Expect {
        std::int64_t id;
        const char* word;
    };
    for (const Expect& e :
         {Expect{firstReplyId, ""}, Expect{errorId, "Error"}, Expect{draftReplyId, "Stopped"},
          Expect{streamingId, "Generating"}, Expect{imageUserId, ""}}) {
        EXPECT_EQ(view.bubble(e.id)->statusWord(), e.word) << e.id;
    }
    const auto& messages = controller->messages();
    const auto system = std::find_if(messages.begin(), messages.end(),
                                     [](const db::AiChatMessage& m) { return m.role == "system"; });
    EXPECT_EQ(view.bubble(system->id)->statusWord(), "Context");
    EXPECT_EQ(view.bubble(system->id)->disclosure(), nullptr);
    EXPECT_FALSE(view.bubble(system->id)->retryButton().get_visible());

    EXPECT_EQ(view.bubble(errorId)->bodyText(), "The cloud model could not answer.");
    EXPECT_EQ(view.bubble(streamingId)->bodyText(), "Paris sits on the Seine and has");
    EXPECT_EQ(view.bubble(firstReplyId)->timeText().size() > 0, true);

    // Retry: replies after a user message, not the one that streams; the label names the loss.
    AiChatMessageBubble& first = *view.bubble(firstReplyId);
    EXPECT_TRUE(first.retryButton().get_visible());
    EXPECT_EQ(first.retryButton().get_tooltip_text(), "Retry answer (replaces later messages)");
    EXPECT_FALSE(view.bubble(streamingId)->retryButton().get_visible());
    // Nothing may be edited or retried while a reply runs.
    EXPECT_FALSE(first.retryButton().get_sensitive());
    EXPECT_FALSE(view.bubble(imageUserId)->editButton().get_sensitive());

    EXPECT_EQ(first.detailLines(),
              (std::vector<std::string>{"Took 3.0s", "Reading 1,234 tokens \u00b7 2,468 token/s",
                                        "Generating 300 tokens \u00b7 100.0 token/s"}));
    EXPECT_EQ(view.bubble(errorId)->detailLines(), (std::vector<std::string>{"Took 2.4s"}));
    ASSERT_NE(first.disclosure(), nullptr);
    EXPECT_EQ(first.disclosure()->summary(), "Reasoned for 2 s \u00b7 1 step");
    ASSERT_NE(first.savedReviewNotice(), nullptr);
    EXPECT_EQ(first.savedReviewNotice()->text(), "Saved to memory: likes geography");
    EXPECT_EQ(view.bubble(imageUserId)->thumbnailCount(), 1u);
    EXPECT_EQ(view.bubble(draftReplyId)->draftCardCount(), 1u);

    // The working card: both steps done, so the wording at 42 s with the elapsed time.
    EXPECT_TRUE(view.workingCard().get_visible());
    EXPECT_EQ(view.workingCard().statusLine().text(), "ruminating\u2026");
    EXPECT_EQ(view.workingCard().statusLine().elapsedText(), "42s");
    view.workingCard().reasoningToggle().clicked();
    EXPECT_TRUE(view.workingCard().reasoningToggle().expanded());

    first.detailsButton().set_active(true);
    auto* picture =
        dynamic_cast<AiChatAttachmentImage*>(view.bubble(imageUserId)->thumbnailWidget(0));
    ASSERT_TRUE(picture && until([&] { return picture->settled(); }));
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        const std::string theme = mode == design::AppThemeMode::softDark ? "dark" : "light";
        shoot(view.widget(), "conversation-500-" + theme, 500, 1400);
        shoot(view.widget(), "conversation-1600-" + theme, 1600, 1100);
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    // Wide windows keep the column to a reading width.
    EXPECT_LE(view.bubble(firstReplyId)->get_allocated_width(),
              AiChatConversationView::kReadingWidth);

    // Copy takes the text as shown (without the error's trailer).
    view.bubble(errorId)->copyButton().clicked();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "The cloud model could not answer.");

    // A thumbnail opens the picture over the window; answering closes it.
    auto* thumb =
        dynamic_cast<AiChatAttachmentImage*>(view.bubble(imageUserId)->thumbnailWidget(0));
    ASSERT_NE(thumb, nullptr);
    ASSERT_TRUE(until([&] { return thumb->settled(); }));
    EXPECT_TRUE(thumb->decoded());
    EXPECT_EQ(thumb->get_tooltip_text(), "View image");
    thumb->clicked();
    ASSERT_NE(view.picture(), nullptr);
    EXPECT_EQ(view.picture()->get_title(), "harbour.png");
    view.picture()->response(Gtk::RESPONSE_CLOSE);
    EXPECT_TRUE(until([&] { return view.picture() == nullptr; }));

    // The live text arrives on the streaming bubble only.
    controller->replyText(streamingId, "Paris sits on the Seine and has many bridges.");
    EXPECT_EQ(view.bubble(streamingId)->bodyText(),
              "Paris sits on the Seine and has many bridges.");

    // Once the reply is stopped, the earlier rows (unchanged in the database) offer their
    // actions again and the stopped reply may be retried.
    wait(controller->stop());
    EXPECT_TRUE(until([&] {
        return first.retryButton().get_sensitive() &&
               view.bubble(imageUserId)->editButton().get_sensitive() &&
               view.bubble(streamingId)->statusWord() == "Stopped";
    }));
    EXPECT_TRUE(view.bubble(streamingId)->retryButton().get_visible());
}

TEST_F(ConversationUi, EmptyChatsGreet) {
    AiChatConversationView plain(callbacks, hooks());
    plain.setController(controller);
    EXPECT_TRUE(plain.showsEmptyState());
    EXPECT_EQ(plain.emptyText(), "Start a conversation");
    // No controller yet: the same greeting.
    AiChatConversationView none(callbacks);
    EXPECT_TRUE(none.showsEmptyState());

    AiChatConversationHooks festive = hooks();
    festive.festiveGreeting = [] { return std::optional<std::string>("Happy Halloween!"); };
    AiChatConversationView greeted(callbacks, festive);
    greeted.setController(controller);
    EXPECT_EQ(greeted.emptyText(), "Happy Halloween!");
    shoot(plain.widget(), "conversation-empty", 500, 400);
}

TEST_F(ConversationUi, ATaskSessionOfAnotherConversationShowsNoCard) {
    plantFixture();
    taskSession->sourceSessionId = "another-conversation";
    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    harness->show(view.widget());
    const auto rows = view.rows();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), &view.workingCard()), rows.end());
    EXPECT_EQ(rows.size(), controller->messages().size());
}

// A long thought streaming in a narrow panel wraps inside the card instead of widening the
// conversation past the window.
TEST_F(ConversationUi, TheWorkingCardsThinkingWrapsInANarrowPanel) {
    plantFixture();
    thinking.clear();
    for (int i = 0; i < 40; ++i) {
        thinking += "The user wants a careful comparison of both options, so weigh each one. ";
    }
    thinking += "Unbrokenwordsthatgoonandonwithoutanyspaceatallsothewrapmustbreakinsideaword.";
    AiChatConversationStyle style;
    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    harness->window().resize(360, 640);
    harness->show(view.widget());
    ASSERT_TRUE(until([&] { return view.workingCard().reasoningToggle().get_visible(); }));
    view.workingCard().reasoningToggle().clicked();
    Gtk::Label& label = view.workingCard().thinkingLabel();
    ASSERT_TRUE(until([&] { return label.get_mapped() && label.get_allocated_height() > 20; }));
    harness->waitForNextFrame();
    const int viewWidth = view.widget().get_allocated_width();
    EXPECT_LE(viewWidth, 360);
    EXPECT_LE(view.workingCard().get_allocated_width(), viewWidth);
    EXPECT_LE(label.get_allocated_width(), view.workingCard().get_allocated_width());
    int width = 0;
    int height = 0;
    label.get_layout()->get_pixel_size(width, height);
    EXPECT_LE(width, label.get_allocated_width());
    EXPECT_GT(label.get_layout()->get_line_count(), 10);
    // The box shows the text up to its 140 px and scrolls the rest; it never cuts the text to
    // the height of one unwrapped line.
    int minimum = 0, natural = 0;
    label.get_preferred_height_for_width(label.get_allocated_width(), minimum, natural);
    ASSERT_GT(natural, 140);
    Gtk::Widget* box = label.get_ancestor(GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->get_allocated_height(), 140);
    EXPECT_LE(box->get_allocated_height(), 170);
    auto* list = dynamic_cast<Gtk::ScrolledWindow*>(
        view.workingCard().get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    ASSERT_NE(list, nullptr);
    const auto adjustment = list->get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    shoot(view.widget(), "working-card-thinking-360", 360, 640);
    harness->window().resize(1600, 640);
    ASSERT_TRUE(until([&] { return view.widget().get_allocated_width() > 1000; }));
    harness->waitForNextFrame();
    EXPECT_LE(label.get_allocated_width(), view.workingCard().get_allocated_width());
    EXPECT_LT(view.workingCard().get_allocated_width(), 1000)
        << "the card keeps the column's width";
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    shoot(view.widget(), "working-card-thinking-1600", 1600, 640);
}

// An opened thinking box while the thinking streams in: the text keeps wrapping whole at the
// card's width as the panel narrows and widens, the theme changes or the font grows; the box keeps
// the place the reader scrolled to.
TEST_F(ConversationUi, AnOpenedThinkingKeepsItsWrapAndScrollAsItGrows) {
    plantFixture();
    thinking = "Looking at the question.";
    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    harness->window().resize(420, 640);
    harness->show(view.widget());
    ASSERT_TRUE(until([&] { return view.workingCard().reasoningToggle().get_visible(); }));
    view.workingCard().reasoningToggle().clicked();
    Gtk::Label& label = view.workingCard().thinkingLabel();
    ASSERT_TRUE(until([&] { return label.get_mapped(); }));
    auto* box = dynamic_cast<Gtk::ScrolledWindow*>(label.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    ASSERT_NE(box, nullptr);
    // One line of thinking still leaves the scroll bar its least height (GTK complained of a
    // bar squeezed below it, and drew it cut).
    harness->waitForNextFrame();
    int barMinimum = 0, barNatural = 0;
    box->get_vscrollbar()->get_preferred_height(barMinimum, barNatural);
    EXPECT_GE(box->get_vscrollbar()->get_allocated_height(), barMinimum);
    if (auto* conversation = dynamic_cast<Gtk::ScrolledWindow*>(
            view.workingCard().get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
        const auto end = conversation->get_vadjustment();
        end->set_value(end->get_upper() - end->get_page_size());
        harness->waitForNextFrame();
    }
    shoot(view.widget(), "working-card-thinking-one-line", 420, 640);
    // Every line within the label and the card, and the label as tall as its lines.
    const auto wrapsWhole = [&]() -> ::testing::AssertionResult {
        int width = 0, height = 0;
        label.get_layout()->get_pixel_size(width, height);
        const int labelWidth = label.get_allocated_width();
        const int cardWidth = view.workingCard().get_allocated_width();
        if (width <= labelWidth && labelWidth <= cardWidth &&
            label.get_allocated_height() >= height) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "lines " << width << "x" << height << ", label " << labelWidth << "x"
               << label.get_allocated_height() << ", card " << cardWidth;
    };
    const auto stream = [&](int pieces, const std::string& piece) {
        for (int i = 0; i < pieces; ++i) {
            thinking += piece;
            view.refresh();
            harness->waitForNextFrame();
        }
    };
    const std::string piece = " The user wants both options weighed, so compare them one by one.";
    // While the text streams: a narrower panel, a wider one, another theme and back.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"at first", [] {}},
        {"narrowed", [&] { harness->window().resize(340, 640); }},
        {"widened", [&] { harness->window().resize(900, 640); }},
        {"dark theme",
         [] {
             design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicDark, false);
         }},
        {"light theme",
         [] { design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false); }},
    };
    int lastWidth = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        stream(8, piece);
        harness->waitForNextFrame();
        EXPECT_TRUE(wrapsWhole());
        lastWidth = label.get_allocated_width();
    }
    EXPECT_EQ(label.get_text(), thinking);
    EXPECT_GT(label.get_layout()->get_line_count(), 10);
    EXPECT_GE(box->get_allocated_height(), 140);
    EXPECT_LE(box->get_allocated_height(), 170);
    // The pictures show the card: the conversation scrolled to its end.
    auto* list = dynamic_cast<Gtk::ScrolledWindow*>(
        view.workingCard().get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    ASSERT_NE(list, nullptr);
    const auto shootCard = [&](const std::string& name) {
        const auto listAdjustment = list->get_vadjustment();
        listAdjustment->set_value(listAdjustment->get_upper() - listAdjustment->get_page_size());
        shoot(view.widget(), name, 340, 640);
    };
    harness->window().resize(340, 640);
    ASSERT_TRUE(until([&] { return label.get_allocated_width() < lastWidth; }));
    shootCard("working-card-thinking-streamed-340");

    const auto adjustment = box->get_vadjustment();
    ASSERT_GT(adjustment->get_upper() - adjustment->get_page_size(), 60);
    adjustment->set_value(40);
    stream(5, " Then the costs.");
    EXPECT_EQ(label.get_text(), thinking);
    EXPECT_DOUBLE_EQ(adjustment->get_value(), 40) << "the reader's place stays";
    EXPECT_TRUE(wrapsWhole());

    // A larger font: the narrowest width the text may take follows it, and the text rewraps.
    int narrowest = 0, natural = 0;
    label.get_preferred_width(narrowest, natural);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".kv-chat-thinking-text { font-size: 30px; }");
    label.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    stream(3, piece);
    harness->waitForNextFrame();
    int larger = 0;
    label.get_preferred_width(larger, natural);
    EXPECT_GT(larger, narrowest) << "the narrowest width follows the font";
    EXPECT_TRUE(wrapsWhole()) << "in the larger font";
    shootCard("working-card-thinking-streamed-larger-font");
    label.get_style_context()->remove_provider(css);
}

TEST_F(ConversationUi, EditingAMessageRestartsFromIt) {
    replies->streamed = "Lyon is a city in France.";
    wait(controller->submit("Tell me about Lyon"));
    conversation = *controller->conversationId();
    until([&] { return controller->messages().size() == 2; });
    const std::int64_t userId = controller->messages().front().id;

    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    harness->show(view.widget());
    AiChatMessageBubble& bubble = *view.bubble(userId);
    ASSERT_TRUE(bubble.editButton().get_visible());
    bubble.editButton().clicked();
    ASSERT_TRUE(bubble.editing());
    harness->waitForNextFrame();
    AiChatMessageEditor& editor = *bubble.editor();
    editor.field().get_buffer()->set_text("Tell me about Marseille");
    pressKey(editor.field(), GDK_KEY_Return, GDK_CONTROL_MASK);
    ASSERT_TRUE(until([&] { return !bubble.editing(); }));
    ASSERT_TRUE(until([&] {
        return !controller->messages().empty() &&
               controller->messages().front().content == "Tell me about Marseille" &&
               controller->isIdle();
    }));
    EXPECT_EQ(replies->requests.back().text, "Tell me about Marseille");

    // Escape leaves editing and keeps the stored text.
    AiChatMessageBubble& again = *view.bubble(userId);
    again.editButton().clicked();
    harness->waitForNextFrame();
    pressKey(again.editor()->field(), GDK_KEY_Escape);
    EXPECT_TRUE(until([&] { return !again.editing(); }));
    EXPECT_EQ(again.bodyText(), "Tell me about Marseille");
}

TEST_F(ConversationUi, FollowsTheNewestMessageOnlyNearTheEnd) {
    replies->streamed = std::string(60, 'x') + "\n" + std::string(600, 'y');
    wait(controller->submit("First"));
    conversation = *controller->conversationId();
    for (int i = 0; i < 12; ++i) {
        insert("user", "Question " + std::to_string(i) + "\n\n\n\nwith lines", "complete");
    }
    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    // As in the panel, the keyboard starts in the composer below the list.
    Gtk::Box panel(Gtk::ORIENTATION_VERTICAL, 0);
    Gtk::Entry composer;
    panel.pack_start(view.widget(), Gtk::PACK_EXPAND_WIDGET);
    panel.pack_start(composer, Gtk::PACK_SHRINK);
    panel.show_all();
    harness->window().resize(500, 400);
    harness->show(panel);
    composer.grab_focus();
    until([&] { return controller->messages().size() == 14; });
    harness->waitForNextFrame();
    const auto adjustment = view.scroller().get_vadjustment();
    ASSERT_TRUE(until([&] { return adjustment->get_upper() > adjustment->get_page_size() * 2; }));

    // Within 24 px of the end: a new message pulls the list along.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size() - 20);
    insert("user", "Newest\n\n\n\nmessage", "complete");
    EXPECT_TRUE(until([&] {
        return controller->messages().size() == 15 &&
               adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 1;
    }));

    // Scrolled up by more than 24 px to read: the list stays where the user left it.
    const double reading = adjustment->get_upper() - adjustment->get_page_size() - 30;
    adjustment->set_value(reading);
    insert("user", "Even newer", "complete");
    until([&] { return controller->messages().size() == 16; });
    harness->waitForNextFrame();
    EXPECT_EQ(adjustment->get_value(), reading);
    EXPECT_FALSE(view.followingLatest());
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

TEST_F(ConversationUi, EachConversationOpensWhereItWasLeft) {
    replies->streamed = "Answer";
    wait(controller->submit("First"));
    conversation = *controller->conversationId();
    for (int i = 0; i < 12; ++i) {
        insert("user", "Question " + std::to_string(i) + "\n\n\n\nwith lines", "complete");
    }
    auto other = make();
    wait(other->submit("Another chat"));
    until([&] { return other->messages().size() == 2; });
    auto withOffsets = hooks();
    const auto offsets = std::make_shared<AiChatScrollOffsets>();
    withOffsets.scrollOffsets = offsets;
    AiChatConversationView view(callbacks, withOffsets);
    view.setController(controller);
    // As in the panel, the keyboard starts in the composer below the list.
    Gtk::Box panel(Gtk::ORIENTATION_VERTICAL, 0);
    Gtk::Entry composer;
    panel.pack_start(view.widget(), Gtk::PACK_EXPAND_WIDGET);
    panel.pack_start(composer, Gtk::PACK_SHRINK);
    panel.show_all();
    harness->window().resize(500, 400);
    harness->show(panel);
    composer.grab_focus();
    until([&] { return controller->messages().size() == 14; });
    const auto adjustment = view.scroller().get_vadjustment();
    ASSERT_TRUE(until([&] { return adjustment->get_upper() > adjustment->get_page_size() * 2; }));
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(view.followingLatest());
    EXPECT_EQ(offsets->offsetOf(conversation), std::nullopt);  // the end is not kept

    // The user scrolls up to read, looks at another chat and comes back.
    const double reading = 40;
    adjustment->set_value(reading);
    EXPECT_EQ(offsets->offsetOf(conversation), reading);
    view.setController(other);
    EXPECT_TRUE(view.followingLatest());
    view.setController(controller);
    ASSERT_TRUE(until([&] { return std::abs(adjustment->get_value() - reading) < 0.5; }))
        << adjustment->get_value();
    EXPECT_FALSE(view.followingLatest());

    wait(other->dispose());
}

TEST_F(ConversationUi, FollowsTheControllerItIsGiven) {
    replies->streamed = "First answer";
    // Each reply is waited for whole: its message is listed as soon as it starts streaming.
    wait(controller->submit("First chat"));
    ASSERT_TRUE(until([&] {
        return controller->messages().size() == 2 &&
               controller->messages().back().content == "First answer";
    }));
    auto other = make();
    replies->streamed = "Second answer";
    wait(other->submit("Second chat"));
    ASSERT_TRUE(until([&] {
        return other->messages().size() == 2 && other->messages().back().content == "Second answer";
    }));

    AiChatConversationView view(callbacks, hooks());
    view.setController(controller);
    harness->show(view.widget());
    EXPECT_EQ(view.rows().size(), 2u);
    EXPECT_NE(view.bubble(controller->messages().back().id), nullptr);

    // Switching swaps the rows under the same view; without a controller it greets.
    view.setController(other);
    EXPECT_EQ(view.bubble(controller->messages().back().id), nullptr);
    ASSERT_NE(view.bubble(other->messages().back().id), nullptr);
    EXPECT_EQ(view.bubble(other->messages().back().id)->bodyText(), "Second answer");
    view.setController(nullptr);
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_TRUE(view.rows().empty());
    // The old controller's changes no longer reach the view.
    replies->streamed = "Another";
    wait(other->submit("More"));
    EXPECT_TRUE(view.rows().empty());
    wait(other->dispose());
}

}  // namespace
}  // namespace kestrova::ai::testing
