// The recent chats view over a fixture database and a real controller, in a real window at the
// display's origin so the real pointer and keyboard (XTEST) drive it.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_store.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/tables/ai_chats.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/lists/ai_chat_list_status.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/widgets/ai_chat_archived_dialog.h"
#include "features/ai/chat/widgets/ai_chat_list_toast.h"
#include "features/ai/chat/widgets/ai_chat_recent_chats_view.h"
#include "features/ai/chat/widgets/ai_chat_recent_row.h"
#include "support/drain_tasks.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::ai::testing {

namespace gt = kestrova::gtk_test;

// Builds the recent chats view on top of a database in a temporary directory and gives tests
// helpers to fill it, drive it with real input and read back the result. A test adds chats, calls
// open, then waits with settle before it looks at rows. The view's callbacks append to plain
// members such as opened and toasts, and its ports read flags such as docked at the time of the
// call, so a test can change them while the view is up. Database work is asynchronous; wait runs
// the loop until a task is done and returns its result, which lets test bodies stay sequential.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// The members are public so that free helpers outside the fixture can use it. SetUp makes the
// stores, but the controller, view and window stay null until open, so list() and what relies on
// it need open first.
class ListUiTest : public ::testing::Test {
  public:
    // A skip returns from here before db is set and the test body does not run, but TearDown still
    // does.
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gt::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        bindMainContext();
        // The theme runtime is shared by the whole process, so each test starts from, and TearDown
        // goes back to, the light theme.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        db = std::make_shared<db::AppDatabase>((dir.path() / "chats.sqlite").string());
        db::installSchemaCreation(*db);
        prefs = std::make_shared<PreferencesStore>(dir.path() / "prefs");
        settings = std::make_shared<AiChatSettingsStore>([p = prefs] { return p; });
        unread = std::make_shared<AiChatUnreadReplies>(AiChatUnreadReplies::Storage{});
        // Time on these timers moves when a test calls advance, not while the loop is pumped.
        timers = std::make_shared<ManualTimerSource>();
    }
    void TearDown() override {
        // A null db means that SetUp skipped and there is nothing to take down.
        if (!db) {
            return;
        }
        closeDialogs();
        // The user interface goes first and the database last: the window holds the view's widget,
        // and the view, the controller and detached tasks may still need the database until they
        // are finished.
        window.reset();
        view.reset();
        gt::pump(50);
        kestrova::testing::drainDetachedTasks();
        // A test that did not call open has no controller to dispose.
        if (controller) {
            wait(controller->dispose());
        }
        wait(db->close());
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    // The chat is created first and then aged with a direct UPDATE, which sets the columns that
    // ordering and filtering depend on. Times are in whole seconds: secondsAgo = 90 stores now -
    // 90. A pinned chat gets the current time as its pin time, whatever its age.
    void addChat(const std::string& id, const std::string& title, std::int64_t secondsAgo,
                 bool archived = false, bool sensitive = false, bool pinned = false) {
        wait(db::ensureAiChat(*db, id, title));
        const std::int64_t now = DateTime::nowUtc().epochMicros / 1'000'000;
        wait(db->customUpdate(
            "UPDATE ai_chats SET updated_at = " + std::to_string(now - secondsAgo) +
                ", archived = " + (archived ? "1" : "0") +
                ", is_sensitive = " + (sensitive ? "1" : "0") + ", pinned_at = " +
                (pinned ? std::to_string(now) : "NULL") + " WHERE conversation_id = '" + id + "'",
            {}, {{"ai_chats"}}));
    }

    // Reads the stored chat and not the list, so a test can tell a saved change from one that is
    // just shown.
    std::optional<db::AiChat> row(const std::string& id) {
        return wait(db::getAiChatByConversationId(*db, id));
    }

    // The view in a window `width` wide, following a controller over the fixture.
    void open(int width = 500, int height = 640, bool dockedPanel = true) {
        // This is set before the view is built, because the docked callback below reads the
        // member.
        docked = dockedPanel;
        AiChatSessionPorts ports;
        ports.database = db;
        ports.settingsStore = settings;
        // The lambda reads the fixture's flag on every call, so a test can hide sensitive chats
        // after the view is open.
        ports.sensitiveHidden = [this] { return sensitiveHidden; };
        controller = AiChatSessionController::create(ports);
        AiChatRecentChatsDeps deps;
        deps.actionPorts.database = db;
        deps.actionPorts.settingsStore = settings;
        deps.actionPorts.unread = unread;
        deps.actionPorts.sensitiveHidden = [this] { return sensitiveHidden; };
        deps.actionPorts.chatSync = [this](std::string reason) { syncs.push_back(reason); };
        // The status comes from the same container and unread store that setWorking and the tests
        // change, which is how marks on the rows follow them.
        deps.status = aiChatListStatusSource(container, unread);
        deps.docked = [this] { return docked; };
        // The view hands over a function to call when sensitive access changes. It is kept so a
        // test can fire it, and the returned pointer is just a placeholder token.
        deps.onSensitiveAccessChanged = [this](std::function<void()> changed) {
            sensitiveChanged = std::move(changed);
            return std::make_shared<int>(0);
        };
        deps.timers = timers;
        AiChatViewCallbacks callbacks;
        callbacks.openConversation = [this](const std::string& id) { opened.push_back(id); };
        callbacks.newChat = [this] { ++newChats; };
        callbacks.toast = [this](const std::string& message, bool isError) {
            toasts.push_back(message + (isError ? " (error)" : ""));
        };
        view = aiChatRecentChatsViewFactory(deps)(callbacks);
        view->setController(controller);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->move(0, 0);
        window->add(view->widget());
        window->show_all();
        window->present();
        // Without a count this waits for the window to be mapped, not for rows, so tests call
        // settle again with the number they expect.
        settle();
    }

    // The cast relies on view having been made by aiChatRecentChatsViewFactory in open; before
    // that the pointer is null.
    AiChatRecentChatsView& list() { return *static_cast<AiChatRecentChatsView*>(view.get()); }

    // Runs the loop until the list shows `count` rows.
    bool settle(std::optional<std::size_t> count = std::nullopt) {
        // Gives up after 5 s and returns false, so callers assert the result.
        return gt::pumpUntil(
            [&] {
                return window && window->get_mapped() && (!count || list().rows().size() == *count);
            },
            5000);
    }

    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (AiChatRecentRow* r : list().rows()) {
            ids.push_back(r->conversationId());
        }
        return ids;
    }

    // The run id is derived from the chat id, so the call with false removes exactly the run that
    // the call with true added.
    void setWorking(const std::string& id, bool working) {
        auto runs = container.notifier(aiActiveConversationRunsProvider);
        working ? runs->registerRun(id, "run-" + id) : runs->unregisterRun(id, "run-" + id);
    }

    // The row's menu once it is shown, or null after a few seconds.
    Gtk::Menu* openedMenu(const std::string& id) {
        // The row and its menu are looked up again on each pass, since the list may replace rows
        // while the loop runs. The result of pumpUntil is not used; the last line checks the
        // mapped state itself.
        Gtk::Menu* menu = nullptr;
        gt::pumpUntil(
            [&] {
                AiChatRecentRow* r = list().row(id);
                menu = r != nullptr ? r->menu() : nullptr;
                return menu != nullptr && menu->get_mapped();
            },
            3000);
        return menu != nullptr && menu->get_mapped() ? menu : nullptr;
    }

    // The entry of an open popup menu whose label reads `text`.
    static Gtk::MenuItem* menuItem(Gtk::Menu* menu, const std::string& text) {
        // Passing null through lets a lookup follow openedMenu directly; the caller then checks
        // one pointer.
        if (menu == nullptr) {
            return nullptr;
        }
        for (Gtk::Widget* child : menu->get_children()) {
            auto* item = dynamic_cast<Gtk::MenuItem*>(child);
            if (item != nullptr && labelOf(*item) == text) {
                return item;
            }
        }
        return nullptr;
    }
    // Searches depth first and returns the first text that is not empty, so an entry made of a box
    // with an icon and a label still gives its label. With no such label the result is empty.
    static std::string labelOf(Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
            return label->get_text();
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) {
                const std::string text = labelOf(*child);
                if (!text.empty()) {
                    return text;
                }
            }
        }
        return {};
    }
    // A button whose label (or its child label) reads `text`, in any shown window.
    static Gtk::Button* shownButton(const std::string& text) {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            // Hidden windows stay in the toplevel list, so they are passed over.
            if (!w->get_mapped()) {
                continue;
            }
            if (Gtk::Button* found = buttonIn(*w, text)) {
                return found;
            }
        }
        return nullptr;
    }
    static Gtk::Button* buttonIn(Gtk::Widget& root, const std::string& text) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&root)) {
            // A button built around its own child widget has no label property, so the text inside
            // it is compared too. The match is on the whole text: "Delete" does not find "Delete
            // all".
            if (button->get_mapped() && (button->get_label() == text || labelOf(*button) == text)) {
                return button;
            }
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
            for (Gtk::Widget* child : container->get_children()) {
                if (Gtk::Button* found = buttonIn(*child, text)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    // Answers each mapped dialog with cancel, as a user would, then pumps so that code waiting for
    // the response can run before the window and view go.
    static void closeDialogs() {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            if (auto* dialog = dynamic_cast<Gtk::Dialog*>(w); dialog && dialog->get_mapped()) {
                dialog->response(Gtk::RESPONSE_CANCEL);
            }
        }
        gt::pump(50);
    }

    // Sends one key per character. A letter or digit is its own keysym name, but a space is not,
    // so it is mapped by hand; punctuation has longer names too and would not be found.
    static void typeText(const std::string& text) {
        for (const char ch : text) {
            const std::string name(1, ch);
            const KeySym sym = ch == ' ' ? XK_space : XStringToKeysym(name.c_str());
            gt::keyChord({static_cast<unsigned int>(sym)});
        }
    }

    // A click once the pointer is seen over the widget (a list that redraws may still move it).
    static void press(Gtk::Widget* widget) {
        // A failed assertion here ends press but not the test that called it; the failure is still
        // recorded.
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(gt::pointerOver(widget->gobj()));
        gt::button(true);
        gt::button(false);
    }

    void clickRow(const std::string& id, unsigned int button = 1) {
        AiChatRecentRow* r = list().row(id);
        ASSERT_NE(r, nullptr) << id;
        // A row the list just put back is placed by the next frame's layout: aim once it drew.
        ASSERT_TRUE(gt::drawNow(*r)) << id;
        // Aims 40 from the row's left edge at half its height. Button 1 is the plain click, and
        // tests pass 3 for the row's menu.
        gt::pointerTo(GTK_WIDGET(r->gobj()), 40, r->get_allocated_height() / 2);
        gt::button(true, button);
        gt::button(false, button);
        gt::pump(80);
    }

    // Saves a picture as an artifact and compares it with nothing; it fails just when no picture
    // could be drawn. The pump lets a theme or size change reach the screen first.
    void screenshot(const std::string& name) {
        window->queue_draw();
        gt::pump(150);
        auto shot = design::gallery::drawWindow(*window);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }

    // Declared first and so destroyed last, after the members that use files inside it.
    kestrova::testing::TempDir dir;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<AiChatSettingsStore> settings;
    std::shared_ptr<AiChatUnreadReplies> unread;
    std::shared_ptr<ManualTimerSource> timers;
    ProviderContainer container;
    std::shared_ptr<AiChatSessionController> controller;
    std::unique_ptr<AiChatControllerView> view;
    std::unique_ptr<Gtk::Window> window;
    // After changing this while the view is open, call list().refresh() so the rows take it up.
    bool docked = true;
    bool sensitiveHidden = false;
    std::function<void()> sensitiveChanged;
    std::vector<std::string> opened;
    int newChats = 0;
    // Error messages are stored with " (error)" added, so an exact comparison also checks that a
    // toast was not an error.
    std::vector<std::string> toasts;
    std::vector<std::string> syncs;
};

}  // namespace kestrova::ai::testing
