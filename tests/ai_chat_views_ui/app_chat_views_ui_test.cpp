// The app's chat panel views in a docked panel of the real chat feature, over a chat database
// file and the real run coordinator: the recent chats list shows the stored chats, a click opens
// one and the conversation view shows its messages; the relay entry, copying, a note draft and
// the festive greeting go through the app's own services.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/ai_chat_views_wiring.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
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

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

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

template <typename W>
std::vector<W*> all(Gtk::Widget& root) {
    std::vector<W*> out;
    collect(root, out);
    return out;
}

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

std::string buttonText(Gtk::Button* button) {
    auto* label = button ? gt::findOfType<Gtk::Label>(*button) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
}

class AppChatViewsUi : public ::testing::Test {
  protected:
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
        prefs = std::make_shared<PreferencesStore>(dir.path() / "prefs");
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(database),
            preferencesStoreProvider.overrideWithValue(prefs),
            // The app's controller ports with cloud AI on, so the panel shows the chat.
            ai::aiChatControllerPortsProvider.overrideWith([this](Ref& ref) {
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
                        return ports;
                    });
            })});
    }
    void TearDown() override {
        if (!database) {
            return;
        }
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            if (w != window.get() && w->get_visible() && w->get_modal()) {
                w->hide();
            }
        }
        window.reset();
        docked.reset();
        feature.reset();
        root.reset();
        gt::pump(50);
        container.reset();
        kestrova::testing::drainDetachedTasks();
        wait(database->close());
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    void addChat(const std::string& id, const std::string& title, std::int64_t secondsAgo) {
        wait(db::ensureAiChat(*database, id, title));
        const std::int64_t now = DateTime::nowUtc().epochMicros / 1'000'000;
        wait(database->customUpdate(
            "UPDATE ai_chats SET updated_at = " + std::to_string(now - secondsAgo) +
                " WHERE conversation_id = '" + id + "'",
            {}, {{"ai_chats"}}));
    }
    std::int64_t addMessage(const std::string& id, std::string role, std::string text,
                            std::string attachments = "[]") {
        return wait(
            db::insertAiChatMessage(*database, {.conversationId = id,
                                                .role = std::move(role),
                                                .content = std::move(text),
                                                .status = "complete",
                                                .attachmentsJson = std::move(attachments)}));
    }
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
        options.views = appChatPanelViews(
            *container, {.noticeContext = [this] { return static_cast<Gtk::Widget*>(root.get()); },
                         .feature = [this] { return feature.get(); },
                         .openThought = [this](std::int64_t id) { openedThoughts.push_back(id); }});
        feature = std::make_unique<ai::AiChatFeature>(*container, std::move(options));
        feature->setRootOverlay(root.get());
        docked = feature->makePanel(ai::AiChatHostKind::docked);
        docked->set_size_request(420, -1);
        main->set_hexpand(true);
        row->pack_start(*main, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*docked, Gtk::PACK_SHRINK);
        root->add(*row);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->move(0, 0);
        window->add(*root);
        window->show_all();
        window->present();
        auto controller = feature->controller();
        ASSERT_NE(controller, nullptr);
        wait(controller->setChatModel(ai::kDefaultCloudChatModelId));
        feature->state().refreshContent();
        ASSERT_TRUE(gt::pumpUntil([&] { return docked->bodyName() == "chat"; }, 10000));
    }
    std::vector<ai::AiChatRecentRow*> rows() { return all<ai::AiChatRecentRow>(*docked); }
    ai::AiChatRecentRow* rowOf(const std::string& id) {
        for (auto* r : rows()) {
            if (r->conversationId() == id && r->get_mapped()) {
                return r;
            }
        }
        return nullptr;
    }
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
    void openByClick(const std::string& id) {
        ASSERT_TRUE(gt::pumpUntil([&] { return rowOf(id) != nullptr; }, 10000)) << id;
        ai::AiChatRecentRow* r = rowOf(id);
        gt::pointerTo(GTK_WIDGET(r->gobj()), 40, r->get_allocated_height() / 2);
        gt::button(true);
        gt::button(false);
        ASSERT_TRUE(gt::pumpUntil([&] { return docked->showsConversation(); }, 10000));
    }
    void screenshot(const std::string& name) {
        window->queue_draw();
        gt::pump(150);
        auto shot = design::gallery::drawWindow(*window);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }

    kestrova::testing::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<PreferencesStore> prefs;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    // Made once GTK runs.
    std::unique_ptr<Gtk::Overlay> root;
    std::unique_ptr<Gtk::Box> row;
    std::unique_ptr<Gtk::Box> main;
    std::unique_ptr<ai::AiChatFeature> feature;
    std::unique_ptr<ai::AiChatPanel> docked;
    std::vector<std::string> toasts;
    std::vector<std::int64_t> openedThoughts;
};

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
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return bubbleTexts() == std::vector<std::string>{"A quick leek soup?"}; }, 10000));
}

TEST_F(AppChatViewsUi, TheConversationsTaskSessionBringsTheWorkingCardAndTakesItAway) {
    addChat("plan", "Weekend plan", 60);
    addMessage("plan", "user", "Plan my weekend");
    open();
    openByClick("plan");
    const auto workingCard = [&]() -> ai::AiWorkingCard* {
        auto* card = gt::findOfType<ai::AiWorkingCard>(*docked);
        return card && card->get_mapped() ? card : nullptr;
    };
    ASSERT_TRUE(gt::pumpUntil([&] { return bubbleTexts().size() == 1; }, 10000));
    EXPECT_EQ(workingCard(), nullptr);
    auto sessions = container->read(ai::aiTaskSessionsProvider);
    // Another conversation's session leaves this one alone.
    sessions->notifier("other")->start("other", "Something else");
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
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (w->get_visible() && w->get_title() == "AI Relay & Data Handling") {
                    dialog = w;
                }
            }
            return dialog != nullptr;
        },
        10000));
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
    bubble->copyButton().clicked();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Ask ana@example.org.")
        << bubble->inputs().displayText;

    auto* card = gt::findOfType<ai::AiThoughtDraftPreviewCard>(*bubble);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->primaryButton(), nullptr);
    EXPECT_EQ(buttonText(card->primaryButton()), "Save note");
    card->primaryButton()->clicked();
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0") == 1; }, 10000))
        << ::testing::PrintToString(toasts);
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            auto* c = gt::findOfType<ai::AiThoughtDraftPreviewCard>(*bubble);
            return c && !c->busy() && c->primaryButton() &&
                   buttonText(c->primaryButton()) == "Open note";
        },
        10000))
        << "the card turns to the saved note, though the draft was marked in the reply's second";

    // A second press opens the note instead of making another.
    gt::findOfType<ai::AiThoughtDraftPreviewCard>(*bubble)->primaryButton()->clicked();
    ASSERT_TRUE(gt::pumpUntil([&] { return openedThoughts.size() == 1; }, 10000));
    EXPECT_EQ(count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), 1);
}

TEST_F(AppChatViewsUi, AThumbnailOpensTheFullWindowPicture) {
    addChat("photo", "Harbour photo", 60);
    ai::AiIngestedAttachment image;
    image.id = "img-1";
    image.label = "harbour.png";
    image.kind = ai::AiIngestedAttachmentKind::image;
    image.bytes = pngBytes(320, 200, 0x5ea5e8ff);
    addMessage("photo", "user", "What is in this picture?", ai::encodeAttachmentList({image}));
    open();
    openByClick("photo");
    Gtk::Button* thumbnail = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            for (auto* b : all<ai::AiChatMessageBubble>(*docked)) {
                if (b->get_mapped() && b->thumbnailCount() == 1) {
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
    EXPECT_TRUE(showsLabel("Start a conversation"));
    // The festive layer switching on redraws the open view.
    container->notifier(festive::festiveProvider)->set(halloween);
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return showsLabel("Happy Halloween. The notes are restless tonight."); }, 10000));
}

TEST(AppLabelSettings, SelectableLabelsDoNotSelectTheirTextOnFocus) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    const auto settings = Gtk::Settings::get_default();
    settings->property_gtk_label_select_on_focus() = true;
    turnOffLabelSelectOnFocus();
    EXPECT_FALSE(settings->property_gtk_label_select_on_focus().get_value());
}

}  // namespace
}  // namespace kestrova::app
