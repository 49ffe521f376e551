/*
 * Runs the chat panel, its note sheet and the reply notice as real GTK widgets in a harness
 * window. PanelWindow builds a database, preferences and a provider container with a scripted
 * account; makeFeature() then adds the feature and its docked panel and waits until that panel
 * draws the chat. Tests act through the feature, the database or the pointer, and wait with
 * runUntil(), because changes reach the widgets asynchronously. Flags and callbacks are captured
 * by reference, so a test can alter them while the panel lives. Tests that need a display or XTEST
 * skip themselves where it is missing.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/overlay.h>

#include <filesystem>
#include <fstream>

#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/widgets/surfaces.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_panel_holders.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_task_sessions.h"
#include "features/ai/chat/coordination/ai_thought_chat_memory.h"
#include "features/ai/chat/logic/ai_working_card_model.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/presentation/send/ai_chat_send_factory.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/widgets/ai_chat_composer.h"
#include "features/ai/chat/widgets/ai_chat_consent_strip.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/chat/widgets/ai_notice_close_button.h"
#include "features/ai/chat/widgets/ai_reply_notice_view.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/ai/harness/models/ai_checkpoint_json.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/thought_editor/ai/thought_ai_chat_status.h"
#include "features/thought_editor/ai/thought_ai_sheet_chat.h"
#include "notes/logic/note_drag_ids.h"
#include "support/drain_tasks.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;
const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

// Depth-first search that starts with root itself and returns the first exact match, or null. It
// also finds labels that are not on screen, so callers that care check get_mapped().
Gtk::Label* labelWithText(Gtk::Widget& root, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_text() == text) {
        return label;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = labelWithText(*child, text)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Compares the button's own label property, so a button whose text sits in a custom child is not
// found this way.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& text) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_label() == text) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = buttonLabelled(*child, text)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The account's consent as the backend answers it; other reads find nothing.
struct ConsentBackend : CloudAiBackendPort {
    bool signedIn() const override { return true; }
    Task<Json> rpc(std::string name, Json) override {
        if (name == "get_my_ai_consent_status") {
            co_return Json{{"accepted", accepted}, {"document_version", version}};
        }
        co_return Json();
    }
    Task<Json> select(std::string, std::string,
                      std::optional<std::pair<std::string, std::vector<Json>>>) override {
        co_return Json::array();
    }
    bool accepted = false;
    std::string version = kCurrentCloudAiConsentVersion;
};

// A window whose content is a root overlay over a row: the home's main area and the docked column.
struct PanelWindow : ::testing::Test {
    // Leaves harness null when there is no display, which is how TearDown() knows that nothing was
    // built.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        std::filesystem::create_directories(kArtifacts);
        kestrova::testing::UiHarnessOptions options;
        options.dataHome = kestrova::testing::processTempDir() / "data";
        options.width = 900;
        options.height = 640;
        // Starts GTK, so it must come before the first widget below. That is also why the widgets
        // are held by pointer instead of as plain members.
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
        rootWidget = std::make_unique<Gtk::Overlay>();
        row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        main = std::make_unique<Gtk::Box>();
        database = std::make_shared<db::AppDatabase>((dir.path() / "notes.db").string());
        // Installed before the first statement, since the tests insert into tables that this has
        // to create when the database opens.
        db::installSchemaCreation(*database);
        prefs = std::make_shared<PreferencesStore>(dir.path() / "prefs");
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(database),
            cloudAiAccountStateProvider.overrideWithValue(account),
            cloudAiAvailableProvider.overrideWith([this](Ref&) { return cloudAvailable; }),
            preferencesStoreProvider.overrideWithValue(prefs),
            // The app's controller ports, with cloud AI available when the test says so.
            aiChatControllerPortsProvider.overrideWith([this](Ref& ref) {
                auto store = ref.watch(aiTurnCheckpointStoreProvider);
                auto settings = std::make_shared<AiChatSettingsStore>([p = prefs] { return p; });
                auto sessions = ref.watch(aiTaskSessionsProvider);
                return AiChatControllerPortsFactory(
                    [this, store, settings, sessions](const std::string&) {
                        AiChatSessionPorts ports;
                        ports.taskSession = [sessions](const std::string& key) {
                            return sessions->notifier(key);
                        };
                        ports.database = database;
                        ports.checkpointStore = store;
                        ports.settingsStore = settings;
                        ports.cloudAiAvailable = [this] { return cloudAvailable; };
                        return ports;
                    });
            })};
        // Derived fixtures fill extraOverrides before calling this SetUp(); once the container
        // exists, adding to the list has no effect.
        overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    void TearDown() override {
        if (!harness) {
            return;
        }
        // The panel goes before the feature that made it, and both before the container they read
        // from. Detached tasks may still use the database, so they are drained before it closes.
        docked.reset();
        feature.reset();
        rootWidget.reset();
        container.reset();
        kestrova::testing::drainDetachedTasks();
        runUntilComplete(database->close());
    }
    // Call it once per test, after setting cloudAvailable and filling main, since it packs the row
    // and shows the whole tree. A toast callback passed in options is replaced by the one that
    // records into toasts.
    void makeFeature(AiChatFeatureOptions options = {}) {
        options.toast = [this](const std::string& m, bool) { toasts.push_back(m); };
        feature = std::make_unique<AiChatFeature>(*container, std::move(options));
        feature->setRootOverlay(rootWidget.get());
        docked = feature->makePanel(AiChatHostKind::docked);
        docked->set_size_request(380, -1);
        main->set_hexpand(true);
        row->pack_start(*main, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*docked, Gtk::PACK_SHRINK);
        rootWidget->add(*row);
        rootWidget->show_all();
        harness->show(*rootWidget);
        // A failed ASSERT here returns from this helper only; the calling test goes on and fails
        // at its own checks.
        ASSERT_TRUE(harness->runUntil([&] { return docked->live(); }));
        ASSERT_TRUE(harness->runUntil([&] { return feature->state().drawsChat(docked.get()); }));
    }
    // Inserts a finished assistant message and returns its id. The update kind names the changed
    // table, so open views learn of the row. Taking max(id) works because nothing else inserts
    // between the two statements.
    std::int64_t addAnswer(const std::string& conversationId, const std::string& text) {
        runUntilComplete(database->customUpdate(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, "
            "status, created_at, updated_at) VALUES (?, 'assistant', ?, '[]', 'complete', 0, 5)",
            {conversationId, text}, {{"ai_chat_messages", db::UpdateKind::insert}}));
        return db::readAs<std::int64_t>(
            runUntilComplete(database->customSelect("SELECT max(id) FROM ai_chat_messages"))
                .at(0)
                .value(0));
    }
    void shoot(const std::string& name) {
        // Waits for a frame first, so the picture shows the state the test has just reached and
        // not the one before it.
        harness->waitForNextFrame();
        harness->savePng(kArtifacts / (name + ".png"));
    }

    // Declared first and therefore destroyed last, after the widgets that need GTK. The temporary
    // directory follows it for the same reason: the database and preferences in it are released
    // earlier.
    std::unique_ptr<kestrova::testing::UiHarness> harness;
    kestrova::testing::TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<ConsentBackend> backend = std::make_shared<ConsentBackend>();
    std::shared_ptr<CloudAiAccountState> account =
        std::make_shared<CloudAiAccountState>(backend, nullptr);
    // What a fixture derived from this one adds to the container before it is made.
    std::vector<ProviderOverride> extraOverrides;
    std::unique_ptr<ProviderContainer> container;
    // Read through lambdas that capture the fixture. The provider keeps its computed value,
    // though, so a change made after the first read needs an invalidate() as well.
    bool cloudAvailable = false;
    // Made after GTK starts (the harness).
    std::unique_ptr<Gtk::Overlay> rootWidget;
    Gtk::Overlay& root() { return *rootWidget; }
    std::unique_ptr<Gtk::Box> row;
    std::unique_ptr<Gtk::Box> main;
    std::unique_ptr<AiChatFeature> feature;
    std::unique_ptr<AiChatPanel> docked;
    std::vector<std::string> toasts;
};

// Relies on the defaults: cloud AI is off and no model has been set up, so the panel offers the
// setup in its own body.
TEST_F(PanelWindow, SetupWizardStandsInPlaceWhileTheModelCannotAnswer) {
    makeFeature();
    EXPECT_EQ(docked->bodyName(), "setup");
    EXPECT_NE(gtk_test::findNamed(*docked, "ai-chat-setup"), nullptr);
    shoot("setup-wizard-in-place");
}

TEST_F(PanelWindow, APageOverTheHomeTakesTheChatAndGivesItBack) {
    // The docked panel draws the chat at this point, so the switch to the empty body below can
    // only come from the page.
    makeFeature();
    feature->openPage();
    ASSERT_TRUE(harness->runUntil([&] { return docked->bodyName() == "empty"; }))
        << "the column under the page draws an empty box";
    EXPECT_TRUE(feature->pageOpen());
    shoot("page-over-column");
    feature->closePage();
    ASSERT_TRUE(harness->runUntil([&] { return docked->bodyName() != "empty"; }));
    // The body name alone would also pass for a panel that shows something else, so the ownership
    // of the chat is checked as well.
    EXPECT_TRUE(feature->state().drawsChat(docked.get()));
}

TEST_F(PanelWindow, ReadyModelShowsRecentChatsThenTheConversationAndSendsFromTheComposer) {
    cloudAvailable = true;
    std::vector<std::string> sent;
    makeFeature();
    // Set after the panel was built, which works because the feature looks up send at the moment a
    // message goes out. The text is recorded and no model is called.
    feature->send = [&](std::shared_ptr<AiChatSessionController>, std::string text) {
        sent.push_back(std::move(text));
    };
    auto controller = feature->controller();
    ASSERT_NE(controller, nullptr);
    // The model has to be stored before refreshContent(), which makes the panel decide again
    // between setup and chat.
    runUntilComplete(controller->setChatModel(kDefaultCloudChatModelId));
    feature->state().refreshContent();
    ASSERT_TRUE(harness->runUntil([&] { return docked->bodyName() == "chat"; }));
    EXPECT_FALSE(docked->showsConversation());
    EXPECT_NE(gtk_test::findNamed(*docked, "ai-chat-stand-in-recent"), nullptr);
    shoot("docked-recent-chats");

    feature->newChat();
    ASSERT_TRUE(harness->runUntil([&] { return docked->showsConversation(); }));
    auto* entry = gtk_test::findOfType<Gtk::Entry>(
        *gtk_test::findNamed(*docked, "ai-chat-stand-in-composer"));
    ASSERT_NE(entry, nullptr);
    // Typing must reach the shared state at once, without a send, since other hosts of the chat
    // read the same text.
    entry->set_text("What did I plan for Tuesday?");
    EXPECT_EQ(feature->state().messageText(), "What did I plan for Tuesday?")
        << "every host shows the one message text";
    entry->activate();
    EXPECT_EQ(sent, std::vector<std::string>{"What did I plan for Tuesday?"});
    // Sending clears the shared draft, so the same text cannot go out twice and no host keeps
    // showing it.
    EXPECT_EQ(feature->state().messageText(), "");
    shoot("docked-conversation");
}

TEST_F(PanelWindow, ALaunchRequestOpensAFreshChatAboutTheNoteAndRevealsThePanel) {
    int revealed = 0;
    AiChatFeatureOptions options;
    // The reveal is only counted. The wait below asks for exactly one call, so a launch that
    // reveals the panel twice before the check would not pass.
    options.openAiSurface = [&] { ++revealed; };
    makeFeature(std::move(options));
    container->notifier(aiChatLaunchRequestProvider)
        ->request({.thoughtId = 5, .title = "Budget", .excerpt = " rent and food "});
    ASSERT_TRUE(harness->runUntil([&] { return revealed == 1; }));
    EXPECT_TRUE(docked->showsConversation());
    const auto controller = feature->controller();
    ASSERT_NE(controller, nullptr);
    // The excerpt arrives trimmed: " rent and food " became "rent and food", with the id and title
    // unchanged.
    EXPECT_EQ(controller->manualThoughtContext(),
              (std::vector<AiThoughtContextAttachment>{{5, "Budget", "rent and food"}}));
    // The request is taken off the provider once handled; left in place, it could open another
    // fresh chat when the provider is next read.
    EXPECT_EQ(container->read(aiChatLaunchRequestProvider), std::nullopt);
}

// The AI sheet over a note asks for the note's chat and reports what it shows while open, so
// reopening the note's sheet comes back to the same chat with its answers counted as seen.
TEST_F(PanelWindow, TheNoteSheetReturnsToTheNotesChatAndRemembersWhatItShowed) {
    makeFeature();
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chats (conversation_id, title, created_at, updated_at) VALUES "
        "('c-trip', 'Trip', 0, 0)",
        {}, {{"ai_chats", db::UpdateKind::insert}}));
    const std::int64_t first = addAnswer("c-trip", "Pack light.");
    const auto memory = container->read(thoughtAiChatMemoryProvider);
    // Remembers the chat without a seen answer, so the record checked later can only have got its
    // answer id from the sheet's report.
    memory->remember(5, "c-trip");
    std::vector<thought_editor::ThoughtAiReport> reports;
    // Each report is recorded for the checks and also written to the memory, so the test follows
    // the whole path from what the sheet shows to what the note remembers.
    auto openSheet = [&](std::int64_t thoughtId) {
        return std::make_unique<thought_editor::ThoughtAiSheetChat>(
            *container, thought_editor::ThoughtAiSheetNote{thoughtId, "Trip plan", "Lisbon"},
            [&](const thought_editor::ThoughtAiReport& shown) {
                reports.push_back(shown);
                thought_editor::rememberThoughtAiReport(*container, shown);
            });
    };

    auto sheet = openSheet(5);
    // Being presented is not enough: the messages are read asynchronously, and earlier reports may
    // lack the answer id.
    ASSERT_TRUE(harness->runUntil([&] {
        return sheet->presented() && !reports.empty() && reports.back().answerId == first;
    })) << "the sheet reports the note's chat once its messages are read";
    EXPECT_EQ(feature->controller()->conversationId(), "c-trip");
    EXPECT_EQ(reports.back().conversationId, "c-trip");
    // The memory now holds the answer as well, which marks it as seen for note 5.
    EXPECT_EQ(memory->recordOf(5), (ThoughtAiChatRecord{"c-trip", first}));

    const std::int64_t second = addAnswer("c-trip", "Take a jacket.");
    ASSERT_TRUE(harness->runUntil([&] { return reports.back().answerId == second; }))
        << "an answer arriving while the sheet is open counts as seen";
    EXPECT_EQ(memory->recordOf(5), (ThoughtAiChatRecord{"c-trip", second}));

    sheet.reset();
    // The count is taken after the sheet has gone, so reports made while it was closing are not
    // mistaken for late ones.
    const auto reported = reports.size();
    // The third answer is written with no sheet open, so nothing may count it as seen.
    addAnswer("c-trip", "And an umbrella.");
    harness->waitForNextFrame();
    EXPECT_EQ(reports.size(), reported) << "a closed sheet reports nothing";

    // A note without a chat gets a fresh one about itself and remembers nothing yet.
    auto other = openSheet(6);
    ASSERT_TRUE(harness->runUntil([&] { return other->presented(); }));
    EXPECT_NE(feature->controller()->conversationId(), std::optional<std::string>("c-trip"));
    EXPECT_EQ(feature->controller()->manualThoughtContext(),
              (std::vector<AiThoughtContextAttachment>{{6, "Trip plan", "Lisbon"}}));
    EXPECT_EQ(memory->recordOf(6), std::nullopt);
    // The second sheet is closed before the first note's sheet opens again, so the two do not
    // compete for the one current chat.
    other.reset();

    // Back on the first note, its chat comes back.
    sheet = openSheet(5);
    ASSERT_TRUE(harness->runUntil([&] { return sheet->presented(); }));
    EXPECT_EQ(feature->controller()->conversationId(), "c-trip");
}

// The consent row follows the account under the send gate's rule, and the switch goes through
// the panel's flow, settling back to the account's answer once the flow is done.
TEST_F(PanelWindow, TheHeaderOpensTheChatSettingsAndTheOpenConversationsMenu) {
    cloudAvailable = true;
    int settingsOpened = 0;
    std::vector<AiConversationMenuAction> chosen;
    AiChatFeatureOptions options;
    // Runs while the panel is being made and replaces two callbacks, so the clicks are recorded
    // instead of opening real dialogs.
    options.adjustCallbacks = [&](AiChatPanel&, AiChatViewCallbacks& callbacks) {
        callbacks.openSettings = [&] { ++settingsOpened; };
        callbacks.conversationAction = [&](AiConversationMenuAction a) { chosen.push_back(a); };
    };
    makeFeature(std::move(options));
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    feature->state().refreshContent();
    ASSERT_TRUE(harness->runUntil([&] { return docked->bodyName() == "chat"; }));
    auto* settings = gtk_test::findNamed<Gtk::Button>(*docked, "ai-chat-settings-button");
    auto* menuButton = gtk_test::findNamed<Gtk::Button>(*docked, "ai-chat-options-button");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(menuButton, nullptr);
    EXPECT_TRUE(settings->get_visible());
    EXPECT_EQ(settings->get_tooltip_text(), "AI settings");
    // The button exists from the start and is only hidden, so the pointer found here still serves
    // after a conversation opens.
    EXPECT_FALSE(menuButton->get_visible()) << "no conversation is open";
    settings->clicked();
    EXPECT_EQ(settingsOpened, 1);

    // The menu belongs to stored conversations, so the chat needs its row in ai_chats before it is
    // opened.
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chats (conversation_id, title, created_at, updated_at) VALUES "
        "('c-menu', 'Trip', 0, 0)",
        {}, {{"ai_chats", db::UpdateKind::insert}}));
    feature->openConversation("c-menu");
    ASSERT_TRUE(harness->runUntil([&] { return menuButton->get_visible(); }))
        << "an open stored conversation has its menu";
    EXPECT_EQ(menuButton->get_tooltip_text(), "Chat options");
    menuButton->clicked();
    ASSERT_TRUE(harness->runUntil([&] { return docked->optionsMenu() != nullptr; }));
    // The order of the entries matters here, because the test picks one by position: index 2 is
    // the third.
    const auto items = docked->optionsMenu()->get_children();
    // Rename, Pin (the chat is not pinned: no Unpin beside it), Chat settings, Archive, Delete.
    ASSERT_EQ(items.size(), 5u);
    shoot("docked-chat-options");
    // The third entry is "Chat settings".
    static_cast<Gtk::MenuItem*>(items[2])->activate();
    docked->optionsMenu()->popdown();
    // Waits instead of checking at once, since the chosen action may be delivered only after the
    // menu has closed.
    ASSERT_TRUE(harness->runUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen,
              std::vector<AiConversationMenuAction>{AiConversationMenuAction::editModelSettings});
}

// A build that runs models on this device, none of them installed yet.
struct OfflineSuggestionPanel : PanelWindow {
    void SetUp() override {
        // Must be filled before PanelWindow::SetUp(), which copies the list into the container it
        // builds.
        extraOverrides = {
            llamaAvailableProvider.overrideWith([](Ref&) { return true; }),
            anyLocalChatModelInstalledProvider.overrideWith([](Ref&) { return false; })};
        PanelWindow::SetUp();
    }
};

// "Add one" of the offline suggestion under a cloud model opens the chat settings, where the
// on-device models are chosen and downloaded.
TEST_F(OfflineSuggestionPanel, AddOneOpensTheChatSettings) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    cloudAvailable = true;
    int settingsOpened = 0;
    AiChatFeatureOptions options;
    options.adjustCallbacks = [&](AiChatPanel&, AiChatViewCallbacks& callbacks) {
        callbacks.openSettings = [&] { ++settingsOpened; };
    };
    makeFeature(std::move(options));
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    feature->state().refreshContent();
    // Found inside the wait because the suggestion appears only after the model checks have
    // finished. Mapped is required, since a pointer click needs a button that is really on screen.
    Gtk::Button* add = nullptr;
    ASSERT_TRUE(harness->runUntil([&] {
        add = gtk_test::findNamed<Gtk::Button>(*docked, "ai-chat-offline-add-button");
        return add && add->get_mapped();
    }));
    ASSERT_NE(labelWithText(*docked, "Add on-device AI to keep chatting offline."), nullptr);
    shoot("docked-offline-suggestion");
    // The account's reads and the model checks go on rebuilding the panel: the click still lands.
    gtk_test::clickCentre(GTK_WIDGET(add->gobj()));
    // The click is a real pointer press and release, so the counter moves only if both landed on
    // the same living button.
    ASSERT_TRUE(harness->runUntil([&] { return settingsOpened == 1; }));
    // The same pointer after the rebuilds shows that the panel kept its button instead of making a
    // new one.
    EXPECT_EQ(gtk_test::findNamed<Gtk::Button>(*docked, "ai-chat-offline-add-button"), add);
}

TEST_F(PanelWindow, TheBackButtonMarksAReplyWaitingInAnotherListedChat) {
    cloudAvailable = true;
    makeFeature();
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    // Three chats: the one to open, another listed one, and an archived one. Only the middle one
    // may mark the back button.
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chats (conversation_id, title, created_at, updated_at, archived) VALUES "
        "('c-open', 'Trip', 0, 0, 0), ('c-other', 'Garden', 0, 0, 0), ('c-old', 'Old', 0, 0, 1)",
        {}, {{"ai_chats", db::UpdateKind::insert}}));
    const auto unread = container->read(aiChatUnreadRepliesProvider);
    // Marked before anything is opened, so a count that included archived chats would already show
    // the dot.
    unread->markUnread("c-old", 3);  // archived: not listed
    feature->openConversation("c-open");
    ASSERT_TRUE(harness->runUntil([&] { return docked->showsConversation(); }));
    auto* back = gtk_test::findNamed<Gtk::Button>(*docked, "ai-chat-back-button");
    ASSERT_NE(back, nullptr);

    unread->markUnread("c-other", 5);
    // The dot follows the unread store while the conversation stays open; no reopening or refresh
    // is asked for.
    ASSERT_TRUE(harness->runUntil([&] { return docked->showsReplyDot(); }));
    // The dot is only visual, so the same news has to be in the accessible description for screen
    // readers.
    EXPECT_EQ(std::string(back->get_accessible()->get_description()),
              "Reply waiting in another chat");
    shoot("docked-reply-waiting-elsewhere");
    // The archived chat's reply, still unread, does not mark it.
    unread->markRead("c-other");
    ASSERT_TRUE(harness->runUntil([&] { return !docked->showsReplyDot(); }));
    EXPECT_EQ(std::string(back->get_accessible()->get_description()), "");
    // The archived chat is still unread at the end, which shows that the dot went because the chat
    // is not listed and not because its mark was lost.
    EXPECT_TRUE(unread->contains("c-old"));
}

// A reply cut off by a crash comes back with the working line its run saved; discarding it from
// the panel ends that line with the run instead of leaving it spinning and counting.
TEST_F(PanelWindow, DiscardingAnInterruptedReplyStopsItsWorkingLine) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "needs XTEST";
    }
    cloudAvailable = true;
    makeFeature();
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chats (conversation_id, title, created_at, updated_at, archived) VALUES "
        "('c1', 'Week', 0, 0, 0)",
        {}, {{"ai_chats", db::UpdateKind::insert}}));
    // A row left in status streaming is what a crash leaves behind. The id read next ties the
    // checkpoint to this very message.
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, status, "
        "created_at, updated_at) VALUES ('c1', 'assistant', 'Mon', '[]', 'streaming', 1, 1)",
        {}, {{"ai_chat_messages", db::UpdateKind::insert}}));
    const auto replyId = db::readAs<std::int64_t>(
        runUntilComplete(database->customSelect("SELECT max(id) FROM ai_chat_messages"))
            .at(0)
            .value(0));
    feature->openConversation("c1");
    ASSERT_TRUE(harness->runUntil([&] { return docked->showsConversation(); }));
    const auto controller = feature->controller();
    ASSERT_TRUE(harness->runUntil([&] { return controller->conversationId() == "c1"; }));

    // A separate notifier, used only to produce the working state that a run would have saved. The
    // container's own sessions know nothing of it until the restore below.
    AiTaskSessionNotifier crashed{AiTaskOrchestrator()};
    crashed.start("c1", "Plan my week");
    AiTurnCheckpointFields f;
    f.conversationId = "c1";
    f.turnId = "old:1";
    // The checkpoint keeps the message id as text, while the table uses an integer.
    f.replyMessageId = std::to_string(replyId);
    f.status = AiTurnCheckpointStatus::paused;
    f.createdAt = aiTimeFromMillis(1000);
    f.updatedAt = aiTimeFromMillis(1000);
    f.request = freezeAiCheckpointJson(Json{{"prompt", "Plan my week"}});
    f.runnerState =
        freezeAiCheckpointJson(Json{{"working", AiTaskSession::toJson(crashed.value())}});
    f.revision = 1;
    const AiTurnCheckpoint saved(f);
    // Stored as well as handed to the controller, so that the saved run and the one on screen
    // agree, as they would after a restart.
    runUntilComplete(container->read(aiTurnCheckpointStoreProvider)->save(saved, {}, {}, {}, {}));
    // Brings the working line back before the notice is raised by adoptRecovery(), so the test
    // starts with both on screen.
    controller->restoreTaskSession(saved);
    // Building the notice packs each of its parts once: GTK refuses (with a critical) a child
    // packed again while it has its parent.
    int gtkCriticals = 0;
    const guint criticalHandler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
            ++*static_cast<int*>(count);
            ADD_FAILURE() << message;
        },
        &gtkCriticals);
    controller->adoptRecovery(saved, "Interrupted.");

    const auto sessions = container->read(aiTaskSessionsProvider);
    // Computed anew at each call from the current session value and time, so the same lambda can
    // later show that the line has stopped.
    const auto working = [&] { return workingCardModel(sessions->value("c1"), DateTime::now()); };
    ASSERT_TRUE(working().status && working().status->running) << "the restored line counts";
    Gtk::Button* discard = nullptr;
    ASSERT_TRUE(harness->runUntil([&] {
        auto* box = gtk_test::findNamed(*docked, "ai-chat-interrupted");
        // Looked up again on each pass, because the box may appear before its buttons do. The
        // result stays null until both exist.
        discard = box ? buttonLabelled(*box, "Discard interrupted run") : nullptr;
        return discard && discard->get_mapped();
    }));
    g_log_remove_handler("Gtk", criticalHandler);
    EXPECT_EQ(gtkCriticals, 0);
    shoot("docked-interrupted-reply");
    // The chat's rows coming in again (any write to them) leave the notice's buttons in place: a
    // button replaced between the press and the release takes no click.
    GtkWidget* shownDiscard = GTK_WIDGET(discard->gobj());
    // GObject sets this variable to null when the button is destroyed, so the check after the rows
    // return can tell a kept button from a replaced one without touching freed memory.
    g_object_add_weak_pointer(G_OBJECT(shownDiscard), reinterpret_cast<gpointer*>(&shownDiscard));
    runUntilComplete(database->customUpdate(
        "UPDATE ai_chat_messages SET content = 'Mon.' WHERE id = " + std::to_string(replyId), {},
        {{"ai_chat_messages", db::UpdateKind::update}}));
    // The changed text is the signal that the reload has really happened; without this wait the
    // button check could pass before anything was rebuilt.
    ASSERT_TRUE(harness->runUntil([&] {
        for (const auto& message : controller->messages()) {
            if (message.content == "Mon.") {
                return true;
            }
        }
        return false;
    })) << "the rows never came in again";
    ASSERT_NE(shownDiscard, nullptr) << "the notice was built again and its button replaced";
    // Detached before the click, since discarding may destroy the button and later teardown surely
    // does. Left registered, GObject would write null into a local variable that no longer exists.
    g_object_remove_weak_pointer(G_OBJECT(shownDiscard),
                                 reinterpret_cast<gpointer*>(&shownDiscard));
    gtk_test::clickCentre(shownDiscard);
    // Three things have to end together: the pending recovery, the controller's activity and the
    // working line. Waiting for just one could leave the others running unnoticed.
    ASSERT_TRUE(harness->runUntil([&] {
        return !controller->pendingRecovery() && controller->isIdle() &&
               !(working().status && working().status->running);
    }));
    EXPECT_FALSE(controller->isGenerating());
    EXPECT_FALSE(controller->isSending());
    EXPECT_FALSE(controller->recoveryReason());
    // A discarded run must not be recorded as a success, even though its line has stopped.
    EXPECT_NE(sessions->value("c1")->state, AiTaskState::done) << "cancelled, not finished";
    auto* box = gtk_test::findNamed(*docked, "ai-chat-interrupted");
    // Either outcome will do: the notice may be removed or merely hidden.
    EXPECT_TRUE(!box || !box->get_visible());
    // The stored row has to change too; still marked streaming, it would look like an interrupted
    // reply again at the next start.
    EXPECT_EQ(db::readAs<std::string>(
                  runUntilComplete(
                      database->customSelect("SELECT status FROM ai_chat_messages WHERE id = " +
                                             std::to_string(replyId)))
                      .at(0)
                      .value(0)),
              "cancelled");
}

// Walks the consent row through its life: hidden for an on-device model, hidden until the account
// has answered, then following that answer. Afterwards it tries the switch and takes cloud AI
// away.
TEST_F(PanelWindow, TheConsentRowShowsTheAccountsApprovalWhileACloudModelAnswers) {
    cloudAvailable = true;
    std::vector<bool> asked;
    AiChatFeatureOptions options;
    options.adjustCallbacks = [&](AiChatPanel&, AiChatViewCallbacks& callbacks) {
        // Only records the wish and changes nothing on the account, as when the user declines in
        // the dialog.
        callbacks.switchCloudConsent = [&](bool on) -> Task<void> {
            asked.push_back(on);
            co_return;  // declined: the account stays as it was
        };
    };
    makeFeature(std::move(options));
    auto& row = docked->consentRow();
    EXPECT_FALSE(row.get_visible()) << "an on-device model keeps the chat here";
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    feature->state().refreshContent();
    // Showing the row now would present an unknown consent as a refusal.
    EXPECT_FALSE(row.get_visible()) << "no consent state read yet";

    struct Case {
        bool accepted;
        const char* version;
        bool approved;
    };
    // Refused, accepted for another document version, and accepted for the current one. Only the
    // last counts as approved, and it has to stay last: the switch test below needs an approving
    // account.
    for (const Case& c : {Case{false, kCurrentCloudAiConsentVersion, false},
                          Case{true, "2026-11-02", false}, Case{true, "2026-11-03", true}}) {
        backend->accepted = c.accepted;
        backend->version = c.version;
        // The fields of the backend have no effect until the account reads them again through this
        // call.
        runUntilComplete(account->refreshConsent());
        ASSERT_TRUE(harness->runUntil([&] { return row.get_visible(); }));
        EXPECT_EQ(row.approved(), c.approved) << c.version;
        auto* toggle = gtk_test::findOfType<Gtk::Switch>(row);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->get_active(), c.approved);
    }
    shoot("docked-consent-row");

    auto* toggle = gtk_test::findOfType<Gtk::Switch>(row);
    toggle->set_active(false);
    // Waits for the request and also for the end of the flow, since the switch returns to the
    // account's answer only then.
    ASSERT_TRUE(harness->runUntil([&] { return !asked.empty() && !row.switching(); }));
    // Exactly one entry: setting the switch back by code must not start a second request.
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_TRUE(toggle->get_active()) << "the account still approves";

    cloudAvailable = false;
    // Changing the flag alone is not noticed, because the provider has cached its value.
    // Invalidating it makes the row's condition be worked out again.
    container->invalidate(cloudAiAvailableProvider);
    ASSERT_TRUE(harness->runUntil([&] { return !row.get_visible(); }));
}

// A note dragged from the note list onto the panel's composer (a real pointer drag over the
// message field) joins the chat's context through the panel's send flow.
// Text dragged onto the field afterwards still lands in it as text.
TEST_F(PanelWindow, ANoteDraggedOntoThePanelsComposerJoinsTheChatContext) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    cloudAvailable = true;
    std::shared_ptr<AiChatSendFlow> flow;
    AiChatFeatureOptions options;
    options.views.composer = [](const AiChatViewCallbacks& callbacks) {
        return makeAiChatComposer(callbacks);
    };
    options.adjustCallbacks = [&](AiChatPanel&, AiChatViewCallbacks& callbacks) {
        AiChatSendDeps deps;
        // Looks the controller up at each use. It cannot be captured here, because this runs while
        // the feature is still being built and the chat can change later.
        deps.currentSession = [this] { return feature->controller(); };
        deps.toast = [this](const std::string& m, bool) { toasts.push_back(m); };
        // Gives note 7 the label "Plans" without a row in the database; the toast checked below
        // takes its text from here.
        deps.thoughtLabelSource = [](std::int64_t) -> Task<std::optional<AiThoughtLabelSource>> {
            co_return AiThoughtLabelSource{"Plans", std::nullopt, ""};
        };
        flow = std::make_shared<AiChatSendFlow>(deps);
        bindAiChatSendCallbacks(callbacks, flow, nullptr);
    };
    // The home's note list stands in as the drag source.
    Gtk::EventBox source;
    Gtk::Label sourceLabel("Plans (drag me)");
    source.add(sourceLabel);
    // Offers the note format within this application only, with the move action, so the composer
    // must accept a drag that is not a plain text copy.
    source.drag_source_set({Gtk::TargetEntry(notes::kNoteDragTarget, Gtk::TARGET_SAME_APP, 0)},
                           Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    source.signal_drag_data_get().connect(
        [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            const std::string text = notes::encodeNoteDragIds({7});
            // 8 is the size of one unit in bits, so the data goes over as bytes. GTK copies them,
            // so the local string may end with the handler.
            data.set(notes::kNoteDragTarget, 8, reinterpret_cast<const guint8*>(text.data()),
                     static_cast<int>(text.size()));
        });
    Gtk::EventBox textSource;
    Gtk::Label textLabel("milk and eggs (drag me)");
    textSource.add(textLabel);
    // Offers two common text formats, as other applications do. The note handling must not swallow
    // such a drag.
    textSource.drag_source_set({Gtk::TargetEntry("UTF8_STRING"), Gtk::TargetEntry("text/plain")},
                               Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
    textSource.signal_drag_data_get().connect([](const Glib::RefPtr<Gdk::DragContext>&,
                                                 Gtk::SelectionData& data, guint,
                                                 guint) { data.set_text("milk and eggs"); });
    auto* sources = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 40);
    sources->pack_start(source, Gtk::PACK_SHRINK);
    sources->pack_start(textSource, Gtk::PACK_SHRINK);
    // A fixed size makes the press at (60, 40) and the moves up to x = 120 land inside the source.
    source.set_size_request(200, 120);
    textSource.set_size_request(200, 120);
    // Packed before makeFeature(), which shows the whole tree at once.
    main->pack_start(*sources, Gtk::PACK_EXPAND_WIDGET);
    makeFeature(std::move(options));
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    feature->newChat();
    ASSERT_TRUE(harness->runUntil([&] { return docked->showsConversation(); }));
    // Uses the text view when there is one, and otherwise the composer as a whole, so the drag
    // always has a widget to aim at.
    Gtk::Widget& field = [&]() -> Gtk::Widget& {
        auto* text = gtk_test::findOfType<Gtk::TextView>(docked->composerWidget());
        return text != nullptr ? static_cast<Gtk::Widget&>(*text) : docked->composerWidget();
    }();
    ASSERT_TRUE(harness->runUntil([&] { return field.get_mapped(); }));

    // Press on a source, move past the drag threshold onto the message field; no release yet.
    auto dragOntoField = [&](Gtk::Widget& source) {
        GtkWidget* from = GTK_WIDGET(source.gobj());
        GtkWidget* to = GTK_WIDGET(field.gobj());
        gtk_test::pointerTo(from, 60, 40);
        gtk_test::button(true);
        // Six moves of 10 pixels, from x = 70 to 120. A single jump could leave the source before
        // GTK has recognised a drag.
        for (int step = 1; step <= 6; ++step) {
            gtk_test::pointerTo(from, 60 + step * 10, 40);
        }
        // Moves on across the field instead of stopping at its edge, so the target gets several
        // motion events while the button is still held.
        for (int step = 0; step <= 6; ++step) {
            gtk_test::pointerTo(to, 20 + step * 10, field.get_allocated_height() / 2);
        }
    };
    dragOntoField(source);
    // Searches afresh each time and requires the pill to be mapped, because a hidden label in the
    // tree would be found as well.
    auto pillShown = [&] {
        auto* pill = labelWithText(docked->composerWidget(), kDropThoughtPill);
        return pill != nullptr && pill->get_mapped();
    };
    ASSERT_TRUE(harness->runUntil(pillShown)) << "the composer shows it takes the note";
    shoot("composer-drop-hover");
    gtk_test::button(false);
    // The drop is handled asynchronously: the data is requested from the source, decoded and given
    // its label before the context changes.
    ASSERT_TRUE(harness->runUntil([&] {
        return feature->controller() && !feature->controller()->manualThoughtContext().empty();
    }));
    // The id made the whole trip from encodeNoteDragIds() at the source through the drop to the
    // session.
    EXPECT_EQ(feature->controller()->manualThoughtContext()[0].thoughtId, 7);
    EXPECT_EQ(toasts, std::vector<std::string>{"Added to chat context: Plans"});
    EXPECT_FALSE(pillShown()) << "the hint ends with the drop";

    // Text dragged onto the field still lands in it as text.
    dragOntoField(textSource);
    gtk_test::button(false);
    auto* text = dynamic_cast<Gtk::TextView*>(&field);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(harness->runUntil([&] {
        return text->get_buffer()->get_text().find("milk and eggs") != Glib::ustring::npos;
    }));
    // Still one entry, so the text went into the field only and was not taken for a second note.
    EXPECT_EQ(feature->controller()->manualThoughtContext().size(), 1u);
}

// Files dragged in from a file manager: while they are over the message field the composer says
// images are taken, and on release the local image becomes a pending attachment while the web
// address among them, which cannot be opened here, is logged and skipped.
TEST_F(PanelWindow, ImageFilesDraggedOntoTheComposerAreAttached) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    cloudAvailable = true;
    std::vector<std::string> logged;
    // Replaces the global sink for the length of the test. The lambda refers to the local vector,
    // so the earlier sink has to be put back before that vector goes.
    const DebugLogSink previousSink =
        setDebugLogSink([&logged](const DebugLogEntry& entry) { logged.push_back(entry.message); });
    kestrova::testing::TempDir files;
    const auto photo = files.path() / "photo.png";
    {
        std::ofstream out(photo, std::ios::binary);
        // The length is given because the literal contains zero bytes; without it the string would
        // stop at the first one, after 8 bytes instead of 16.
        out << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }
    std::shared_ptr<AiChatSendFlow> flow;
    AiChatFeatureOptions options;
    options.views.composer = [](const AiChatViewCallbacks& callbacks) {
        return makeAiChatComposer(callbacks);
    };
    options.adjustCallbacks = [&](AiChatPanel&, AiChatViewCallbacks& callbacks) {
        AiChatSendDeps deps;
        deps.currentSession = [this] { return feature->controller(); };
        deps.toast = [this](const std::string& m, bool) { toasts.push_back(m); };
        flow = std::make_shared<AiChatSendFlow>(deps);
        bindAiChatSendCallbacks(callbacks, flow, nullptr);
    };
    // The file manager stands in as the drag source.
    Gtk::EventBox source;
    Gtk::Label sourceLabel("photo.png (drag me)");
    source.add(sourceLabel);
    source.drag_source_set({Gtk::TargetEntry("text/uri-list")}, Gdk::BUTTON1_MASK,
                           Gdk::ACTION_COPY);
    // One local file and one web address in the same drop, so the test shows that the entry which
    // fails does not stop the other.
    const std::vector<Glib::ustring> uris = {Glib::filename_to_uri(photo.string()),
                                             "https://example.com/remote.png"};
    source.signal_drag_data_get().connect([&uris](const Glib::RefPtr<Gdk::DragContext>&,
                                                  Gtk::SelectionData& data, guint,
                                                  guint) { data.set_uris(uris); });
    source.set_size_request(200, 120);
    main->pack_start(source, Gtk::PACK_EXPAND_WIDGET);
    makeFeature(std::move(options));
    // The attachment goes to the feature's current session, so the model is set and a new chat is
    // open before the drag begins.
    runUntilComplete(feature->controller()->setChatModel(kDefaultCloudChatModelId));
    feature->newChat();
    ASSERT_TRUE(harness->runUntil([&] { return docked->showsConversation(); }));
    auto* field = gtk_test::findOfType<Gtk::TextView>(docked->composerWidget());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(harness->runUntil([&] { return field->get_mapped(); }));

    GtkWidget* from = GTK_WIDGET(source.gobj());
    GtkWidget* to = GTK_WIDGET(field->gobj());
    gtk_test::pointerTo(from, 60, 40);
    gtk_test::button(true);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(from, 60 + step * 10, 40);
    }
    for (int step = 0; step <= 6; ++step) {
        gtk_test::pointerTo(to, 20 + step * 10, field->get_allocated_height() / 2);
    }
    // Takes the text as a parameter, because this test has to tell the image hint from the note
    // hint.
    auto pillShown = [&](const char* text) {
        auto* pill = labelWithText(docked->composerWidget(), text);
        return pill != nullptr && pill->get_mapped();
    };
    ASSERT_TRUE(harness->runUntil([&] { return pillShown(kDropImagesPill); }))
        << "the composer shows it takes images";
    EXPECT_FALSE(pillShown(kDropThoughtPill));
    shoot("composer-image-drop-hover");
    gtk_test::button(false);
    // Size must be exactly 1, so the web address may not leave a second, broken attachment. The
    // last toast is added to the message only if the wait fails.
    ASSERT_TRUE(harness->runUntil([&] {
        return feature->controller()->pendingAttachments().size() == 1u;
    })) << (toasts.empty() ? "" : toasts.back());
    EXPECT_EQ(feature->controller()->pendingAttachments()[0].label, "photo.png");
    EXPECT_FALSE(pillShown(kDropImagesPill)) << "the hint ends with the drop";
    // Put back before the log is checked, so nothing is added to logged while the loop below walks
    // through it.
    setDebugLogSink(previousSink);
    // Where debug logging is off the sink receives nothing, so the line checks apply only to
    // builds that log.
    if (debugLogEnabled()) {
        // Only the drop's own lines: the database's first open may log meanwhile (a slower
        // build opens it while the drag runs).
        std::string all;
        std::vector<std::string> dropLines;
        for (const std::string& line : logged) {
            all += "\n  " + line;
            if (line.find("dropped item") != std::string::npos) {
                dropLines.push_back(line);
            }
        }
        ASSERT_EQ(dropLines.size(), 1u) << all;
        EXPECT_TRUE(dropLines[0].starts_with("Failed to open dropped item reader: "))
            << dropLines[0];
        EXPECT_NE(dropLines[0].find("https://example.com/remote.png"), std::string::npos)
            << dropLines[0];
    }
    // The skipped address is reported in the log alone, without bothering the user. The streamed
    // front() is evaluated only on failure, when the list has an entry.
    EXPECT_TRUE(toasts.empty()) << toasts.front();
}

// The note's edge glow: an answer the note has not seen is unread until it is seen, and a
// streaming answer shows working only while its conversation runs.
TEST_F(PanelWindow, TheNotesChatStatusFollowsItsRememberedConversation) {
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chats (conversation_id, title, created_at, updated_at) VALUES "
        "('c-glow', 'Glow', 0, 0)",
        {}, {{"ai_chats", db::UpdateKind::insert}}));
    const std::int64_t seen = addAnswer("c-glow", "Seen already.");
    std::vector<std::pair<bool, bool>> shown;
    thought_editor::ThoughtAiChatStatus status(
        *container, 9, [&](bool working, bool unread) { shown.emplace_back(working, unread); });
    // Reported during construction already, before any frame, so the note does not have to wait to
    // learn its first state.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(false, false)) << "a note without a chat";

    const auto memory = container->read(thoughtAiChatMemoryProvider);
    // Remembered together with the seen answer, so the older message does not count as unread;
    // only the next one does.
    memory->remember(9, "c-glow", seen);
    const std::int64_t fresh = addAnswer("c-glow", "Something new.");
    ASSERT_TRUE(harness->runUntil([&] { return shown.back() == std::make_pair(false, true); }))
        << "a new complete answer waits";
    memory->markSeen("c-glow", fresh);
    ASSERT_TRUE(harness->runUntil([&] { return shown.back() == std::make_pair(false, false); }));

    // Registered before the streaming row is written. Both are needed for working to be true, as
    // the unregistering below shows.
    container->notifier(aiActiveConversationRunsProvider)->registerRun("c-glow", "run-1");
    runUntilComplete(database->customUpdate(
        "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, status, "
        "created_at, updated_at) VALUES ('c-glow', 'assistant', '', '[]', 'streaming', 0, 5)",
        {}, {{"ai_chat_messages", db::UpdateKind::insert}}));
    ASSERT_TRUE(harness->runUntil([&] { return shown.back() == std::make_pair(true, false); }));
    container->notifier(aiActiveConversationRunsProvider)->unregisterRun("c-glow", "run-1");
    ASSERT_TRUE(harness->runUntil([&] { return shown.back() == std::make_pair(false, false); }))
        << "a streaming row of a run that ended (a crash left it) is not work";
    // The same leftover row counts again as soon as a run is registered, whatever the name of that
    // run.
    container->notifier(aiActiveConversationRunsProvider)->registerRun("c-glow", "run-2");
    ASSERT_TRUE(harness->runUntil([&] { return shown.back() == std::make_pair(true, false); }));
    memory->remember(9, std::nullopt);
    ASSERT_TRUE(harness->runUntil([&] { return shown.back() == std::make_pair(false, false); }))
        << "a note that forgot its chat shows nothing";
}

// Reverses the usual order of destruction: the feature goes first, while the panel is still in the
// window.
TEST_F(PanelWindow, APanelOutlivingItsFeatureLetsGoOfIt) {
    makeFeature();
    feature.reset();  // at exit the wiring goes before the home's tree
    EXPECT_FALSE(docked->live());
    // Lets the panel be laid out and drawn once without its feature, which would bring out a
    // callback that still reaches for it.
    harness->waitForNextFrame();
    docked.reset();
}

TEST_F(PanelWindow, ReplyNoticeLeavesSevenSecondsLaterOnAManualClock) {
    makeFeature();
    // The seven seconds run on this clock, while the fades run on real frames. That is why the
    // test advances one and waits for the other.
    auto clock = std::make_shared<ManualTimerSource>();
    auto notices = std::make_shared<AiReplyNoticeView>(clock);
    notices->setRoot(rootWidget.get());
    AiReplyNoticeController controller(notices);
    int opened = 0;
    controller.show(
        {"c1", "Trip to Lisbon", "Here is a three-day plan with the museums first.", true},
        [&] { ++opened; });
    ASSERT_TRUE(controller.shown());
    // Waits for the end of the entry fade, so the picture and the following steps see a fully
    // shown card.
    ASSERT_TRUE(harness->runUntil([&] {
        auto* card = gtk_test::findNamed(root(), "ai-reply-notice");
        return card && card->get_mapped() && card->get_opacity() > 0.99;
    }));
    shoot("reply-notice");
    // Stops 1 ms short of the 7000 ms limit; the next step crosses it.
    clock->advance(6999ms);
    EXPECT_TRUE(controller.shown());
    clock->advance(1ms);
    ASSERT_TRUE(harness->runUntil([&] { return !controller.shown(); }))
        << "the exit fade ends in removal";
    EXPECT_EQ(gtk_test::findNamed(root(), "ai-reply-notice"), nullptr);
    // Leaving by the timer must not count as opening the chat.
    EXPECT_EQ(opened, 0);
}

TEST_F(PanelWindow, ReplyNoticeCloseButtonDismissesWithoutOpeningTheChat) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "needs XTEST";
    }
    makeFeature();
    // Its clock is never advanced, so the notice cannot time out and only the click can remove it.
    auto notices = std::make_shared<AiReplyNoticeView>(std::make_shared<ManualTimerSource>());
    notices->setRoot(rootWidget.get());
    AiReplyNoticeController controller(notices);
    int opened = 0;
    controller.show({"c1", "Trip to Lisbon", "A plan.", true}, [&] { ++opened; });
    AiNoticeCloseButton* close = nullptr;
    // The button sits inside the card, so the card is looked up first. Full opacity matters as
    // well: the click should meet a card that has settled.
    ASSERT_TRUE(harness->runUntil([&] {
        auto* card = gtk_test::findNamed(root(), "ai-reply-notice");
        close = card ? gtk_test::findOfType<AiNoticeCloseButton>(*card) : nullptr;
        return close && close->get_mapped() && card->get_opacity() > 0.99;
    }));
    EXPECT_EQ(close->get_accessible()->get_name(), "Dismiss");
    gtk_test::clickCentre(GTK_WIDGET(close->gobj()));
    ASSERT_TRUE(harness->runUntil([&] { return !controller.shown(); }));
    EXPECT_EQ(opened, 0) << "the close button's click must not reach the card under it";
}

// The card is a button on the dark anodised face: it gives way under a held press (shrinks, or
// dims under reduced motion), opens the chat on release, and reads alike in both themes.
TEST_F(PanelWindow, ReplyNoticeGivesWayUnderAPressAndOpensOnRelease) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "needs XTEST";
    }
    makeFeature();
    auto notices = std::make_shared<AiReplyNoticeView>(std::make_shared<ManualTimerSource>());
    notices->setRoot(rootWidget.get());
    AiReplyNoticeController controller(notices);
    struct Walk {
        design::AppThemeMode mode;
        int width;
        bool panelLayout;
        const char* name;
    };
    // Two themes at two widths. The notice is told to use the panel layout at 1600 pixels only, so
    // both of its layouts are pictured light and dark.
    for (const Walk& walk : {Walk{design::AppThemeMode::softWhite, 500, false, "light-500"},
                             Walk{design::AppThemeMode::softDark, 500, false, "dark-500"},
                             Walk{design::AppThemeMode::softWhite, 1600, true, "light-1600"},
                             Walk{design::AppThemeMode::softDark, 1600, true, "dark-1600"}}) {
        SCOPED_TRACE(walk.name);
        design::ThemeRuntime::instance().apply(walk.mode, false);
        harness->window().resize(walk.width, 640);
        // A resize is only a request to the window system, so the test waits until the window
        // really has that width.
        ASSERT_TRUE(harness->runUntil([&] { return harness->window().get_width() == walk.width; }));
        controller.show({"c1", "Trip to Lisbon", "Here is a three-day plan with the museums first.",
                         walk.panelLayout},
                        [] {});
        Gtk::Widget* card = nullptr;
        ASSERT_TRUE(harness->runUntil([&] {
            card = gtk_test::findNamed(root(), "ai-reply-notice");
            return card && card->get_mapped() && card->get_opacity() > 0.99;
        }));
        shoot("reply-notice-" + std::string(walk.name));
        // Removes the notice before the next round, so the lookup by name cannot find the card
        // drawn in the previous theme.
        controller.remove();
        ASSERT_TRUE(harness->runUntil([&] { return !controller.shown(); }));
    }

    int opened = 0;
    controller.show({"c1", "Trip to Lisbon", "A plan.", true}, [&] { ++opened; });
    Gtk::Widget* card = nullptr;
    design::PressableBox* press = nullptr;
    ASSERT_TRUE(harness->runUntil([&] {
        card = gtk_test::findNamed(root(), "ai-reply-notice");
        press = card ? gtk_test::findOfType<design::PressableBox>(*card) : nullptr;
        return press && press->get_mapped() && card->get_opacity() > 0.99;
    }));
    // The surface is searched for inside the pressable box, so it moves and dims together with the
    // press.
    ASSERT_NE(gtk_test::findOfType<design::AnodizedSurface>(*press), nullptr);
    // Off the close button: on the title.
    auto* title = labelWithText(*card, "Trip to Lisbon");
    ASSERT_NE(title, nullptr);
    // Aims at the title because the close button has its own click, which does not open the chat.
    gtk_test::pointerTo(GTK_WIDGET(title->gobj()), 4, title->get_allocated_height() / 2);
    gtk_test::button(true);
    EXPECT_TRUE(press->state().pressed());
    // EXPECT and not ASSERT: the test must go on to the release below, or the pointer button would
    // stay pressed for the tests that follow.
    EXPECT_TRUE(harness->runUntil([&] {
        return press->state().scale() < 0.99 || press->state().opacity() < 0.75;
    })) << "a held press shrinks the card, or dims it under reduced motion";
    EXPECT_EQ(opened, 0) << "the press alone opens nothing";
    gtk_test::button(false);  // the card goes with the release: `press` is gone after this
    // Opening comes with the release and may take a few frames, hence the wait; the count of one
    // rules out a call for the press as well.
    ASSERT_TRUE(harness->runUntil([&] { return opened == 1; }));
}

}  // namespace
}  // namespace kestrova::ai
