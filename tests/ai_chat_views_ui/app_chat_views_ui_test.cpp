// The app's chat panel views in a docked panel of the real chat feature, over a chat database
// file and the real run coordinator: the recent chats list shows the stored chats, a click opens
// one and the conversation view shows its messages; the relay entry, copying, a note draft and
// the festive greeting go through the app's own services.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ai_chat/session_fixture.h"
#include "app/ui/ai_chat_views_wiring.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/async/task.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_task_sessions.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/widgets/ai_chat_bubble_parts.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_message_bubble.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/chat/widgets/ai_chat_recent_row.h"
#include "features/ai/chat/widgets/ai_markdown_rich_text.h"
#include "features/ai/chat/widgets/ai_working_card.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/festive/festive_providers.h"
#include "support/drain_tasks.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace gt = kestrova::gtk_test;

// Runs a coroutine task to its end and hands back its result, so the plain test bodies and fixture
// helpers can use the database and controller calls in sequence. The task is moved in and cannot
// be awaited again by the caller.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Walks the widget tree depth first and adds a parent before its children, so matches come out in
// the order the containers list them. Hidden widgets are gathered too, which is why the callers
// test get_mapped() themselves. Children a container keeps internal are not reported by
// get_children() and stay out.
template <typename W>
void collect(Gtk::Widget& root, std::vector<W*>& out) {
    if (auto* found = dynamic_cast<W*>(&root)) {
        out.push_back(found);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            collect(*child, out);
        }
    }
}

// The result is a snapshot of borrowed pointers: the widgets stay owned by their containers. A
// view that rebuilds its content leaves old entries dangling, so the polling lambdas below call
// this again on each turn instead of keeping a list.
template <typename W>
std::vector<W*> all(Gtk::Widget& root) {
    std::vector<W*> out;
    collect(root, out);
    return out;
}

// Makes a real, decodable PNG in memory for an image attachment. The colour is packed as red,
// green, blue, alpha from the high byte down: 0x5ea5e8ff fills with red 5e, green a5 and blue e8.
// The pixbuf has no alpha channel, so the last byte has no effect.
std::vector<std::uint8_t> pngBytes(int width, int height, guint32 rgba) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
    pixbuf->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    // Copied before the buffer is released: save_to_buffer allocates with GLib, so the memory goes
    // back through g_free and not through delete.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

// Reads the first label found inside the button. A null button or one without a label gives an
// empty string, so a comparison in a test fails with a readable message instead of crashing.
std::string buttonText(Gtk::Button* button) {
    auto* label = button ? gt::findOfType<Gtk::Label>(*button) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
}

// Gives each test its own temporary directory, database, preferences and provider container, since
// gtest builds a new fixture object per test. GTK and the theme runtime are shared by the whole
// process, so SetUp and TearDown put the theme back to the same light mode. A test first stores
// its chats, then calls open() or openNarrow(), then drives the widgets.
class AppChatViewsUi : public ::testing::Test {
  protected:
    // GTEST_SKIP here keeps the test body from running, but gtest still calls TearDown. The
    // database is made after both checks, so a null database tells TearDown that nothing was set
    // up.
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gt::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        database = std::make_shared<db::AppDatabase>((dir.path() / "notes.db").string());
        db::installSchemaCreation(*database);
        // The scripted replies get the same database object that the container and the controller
        // ports use, so there is one store behind the runs, the views and the test's own queries.
        replies->db = database;
        prefs = std::make_shared<PreferencesStore>(dir.path() / "prefs");
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(database),
            preferencesStoreProvider.overrideWithValue(prefs),
            // The app's controller ports with cloud AI on, so the panel shows the chat; a reply
            // is a scripted run.
            ai::aiChatControllerPortsProvider.overrideWith([this](Ref& ref) {
                // The checkpoint store and the settings store are taken once, when the provider is
                // built, and captured by the factory. Controllers made by later factory calls
                // therefore share them, while the ports struct itself is filled anew per call. The
                // factory's string argument makes no difference here.
                auto store = ref.watch(ai::aiTurnCheckpointStoreProvider);
                auto settings =
                    std::make_shared<ai::AiChatSettingsStore>([p = prefs] { return p; });
                return ai::AiChatControllerPortsFactory(
                    [this, store, settings](const std::string&) {
                        ai::AiChatSessionPorts ports;
                        ports.database = database;
                        ports.checkpointStore = store;
                        ports.settingsStore = settings;
                        ports.cloudAiAvailable = [] { return true; };
                        ports.replies = replies;
                        return ports;
                    });
            })});
    }
    // Takes things down from the outside in: widgets first, while the container they read from
    // still lives, then the container, then the tasks still running, and the database last because
    // those tasks may still use it.
    void TearDown() override {
        if (!database) {
            return;
        }
        // A test that stops at a failed assertion can leave a modal dialog open, which would hold
        // the input grab into the next test. The fixture's own window is left out because it is
        // destroyed just below.
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            if (w != window.get() && w->get_visible() && w->get_modal()) {
                w->hide();
            }
        }
        window.reset();
        // The panel goes before the feature that made it. Both pointers may be null here, since
        // openNarrow() makes no docked panel and a test can fail early; reset() accepts that.
        docked.reset();
        feature.reset();
        root.reset();
        // Lets idle handlers and pending events left by the destroyed widgets run while the
        // container is still there.
        gt::pump(50);
        container.reset();
        kestrova::testing::drainDetachedTasks();
        wait(database->close());
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    // Stores a chat and then sets its age by hand, since the list is ordered by time and two chats
    // made in the same second would have no certain order. With 3600 for one chat and 60 for
    // another, the second is 59 minutes newer.
    void addChat(const std::string& id, const std::string& title, std::int64_t secondsAgo) {
        wait(db::ensureAiChat(*database, id, title));
        // updated_at is written in whole seconds, so the microseconds are divided down by integer
        // division before secondsAgo is taken off.
        const std::int64_t now = DateTime::nowUtc().epochMicros / 1'000'000;
        wait(database->customUpdate(
            "UPDATE ai_chats SET updated_at = " + std::to_string(now - secondsAgo) +
                " WHERE conversation_id = '" + id + "'",
            {}, {{"ai_chats"}}));
    }
    // Stores a finished message and returns its row id, which tests use to find the bubble that
    // shows it. The default for attachments is an empty JSON list; a test with a picture or a
    // draft passes an encoded list instead.
    std::int64_t addMessage(const std::string& id, std::string role, std::string text,
                            std::string attachments = "[]") {
        return wait(
            db::insertAiChatMessage(*database, {.conversationId = id,
                                                .role = std::move(role),
                                                .content = std::move(text),
                                                .status = "complete",
                                                .attachmentsJson = std::move(attachments)}));
    }
    // Reads the first column of the first row, for COUNT(*) queries. A query without rows counts
    // as 0.
    std::int64_t count(const std::string& sql) {
        const auto rows = wait(database->customSelect(sql));
        return rows.empty() ? 0 : db::readAs<std::int64_t>(rows.at(0).value(0));
    }

    // The feature with the app's views and a docked panel beside the home's main area.
    void open(int width = 900, int height = 680) {
        root = std::make_unique<Gtk::Overlay>();
        row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        main = std::make_unique<Gtk::Box>();
        ai::AiChatFeatureOptions options;
        options.toast = [this](const std::string& m, bool) { toasts.push_back(m); };
        options.wideLayout = [] { return true; };
        // The lambdas capture the fixture and look at its members when they are called. That
        // matters for feature: it is still null while the views are being made, because the views
        // are part of the options it is constructed from two statements later.
        options.views = appChatPanelViews(
            *container, {.noticeContext = [this] { return static_cast<Gtk::Widget*>(root.get()); },
                         .feature = [this] { return feature.get(); },
                         .openThought = [this](std::int64_t id) { openedThoughts.push_back(id); }});
        feature = std::make_unique<ai::AiChatFeature>(*container, std::move(options));
        feature->setRootOverlay(root.get());
        docked = feature->makePanel(ai::AiChatHostKind::docked);
        // The panel asks for 420 px and is packed to shrink, while the empty main box expands. In
        // the default 900 px window about 480 px are left for the main area.
        docked->set_size_request(420, -1);
        main->set_hexpand(true);
        row->pack_start(*main, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*docked, Gtk::PACK_SHRINK);
        root->add(*row);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        // Pointer events from XTEST go to whatever lies at a screen position, so the window is
        // asked to a known corner and brought to the front before a test clicks in it.
        window->move(0, 0);
        window->add(*root);
        window->show_all();
        window->present();
        auto controller = feature->controller();
        ASSERT_NE(controller, nullptr);
        // The model is stored before the content is refreshed, so the panel decides what to show
        // with a model already chosen. The wait for the body named "chat" then guarantees that
        // callers start with the chat in place and no other panel body.
        wait(controller->setChatModel(ai::kDefaultCloudChatModelId));
        feature->state().refreshContent();
        ASSERT_TRUE(gt::pumpUntil([&] { return docked->bodyName() == "chat"; }, 10000));
    }
    // A narrow window without the home's column: the chat opens in the feature's drawer over
    // the home's area, as Ctrl+J opens it there.
    void openNarrow(int width, int height) {
        // Leaves row and docked null. Helpers that read the docked panel, such as rows(),
        // bubbleTexts(), showsLabel() and openByClick(), must not be used after this; tests go
        // through drawer() instead.
        root = std::make_unique<Gtk::Overlay>();
        main = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        main->pack_start(*Gtk::make_managed<Gtk::Label>("Home"), Gtk::PACK_SHRINK);
        ai::AiChatFeatureOptions options;
        options.toast = [this](const std::string& m, bool) { toasts.push_back(m); };
        options.wideLayout = [] { return false; };
        options.views = appChatPanelViews(
            *container, {.noticeContext = [this] { return static_cast<Gtk::Widget*>(root.get()); },
                         .feature = [this] { return feature.get(); },
                         .openThought = [this](std::int64_t id) { openedThoughts.push_back(id); }});
        feature = std::make_unique<ai::AiChatFeature>(*container, std::move(options));
        feature->setRootOverlay(root.get());
        feature->setWideLayout(false);
        root->add(*main);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->move(0, 0);
        window->add(*root);
        window->show_all();
        window->present();
        // The X server and window manager grant a size some time after it is asked for. Text
        // wrapping depends on the width, so nothing else starts until the window has exactly the
        // one requested.
        ASSERT_TRUE(gt::pumpUntil([&] { return window->get_allocated_width() == width; }, 10000));
        wait(feature->controller()->setChatModel(ai::kDefaultCloudChatModelId));
        feature->state().refreshContent();
    }
    // Looks the drawer up by widget name on every call and gives null while it is closed. Closing
    // and opening makes a new panel, so a pointer from here must not be kept across
    // toggleDrawer().
    ai::AiChatPanel* drawer() { return gt::findNamed<ai::AiChatPanel>(*root, "ai-chat-drawer"); }
    std::vector<ai::AiChatRecentRow*> rows() { return all<ai::AiChatRecentRow>(*docked); }
    // Finds the row of a chat among those on screen. Rows of a list that is hidden behind an open
    // conversation do not count, since a click could not reach them.
    ai::AiChatRecentRow* rowOf(const std::string& id) {
        for (auto* r : rows()) {
            if (r->conversationId() == id && r->get_mapped()) {
                return r;
            }
        }
        return nullptr;
    }
    // The texts of the mapped bubbles in the order the conversation holds them; empty while no
    // message is shown.
    std::vector<std::string> bubbleTexts() {
        std::vector<std::string> out;
        for (auto* bubble : all<ai::AiChatMessageBubble>(*docked)) {
            if (bubble->get_mapped()) {
                out.push_back(bubble->bodyText());
            }
        }
        return out;
    }
    bool showsLabel(const std::string& text) {
        for (auto* label : all<Gtk::Label>(*docked)) {
            if (label->get_mapped() && label->get_text() == text) {
                return true;
            }
        }
        return false;
    }
    // Opens a chat with a real press and release at a point 40 px into the row, halfway down. It
    // returns once the panel shows a conversation, which can be before the messages have arrived,
    // so callers wait for the bubbles themselves.
    void openByClick(const std::string& id) {
        ASSERT_TRUE(gt::pumpUntil([&] { return rowOf(id) != nullptr; }, 10000)) << id;
        // Looked up again after the wait, because the list may rebuild its rows while the loop
        // runs.
        ai::AiChatRecentRow* r = rowOf(id);
        gt::pointerTo(GTK_WIDGET(r->gobj()), 40, r->get_allocated_height() / 2);
        gt::button(true);
        gt::button(false);
        ASSERT_TRUE(gt::pumpUntil([&] { return docked->showsConversation(); }, 10000));
    }
    // Saves a picture of the window as an artifact for people to look at. It fails only when there
    // is no picture; nothing is compared with a stored one. The pump gives a theme or content
    // change time to reach the widgets first.
    void screenshot(const std::string& name) {
        window->queue_draw();
        gt::pump(150);
        auto shot = design::gallery::drawWindow(*window);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }

    // Declared first and so destroyed last: the database and preferences files lie in this
    // directory and must be let go before it is removed.
    kestrova::testing::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ai::testing::ScriptedReplies> replies =
        std::make_shared<ai::testing::ScriptedReplies>();
    std::shared_ptr<PreferencesStore> prefs;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    // Made once GTK runs.
    std::unique_ptr<Gtk::Overlay> root;
    std::unique_ptr<Gtk::Box> row;
    std::unique_ptr<Gtk::Box> main;
    std::unique_ptr<ai::AiChatFeature> feature;
    std::unique_ptr<ai::AiChatPanel> docked;
    // Filled by the callbacks given to the feature: toasts keeps the messages for failure output,
    // and openedThoughts keeps the ids the views asked to open, so a test can see the request
    // without a note page.
    std::vector<std::string> toasts;
    std::vector<std::int64_t> openedThoughts;
};

// The older chat is stored first, so insertion order and newest-first order differ, and the list
// can only match the expected one if it sorts by updated_at.
TEST_F(AppChatViewsUi, RecentChatsListTheStoredChatsAndAClickOpensOneWithItsMessages) {
    addChat("lisbon", "Trip to Lisbon", 3600);
    addMessage("lisbon", "user", "Plan three days in Lisbon");
    addMessage("lisbon", "assistant", "Day one: the castle and Alfama.");
    addChat("soup", "Soup recipes", 60);
    addMessage("soup", "user", "A quick leek soup?");
    open();
    ASSERT_TRUE(gt::pumpUntil([&] { return rowOf("lisbon") && rowOf("soup"); }, 10000));
    std::vector<std::string> order;
    for (auto* r : rows()) {
        order.push_back(r->title().get_text());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Soup recipes", "Trip to Lisbon"}));
    screenshot("recent-light-900");

    openByClick("lisbon");
    // Waits for the number of bubbles and compares the texts afterwards, so a wrong text fails at
    // once with both lists printed instead of running into a timeout.
    ASSERT_TRUE(gt::pumpUntil([&] { return bubbleTexts().size() == 2; }, 10000));
    EXPECT_EQ(bubbleTexts(), (std::vector<std::string>{"Plan three days in Lisbon",
                                                       "Day one: the castle and Alfama."}));
    EXPECT_EQ(feature->controller()->conversationId(), std::optional<std::string>("lisbon"));
    screenshot("conversation-light-900");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot("conversation-dark-900");

    // Back to the list and into another chat: the same view follows the new conversation.
    Gtk::Button* back = nullptr;
    for (auto* button : all<Gtk::Button>(*docked)) {
        if (button->get_tooltip_text() == "Back to recent chats" && button->get_mapped()) {
            back = button;
        }
    }
    ASSERT_NE(back, nullptr);
    gt::clickCentre(GTK_WIDGET(back->gobj()));
    ASSERT_TRUE(gt::pumpUntil([&] { return !docked->showsConversation(); }, 10000));
    openByClick("soup");
    // The whole list is compared inside the wait, because bubbles of the previous chat may still
    // be there for a moment. Success needs the new message to be the sole one shown.
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return bubbleTexts() == std::vector<std::string>{"A quick leek soup?"}; }, 10000));
}

TEST_F(AppChatViewsUi, TheConversationsTaskSessionBringsTheWorkingCardAndTakesItAway) {
    addChat("plan", "Weekend plan", 60);
    addMessage("plan", "user", "Plan my weekend");
    open();
    openByClick("plan");
    // Gives the card only while it is mapped, so a card that stays in the tree but is hidden
    // counts as gone.
    const auto workingCard = [&]() -> ai::AiWorkingCard* {
        auto* card = gt::findOfType<ai::AiWorkingCard>(*docked);
        return card && card->get_mapped() ? card : nullptr;
    };
    ASSERT_TRUE(gt::pumpUntil([&] { return bubbleTexts().size() == 1; }, 10000));
    EXPECT_EQ(workingCard(), nullptr);
    // Read from the same container the views were made with, so a session started here reaches the
    // open conversation through the provider, without a run behind it. Sessions are kept by
    // conversation id.
    auto sessions = container->read(ai::aiTaskSessionsProvider);
    // Another conversation's session leaves this one alone.
    sessions->notifier("other")->start("other", "Something else");
    // There is no event to wait for when nothing should happen, so the loop gets a fixed 50 ms in
    // which a wrong card could appear.
    gt::pump(50);
    EXPECT_EQ(workingCard(), nullptr);
    sessions->notifier("plan")->start("plan", "Plan my weekend");
    ASSERT_TRUE(gt::pumpUntil([&] { return workingCard() != nullptr; }, 10000));
    screenshot("working-card-light-900");
    sessions->notifier("plan")->transition(ai::AiTaskState::done, "Done",
                                           ai::AiProgressItemState::done);
    ASSERT_TRUE(gt::pumpUntil([&] { return workingCard() == nullptr; }, 10000));
}

TEST_F(AppChatViewsUi, TheRelayEntryAboveTheListOpensTheDataHandlingDialog) {
    // No chat is stored here, so the entry has to be there with an empty list too.
    open();
    Gtk::Button* relay = nullptr;
    for (auto* button : all<Gtk::Button>(*docked)) {
        if (button->get_tooltip_text() == "Anonymous relay and privacy info" &&
            button->get_mapped()) {
            relay = button;
        }
    }
    ASSERT_NE(relay, nullptr);
    gt::clickCentre(GTK_WIDGET(relay->gobj()));
    Gtk::Window* dialog = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            // The dialog is a toplevel of its own and not part of the panel's tree, so it is
            // searched for among the process's windows, by title and visibility.
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (w->get_visible() && w->get_title() == "AI Relay & Data Handling") {
                    dialog = w;
                }
            }
            return dialog != nullptr;
        },
        10000));
    // The dialog has to be tied to the window that holds the noticeContext widget, so that it
    // stays above it.
    EXPECT_EQ(dialog->get_transient_for(), window.get());
    dialog->hide();
}

TEST_F(AppChatViewsUi, CopyingAReplyFlattensItsMailLinksAndADraftBecomesANote) {
    addChat("mail", "Contacts", 60);
    addMessage("mail", "user", "Who runs the library?");
    ai::AiIngestedAttachment draft;
    draft.id = "draft-1";
    draft.label = "Library contact";
    draft.kind = ai::AiIngestedAttachmentKind::thoughtDraft;
    draft.content = "Write to the librarian next week.";
    // The id is kept because the chat has two bubbles and only the reply carries the copy text and
    // the draft card under test.
    const std::int64_t reply =
        addMessage("mail", "assistant", "Ask [ana@example.org](mailto:ana@example.org).",
                   ai::encodeAttachmentList({draft}));
    open();
    openByClick("mail");
    ai::AiChatMessageBubble* bubble = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            for (auto* b : all<ai::AiChatMessageBubble>(*docked)) {
                if (b->get_mapped() && b->inputs().messageId == reply) {
                    bubble = b;
                }
            }
            return bubble != nullptr;
        },
        10000));
    // Emits the click signal directly, with no pointer involved. The stored Markdown link must
    // come out as its visible address alone, with the full stop after it kept. wait_for_text()
    // runs the main loop until the clipboard answers.
    bubble->copyButton().clicked();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Ask ana@example.org.")
        << bubble->inputs().displayText;

    auto* card = gt::findOfType<ai::AiThoughtDraftPreviewCard>(*bubble);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->primaryButton(), nullptr);
    EXPECT_EQ(buttonText(card->primaryButton()), "Save note");
    card->primaryButton()->clicked();
    // The press returns before the note is written, so the row is polled for. The toasts are
    // printed on failure, since a refused save may have left its reason there.
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0") == 1; }, 10000))
        << ::testing::PrintToString(toasts);
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            // The card is searched for again on every turn: saving changes the message, and the
            // bubble may replace its card, so the pointer from before the press is not used any
            // more. Waiting for !busy() as well keeps the second press from landing while the
            // first is still being handled.
            auto* c = gt::findOfType<ai::AiThoughtDraftPreviewCard>(*bubble);
            return c && !c->busy() && c->primaryButton() &&
                   buttonText(c->primaryButton()) == "Open note";
        },
        10000))
        << "the card turns to the saved note, though the draft was marked in the reply's second";

    // A second press opens the note instead of making another.
    gt::findOfType<ai::AiThoughtDraftPreviewCard>(*bubble)->primaryButton()->clicked();
    // The id arriving in openedThoughts shows that the press asked to open a note. The count is
    // checked after that, when a second save would have had its chance, and must still be 1.
    ASSERT_TRUE(gt::pumpUntil([&] { return openedThoughts.size() == 1; }, 10000));
    EXPECT_EQ(count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), 1);
}

TEST_F(AppChatViewsUi, AThumbnailOpensTheFullWindowPicture) {
    addChat("photo", "Harbour photo", 60);
    ai::AiIngestedAttachment image;
    image.id = "img-1";
    image.label = "harbour.png";
    image.kind = ai::AiIngestedAttachmentKind::image;
    // Real picture data, wider than it is high, so the thumbnail and the preview have something
    // they can decode.
    image.bytes = pngBytes(320, 200, 0x5ea5e8ff);
    addMessage("photo", "user", "What is in this picture?", ai::encodeAttachmentList({image}));
    open();
    openByClick("photo");
    Gtk::Button* thumbnail = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            for (auto* b : all<ai::AiChatMessageBubble>(*docked)) {
                if (b->get_mapped() && b->thumbnailCount() == 1) {
                    // The thumbnail has to be a button. If it were another widget the cast would
                    // give null, and the wait would end in a failure instead of a crash.
                    thumbnail = dynamic_cast<Gtk::Button*>(b->thumbnailWidget(0));
                }
            }
            return thumbnail != nullptr;
        },
        10000));
    thumbnail->clicked();
    Gtk::Window* preview = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                // Takes a visible dialog other than the test's window without looking at its
                // title, so that a wrong title shows up in the check below and not as a timeout.
                if (w != window.get() && w->get_visible() && dynamic_cast<Gtk::Dialog*>(w)) {
                    preview = w;
                }
            }
            return preview != nullptr;
        },
        10000));
    EXPECT_EQ(preview->get_transient_for(), window.get());
    EXPECT_EQ(preview->get_title(), "harbour.png");
    preview->hide();
}

TEST_F(AppChatViewsUi, AnEmptyChatOnAFestiveDayShowsItsGreeting) {
    festive::Festive halloween;
    halloween.eventId = "halloween";
    halloween.phase = festive::FestivePhase::day;
    open();
    feature->newChat();
    ASSERT_TRUE(gt::pumpUntil([&] { return docked->showsConversation(); }, 10000));
    // Checked before the festive state is set, which shows that the greeting comes from the
    // provider change and was not there from the start.
    EXPECT_TRUE(showsLabel("Start a conversation"));
    // The festive layer switching on redraws the open view.
    container->notifier(festive::festiveProvider)->set(halloween);
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return showsLabel("Happy Halloween. The notes are restless tonight."); }, 10000));
}

// The scrolled conversation a bubble stands in.
Gtk::ScrolledWindow* conversationOf(Gtk::Widget& bubble) {
    // Gives null when the bubble has no scrolled window above it: the ancestor lookup, the wrap
    // and the cast pass a null pointer on. The wrapper is borrowed and stays owned by GTK.
    return dynamic_cast<Gtk::ScrolledWindow*>(
        Glib::wrap(gtk_widget_get_ancestor(bubble.gobj(), GTK_TYPE_SCROLLED_WINDOW)));
}

// Where each bubble's action buttons are in the conversation, and whether they are the ones of
// its kind: a reply offers no "Edit message", a user message neither "Retry answer" nor the
// reply details. Every shown button must lie inside its own bubble and outside every other.
std::vector<std::string> misplacedActions(Gtk::Widget& host) {
    // One sentence per fault, so an empty list means the conversation passes and a failing test
    // can print what is wrong.
    std::vector<std::string> faults;
    const auto bubbles = all<ai::AiChatMessageBubble>(host);
    // A rectangle in the conversation's coordinates. contains() accepts shared edges and meets()
    // does not: a button from y 156 with height 24 ends at 180, so it lies inside a bubble ending
    // at 180 and does not meet the next bubble starting there.
    struct Box {
        int x, y, w, h;
        bool contains(const Box& o) const {
            return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
        }
        bool meets(const Box& o) const {
            return o.x < x + w && x < o.x + o.w && o.y < y + h && y < o.y + o.h;
        }
    };
    std::vector<Box> boxes;
    Gtk::Widget* view = nullptr;
    for (auto* bubble : bubbles) {
        if (bubble->get_mapped()) {
            view = conversationOf(*bubble);
            break;
        }
    }
    if (view == nullptr) {
        // Reported as a fault, because an empty list would let a drawer without messages pass as
        // correct.
        return {"no conversation shown"};
    }
    // Positions are taken relative to the scrolled window, so boxes of bubbles and of their
    // buttons share one origin. Parts scrolled out of view get coordinates beyond its edges and
    // are checked like the rest.
    const auto boxOf = [&](Gtk::Widget& w) {
        int x = 0, y = 0;
        w.translate_coordinates(*view, 0, 0, x, y);
        return Box{x, y, w.get_allocated_width(), w.get_allocated_height()};
    };
    // shown and boxes are filled together, so index i means the same bubble in both. The boxes
    // have to be complete before the loop below, which compares a button with the bubbles after
    // its own as well.
    std::vector<ai::AiChatMessageBubble*> shown;
    for (auto* bubble : bubbles) {
        if (bubble->get_mapped()) {
            shown.push_back(bubble);
            boxes.push_back(boxOf(*bubble));
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ai::AiChatMessageBubble& b = *shown[i];
        const std::string role = b.inputs().role;
        const std::string name = role + " #" + std::to_string(b.inputs().messageId);
        const std::pair<Gtk::Widget*, const char*> buttons[] = {{&b.copyButton(), "copy"},
                                                                {&b.editButton(), "edit"},
                                                                {&b.retryButton(), "retry"},
                                                                {&b.detailsButton(), "details"}};
        for (const auto& [button, what] : buttons) {
            // A button that is not shown is no fault. This function checks where the shown ones
            // are and whether they suit the role, not that a certain button is present.
            if (!button->get_mapped()) {
                continue;
            }
            const std::string kind = what;
            if ((role == "assistant" && kind == "edit") ||
                (role == "user" && (kind == "retry" || kind == "details"))) {
                faults.push_back(name + " shows " + kind);
            }
            const Box at = boxOf(*button);
            if (!boxes[i].contains(at)) {
                faults.push_back(name + "'s " + kind + " lies outside it");
            }
            for (std::size_t j = 0; j < shown.size(); ++j) {
                if (j != i && boxes[j].meets(at)) {
                    faults.push_back(name + "'s " + kind + " lies over #" +
                                     std::to_string(shown[j]->inputs().messageId));
                }
            }
        }
    }
    return faults;
}

// The reply texts whose allocated height is not the height they ask for (a gap under the text,
// or the text cut off), each as "#message: allocated/asked".
std::vector<std::string> misfitTexts(Gtk::Widget& host) {
    std::vector<std::string> out;
    for (auto* bubble : all<ai::AiChatMessageBubble>(host)) {
        for (auto* text : all<ai::AiMarkdownRichText>(*bubble)) {
            int minimum = 0;
            int natural = 0;
            // The natural height is what the text asks for, and the comparison is exact, so a
            // single pixel counts. An entry such as "#7: 120/96" tells of a text that was given 24
            // px more than it needs.
            text->get_preferred_height(minimum, natural);
            if (text->get_mapped() && text->get_allocated_height() != natural) {
                out.push_back("#" + std::to_string(bubble->inputs().messageId) + ": " +
                              std::to_string(text->get_allocated_height()) + "/" +
                              std::to_string(natural));
            }
        }
    }
    return out;
}

// What the X server shows of the window (the user's view of it, caches and all).
Glib::RefPtr<Gdk::Pixbuf> onScreen(Gtk::Window& window) {
    // The frame is drawn first, then XSync waits until the server has handled the requests sent so
    // far; without it the picture could be read before the frame is there. False keeps the queued
    // events.
    gt::drawNow(window);
    XSync(gt::xDisplay(), False);
    return Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_allocated_width(),
                               window.get_allocated_height());
}

// A narrow window shows the chat in the feature's drawer over the home's area, as Ctrl+J opens
// it; the theme switches the way Settings switches it (animated: the style sheets at once, the
// drawn colours over 200 ms). After each switch, without any resize, every bubble shows the
// buttons of its kind inside it, every reply text has the height of its width, and the window
// shows what the drawer made anew on the same chat shows: with the drawer open, scrolled to the
// middle, reopened after a switch made while it was closed, and while a reply streams. The drawer
// made anew opens onto an open conversation, which the same rules hold for.
TEST_F(AppChatViewsUi, AThemeSwitchInTheNarrowDrawerKeepsEachBubblesButtonsInIt) {
    addChat("trip", "Trip to Lisbon", 60);
    // Four rounds of question and answer give the eight messages that bubbles below starts from.
    // The replies mix bold text, a list and a table, so their heights depend on wrapping and on
    // several kinds of block.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        addMessage("trip", "user",
                   "Question " + n + ": what should we see on day " + n +
                       " in Lisbon, and where do we eat?");
        addMessage("trip", "assistant",
                   "Day " + n +
                       " starts in **Alfama** with the castle, then the tram down to "
                       "Baixa for lunch.\n\nIn the afternoon walk along the river to Belém; the "
                       "pastries there are worth the queue.\n\n- Castle: 9:00\n- Tram 28: 11:30\n"
                       "- Belém: 15:00\n\n| Stop | Time |\n| --- | --- |\n| Castle | 9:00 |\n"
                       "| Belém | 15:00 |");
    }
    auto settings = Gtk::Settings::get_default();
    // A blinking cursor would differ between two pictures of the same layout.
    settings->property_gtk_cursor_blink() = false;
    openNarrow(500, 900);
    // An ASSERT inside a helper ends only that helper, so the test checks for it here and stops
    // before it touches a window that is not ready.
    ASSERT_FALSE(HasFatalFailure());

    // The number settle() waits for. The lambdas capture it by reference, so raising it to 10 for
    // the streaming part changes what they expect.
    int bubbles = 8;
    const auto bubblesShown = [&] {
        int n = 0;
        if (auto* d = drawer()) {
            for (auto* b : all<ai::AiChatMessageBubble>(*d)) {
                // GTK gives a widget that has not been laid out yet a size of 1 by 1, so a greater
                // height means the bubble has had its layout. With the drawer closed the count
                // stays 0.
                n += b->get_mapped() && b->get_allocated_height() > 1 ? 1 : 0;
            }
        }
        return n;
    };
    // Settled: every bubble laid out and drawn, and a second frame for what the first one's
    // layout asked for again.
    const auto settle = [&] {
        EXPECT_TRUE(gt::pumpUntil([&] { return bubblesShown() == bubbles; }, 10000));
        EXPECT_TRUE(gt::pumpUntil(
            [&] {
                return design::ThemeRuntime::instance().drawn() ==
                       design::ThemeRuntime::instance().target();
            },
            10000));
        gt::drawNow(*window);
        gt::drawNow(*window);
    };
    const auto expectTextsFit = [&](const std::string& name) {
        // Gives late layouts up to two seconds and ignores the outcome; the check after it
        // decides, and prints the texts that still do not fit.
        gt::pumpUntil([&] { return misfitTexts(*drawer()).empty(); }, 2000);
        EXPECT_TRUE(misfitTexts(*drawer()).empty())
            << name << ": " << ::testing::PrintToString(misfitTexts(*drawer()));
    };
    // Searched for anew on each call, since the drawer and its scrolled window are replaced
    // whenever it is reopened.
    const auto scroller = [&]() -> Gtk::ScrolledWindow* {
        auto* bubble = gt::findOfType<ai::AiChatMessageBubble>(*drawer());
        return bubble ? conversationOf(*bubble) : nullptr;
    };
    // The window as the user sees it now, against a fresh layout of it: the drawer closed and
    // opened again, its conversation at the same place. (A resize wider and back is no fresh
    // layout: the drawer's wrapped texts keep the wider width as their minimum and the drawer
    // stays cut at its left edge.)
    const auto compareWithFreshLayout = [&](const std::string& name) {
        settle();
        gt::pointerTo(GTK_WIDGET(main->gobj()), 10, 400);  // no hover on the drawer
        gt::settleInput();
        const auto faults = misplacedActions(*drawer());
        EXPECT_TRUE(faults.empty()) << name << ": " << ::testing::PrintToString(faults);
        expectTextsFit(name);
        // The place and both pictures are taken before the drawer closes, as the old layout is
        // gone after that. The offset is in pixels, so it marks the same place only if the new
        // layout is equally high, which is part of what is compared.
        const double offset = scroller()->get_vadjustment()->get_value();
        const auto shown = onScreen(*window);
        const auto drawnNow = design::gallery::drawWindow(*window);
        design::gallery::saveArtifact(shown, name + "-after-switch");
        feature->toggleDrawer();
        // Opening takes effect at once, as the assertion after the second toggle shows, but
        // closing needs the main loop. The second toggle has to find the old drawer gone.
        ASSERT_TRUE(gt::pumpUntil([&] { return drawer() == nullptr; }, 10000));
        feature->toggleDrawer();
        ASSERT_NE(drawer(), nullptr);
        // Must come before the offset is set: an adjustment clamps its value to the height known
        // so far, and before the bubbles are laid out that is too small for the old place.
        settle();
        const auto adjustment = scroller()->get_vadjustment();
        adjustment->set_value(offset);
        ASSERT_TRUE(gt::pumpUntil([&] { return adjustment->get_value() == offset; }, 10000));
        // The drawer made anew on the open chat: its replies were built before it was on screen.
        const auto reopened = misplacedActions(*drawer());
        EXPECT_TRUE(reopened.empty())
            << name << " reopened: " << ::testing::PrintToString(reopened);
        expectTextsFit(name + " reopened");
        const auto fresh = onScreen(*window);
        design::gallery::saveArtifact(fresh, name + "-fresh");
        const auto freshDrawn = design::gallery::drawWindow(*window);
        // The scroll that put the reopened conversation at the same place shows its overlay
        // scrollbar until a timer of the toolkit's hides it: that strip is left out.
        int barX = window->get_width();
        if (Gtk::Widget* bar = scroller()->get_vscrollbar()) {
            int y = 0;
            bar->translate_coordinates(*window, 0, 0, barX, y);
        }
        // Both pictures are cut at the same column, so their sizes still match. The minimum keeps
        // the cut within an image narrower than barX.
        const auto cut = [&](const Glib::RefPtr<Gdk::Pixbuf>& image) {
            return Gdk::Pixbuf::create_subpixbuf(image, 0, 0, std::min(barX, image->get_width()),
                                                 image->get_height());
        };
        for (const auto& [what, before, after] :
             {std::tuple{"on screen", shown, fresh}, std::tuple{"drawn", drawnNow, freshDrawn}}) {
            // Two pairs are compared, what the server shows and what the window draws on request,
            // so a stale part on screen is told apart from a wrong layout. The allowed share is
            // small: of a full 500 by 900 picture, 0.002 is 900 of 450,000 pixels.
            const auto diff = design::gallery::compare(cut(before), cut(after), 8);
            EXPECT_TRUE(diff.sameSize) << name;
            EXPECT_LT(diff.differingFraction, 0.002)
                << name << " (" << what << "): the switched window differs from a fresh layout";
        }
    };
    // Switches the theme with the animation on and returns when the drawn colours have reached the
    // target. Animations are off again afterwards, so toolkit transitions do not run while the
    // pictures are taken.
    const auto switchTo = [&](design::AppThemeMode mode) {
        // As the app has them: the switch animates.
        settings->property_gtk_enable_animations() = true;
        design::ThemeRuntime::instance().apply(mode, true);
        EXPECT_TRUE(gt::pumpUntil(
            [&] {
                return design::ThemeRuntime::instance().drawn() ==
                       design::ThemeRuntime::instance().target();
            },
            10000));
        settings->property_gtk_enable_animations() = false;
    };

    // The same course runs for two pairs of light and dark themes. It starts from the light one
    // without animation, and the trace adds the family's name to failures from the lambdas.
    for (const auto& [light, dark, family] :
         {std::tuple{design::AppThemeMode::softWhite, design::AppThemeMode::softDark, "soft"},
          std::tuple{design::AppThemeMode::softClassicLight, design::AppThemeMode::softClassicDark,
                     "classic"}}) {
        SCOPED_TRACE(family);
        design::ThemeRuntime::instance().apply(light, false);
        // The drawer, then the chat opened from its list.
        feature->toggleDrawer();
        ASSERT_NE(drawer(), nullptr);
        feature->openConversation("trip");
        settle();
        const auto opened = misplacedActions(*drawer());
        EXPECT_TRUE(opened.empty()) << ::testing::PrintToString(opened);
        design::gallery::saveArtifact(onScreen(*window),
                                      std::string("drawer-") + family + "-light");

        switchTo(dark);
        compareWithFreshLayout(std::string("drawer-") + family + "-to-dark");
        switchTo(light);
        compareWithFreshLayout(std::string("drawer-") + family + "-to-light");

        // Scrolled up to the middle of the conversation.
        auto* scroll = scroller();
        ASSERT_NE(scroll, nullptr);
        const auto adjustment = scroll->get_vadjustment();
        // The greatest scroll value is the content height less one page, and half of it is the
        // middle: with a content of 2900 px and a page of 700 px the value is 1100, leaving 1100
        // px hidden above and below.
        adjustment->set_value((adjustment->get_upper() - adjustment->get_page_size()) / 2);
        gt::drawNow(*window);
        switchTo(dark);
        compareWithFreshLayout(std::string("drawer-") + family + "-scrolled-to-dark");

        // Closed while the theme changes (Settings covers the home), reopened on the open chat.
        feature->toggleDrawer();
        ASSERT_TRUE(gt::pumpUntil([&] { return drawer() == nullptr; }, 10000));
        switchTo(light);
        feature->toggleDrawer();
        ASSERT_NE(drawer(), nullptr);
        compareWithFreshLayout(std::string("drawer-") + family + "-reopened-light");
        // toggleDrawer() flips the state, so each pass has to leave the drawer closed; otherwise
        // the first toggle of the next pass, or of the streaming part, would close it instead of
        // opening it.
        feature->toggleDrawer();
        ASSERT_TRUE(gt::pumpUntil([&] { return drawer() == nullptr; }, 10000));
    }

    // A reply streaming into the drawer while the theme switches.
    feature->toggleDrawer();
    ASSERT_NE(drawer(), nullptr);
    const auto chat = feature->controller();
    ASSERT_EQ(chat->conversationId(), std::optional<std::string>("trip"));
    // Keeps the scripted reply unfinished, so it goes on streaming through both theme switches
    // until stop() is called at the end.
    replies->hold = true;
    replies->streamed = "";
    // Started without waiting for it: the reply is held, so running the task to its end here would
    // block the test.
    spawn(chat->submit("And day five?"), "drawer send");
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return replies->streaming.isCompleted() && chat->streamingMessageId(); }, 10000));
    // Writes half a sentence straight into the streaming message's row, in place of a model's
    // output. The status stays "streaming", so the bubble shows a reply in progress with text in
    // it.
    wait(db::updateAiChatMessage(*database, {.messageId = *chat->streamingMessageId(),
                                             .content = "Day five: Sintra, the palace first, "
                                                        "then the gardens of Monserrate and",
                                             .status = "streaming"}));
    // The eight stored messages, the question just sent and the reply being written.
    bubbles = 10;
    settle();
    // At the end, where the reply is written.
    const auto end = scroller()->get_vadjustment();
    end->set_value(end->get_upper() - end->get_page_size());
    // Waits until the bubble of the streaming message shows the text from the row and its status
    // word, so the switch below happens on a reply in progress and not on an empty one.
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            for (auto* b : all<ai::AiChatMessageBubble>(*drawer())) {
                if (b->inputs().messageId == *chat->streamingMessageId()) {
                    return b->bodyText().starts_with("Day five") && b->statusWord() == "Generating";
                }
            }
            return false;
        },
        10000));
    switchTo(design::AppThemeMode::softDark);
    compareWithFreshLayout("drawer-streaming-to-dark");
    // Had the reply ended in the meantime, the comparison before would have covered a finished
    // message and the next one would too.
    ASSERT_TRUE(chat->streamingMessageId().has_value()) << "the reply still streams";
    switchTo(design::AppThemeMode::softWhite);
    compareWithFreshLayout("drawer-streaming-to-light");
    // Ends the held run, so the detached send can finish before TearDown drains such tasks.
    wait(chat->stop());
}

// The drawer follows the window when it is made wider and then narrower again: the replies wrap
// at the new width, and nothing of the drawer lies outside the window.
TEST_F(AppChatViewsUi, TheNarrowDrawerShrinksWithTheWindow) {
    addChat("trip", "Trip to Lisbon", 60);
    addMessage("trip", "user", "What should we see in Lisbon?");
    addMessage("trip", "assistant",
               "Start in Alfama with the castle, then take the tram down to Baixa for lunch and "
               "walk along the river to Belem in the afternoon; the pastries there are worth it.");
    openNarrow(500, 800);
    ASSERT_FALSE(HasFatalFailure());
    feature->toggleDrawer();
    feature->openConversation("trip");
    ai::AiChatPanel* panel = drawer();
    ASSERT_NE(panel, nullptr);
    // The chat has one reply, so exactly one Markdown text means that the reply is built and that
    // the question is not shown through this widget.
    ASSERT_TRUE(
        gt::pumpUntil([&] { return all<ai::AiMarkdownRichText>(*panel).size() == 1; }, 10000));
    // Kept as a reference through the loop. That holds because the drawer stays open here;
    // reopening it would make a new widget.
    ai::AiMarkdownRichText& reply = *all<ai::AiMarkdownRichText>(*panel).front();
    // The first pass checks the width the window opened with, the second widens it, and the third
    // is the real test: a drawer that kept the wide layout as its minimum would not fit into 500
    // px again.
    for (const int width : {500, 640, 500}) {
        window->resize(width, 800);
        ASSERT_TRUE(gt::pumpUntil(
            [&] {
                int x = 0, y = 0;
                panel->translate_coordinates(*window, 0, 0, x, y);
                // Both edges are checked. A drawer still 560 px wide at the right of a 500 px
                // window would start at x -60 and fail on the left, though its right edge is in
                // place.
                return window->get_allocated_width() == width && reply.get_mapped() && x >= 0 &&
                       x + panel->get_allocated_width() <= width;
            },
            5000))
            << "at " << width << " px the drawer is " << panel->get_allocated_width()
            << " px wide, its reply " << reply.get_allocated_width();
    }
}

// Stands outside the fixture because it needs GTK's settings alone, with no database, panel or
// pointer input.
TEST(AppLabelSettings, SelectableLabelsDoNotSelectTheirTextOnFocus) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    const auto settings = Gtk::Settings::get_default();
    // Turned on first, so the result shows what the call does even where the desktop's own
    // settings have it off already.
    settings->property_gtk_label_select_on_focus() = true;
    turnOffLabelSelectOnFocus();
    EXPECT_FALSE(settings->property_gtk_label_select_on_focus().get_value());
}

}  // namespace
}  // namespace kestrova::app
