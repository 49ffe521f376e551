// A numbered source in a stored AI reply, clicked with the real pointer in the docked chat of a
// wide window: the cited note opens in the home's workspace beside the chat, as a search result
// does, and no full-window editor takes the home's place.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "app/launch_options.h"
#include "app/router/app_router.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/chat/widgets/ai_chat_recent_row.h"
#include "features/ai/chat/widgets/ai_markdown_rich_text.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/thought_editor/view/ui/title_field.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

// The same id goes into the saved model settings, the inserted chat and message rows, and the
// search for the row to click, so all of them must keep using this constant.
constexpr const char* kConversation = "c-cited";
constexpr const char* kTitle = "Balcony watering plan";

// The first widget of type W under `root` that is shown and passes `match`.
template <typename W>
W* shownWhere(Gtk::Widget& root, const std::function<bool(W&)>& match) {
    // Depth-first, parent before children. The cast and the mapped check come first, so `match`
    // never sees a hidden widget. A hidden or rejected widget does not end the search: its
    // children are still walked.
    if (auto* w = dynamic_cast<W*>(&root); w && w->get_mapped() && match(*w)) {
        return w;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (W* found = shownWhere<W>(*child, match)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Runs the whole app in a real 1400 by 820 window over a temporary preferences folder. SetUp
// returns only once the home is on screen with the keyboard, because the test drives it with real
// pointer and key events.
class ChatCitationWorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here leaves out the test body, but GoogleTest still calls TearDown, which
        // therefore has to cope with a null `window` and `app`.
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        pump();
        // A model that can answer, so the panel shows the conversation rather than its setup
        // wizard: the cloud model, for new chats and for the stored one.
        auto prefs = std::make_shared<PreferencesStore>(dir.path() / "prefs");
        // The store writes through the very `prefs` object that is handed to the app below, so the
        // app starts with these settings already in place.
        ai::AiChatSettingsStore store([prefs] { return prefs; });
        ai::AiChatModelSettings cloud;
        cloud.chatModelId = ai::kDefaultCloudChatModelId;
        runUntilComplete(store.saveDefaultChatSettings(cloud));
        // Saved under the conversation's id before its database row exists; the test inserts that
        // row later.
        runUntilComplete(store.save(kConversation, cloud));
        LaunchOptions launch;
        launch.containerOverrides = {preferencesStoreProvider.overrideWithValue(prefs),
                                     ai::cloudAiAvailableProvider.overrideWithValue(true)};

        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 820);
        window->move(0, 0);
        // The app gets a bare pointer to the window and owns nothing of it, so the window has to
        // outlive the app.
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, window->gobj(), nullptr,
                                        launch);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        window->present();
        // The wait also fills `home`, looked up afresh on each poll. Window focus is part of the
        // condition because a key chord sent before it would not reach this window.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                home = gtk_test::findOfType<home::HomeScreen>(*window);
                return home != nullptr && home->get_mapped() && home->mainState() == "content" &&
                       window->has_toplevel_focus();
            },
            10000));
        pump();
    }
    void TearDown() override {
        if (window) {
            // The result is not used: waiting for this query makes the database answer once more
            // before the app is taken apart.
            runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
            window->remove();
        }
        // The app lets go of the window it watches (Ctrl+J, resizes) before the window goes, and
        // its chat's widgets go without touching an object already freed.
        int invalid = 0;
        // The handler is in place just while `app` is destroyed, so `invalid` counts the GObject
        // warnings and criticals of that step alone. It must be removed before this function
        // returns, since it holds the address of a local variable.
        const guint handler = g_log_set_handler(
            "GLib-GObject", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
                ++*static_cast<int*>(count);
            },
            &invalid);
        app.reset();
        g_log_remove_handler("GLib-GObject", handler);
        EXPECT_EQ(invalid, 0) << "tearing the app down touched freed objects";
        window.reset();
        drainDetachedTasks();
    }

    // For inserts whose new row id is not needed. `table` must name the table that `sql` writes
    // to; nothing here checks that the two agree.
    void run(const std::string& sql, const std::vector<db::SqlValue>& args, const char* table) {
        runUntilComplete(app->container()
                             .read(databaseProvider)
                             ->customUpdate(sql, args, {{table, db::UpdateKind::insert}}));
    }

    kestrova::testing::TempDir dir;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<MainApp> app;
    // Borrowed from the app's widget tree, and not valid once `app` is reset.
    home::HomeScreen* home = nullptr;
};

TEST_F(ChatCitationWorkspaceTest, ACitedNoteOpensInTheHomesWorkspaceBesideTheChat) {
    auto db = app->container().read(databaseProvider);
    const std::string body = "Tomatoes first, then the herbs.";
    // The insert gives back the new note's row id, which the reply's text, the link's target and
    // the pane's note are all checked against.
    const std::int64_t cited = runUntilComplete(db->customInsert(
        "INSERT INTO thoughts (title, body, body_plaintext, preview, created_at, updated_at) "
        "VALUES (?, ?, ?, '', 0, 0)",
        {std::string(kTitle), body, body}, {{"thoughts", db::UpdateKind::insert}}));
    run("INSERT INTO ai_chats (conversation_id, title, created_at, updated_at) "
        "VALUES (?, 'Watering', 0, 0)",
        {std::string(kConversation)}, "ai_chats");
    // The four placeholders are conversation, role, content and `updated_at`. Both messages have
    // `created_at` 0 and differ in `updated_at`, 1 for the question and 2 for the answer.
    const char* message =
        "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, status, "
        "created_at, updated_at) VALUES (?, ?, ?, '[]', 'complete', 0, ?)";
    run(message,
        {std::string(kConversation), std::string("user"), std::string("What do I water first?"),
         std::int64_t{1}},
        "ai_chat_messages");
    // With a note id of 7 the stored text ends in "[thought:7].", the marker that the chat has to
    // turn into a link.
    run(message,
        {std::string(kConversation), std::string("assistant"),
         "Water the tomatoes first [thought:" + std::to_string(cited) + "].", std::int64_t{2}},
        "ai_chat_messages");
    // Without this the final wait could pass with no click at all. A pane with no note passes too,
    // as an empty optional equals no id.
    ASSERT_NE(home->editorPane().thoughtId(), cited) << "the note is open before the click";

    // The docked chat column: Ctrl+J where the home has it closed.
    if (!home->columnState().flags.chatOpen) {
        gtk_test::pointerTo(GTK_WIDGET(window->gobj()), 700, 400);
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_j});
    }
    ai::AiChatPanel* panel = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // Looked up again on each poll, so a panel that is hidden or replaced meanwhile is not
            // kept.
            panel = shownWhere<ai::AiChatPanel>(*window, [](auto&) { return true; });
            return panel != nullptr && panel->bodyName() == "chat";
        },
        10000))
        << "the panel shows " << (panel ? panel->bodyName() : "nothing");

    // The stored chat from the recent list.
    ai::AiChatRecentRow* row = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            row = shownWhere<ai::AiChatRecentRow>(
                *panel, [](auto& r) { return r.conversationId() == kConversation; });
            return row != nullptr;
        },
        10000));
    gtk_test::clickCentre(GTK_WIDGET(row->gobj()));
    ai::AiMarkdownRichText* reply = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The question holds no citation, so the first shown text with links is the reply. GTK
            // 3 reports a width of 1 until a widget has been laid out, and the click position
            // below needs the real layout.
            reply = shownWhere<ai::AiMarkdownRichText>(
                *panel, [](auto& text) { return !text.links().empty(); });
            return reply != nullptr && reply->get_allocated_width() > 1;
        },
        10000))
        << "the reply with its citation never showed";
    // The link carries the bare id: "7", not "thought:7".
    ASSERT_EQ(reply->links().front().target, std::to_string(cited));

    // Click the middle of the citation's number.
    const ai::AiMarkdownRichText::Link link = reply->links().front();
    Gdk::Rectangle at;
    // The middle offset falls inside the link: a start of 25 and an end of 28 give 26.
    reply->get_iter_location(reply->get_buffer()->get_iter_at_offset((link.start + link.end) / 2),
                             at);
    int x = 0;
    int y = 0;
    // The character's rectangle is in buffer coordinates, which ignore scrolling, while the
    // pointer needs widget coordinates. An `x` of 100 and a width of 8 aim at 104 before the
    // conversion.
    reply->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, at.get_x() + at.get_width() / 2,
                                   at.get_y() + at.get_height() / 2, x, y);
    gtk_test::pointerTo(GTK_WIDGET(reply->gobj()), x, y);
    gtk_test::button(true);
    gtk_test::button(false);

    // The home's focused pane shows the note, its editor with the note's title.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            Gtk::Widget* editor = home->editorPane().editor();
            // The id alone could match before the editor is built, so the wait also asks for a
            // shown title field holding the note's title. The null check must stay ahead of the
            // dereference.
            return home->editorPane().thoughtId() == cited && editor != nullptr &&
                   shownWhere<thought_editor::view::TitleField>(
                       *editor, [](thought_editor::view::TitleField& t) {
                           return t.get_text() == kTitle;
                       }) != nullptr;
        },
        10000))
        << "the home's pane shows note " << home->editorPane().thoughtId().value_or(-1) << " at "
        << appRouter().currentLocation();
    EXPECT_EQ(appRouter().currentLocation(), "/") << "a page of its own took the home's place";
    // One entry is the home itself; a full-window editor pushed over it would make two.
    EXPECT_EQ(appRouter().stack().size(), 1u);
    EXPECT_TRUE(home->columnState().flags.chatOpen) << "the chat left the home's layout";
}

}  // namespace
}  // namespace kestrova::app
