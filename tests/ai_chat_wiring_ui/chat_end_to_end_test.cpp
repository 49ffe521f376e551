// The whole way from a fresh profile to a stored reply, as a user takes it in the composed
// application: Ctrl+J opens the chat panel, its setup wizard downloads and verifies the model from
// the hub stand-in, and a question typed into the composer is answered. A tampered download is
// refused in the wizard and installs nothing.
#include <gtest/gtest.h>

#include <chrono>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>

#include "ai_reply_engine/hub_model_fixture.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/app_ui_support.h"
#include "app/ui/main_app.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/markdown_field/widgets/markdown_text_field.h"
#include "support/drain_tasks.h"
#include "support/test_paths.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;
const fs::path kArtifacts = KESTROVA_ARTIFACT_DIR;

// The first shown, sensitive button under `root` whose label passes `match`.
Gtk::Button* buttonWhere(Gtk::Widget& root, const std::function<bool(const std::string&)>& match) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root);
        button && button->get_mapped() && button->is_sensitive() && match(button->get_label())) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Button* found = buttonWhere(*child, match)) {
                return found;
            }
        }
    }
    return nullptr;
}

void shoot(Gtk::Window& window, const std::string& name) {
    const auto image =
        Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_width(), window.get_height());
    design::gallery::saveArtifact(image, name);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class ChatEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::privateDataHome();
        if (!design::gallery::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        if (!fixture.llamaAvailable()) {
            GTEST_SKIP() << "llama.cpp is not in this build";
        }
        bindMainContext();
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
    }

    void start() {
        LaunchOptions launch;
        launch.containerOverrides = fixture.overrides();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 820);
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, window->gobj(), nullptr,
                                        launch);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return window->get_mapped(); }, 10000));
        // The device check the wizard starts from settles before the panel opens. The profile is
        // read first: the fixture's profile is ready at once, and the decisions' own wait on a
        // profile first started from inside them never ends (the app's real probe is slower).
        auto& container = app->container();
        container.read(ai::deviceHardwareProfileProvider);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return container.read(ai::localModelCompatibilityDecisionsProvider).valueOrNull() !=
                       nullptr;
            },
            10000));
        gtk_test::pump(300);
    }

    void TearDown() override {
        if (app) {
            runUntilComplete(app->container().read(ai::llamaRuntimeHostProvider)->unload());
            runUntilComplete(
                app->container().read(ai::aiChatRunCoordinatorProvider)->releaseAllRunsWithin());
            window->remove();
            app.reset();
            window.reset();
        }
        testing::drainDetachedTasks();
    }

    ai::AiChatPanel* panel() {
        return gtk_test::findNamed<ai::AiChatPanel>(*window, "ai-chat-panel");
    }

    // Ctrl+J from the keyboard, then the wizard's way to the download button.
    ai::AiChatPanel* openPanelAndStartDownload() {
        gtk_test::pointerTo(GTK_WIDGET(window->gobj()), 700, 400);
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_j});
        const bool shown =
            gtk_test::pumpUntil([&] { return panel() != nullptr && panel()->get_mapped(); }, 10000);
        EXPECT_TRUE(shown) << "Ctrl+J opened no chat panel";
        if (!shown) {
            return nullptr;
        }
        ai::AiChatPanel* chat = panel();
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return chat->bodyName() == "setup"; }, 10000));
        shoot(*window, "wizard-in-panel");
        const auto downloadButton = [&] {
            return buttonWhere(*chat, [](const std::string& label) {
                return startsWith(label, "Download") || label == "Retry download";
            });
        };
        const auto chooseLocal = [&] {
            return buttonWhere(*chat,
                               [](const std::string& label) { return label == "Choose local AI"; });
        };
        // The wizard first looks at what the device has installed.
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return downloadButton() != nullptr || chooseLocal() != nullptr; }, 60000))
            << "the wizard is still checking";
        // The wizard may still be laying out its choices when the button shows: a click that
        // lands on a button it replaced does nothing, so click the choice as it stands now until
        // the download step is there.
        auto lastClick = std::chrono::steady_clock::time_point{};
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] {
                if (downloadButton() != nullptr) {
                    return true;
                }
                const auto now = std::chrono::steady_clock::now();
                if (Gtk::Button* choose = chooseLocal();
                    choose != nullptr && now - lastClick > std::chrono::milliseconds(700)) {
                    lastClick = now;
                    gtk_test::clickCentre(GTK_WIDGET(choose->gobj()));
                }
                return false;
            },
            60000));
        if (Gtk::Button* download = downloadButton()) {
            gtk_test::clickCentre(GTK_WIDGET(download->gobj()));
        }
        return chat;
    }

    ai::LocalModelDownloadState downloadState() {
        auto& container = app->container();
        container.read(ai::localModelDownloadsProvider);
        return container.notifier(ai::localModelDownloadsProvider)->stateFor(fixture.entry().id);
    }

    std::string firstText(const std::string& sql) {
        const auto rows =
            runUntilComplete(app->container().read(databaseProvider)->customSelect(sql));
        if (rows.empty() || db::isSqlNull(rows.at(0).value(0))) {
            return "NULL";
        }
        return db::readAs<std::string>(rows.at(0).value(0));
    }

    ai::testing::HubModelFixture fixture;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<MainApp> app;
};

TEST_F(ChatEndToEnd, CtrlJTheWizardAndATypedQuestionGiveAStoredReply) {
    start();
    ai::AiChatPanel* chat = openPanelAndStartDownload();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return downloadState().status == ai::LocalModelDownloadStatus::ready; }, 120000))
        << downloadState().message.value_or("");
    // The ready wizard offers the model; choosing it puts the conversation in its place.
    const auto chooser = [&] {
        return buttonWhere(*chat,
                           [](const std::string& label) { return startsWith(label, "Chat with"); });
    };
    // The card lays itself out again as its screen changes, so a click can land where the button
    // was a moment before: click again until the conversation takes the card's place.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            if (chat->bodyName() != "chat") {
                if (Gtk::Button* button = chooser()) {
                    gtk_test::clickCentre(GTK_WIDGET(button->gobj()));
                    gtk_test::pumpUntil([&] { return chat->bodyName() == "chat"; }, 500);
                }
            }
            return chat->bodyName() == "chat";
        },
        20000));

    // The composer's message field (the empty conversation shows no other).
    auto* field = gtk_test::findOfType<home::MarkdownTextField>(*chat);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field->get_mapped(); }, 5000));
    gtk_test::clickCentre(GTK_WIDGET(field->gobj()));
    gtk_test::pumpUntil([&] { return field->has_focus(); }, 3000);
    for (const unsigned int key : {GDK_KEY_h, GDK_KEY_i}) {
        gtk_test::keyChord({key});
    }
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field->text() == "hi"; }, 3000)) << field->text();
    gtk_test::keyChord({GDK_KEY_Return});

    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return firstText("SELECT status FROM ai_chat_messages WHERE role = 'assistant'") ==
                   "complete";
        },
        120000))
        << "the reply is "
        << firstText("SELECT status FROM ai_chat_messages WHERE role = 'assistant'") << ": "
        << firstText(
               "SELECT substr(content, 1, 300) FROM ai_chat_messages WHERE role = "
               "'assistant'");
    EXPECT_EQ(firstText("SELECT content FROM ai_chat_messages WHERE role = 'user'"), "hi");
    EXPECT_NE(firstText("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"), "NULL");
    // The composer let go of the sent text.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return field->text().empty(); }, 3000));
    shoot(*window, "reply-in-panel");
}

TEST_F(ChatEndToEnd, ATamperedDownloadIsRefusedInTheWizard) {
    fixture.tamperServedFile();
    start();
    ai::AiChatPanel* chat = openPanelAndStartDownload();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return downloadState().status == ai::LocalModelDownloadStatus::error; }, 120000));
    EXPECT_EQ(downloadState().message.value_or(""),
              fixture.entry().displayName +
                  " did not match its published checksum, so it was removed. Retry to download a "
                  "clean copy.");
    EXPECT_FALSE(fs::exists(fixture.modelPath()));
    gtk_test::pump(300);
    EXPECT_EQ(chat->bodyName(), "setup");
    EXPECT_EQ(
        firstText("SELECT CAST(COUNT(*) AS TEXT) FROM ai_chat_messages WHERE role = 'assistant'"),
        "0");
    shoot(*window, "tampered-download-refused");
}

}  // namespace
}  // namespace kestrova::app

// Xlib's macros stay out of the files batched after this one (the model writer has a Bool).
#undef Bool
#undef Status
#undef None
#undef True
#undef False
