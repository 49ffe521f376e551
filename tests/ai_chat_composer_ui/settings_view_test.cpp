// The chat settings view as real widgets: a dialog on a wide window and a page on a narrow one,
// the fallback model and what Save writes, the download gate of Save, a sensitive chat, Reset,
// the name's limit, Close and the own server's address.
#include <gtkmm/window.h>

#include "composer_rig.h"
#include "features/ai/chat/widgets/ai_chat_settings_view.h"

#include <gtkmm/dialog.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace kestrova::ai::testing {
namespace {

using Level = LocalModelCompatibilityLevel;
using DownloadStatus = LocalModelDownloadStatus;

// The sources handed to the view read these fields when they are called, not when the view is
// built. A test can therefore change status or cloud while the view is open, but it must then call
// view->refresh() to have the change shown.
class SettingsViewUi : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does,
        // so TearDown has to cope with a window and view that were never made.
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
        if (!gtk_test::hasXTest())
            GTEST_SKIP() << "the display has no XTEST";
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        // These are the two device models the view can choose from. A chat whose model is neither
        // of them, nor a usable cloud or server model, falls back to the first, which is the
        // recommended one.
        decisions = {
            {chatModelForId("gemma-4-e2b"), Level::recommended, "", 8192, true},
            {chatModelForId("k2-horizon-3.7b"), Level::availableWithWarning, "", 16384, true}};
    }
    // The view goes before the window that holds it, because the fixture owns it through its own
    // pointer and not through the container. The last pump lets GTK work off the events left by
    // the closing window before the next test opens one.
    void TearDown() override {
        view.reset();
        if (window)
            window->remove();
        window.reset();
        gtk_test::pump(50);
    }
    // The lambdas capture the fixture, so the returned sources must not be called after the test
    // has ended. Each call builds a fresh set, and whether effectiveModel is among them is settled
    // at that moment by serverModel.
    AiChatSettingsViewSources sources() {
        AiChatSettingsViewSources s;
        s.decisions = [this] { return decisions; };
        s.cloudAvailable = [this] { return cloud; };
        s.catalogueEmpty = [] { return false; };
        // Each model id gets the same status and the same 40 percent. A test cannot have one model
        // installed and another missing, so it steers the gate of Save for whichever model is
        // picked.
        s.downloadState = [this](const std::string& id) {
            LocalModelDownloadState state;
            state.modelId = id;
            state.status = status;
            state.percent = 40;
            return state;
        };
        // A request is only written down. The status stays as it was, so a test that wants a
        // running download sets status itself.
        s.ensureDownload = [this](const std::string& id) { downloads.push_back(id); };
        s.showSkillsAndMemory = [this] { ++skills; };
        s.ollamaAddress = [this] { return ollama; };
        s.setOllamaAddress = [this](const std::string& a) { ollama = a; };
        // Without a server model the source stays unset and the view has to manage without it. A
        // test that needs it must assign serverModel before openView, and must not clear it while
        // the view lives, since the lambda dereferences it on each call.
        if (serverModel) {
            s.effectiveModel = [this](const std::string& id) {
                return id == serverModel->id ? *serverModel : chatModelForId(id);
            };
        }
        return s;
    }
    // Opens the view directly in a plain window, without the dialog that showAiChatSettings puts
    // around it. The second input stays false here, which gives the title "Chat settings"; the
    // test of the real dialog passes true and gets "Default chat settings".
    void openView(AiChatModelSettings settings, bool sensitive = false, bool asPage = false) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(asPage ? 500 : 700, 820);
        view = std::make_unique<AiChatSettingsView>(
            AiChatSettingsViewInputs{settings, false, sensitive, asPage}, sources(),
            [this](std::optional<AiChatModelSettings> r) {
                // The count tells a view closed without a result from one that has not answered
                // yet, as result is empty in both cases.
                ++results;
                result = std::move(r);
            });
        window->add(*view);
        window->show_all();
        window->present();
        // GTK reports a width of 1 for a widget that has not been laid out. Clicks aim at
        // allocated positions, so they would miss if a test went on before the real layout.
        gtk_test::pumpUntil([this] { return view->get_allocated_width() > 1; }, 3000);
        gtk_test::pump(100);
    }

    std::vector<LocalModelCompatibilityDecision> decisions;
    bool cloud = false;
    DownloadStatus status = DownloadStatus::ready;
    std::vector<std::string> downloads;
    int skills = 0;
    std::optional<std::string> ollama;
    std::optional<LocalChatModel> serverModel;
    std::unique_ptr<Gtk::Window> window;
    // Declared after window so that it is also destroyed first if TearDown's order is ever
    // bypassed, as members are destroyed in reverse order.
    std::unique_ptr<AiChatSettingsView> view;
    int results = 0;
    std::optional<AiChatModelSettings> result;
};

// The stored id is in neither the decisions nor the cloud, so the view shows gemma-4-e2b, and Save
// hands back that id and not "retired-model". The instructions keep their outer spaces and line
// break both in the field and in the result.
TEST_F(SettingsViewUi, AnUnknownModelFallsBackAndSaveWritesTheFallback) {
    AiChatModelSettings settings;
    settings.chatModelId = "retired-model";
    settings.systemPrompt = "  Be brief.\nUse lists. ";
    openView(settings);
    EXPECT_EQ(view->title(), "Chat settings");
    EXPECT_EQ(view->effectiveId(), "gemma-4-e2b");
    EXPECT_TRUE(view->showsReplies());
    EXPECT_EQ(view->instructionsField().get_buffer()->get_text(), "  Be brief.\nUse lists. ");
    EXPECT_NE(view->modelLine().find(" download • "), std::string::npos);
    ASSERT_TRUE(view->saveButton().get_sensitive());
    // A real click through the display, which reaches the handler only if the button is laid out
    // and sensitive. The answer arrives through the main loop, hence the wait on results.
    gtk_test::clickCentre(GTK_WIDGET(view->saveButton().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([this] { return results == 1; }, 2000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->chatModelId, "gemma-4-e2b");
    EXPECT_EQ(result->systemPrompt, "  Be brief.\nUse lists. ");
}

TEST_F(SettingsViewUi, SaveWaitsForTheDownloadToStart) {
    status = DownloadStatus::notInstalled;
    cloud = true;  // a cloud id without cloud AI falls back; with it, it stays
    AiChatModelSettings settings;
    settings.chatModelId = "gemma-4-e2b";
    openView(settings, false, true);
    EXPECT_FALSE(view->saveButton().get_sensitive());
    EXPECT_EQ(view->downloadButtonLabel(), "Download " + chatModelForId("gemma-4-e2b").displayName);
    // Nothing tells the view that status has changed, so refresh() makes it read the source again.
    // A download that is merely running is enough to open Save; it need not be finished.
    status = DownloadStatus::downloading;
    view->refresh();
    EXPECT_TRUE(view->saveButton().get_sensitive());
    // The loop ends on the dark theme, and the theme runtime is shared by the whole process. SetUp
    // of the next test puts the light one back.
    for (const bool darkTheme : {false, true}) {
        design::ThemeRuntime::instance().apply(
            darkTheme ? design::AppThemeMode::softDark : design::AppThemeMode::softWhite, false);
        view->refresh();
        gtk_test::pump(200);
        saveScreen(*window, std::string("settings-page-500-") + (darkTheme ? "dark" : "light"));
    }
    view->pickModel("k2-horizon-3.7b");  // one thinking level: no Replies
    EXPECT_FALSE(view->showsReplies());
    // This id is not among the decisions. It is kept because cloud is true, and Save stays open
    // because a cloud model has nothing to download.
    view->pickModel("sarvo-cloud");
    EXPECT_EQ(view->effectiveId(), "sarvo-cloud");
    EXPECT_TRUE(view->saveButton().get_sensitive());
}

// Typing goes to whichever widget has the focus, so a refresh that rebuilt the field would lose
// the second key. Checking the text as well as the focus matters: an entry that grabs the focus
// anew selects its text, and the "b" would then replace the "a".
TEST_F(SettingsViewUi, ADownloadTickingKeepsTheCaretInTheNameField) {
    status = DownloadStatus::downloading;
    openView(AiChatModelSettings{});
    view->nameField().grab_focus();
    ASSERT_TRUE(gtk_test::pumpUntil([this] { return view->nameField().has_focus(); }, 2000));
    gtk_test::keyChord({XK_a});
    view->refresh();  // the watched download moved on
    gtk_test::pump(30);
    EXPECT_TRUE(view->nameField().has_focus());
    gtk_test::keyChord({XK_b});
    EXPECT_EQ(view->nameField().get_text(), "ab");
    status = DownloadStatus::ready;
    view->refresh();
    EXPECT_TRUE(view->nameField().has_focus());
    EXPECT_TRUE(view->downloadButtonLabel() == std::nullopt);  // ready: the delete button instead
}

TEST_F(SettingsViewUi, SensitiveChatResetNameLimitAndClose) {
    AiChatModelSettings settings;
    settings.preferredName = "Sam";
    settings.acceptedSensitiveCloudWarning = true;
    settings.reviewBelowIntelligenceGate = true;
    openView(settings, true);
    // In a sensitive chat the switch is on and locked, although the settings passed in never
    // turned it on.
    EXPECT_TRUE(view->sensitiveSwitch().get_active());
    EXPECT_FALSE(view->sensitiveSwitch().get_sensitive());

    view->nameField().set_text(std::string(160, 'n'));
    view->nameField().grab_focus();
    gtk_test::pumpUntil([this] { return view->nameField().has_focus(); }, 2000);
    // Grabbing the focus selects the whole text, and a typed key would replace the selection,
    // leaving one character. Moving the caret to the end drops the selection, so the key really is
    // a 161st character.
    view->nameField().set_position(-1);
    gtk_test::keyChord({XK_x});
    EXPECT_EQ(view->nameField().get_text().size(), 160u);  // the 161st is refused

    // Reset changes only what the view holds. The values reach the caller through the Save that
    // follows, which is why the flags are checked on result.
    view->reset();
    EXPECT_EQ(view->nameField().get_text(), "");
    gtk_test::clickCentre(GTK_WIDGET(view->saveButton().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([this] { return results == 1; }, 2000));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->acceptedSensitiveCloudWarning);
    EXPECT_FALSE(result->reviewBelowIntelligenceGate);
    // The locked switch showed on when the view opened, yet what is saved is off: being in a
    // sensitive chat is not written into the settings as a choice.
    EXPECT_FALSE(result->includeSensitiveThoughts);
    EXPECT_EQ(result->preferredName, "");

    // openView replaces the window before it replaces the view, so the old view has to be gone by
    // then or it would still sit in a window being destroyed.
    view.reset();
    window->remove();
    openView(settings);
    view->archivedSwitch().set_active(true);
    view->nameField().set_text("Someone else");
    view->close();
    // Counted on from the Save above, so 2 means that Close answered exactly once. There is no
    // pump in between: close() calls back before it returns.
    EXPECT_EQ(results, 2);
    EXPECT_FALSE(result);  // closed: nothing handed back
}

TEST_F(SettingsViewUi, AskingWaitsForSave) {
    Gtk::Window parent;
    parent.set_default_size(1600, 900);
    parent.show_all();
    gtk_test::pumpUntil([&] { return parent.get_realized(); }, 2000);
    bindMainContext();
    // Two layers: the outer optional is empty while the question is still open, the inner one is
    // empty when the view was closed without saving. A plain optional could not tell these apart.
    std::optional<std::optional<AiChatModelSettings>> answer;
    // The lambda object is gone once this statement ends, while its coroutine may still be
    // waiting. So it captures nothing and gets all it needs as parameters, which live in the
    // coroutine's frame. The window and the answer are references and have to outlive the wait.
    spawn([](Gtk::Window& w, AiChatSettingsViewSources s,
             std::optional<std::optional<AiChatModelSettings>>& out) -> Task<void> {
        auto asking = askAiChatSettings(w, {AiChatModelSettings{}, false, false, false}, s);
        out = co_await std::move(asking);
    }(parent, sources(), answer));
    AiChatSettingsView* shown = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The dialog appears only once the main loop has run, so the list of windows is
            // searched again on each poll.
            for (auto* top : Gtk::Window::list_toplevels())
                if (auto* d = dynamic_cast<Gtk::Dialog*>(top); d && d->get_visible())
                    for (auto* child : d->get_content_area()->get_children())
                        if (auto* v = dynamic_cast<AiChatSettingsView*>(child))
                            shown = v;
            return shown != nullptr;
        },
        2000));
    shown->nameField().set_text("Robin");
    shown->save();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 2000));
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->preferredName, "Robin");
}

// The id is not among the decisions and no effectiveModel source is set, yet the view must not
// fall back: the address is configured, and that is enough to keep a server model. The line about
// the model shows the id without its "ollama:" prefix.
TEST_F(SettingsViewUi, AServerChatSavedUnchangedStaysOnItsServer) {
    cloud = true;
    ollama = "http://127.0.0.1:11434";
    AiChatModelSettings settings;
    settings.chatModelId = "ollama:llama3";
    openView(settings);
    EXPECT_EQ(view->effectiveId(), "ollama:llama3") << "the view shows another model";
    EXPECT_EQ(view->modelLine(), "llama3 runs on your Ollama server at http://127.0.0.1:11434.");
    ASSERT_TRUE(view->saveButton().get_sensitive());
    view->save();
    ASSERT_TRUE(gtk_test::pumpUntil([this] { return results == 1; }, 2000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->chatModelId, "ollama:llama3");
}

// Walks the widget tree depth first and takes hidden labels too, so a text found here need not be
// on the screen. A text missing here is missing from the ordinary children altogether.
void collectLabels(Gtk::Widget& widget, std::vector<std::string>& into) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget))
        into.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children())
            collectLabels(*child, into);
    }
}

// A server model without a rating reads "Intelligence not rated" under the thinking slider, as
// its turns run it (the standard tier of an unrated model), never the catalogue's fallback
// model's score and tier.
TEST_F(SettingsViewUi, AnUnratedServerModelsSliderSaysItIsNotRated) {
    // Both this and serverModel are set before openView, because sources() decides there whether
    // to offer effectiveModel.
    ollama = "http://127.0.0.1:11434";
    LocalChatModel qwen;
    qwen.id = "ollama:qwen3";
    qwen.displayName = "qwen3 (Ollama)";
    qwen.supportsThinking = true;
    qwen.thinkingOptional = true;
    serverModel = qwen;
    AiChatModelSettings settings;
    settings.chatModelId = "ollama:qwen3";
    openView(settings);
    ASSERT_EQ(view->effectiveId(), "ollama:qwen3");
    ASSERT_TRUE(view->showsReplies());
    std::vector<std::string> labels;
    collectLabels(*view, labels);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Intelligence not rated"), labels.end());
    for (const auto& text : labels)
        EXPECT_EQ(text.find("Intelligence 19"), std::string::npos) << text;
}

// Save is closed at first because the model is not installed. A new valid address opens it, as
// there is now something worth saving, but it does not switch the chat to another model.
TEST_F(SettingsViewUi, ANewServerAddressIsSavedWhileNoModelCanAnswer) {
    status = DownloadStatus::notInstalled;
    AiChatModelSettings settings;
    settings.chatModelId = "gemma-4-e2b";
    openView(settings);
    EXPECT_FALSE(view->saveButton().get_sensitive());
    view->ollamaField().set_text("http://127.0.0.1:11434");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->saveButton().get_sensitive(); }, 5000));
    view->save();
    ASSERT_TRUE(gtk_test::pumpUntil([this] { return results == 1; }, 2000));
    EXPECT_EQ(ollama, "http://127.0.0.1:11434");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->chatModelId, "gemma-4-e2b") << "the chat keeps the model it had";
}

// Returns the first slider that is mapped, or null if there is none. One on a hidden part of the
// view is passed over, because the pointer could not be put on it.
Gtk::Scale* scaleIn(Gtk::Widget& widget) {
    if (auto* scale = dynamic_cast<Gtk::Scale*>(&widget); scale && scale->get_mapped())
        return scale;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = scaleIn(*child))
                return found;
        }
    }
    return nullptr;
}

TEST_F(SettingsViewUi, TheWheelOverTheThinkingSliderScrollsTheView) {
    AiChatModelSettings settings;
    settings.chatModelId = "gemma-4-e2b";
    openView(settings, false, true);  // a page: the whole view scrolls
    // Makes the window so low that the content no longer fits; without that there would be nothing
    // to scroll.
    window->resize(500, 360);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->get_allocated_height() <= 360; }, 3000));
    ASSERT_TRUE(view->showsReplies());
    Gtk::Scale* slider = scaleIn(*view);
    ASSERT_NE(slider, nullptr);
    auto* scroll =
        dynamic_cast<Gtk::ScrolledWindow*>(slider->get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    ASSERT_NE(scroll, nullptr);
    // The slider in sight, near the top of the view, with room to scroll on.
    int x = 0;
    int y = 0;
    ASSERT_TRUE(slider->translate_coordinates(*scroll->get_child(), 0, 0, x, y));
    // Leaves 40 pixels above the slider: at y = 300 the view scrolls to 260, and at y = 20 it
    // stays at 0. The adjustment itself limits the value at the lower end of the content.
    scroll->get_vadjustment()->set_value(std::max(0, y - 40));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            int sx = 0;
            int sy = 0;
            // The slider must be in sight from top to bottom, since the pointer is sent to its
            // middle.
            return slider->translate_coordinates(*scroll, 0, 0, sx, sy) && sy >= 0 &&
                   sy + slider->get_allocated_height() <= scroll->get_allocated_height();
        },
        3000));
    const auto thinking = view->draft().thinking;
    const double value = slider->get_value();
    const double top = scroll->get_vadjustment()->get_value();
    gtk_test::pointerTo(GTK_WIDGET(slider->gobj()), slider->get_allocated_width() / 2,
                        slider->get_allocated_height() / 2);
    // Down and back up: at either end of its range the slider would have moved one way.
    for (const unsigned wheel : {5u, 5u, 4u, 4u}) {
        // X11 reports each notch of a wheel as a press and release of a button, 5 for down and 4
        // for up.
        gtk_test::button(true, wheel);
        gtk_test::button(false, wheel);
        gtk_test::settleInput();
        EXPECT_EQ(slider->get_value(), value) << "the wheel moved the slider";
        // Only the downward notches are checked for scrolling. The two upward ones bring the view
        // back towards where it began, where its position need not be greater than top.
        if (wheel == 5u) {
            EXPECT_TRUE(gtk_test::pumpUntil(
                [&] { return scroll->get_vadjustment()->get_value() > top; }, 3000))
                << "the view did not scroll: " << scroll->get_vadjustment()->get_value() << " of "
                << scroll->get_vadjustment()->get_upper() << " page "
                << scroll->get_vadjustment()->get_page_size();
        }
    }
    EXPECT_EQ(view->draft().thinking, thinking);
}

TEST_F(SettingsViewUi, OwnServerAddressIsCheckedAndWrittenOnSave) {
    openView(AiChatModelSettings{});
    // The model is ready by default, so the address alone closes Save here.
    view->ollamaField().set_text("file:///etc/passwd");
    gtk_test::pump(30);
    EXPECT_FALSE(view->saveButton().get_sensitive());
    view->ollamaField().set_text("http://127.0.0.1:11434");
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return view->saveButton().get_sensitive(); }, 5000));
    EXPECT_TRUE(view->saveButton().get_sensitive());
    view->save();
    EXPECT_EQ(ollama, "http://127.0.0.1:11434");
    // An empty address is valid and stands for no own server. Otherwise the scheme has to be
    // written out, a host has to follow it, and neither a user name nor a space is accepted.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"http://localhost:11434", true},
        {"https://box.lan/api", true},
        {"localhost:11434", false},
        {"http://", false},
        {"http://user@host", false},
        {"http://a b", false},
    };
    for (const auto& [address, ok] : cases)
        EXPECT_EQ(isValidOllamaAddress(address), ok) << address;
}

TEST_F(SettingsViewUi, ShownAsDialogOnWideWindowsAndAsPageOnNarrowOnes) {
    // The page flag passed below is false both times, so the width of the parent is all that
    // differs. The narrow form is still a Gtk::Dialog, which is why one search finds both.
    for (const auto& [width, name] : {std::pair{1600, "dialog-1600"}, std::pair{500, "page-500"}}) {
        Gtk::Window parent;
        parent.set_default_size(width, 900);
        parent.show_all();
        gtk_test::pumpUntil([&] { return parent.get_realized(); }, 2000);
        gtk_test::pump(100);
        // Empty while the dialog is open, false once it has closed without settings. The callback
        // holds a reference to this local, so the dialog has to answer before the pass ends.
        std::optional<bool> closedWithResult;
        showAiChatSettings(
            parent, {AiChatModelSettings{}, true, false, false}, sources(),
            [&](std::optional<AiChatModelSettings> r) { closedWithResult = r.has_value(); });
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                for (auto* top : Gtk::Window::list_toplevels())
                    if (top != &parent && top->get_mapped() && dynamic_cast<Gtk::Dialog*>(top))
                        return true;
                return false;
            },
            5000))
            << name;
        AiChatSettingsView* shown = nullptr;
        for (auto* top : Gtk::Window::list_toplevels()) {
            if (top == &parent || !top->get_visible())
                continue;
            if (auto* box = dynamic_cast<Gtk::Dialog*>(top)) {
                for (auto* child : box->get_content_area()->get_children())
                    if (auto* v = dynamic_cast<AiChatSettingsView*>(child))
                        shown = v;
            }
        }
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(shown->title(), "Default chat settings");
        for (const bool darkTheme : {false, true}) {
            design::ThemeRuntime::instance().apply(
                darkTheme ? design::AppThemeMode::softDark : design::AppThemeMode::softWhite,
                false);
            shown->refresh();
            gtk_test::pump(250);
            saveScreen(*dynamic_cast<Gtk::Window*>(shown->get_toplevel()),
                       std::string("settings-") + name + (darkTheme ? "-dark" : "-light"));
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        // Escape closes the dialog, as Close does, without a result.
        auto* top = dynamic_cast<Gtk::Window*>(shown->get_toplevel());
        // The synthetic key goes to the window that has the keyboard focus, so Escape would be
        // lost if it were sent before the dialog had it.
        top->present();
        gtk_test::pumpUntil([&] { return top->has_toplevel_focus(); }, 2000);
        gtk_test::keyChord({XK_Escape});
        gtk_test::pumpUntil([&] { return closedWithResult.has_value(); }, 2000);
        EXPECT_EQ(closedWithResult, false);
    }
}

}  // namespace
}  // namespace kestrova::ai::testing
