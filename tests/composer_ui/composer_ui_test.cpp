// The composer in the home screen, driven like a user would: typing with the toggles, a reminder
// offered from the text, an image note, and a voice note recorded from a test tone.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/dialog.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>

#include "app/widgets/email_copy_button.h"
#include "audio_recording/gst_audio_recorder.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/platform/temp_folder.h"
#include "core/prefs/preferences_store.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/chrome/pointer_modality.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/chrome_widgets.h"
#include "design/widgets/theme_runtime.h"
#include "features/composer/logic/composer_rules.h"
#include "features/composer/services/capture_media_store.h"
#include "features/composer/widgets/home_composer.h"
#include "features/festive/widgets/festive_spots.h"
#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/note_list_view.h"
#include "features/home_screen/widgets/phone_list_fades.h"
#include "features/markdown_field/widgets/email_copy_overlay.h"
#include "features/markdown_field/widgets/markdown_text_field.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "features/notifications/widgets/reminder_editor_sheet.h"
#include "notes/providers/repository_providers.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::composer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates the process's scratch folder on the first call and returns the same path afterwards,
// because a function-local static is initialised once. The rigs keep their database here and the
// image test puts its picture here, so both share one folder.
fs::path scratch() {
    static const fs::path dir = [] {
        const fs::path d = kestrova::testing::processTempDir();
        // The last argument replaces a value inherited from the session. Both variables have to be
        // set before any code looks up the data or cache folder, which is why SetUp calls
        // scratch() ahead of everything else.
        setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (d / "cache").c_str(), 1);
        return d;
    }();
    return dir;
}

// A home screen with the composer over its own database, at the display's origin.
class ComposerRig {
  public:
    // Builds from the bottom up: database, container, host callbacks, then the window with the
    // screen in it. Nothing is returned until the screen has left its loading state, so a test can
    // use composer() straight away. The defaults give the wide layout without image picker or
    // notification prompt; a width of 500 gives the phone layout.
    explicit ComposerRig(std::shared_ptr<platform::AudioRecorder> recorder,
                         std::function<Task<std::optional<PickedImageFile>>()> pick = {},
                         std::shared_ptr<PreferencesStore> prefs = nullptr, int width = 1600,
                         int height = 800)
        : database_(std::make_shared<db::AppDatabase>((scratch() / "notes.sqlite").string())) {
        // Done before the container exists, so no provider can hand out the database before its
        // schema creation is installed.
        db::installSchemaCreation(*database_);
        // A local copy lets the override below capture the shared pointer itself rather than this,
        // so the container holds its own share of the database.
        auto database = database_;
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([database](Ref&) { return database; })});
        home::HomeHost host;
        // Messages are collected instead of shown. The callback captures this, so the rig must
        // outlive the screen; the destructor sees to that by dropping the screen first.
        host.showSnackbar = [this](Gtk::Widget&, home::HomeSnackbar m) {
            snackbars.push_back(m.message);
        };
        // Runs when the home screen wants its composer. It reads container_, so the container must
        // be built before the screen and destroyed after it. The recorder, picker and preferences
        // are captured by value because the constructor's parameters are gone by the time of a
        // later call.
        host.composerFactory = [this, recorder, pick, prefs](home::HomeCaptureSession& session,
                                                             home::ComposerHooks hooks) {
            HomeComposerOptions options;
            options.embedded = hooks.embedded;
            options.newFolder = hooks.newFolder;
            options.media.deps = {container_->read(notes::thoughtsRepositoryProvider),
                                  container_->read(notes::mediaAssetsRepositoryProvider),
                                  std::make_shared<LocalCaptureMediaStore>()};
            options.media.recorder = recorder;
            options.media.pickImage = pick;
            // Text detection waits this long after a change. The tests therefore poll for the
            // suggestion card, with a limit of 3 seconds, instead of expecting it right after
            // typing.
            options.detectionDelay = 200ms;
            // Without a preferences store no prompt service is set here, so the tests that save a
            // reminder with a plain rig do not set up the permission dialog's answer.
            if (prefs) {
                // The desktop's answer to the request: allowed.
                options.notificationPrompt =
                    std::make_shared<notifications::NotificationPermissionPromptService>(
                        prefs, []() -> Task<std::optional<bool>> { co_return true; });
            }
            return std::unique_ptr<home::CaptureComposerView>(
                std::make_unique<HomeComposer>(session, std::move(options)));
        };
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(width, height);
        window_->move(0, 0);
        screen_ = std::make_unique<home::HomeScreen>(*container_, host);
        window_->add(*screen_);
        window_->show_all();
        window_->present();
        // The screen loads through the main loop, so the loop has to turn before there is anything
        // to test. The 15 seconds are a ceiling, not a fixed wait; the 300 ms after it let layout
        // and drawing settle.
        gtk_test::pumpUntil([this] { return screen_->mainState() != "loading"; }, 15000);
        gtk_test::pump(300);
    }
    // The order matters. The screen is taken out of the window before it is destroyed, and it goes
    // before the container it refers to. The container goes before the database is closed, and the
    // files are deleted last, once nothing has them open.
    ~ComposerRig() {
        window_->remove();
        screen_.reset();
        window_.reset();
        gtk_test::pump(100);
        container_.reset();
        // Closing is asynchronous, so it is run to completion here; otherwise the files below
        // could be removed while still in use.
        runUntilComplete(database_->close());
        // SQLite may keep a write-ahead log and a shared-memory file beside the database. Each rig
        // uses the same path, so a leftover would carry notes into the next test. Removing a file
        // that does not exist is no error for fs::remove.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove((scratch() / "notes.sqlite").string() + suffix);
    }

    // The factory above makes a HomeComposer, so the cast holds for every rig. A composer of
    // another type would throw std::bad_cast.
    HomeComposer& composer() { return dynamic_cast<HomeComposer&>(*screen_->composer()); }
    Gtk::Window& window() { return *window_; }
    // Reads the saved notes from the repository rather than from the list on screen, so a
    // non-empty result means that the save reached the database.
    std::vector<db::Thought> notes() {
        auto repo = container_->read(notes::thoughtsRepositoryProvider);
        std::vector<db::Thought> out;
        // Looks up ids 1 to 39 one by one and skips the missing and the deleted, which gives the
        // notes in ascending id order. That is ample for tests that save one or two notes into a
        // new database; a test that needs ids of 40 or more must raise the limit.
        for (std::int64_t id = 1; id < 40; ++id) {
            if (auto t = runUntilComplete(repo->getThoughtById(id)); t && !t->deleted)
                out.push_back(*t);
        }
        return out;
    }
    std::vector<db::MediaAsset> assetsOf(std::int64_t id) {
        return runUntilComplete(
            container_->read(notes::mediaAssetsRepositoryProvider)->listForThought(id));
    }

    // Public so that tests can check a message, or print the latest one as the likely reason when
    // a recording does not start or stop.
    std::vector<std::string> snackbars;

  private:
    std::shared_ptr<db::AppDatabase> database_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<home::HomeScreen> screen_;
};

class ComposerUi : public ::testing::Test {
  protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without a
    // display or XTEST reports a skip, not a failure. The theme is set each time because the
    // runtime is shared by the whole process and a test may end in another theme, as the phone
    // test does.
    void SetUp() override {
        scratch();
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
        if (!gtk_test::hasXTest())
            GTEST_SKIP() << "the display has no XTEST";
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    // Redraws and gives transitions 250 ms before drawing the window into an image. The assertion
    // leaves just this helper, so a failed drawing marks the test as failed but does not stop it.
    void screenshot(Gtk::Window& window, const std::string& name) {
        window.queue_draw();
        gtk_test::pump(250);
        auto shot = design::gallery::drawWindow(window);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }
    // Replaces the whole text through the buffer, not the keyboard, so it works with any
    // characters and layout and leaves the caret at the end. Use typeKeys where real key events
    // matter.
    void type(HomeComposer& composer, const std::string& text) {
        composer.focusCapture();
        composer.bar().field().get_buffer()->set_text(text);
        gtk_test::pump(50);
    }
    // ASCII through the real keyboard into whatever has the focus.
    void typeKeys(const std::string& text) {
        for (const char c : text) {
            // The character goes in as a Unicode value, which is why the text must be ASCII: a
            // negative char would be widened to a huge number here.
            const KeySym sym = gdk_unicode_to_keyval(static_cast<guint32>(c));
            const KeyCode code = XKeysymToKeycode(gtk_test::xDisplay(), sym);
            // Asks what the key gives in the first group without modifiers. On a US layout the key
            // for 'a' gives 'a' and is pressed alone, while the key for '@' gives '2', so Shift is
            // added. A character on a third level, such as one behind AltGr, cannot be typed this
            // way.
            if (XkbKeycodeToKeysym(gtk_test::xDisplay(), code, 0, 0) != sym)
                gtk_test::keyChord({XK_Shift_L, static_cast<unsigned int>(sym)});
            else
                gtk_test::keyChord({static_cast<unsigned int>(sym)});
        }
    }
    // Focus is requested again because a dialog or a button may have taken it since the typing.
    // The short pump lets the change take effect before the real key event is sent to whatever is
    // focused. Saving goes on after the return, so callers poll for its result.
    void pressEnter(HomeComposer& composer) {
        composer.focusCapture();
        gtk_test::pump(50);
        gtk_test::keyChord({XK_Return});
    }
};

TEST_F(ComposerUi, ATypedNoteWithTaskAndDueDateIsSavedFromTheComposer) {
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    EXPECT_FALSE(composer.hotbarShown());
    composer.focusCapture();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return composer.hotbarShown(); }, 5000));
    EXPECT_TRUE(composer.hotbarShown());  // the empty field took the focus

    type(composer, "Buy oat milk");
    composer.taskButton().clicked();
    composer.dueButton().clicked();
    Gtk::Dialog* picker = nullptr;
    // The predicate stores the dialog in picker as it finds it, so the pointer is ready once the
    // wait succeeds. The inner parentheses mark the assignment as intended.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (picker = gtk_test::visibleToplevelNamed<Gtk::Dialog>("date-time-picker")); },
        3000));
    // Accepts the date and time the picker opened with. The due toggle turns active some turns of
    // the main loop later, hence the wait below.
    picker->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return composer.dueButton().get_style_context()->has_class("active"); }, 5000));
    EXPECT_TRUE(composer.dueButton().get_style_context()->has_class("active"));
    EXPECT_TRUE(composer.taskButton().get_style_context()->has_class("active"));
    screenshot(rig.window(), "composer-typed-with-toggles");

    pressEnter(composer);
    // Enter only starts the save. Polling the database waits for the row itself and not for a
    // change on screen.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    const auto notes = rig.notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Buy oat milk");
    EXPECT_TRUE(notes[0].isTask);
    EXPECT_TRUE(notes[0].dueDate.has_value());
    // A save also resets the composer: the text is emptied and the toggles go off, so the next
    // note does not inherit them.
    EXPECT_EQ(composer.bar().text(), "");
    EXPECT_FALSE(composer.taskButton().get_style_context()->has_class("active"));
}

TEST_F(ComposerUi, TheBarAndColumnAreFestivePlacesWhileTheyLive) {
    // These two pointers outlive the widgets on purpose. After the block they serve only as
    // addresses to compare and must not be dereferenced.
    Gtk::Widget* bar = nullptr;
    Gtk::Widget* column = nullptr;
    {
        ComposerRig rig(nullptr);
        HomeComposer& composer = rig.composer();
        bar = &composer.bar();
        column = &composer;
        gtk_test::pump(50);
        // The registry lists mapped widgets, so the rig has to be on screen and pumped before the
        // composer's places can be found.
        const auto perches = festive::mappedBatPerches();
        EXPECT_TRUE(std::any_of(perches.begin(), perches.end(), [&](const festive::BatPerch& p) {
            return p.widget == bar && p.kind == festive::BatPerchKind::peekAbove;
        }));
        const auto spots = festive::mappedCatSpots();
        EXPECT_NE(std::find(spots.begin(), spots.end(), column), spots.end());
    }
    // Gone with their widgets: nothing dangles for the companions to read.
    for (const auto& p : festive::mappedBatPerches()) {
        EXPECT_NE(p.widget, bar);
    }
    // The rig was destroyed at the end of the block, so finding the column here would mean that
    // its entry had outlived the widget.
    const auto spots = festive::mappedCatSpots();
    EXPECT_EQ(std::find(spots.begin(), spots.end(), column), spots.end());
}

TEST_F(ComposerUi, TheCaptureFieldStylesMarkdownAndKeepsTheRawText) {
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    // The bar hands out its field as a base type. The cast gives null if the bar was built with
    // another kind of field, which the assertion below catches before any use.
    auto* field = dynamic_cast<home::MarkdownTextField*>(&composer.bar().field());
    ASSERT_NE(field, nullptr);
    type(composer, "Plan **big** day");
    // The caret sits at the end: the markers away from it shrink out of sight, the text is bold.
    const auto at = [&](std::size_t offset) { return field->tagsAt(offset); };
    const auto has = [](const std::vector<std::string>& tags, const char* name) {
        return std::find(tags.begin(), tags.end(), name) != tags.end();
    };
    // In "Plan **big** day" offset 5 is the first asterisk and offset 7 is the 'b'. One must carry
    // the hiding tag and the other the bold tag, which shows that the markers are still in the
    // buffer and just not displayed.
    EXPECT_TRUE(has(at(7), "md-bold"));
    EXPECT_TRUE(has(at(5), "md-hidden"));
    screenshot(rig.window(), "composer-markdown-field");
    pressEnter(composer);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    EXPECT_EQ(rig.notes().at(0).title, "Plan **big** day");  // saved as typed
}

TEST_F(ComposerUi, AnAddressGetsACopyButtonThatCopiesItAndLeavesTheTextAlone) {
    // The app's own button, as the running app installs it.
    home::setEmailCopyButtonFactory([](const std::string& address) -> Gtk::Widget* {
        // Gtk::manage leaves deletion to the container that takes the button, so the factory may
        // return a plain pointer.
        return Gtk::manage(new app::EmailCopyButton(address));
    });
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    auto* field = dynamic_cast<home::MarkdownTextField*>(&composer.bar().field());
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->emailCopyButtons(), nullptr);
    composer.focusCapture();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field->has_focus(); }, 5000));
    // Two addresses on purpose: one in plain text, which should get a button, and one in a link
    // target, which should not.
    const std::string typed = "mail ana@example.org or [me](mailto:bo@ex.io) soon";
    typeKeys(typed);
    ASSERT_EQ(field->text(), typed);
    // A reference and not a copy, so the wait below sees buttons that are placed after this line.
    const auto& placed = field->emailCopyButtons()->buttons();
    // The address inside the link's hidden target gets none.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return placed.size() == 1; }, 5000));
    EXPECT_EQ(placed[0].address, "ana@example.org");
    // Beside the address, in its gap: the next word starts after the button.
    auto buffer = field->get_buffer();
    Gdk::Rectangle last;
    Gdk::Rectangle space;
    // The '.' of ".org" is at offset 16, so adding 3 gives 19, the final 'g' of the address; the
    // space after it is at 20. Byte positions from find() serve as character offsets here because
    // the text is ASCII.
    field->get_iter_location(buffer->get_iter_at_offset(static_cast<int>(typed.find(".org")) + 3),
                             last);
    field->get_iter_location(buffer->get_iter_at_offset(static_cast<int>(typed.find(" or"))),
                             space);
    // The button starts exactly at the right edge of the 'g', and the space after the address is
    // stretched to cover at least the gap reserved for it. Without that gap the button would lie
    // over the next word.
    EXPECT_EQ(placed[0].x, last.get_x() + last.get_width());
    EXPECT_GE(space.get_x() + space.get_width(), placed[0].x + home::EmailCopyOverlay::kGap);
    screenshot(rig.window(), "composer-email-copy-button");

    // Puts another text on the clipboard first, so the check below cannot succeed on something
    // copied earlier.
    Gtk::Clipboard::get()->set_text("something else");
    gtk_test::clickCentre(placed[0].widget->gobj());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return Gtk::Clipboard::get()->wait_for_text() == "ana@example.org"; }, 5000));
    EXPECT_EQ(field->text(), typed);  // no character for the button, nothing typed by the click

    pressEnter(composer);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    EXPECT_EQ(rig.notes().at(0).title, typed);  // saved as typed
    // The factory is shared by the whole process; clearing it keeps this test's button out of the
    // fields that later tests build.
    home::setEmailCopyButtonFactory({});
}

TEST_F(ComposerUi, RemindMeTomorrowAtNineOffersAReminder) {
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    type(composer, "remind me tomorrow at 9 to call the bank");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer.suggestionShown(); }, 3000));
    const std::string title = composer.suggestionCard().titleLabel().get_text();
    // The exact title pins both the day word and the 24-hour form with two digits: "at 9" is read
    // as 09:00.
    EXPECT_EQ(title, "Reminder: Tomorrow 09:00");
    screenshot(rig.window(), "composer-reminder-suggestion");

    composer.suggestionCard().useButton().clicked();
    // Using the suggestion has two effects, the card going away and the toggle turning active. The
    // wait asks for both at once, so the checks after it do not depend on which comes first.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return !composer.suggestionShown() &&
                   composer.reminderButton().get_style_context()->has_class("active");
        },
        5000));
    EXPECT_FALSE(composer.suggestionShown());
    EXPECT_TRUE(composer.reminderButton().get_style_context()->has_class("active"));
    ReminderContextField& context = composer.reminderContextField();
    // The time phrase and the "to" after it are cut from the typed sentence, and what is left
    // becomes the reason for the reminder.
    EXPECT_EQ(context.text(), "call the bank");
    EXPECT_FALSE(context.hintShown());  // made with the text: the hint must not lie over it
    // A longer reason wraps onto a second line, and no further.
    const int oneLine = context.fieldHeight();
    context.view().get_buffer()->set_text(
        "call the bank about the mortgage letter that came on Tuesday and ask about the fee, "
        "the rate, the new terms, the old terms, the branch hours and anything else at all");
    // The field moves towards a target height. The two can also be equal before the new text has
    // been laid out, so the extra 100 ms below are needed before measuring.
    gtk_test::pumpUntil([&] { return context.fieldHeight() == context.fieldTargetHeight(); }, 2000);
    gtk_test::pump(100);
    EXPECT_GT(context.fieldHeight(), oneLine);
    // The bounds are loose because a field's height need not be a whole multiple of its line:
    // taller than one line, yet below three times the one-line height.
    EXPECT_LT(context.fieldHeight(), oneLine * 3);
    screenshot(rig.window(), "composer-reminder-context");
    context.view().get_buffer()->set_text("call the bank");
    gtk_test::pump(100);
    pressEnter(composer);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    const auto note = rig.notes().at(0);
    ASSERT_TRUE(note.reminderAt.has_value());
    // The stored moment is converted to local time first, since the 9 in the sentence means the
    // user's clock.
    EXPECT_EQ(note.reminderAt->toLocal().hour(), 9);
    EXPECT_EQ(note.reminderContext, "call the bank");
}

// The Reminder toggle opens the reminder sheet, the one reminder editor: a preset with a note
// sets the reminder, and the sheet opened again offers to remove it.
TEST_F(ComposerUi, TheReminderToggleSetsAndRemovesAReminderInTheSheet) {
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    // Clicks the toggle and returns the sheet inside the window that appears, or null after 3
    // seconds without one. Each opening must fetch the sheet again; a pointer from an earlier
    // opening is not to be used after it closed.
    const auto openSheet = [&]() -> notifications::ReminderEditorSheet* {
        composer.reminderButton().clicked();
        Gtk::Window* window = nullptr;
        gtk_test::pumpUntil(
            [&] {
                return (window =
                            gtk_test::visibleToplevelNamed<Gtk::Window>("reminder-sheet-window"));
            },
            3000);
        return window != nullptr
                   ? dynamic_cast<notifications::ReminderEditorSheet*>(window->get_child())
                   : nullptr;
    };
    // Closing takes a few turns of the main loop, so this polls until no visible window has the
    // sheet's name and gives false after 3 seconds.
    const auto sheetClosed = [] {
        return gtk_test::pumpUntil(
            [] { return !gtk_test::visibleToplevelNamed<Gtk::Window>("reminder-sheet-window"); },
            3000);
    };
    composer.focusCapture();
    gtk_test::pump(300);
    auto* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // With no reminder set there is nothing to remove, and the accessor gives null. The second
    // opening, further down, must give a real button.
    EXPECT_EQ(sheet->removeButton(), nullptr);
    sheet->chips().at(0)->clicked();  // "In 1 hour"
    // The spaces around the text are deliberate: the composer must receive "call the bank" with
    // both ends trimmed.
    sheet->noteView().get_buffer()->set_text("  call the bank ");
    gtk_test::pump(100);
    screenshot(*dynamic_cast<Gtk::Window*>(sheet->get_toplevel()), "composer-reminder-sheet");
    sheet->saveButton().clicked();
    ASSERT_TRUE(sheetClosed());
    EXPECT_TRUE(composer.reminderButton().get_style_context()->has_class("active"));
    EXPECT_EQ(composer.reminderContextField().text(), "call the bank");

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->removeButton(), nullptr);
    sheet->removeButton()->clicked();
    ASSERT_TRUE(sheetClosed());
    EXPECT_FALSE(composer.reminderButton().get_style_context()->has_class("active"));
}

TEST_F(ComposerUi, AfterATouchTheTogglesGrowToFingerSizeInOneRowOfEqualCells) {
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    composer.focusCapture();
    gtk_test::pump(300);
    ASSERT_TRUE(composer.hotbarShown());
    std::vector<Gtk::Button*> toggles{&composer.attachButton(), &composer.taskButton(),
                                      &composer.reminderButton(), &composer.dueButton(),
                                      &composer.eventButton()};
    // 28 is the toggle height for a mouse. The width is remembered next to it, so the end of the
    // test can show that the compact size comes back exactly.
    EXPECT_EQ(composer.taskButton().get_allocated_height(), 28);
    const int mouseWidth = composer.taskButton().get_allocated_width();

    auto& modality = design::PointerModality::instance();
    // Feeds a touch straight into the shared modality, with no touch device needed. The modality
    // outlives this test, so the mouse event further down also puts things back for the tests that
    // follow.
    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::touch);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return composer.taskButton().get_allocated_height() == 52; }, 5000));
    for (auto* toggle : toggles) {
        EXPECT_EQ(toggle->get_allocated_height(), 52);
        // Equal up to the pixel a width not divisible by five leaves over.
        EXPECT_NEAR(toggle->get_allocated_width(), toggles[0]->get_allocated_width(), 1);
    }
    // The row spans the composer: cells far wider than the compact circles.
    EXPECT_GT(composer.taskButton().get_allocated_width(), 2 * mouseWidth);
    EXPECT_GE(composer.taskButton().get_allocated_width(), 52);
    screenshot(rig.window(), "composer-touch-toggles");

    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::mouse);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return composer.taskButton().get_allocated_height() == 28; }, 5000));
    EXPECT_EQ(composer.taskButton().get_allocated_height(), 28);
    EXPECT_EQ(composer.taskButton().get_allocated_width(), mouseWidth);
}

TEST_F(ComposerUi, TheFirstReminderAsksOnceToEnableNotifications) {
    // A folder of its own gives an empty preferences store, so the note that the user was already
    // asked cannot come from an earlier test.
    test_support::TempFolder folder;
    auto prefs = std::make_shared<PreferencesStore>(folder.path());
    ComposerRig rig(nullptr, {}, prefs);
    HomeComposer& composer = rig.composer();
    type(composer, "remind me tomorrow at 9 to call the bank");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer.suggestionShown(); }, 3000));
    composer.suggestionCard().useButton().clicked();
    gtk_test::pump(100);
    pressEnter(composer);
    Gtk::Dialog* prompt = nullptr;
    // The dialog is opened by the save and not by the key press itself, so it is awaited. The
    // predicate keeps the pointer for the response below.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return (prompt = gtk_test::visibleToplevelNamed<Gtk::Dialog>(
                        "notification-permission-dialog"));
        },
        5000));
    EXPECT_EQ(rig.notes().size(), 1u);  // asked after the note was saved
    screenshot(*prompt, "composer-notifications-prompt");
    prompt->response(Gtk::RESPONSE_OK);  // "Enable"
    // The stored value is optional, and comparing it with true treats an unset one as not yet
    // done. The wait ends once the answer has been written, which is what stops the second
    // question.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return prefs->getBool(notifications::kPromptedAfterFirstReminderKey) == true; },
        5000));
    EXPECT_EQ(prefs->getBool(notifications::kPromptedAfterFirstReminderKey), true);
    EXPECT_NE(std::find(rig.snackbars.begin(), rig.snackbars.end(), "Notifications enabled."),
              rig.snackbars.end());

    // The next reminder is saved without asking again.
    gtk_test::pumpUntil(
        [&] {
            return !gtk_test::visibleToplevelNamed<Gtk::Dialog>("notification-permission-dialog");
        },
        2000);
    type(composer, "remind me tomorrow at 10 to water the plants");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer.suggestionShown(); }, 3000));
    composer.suggestionCard().useButton().clicked();
    gtk_test::pump(100);
    pressEnter(composer);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.notes().size() == 2; }, 5000));
    // An absence cannot be awaited. These 300 ms give a wrongly opened dialog time to appear
    // before the check that there is none.
    gtk_test::pump(300);
    EXPECT_EQ(gtk_test::visibleToplevelNamed<Gtk::Dialog>("notification-permission-dialog"),
              nullptr);
}

TEST_F(ComposerUi, AnImagePickedIntoTheComposerBecomesANote) {
    // The underscore and the hyphen are there for the title check below: "sunset_at-sea.png" loses
    // its extension and both separators become spaces, which gives "sunset at sea".
    const fs::path picture = scratch() / "sunset_at-sea.png";
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 500, 300);
    pixbuf->fill(0xE08040FF);
    pixbuf->save(picture.string(), "png");
    // Stands in for the file chooser and returns the picture at once. The captured path lives in
    // the lambda object and not in the coroutine's frame, so the stored function must stay alive
    // until the task has finished.
    ComposerRig rig(nullptr, [picture]() -> Task<std::optional<PickedImageFile>> {
        co_return PickedImageFile{picture, picture.filename().string(), std::string("image/png"),
                                  fs::file_size(picture)};
    });
    HomeComposer& composer = rig.composer();
    composer.attachButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer.imageCardShown(); }, 3000));
    // The attach button is disabled while an image is waiting to be saved, so a second one cannot
    // be picked over it.
    EXPECT_FALSE(composer.attachButton().get_sensitive());
    screenshot(rig.window(), "composer-pending-image");

    composer.imageCard().saveButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    // The note row and its asset row are written one after the other. Waiting for the note alone
    // could read the assets too early.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !rig.assetsOf(rig.notes().at(0).id).empty(); }, 5000));
    const auto note = rig.notes().at(0);
    EXPECT_EQ(note.title, "sunset at sea");
    const auto assets = rig.assetsOf(note.id);
    ASSERT_EQ(assets.size(), 1u);
    // 500 is the width of the picture made above, so the size was taken from the image itself.
    EXPECT_EQ(assets[0].intrinsicWidth, 500);
    EXPECT_TRUE(fs::exists(assets[0].localPath.value_or("")));
    EXPECT_FALSE(composer.imageCardShown());
}

// Plays a file to its end through GStreamer; gives whether it decoded without an error.
bool playsToTheEnd(const fs::path& file) {
    // Calling gst_init again after GStreamer has been initialised does nothing, so this function
    // does not depend on a recorder having run before it.
    gst_init(nullptr, nullptr);
    // The quotes keep a path with spaces in one piece for the pipeline parser. With sync=false the
    // sink takes buffers as fast as they are decoded, so the check does not last as long as the
    // recording.
    const std::string description = "filesrc location=\"" + file.string() +
                                    "\" ! decodebin ! audioconvert ! fakesink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (pipeline == nullptr) {
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks until the stream ends, an error arrives or 10 seconds pass. A timeout gives a null
    // message, which counts as a failure just like an error.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr)
        gst_message_unref(message);
    // The bus and the message are references owned here and must be released. The pipeline has to
    // be set to the NULL state before its last reference goes, since GStreamer does not allow an
    // element to be disposed of while it is running.
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended;
}

TEST_F(ComposerUi, AVoiceNoteRecordedFromATestToneIsSavedAndPlaysBack) {
    // The source element generates its own tone, so the test needs no microphone and the level
    // samples are not empty.
    auto recorder = std::make_shared<platform::plugin::GstAudioRecorder>(
        platform::plugin::GstAudioRecorder::Options{"audiotestsrc", 5000ms, 5000ms});
    ComposerRig rig(recorder);
    HomeComposer& composer = rig.composer();
    // Taken before the first click, so the time measured from here covers the whole recording and
    // can serve as its upper limit.
    const auto started = std::chrono::steady_clock::now();
    composer.bar().talkButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer.media().recording(); }, 5000))
        << (rig.snackbars.empty() ? "" : rig.snackbars.back());
    EXPECT_TRUE(composer.voicePanelShown());
    // Real time has to pass here, because a live source produces audio at the pace of the clock.
    gtk_test::pump(1500);
    EXPECT_FALSE(composer.media().voiceLevel().samples.empty());
    EXPECT_EQ(composer.voicePanel().titleLabel().get_text(), "Recording voice note");
    screenshot(rig.window(), "composer-voice-recording");

    // The same button starts and stops. The voice note is pending only once its file is finished,
    // which can take a while after the click, hence the longer limit.
    composer.bar().talkButton().clicked();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return composer.media().pendingVoice().has_value(); }, 8000))
        << (rig.snackbars.empty() ? "" : rig.snackbars.back());
    // The path is copied now because saving takes the pending note away, and the test must still
    // check afterwards that this file is gone.
    const fs::path recording = composer.media().pendingVoice()->file;
    // Masking with all compares the nine permission bits for owner, group and others: read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ((fs::status(recording).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(composer.voicePanel().titleLabel().get_text(), "Voice note ready");
    // About 1.5 s were recorded; a loaded machine stops it later, so the label shows the whole
    // seconds of what was recorded. The source is live: the recording holds no more than the
    // time from the first click until it was ready (a buffer's worth of slack).
    const auto recorded = composer.media().pendingVoice()->duration;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // The lower bound leaves half a second below the 1500 ms pumped. The upper one follows the
    // clock: if 2100 ms have passed since the first click, up to 2350 ms of sound are accepted.
    EXPECT_GE(recorded, 1000ms);
    EXPECT_LE(recorded, elapsed + 250ms) << "the recording ran on after it was stopped";
    // The expected text comes from the measured duration and not from a fixed "0:01", so a slow
    // stop does not break the check.
    EXPECT_EQ(composer.voicePanel().timeLabel().get_text(), voiceDurationLabel(recorded));
    screenshot(rig.window(), "composer-voice-ready");

    type(composer, "Tone check");
    composer.voicePanel().saveButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    // The note row comes first; the asset row and the recording's removal follow it.
    const auto note = rig.notes().at(0);
    // Waits for both effects together, since either the removal of the recording or the asset row
    // may be seen first.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !fs::exists(recording) && !rig.assetsOf(note.id).empty(); }, 5000));
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(note.title, "Tone check");
    const auto assets = rig.assetsOf(note.id);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].mediaType, "audio");
    EXPECT_EQ(assets[0].mimeType, "audio/mp4");
    // Decodes the stored copy, not the recording, which has been deleted by now. This shows that
    // the saved file is complete by itself.
    EXPECT_TRUE(playsToTheEnd(assets[0].localPath.value_or("")));
}

TEST_F(ComposerUi, TheCaptureFieldGrowsWithItsLinesUpToFourAndThenScrolls) {
    ComposerRig rig(nullptr);
    HomeComposer& composer = rig.composer();
    NewThoughtBar& bar = composer.bar();
    composer.focusCapture();
    gtk_test::pump(200);
    // Both heights are taken with an empty, focused field and are the baseline for every
    // comparison below, including the return to one line at the end.
    const int oneLine = bar.fieldHeight();
    const int barHeight = bar.get_allocated_height();
    ASSERT_GT(oneLine, 0);

    // With animations on, the height eases to its new size rather than jumping. The ease is
    // judged on the manual clock: a slow build may draw the whole ease between two looks.
    auto settings = Gtk::Settings::get_default();
    // This setting belongs to the whole process. It is switched on just for the easing part and
    // off again before the plain height checks.
    settings->property_gtk_enable_animations() = true;
    {
        // While this object lives, animation time moves only when the test advances it. Its scope
        // ends with the block.
        design::ManualMotionClock clock;
        type(composer, "first line\nsecond line\nthird line");
        // The target changes first, once the new text is laid out. Advancing the clock before that
        // would use up time before the ease had begun.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return bar.fieldTargetHeight() > oneLine; }, 2000));
        clock.advanceMs(90);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return bar.fieldHeight() > oneLine; }, 2000));
        EXPECT_LT(bar.fieldHeight(), bar.fieldTargetHeight()) << "half way, the height is between";
        // Together with the first step this makes 290 ms, past the end of the ease, so current and
        // target height must meet.
        clock.advanceMs(200);
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return bar.fieldHeight() == bar.fieldTargetHeight(); }, 2000));
    }
    settings->property_gtk_enable_animations() = false;
    gtk_test::pump(100);
    EXPECT_GT(bar.fieldHeight(), oneLine * 2);
    EXPECT_GT(bar.get_allocated_height(), barHeight);
    // All three lines show: nothing is left to scroll to.
    auto adjustment = bar.field().get_vadjustment();
    // The adjustment's upper value is the height of the content and its page size is the visible
    // part. One pixel is allowed for rounding.
    EXPECT_LE(adjustment->get_upper(), adjustment->get_page_size() + 1);
    screenshot(rig.window(), "composer-three-lines");

    type(composer, "1\n2\n3\n4\n5\n6\n7");
    gtk_test::pumpUntil([&] { return bar.fieldHeight() == bar.fieldTargetHeight(); }, 2000);
    gtk_test::pump(100);
    const int fourLines = bar.fieldHeight();
    // Seven lines were entered, but the field stays under five times the one-line height. The rest
    // is reached by scrolling, which the next check confirms.
    EXPECT_LT(fourLines, oneLine * 5);
    EXPECT_GT(adjustment->get_upper(), adjustment->get_page_size() + 1);  // it scrolls

    // Saving empties the field and it shrinks back to one line.
    pressEnter(composer);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.notes().empty(); }, 5000));
    // Waits for the measured one-line height and not for the target, so the check below sees the
    // field after it has finished shrinking.
    gtk_test::pumpUntil([&] { return bar.fieldHeight() == oneLine; }, 2000);
    EXPECT_EQ(bar.fieldHeight(), oneLine);
}

// Each colour channel of `pixel` within `tolerance` of `expected` (both 0xAARRGGBB).
::testing::AssertionResult near(unsigned pixel, unsigned expected, int tolerance = 3) {
    // Compares the four bytes in turn, alpha included. The conversion to int comes before the
    // subtraction, because unsigned values would wrap around. With a tolerance of 3, 0xFD against
    // 0xFF passes with a difference of 2, and 0xFB fails with 4.
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "pixel 0x" << pixel << ", expected 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// The shift drops the three colour bytes: 0xFF123456 gives 255, fully opaque, and 0x00123456 gives
// 0.
unsigned alphaOf(unsigned pixel) {
    return pixel >> 24;
}

TEST_F(ComposerUi, TheCaptureFieldIsFilledAndRoundedAsEachThemeSays) {
    ComposerRig rig(nullptr);
    NewThoughtBar& bar = rig.composer().bar();
    // One row of the table: a theme, the fill expected in it as 0xAARRGGBB, and the corner radius,
    // which also picks the pixel checked inside the curve.
    struct Case {
        design::AppThemeMode mode;
        unsigned fill;
        int radius;
    };
    const design::InkTokens& light = design::InkTokens::light();
    const design::InkTokens& dark = design::InkTokens::dark();
    const Case cases[] = {
        // The ink themes: their faintest hairline laid over their surface, corners of 12.
        {design::AppThemeMode::softWhite, design::alphaBlend(light.hairline, light.surface), 12},
        {design::AppThemeMode::softDark, design::alphaBlend(dark.hairline, dark.surface), 12},
        // The others: white when light, the scheme's surface when dark, corners of 22.
        {design::AppThemeMode::softClassicLight, 0xFFFFFFFF, 22},
        {design::AppThemeMode::softClassicDark,
         design::buildAppThemeData(design::AppThemeMode::softClassicDark).scheme.surface, 22},
    };
    for (const Case& c : cases) {
        design::ThemeRuntime::instance().apply(c.mode, false);
        gtk_test::pump(60);
        // Draws the bar by itself, without the window behind it. That is why a pixel outside the
        // rounded corner can be fully transparent.
        const auto image = design::gallery::drawWidget(bar);
        ASSERT_TRUE(image);
        const int w = image->get_width();
        const int h = image->get_height();
        const std::string mode = design::toString(c.mode);
        // Above and below the text line, away from the talk button: the fill alone.
        EXPECT_TRUE(near(design::gallery::pixelAt(image, w / 2, 5), c.fill)) << mode;
        // The last row is h - 1, so h - 6 lies five pixels above it, matching the row 5 used at
        // the top.
        EXPECT_TRUE(near(design::gallery::pixelAt(image, w / 2, h - 6), c.fill)) << mode;
        // The corner outside the rounding stays clear; just inside the curve it is filled.
        EXPECT_EQ(alphaOf(design::gallery::pixelAt(image, 1, 1)), 0u) << mode;
        // The centre of the corner's arc. The pixel checked before it, at 1,1, lies about 15
        // pixels from this centre when the radius is 12 and about 29 when it is 22, so it is
        // outside the curve in both cases.
        EXPECT_EQ(alphaOf(design::gallery::pixelAt(image, c.radius, c.radius)), 255u) << mode;
        design::gallery::saveArtifact(image, "capture-field-" + mode);
    }
    // Focused, the ink field draws its accent border over the fill's edge.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    rig.composer().focusCapture();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return bar.field().has_focus(); }, 3000));
    gtk_test::pump(60);
    const auto focused = design::gallery::drawWidget(bar);
    ASSERT_TRUE(focused);
    EXPECT_TRUE(
        near(design::gallery::pixelAt(focused, focused->get_width() / 2, 0), light.accent, 40));
}

TEST_F(ComposerUi, OnThePhoneTheListRunsUnderAFadedHeaderAndTheComposerStandsOnItsShade) {
    // 500 wide brings up the phone layout, the one in which the fades are mapped.
    ComposerRig rig(nullptr, {}, nullptr, 500, 800);
    Gtk::Window& window = rig.window();
    auto* top = gtk_test::findNamed<home::PhoneTopFade>(window, "home-list-top");
    auto* shade = gtk_test::findNamed(window, "home-composer-backdrop");
    auto* list = gtk_test::findNamed<home::NoteListView>(window, home::NoteListView::kName);
    auto* header = gtk_test::findNamed(window, "home-list-header");
    ASSERT_TRUE(top && shade && list && header);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return shade->get_mapped(); }, 5000));
    // A note to list, saved from the composer (which leaves the field empty and focused).
    type(rig.composer(), "Under the header");
    pressEnter(rig.composer());
    // The list has no data until its first load, so the pointer is tested before the entries are
    // read.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return list->data() && !list->data()->model.entries.empty(); }, 5000));
    gtk_test::pump(100);

    // The header and what stands with it lie over the list; its first row starts below them.
    EXPECT_GE(top->get_allocated_height(), header->get_allocated_height());
    // Row positions are given in the list's own coordinates. The list runs under the header from
    // its top, so the first row must be pushed down by at least the height of what covers it.
    EXPECT_GE(list->rowRect(0).get_y(), top->get_allocated_height());
    // The shade follows the composer's room: the toggle row shows while the field is focused.
    ASSERT_TRUE(rig.composer().hotbarShown());
    // The expected height comes from the layout rules themselves, with the toggle row showing and
    // neither of the other two flags set. It is cut to whole pixels as the widget's height is.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return shade->get_allocated_height() ==
                   int(home::composerBackdropHeight(
                       home::phoneComposerReserve(true, false, false)));
        },
        3000))
        << shade->get_allocated_height();

    // Over the list, the toggle row's capsule hides the rows beneath it.
    auto* hotbar = gtk_test::findNamed(window, "composer-hotbar");
    ASSERT_TRUE(hotbar);
    const auto capsule = design::gallery::drawWidget(*hotbar);
    ASSERT_TRUE(capsule);
    EXPECT_GT(alphaOf(design::gallery::pixelAt(capsule, 8, capsule->get_height() / 2)), 200u);

    // The composer lies over its shade: hiding the shade changes nothing drawn on the field.
    const auto withShade = design::gallery::drawWindow(window);
    // Hidden just long enough for a second drawing and then shown again, because the checks
    // further down measure it.
    shade->hide();
    gtk_test::pump(60);
    const auto without = design::gallery::drawWindow(window);
    shade->show();
    gtk_test::pump(60);
    ASSERT_TRUE(withShade && without);
    Gtk::Widget& field = rig.composer().bar();
    int fieldX = 0;
    int fieldY = 0;
    // Gives the field's corner in window coordinates, needed because both drawings show the whole
    // window. The call fails if the two widgets do not share a toplevel.
    ASSERT_TRUE(field.translate_coordinates(window, 0, 0, fieldX, fieldY));
    // Cuts the same rectangle out of both drawings, so changes elsewhere in the window, where the
    // shade is seen, do not count.
    const auto a = Gdk::Pixbuf::create_subpixbuf(
        withShade, fieldX, fieldY, field.get_allocated_width(), field.get_allocated_height());
    const auto b = Gdk::Pixbuf::create_subpixbuf(
        without, fieldX, fieldY, field.get_allocated_width(), field.get_allocated_height());
    // (The focused field's caret may blink between the two.)
    EXPECT_LT(design::gallery::compare(a, b, 2).differingFraction, 0.01);

    // The order leaves the dark theme active, and the wide layout at the end is checked and drawn
    // in it.
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        gtk_test::pump(60);
        const bool dark = mode == design::AppThemeMode::softDark;
        const unsigned surface = design::buildAppThemeData(mode).scheme.surface;
        const auto fade = design::gallery::drawWidget(*top);
        ASSERT_TRUE(fade);
        // Behind the header: opaque surface over its upper half, clear at its foot.
        EXPECT_TRUE(near(design::gallery::pixelAt(fade, fade->get_width() / 2, 1), surface));
        // Half the height is still solid surface, so text in the header stays readable over the
        // rows passing beneath; the fade happens below that. The last row may keep a trace, hence
        // a limit of 24 and not zero.
        EXPECT_TRUE(near(design::gallery::pixelAt(fade, 3, fade->get_height() / 2), surface));
        EXPECT_LT(alphaOf(design::gallery::pixelAt(fade, 3, fade->get_height() - 1)), 24u);
        const auto foot = design::gallery::drawWidget(*shade);
        ASSERT_TRUE(foot);
        const int h = foot->get_height();
        EXPECT_LT(alphaOf(design::gallery::pixelAt(foot, 2, 0)), 6u);
        // At the bottom corner, far from the pool in the middle: black at 18 % or 72 %.
        const unsigned corner = design::gallery::pixelAt(foot, 0, h - 1);
        // 0.18 of 255 is about 46 and 0.72 is about 184. The margin of 10 keeps the two themes
        // clearly apart.
        EXPECT_NEAR(double(alphaOf(corner)), (dark ? 0.72 : 0.18) * 255, 10) << dark;
        EXPECT_LT(corner & 0xFFFFFF, 0x202020u);
        // The pool darkens the middle of the bottom edge beyond the corner.
        EXPECT_GT(alphaOf(design::gallery::pixelAt(foot, foot->get_width() / 2, h - 1)),
                  alphaOf(corner) + 5);
        screenshot(window, std::string("phone-home-") + (dark ? "dark" : "light"));
    }

    // The wide desktop has neither, and its list starts at its top again, below its header.
    window.resize(1600, 900);
    // Widening switches the layout, and unmapping is the sign that the switch is done. The row is
    // measured after that.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !shade->get_mapped(); }, 5000));
    gtk_test::pump(100);
    EXPECT_LT(list->rowRect(0).get_y(), 20);
    const auto plain = design::gallery::drawWidget(*top);
    ASSERT_TRUE(plain);
    // A clear pixel where the phone layout had solid surface shows that the widget draws no fade
    // here, although it still exists and can be drawn.
    EXPECT_EQ(alphaOf(design::gallery::pixelAt(plain, 3, plain->get_height() / 2)), 0u);
    screenshot(window, "wide-home-dark");
}

// The docked composer's "New folder" is the chrome's transparent button: 56 square with a 24
// glyph, it gives way under a held press and opens the new-folder dialog on release. The phone
// composer has none.
TEST_F(ComposerUi, TheDockedComposersNewFolderIsATransparentButtonThatOpensTheDialog) {
    ComposerRig rig(nullptr, {}, nullptr, 1600, 900);
    // Searched inside the composer and not the whole window, so a button of the same name
    // elsewhere could not be picked up.
    auto* button = gtk_test::findNamed<design::AppTransparentIconButton>(
        rig.composer(), "composer-new-folder-button");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return button->get_mapped(); }, 5000));
    EXPECT_EQ(button->get_allocated_width(), 56);
    EXPECT_EQ(button->get_allocated_height(), 56);
    EXPECT_EQ(button->metrics().iconSize, 24);
    EXPECT_EQ(button->metrics().cornerRadius, 12);
    // The icon has no text of its own. The tooltip and the accessible name carry the label, the
    // latter for screen readers.
    EXPECT_EQ(button->get_tooltip_text(), "New folder");
    EXPECT_EQ(button->get_accessible()->get_name(), "New folder");
    screenshot(rig.window(), "composer-new-folder-light-1600");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(rig.window(), "composer-new-folder-dark-1600");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

    // 28 is half of 56, the centre of the button. The real pointer is used here because clicked()
    // would skip the held state that this part is about.
    gtk_test::pointerTo(GTK_WIDGET(button->gobj()), 28, 28);
    gtk_test::button(true);
    // Compares the scale the button is heading for, not the one it is drawn at, so the result does
    // not depend on how far an animation has got.
    EXPECT_EQ(button->scaleTarget(), button->metrics().pressedScale)
        << "0.95 while held, 1 under reduced motion";
    // The press alone must not open the dialog; the release below does.
    EXPECT_EQ(gtk_test::visibleToplevelNamed("new-folder-dialog"), nullptr);
    gtk_test::button(false);
    EXPECT_EQ(button->scaleTarget(), 1.0);
    Gtk::Window* dialog = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (dialog = gtk_test::visibleToplevelNamed("new-folder-dialog")) != nullptr; },
        5000));
    // Put away before the window is resized, so it does not stay open over the phone layout.
    dialog->hide();
    gtk_test::pump(100);

    // The desktop layout's minimum holds the first step at its width; the phone layout then
    // lets the window narrow to the asked width.
    rig.window().resize(500, 900);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !button->get_visible(); }, 5000));
    // The same request a second time: the first one could not get below the wide layout's minimum,
    // and that minimum is gone now that the button is hidden.
    rig.window().resize(500, 900);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.window().get_allocated_width() == 500; }, 5000));
    screenshot(rig.window(), "composer-new-folder-light-500");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(rig.window(), "composer-new-folder-dark-500");
    // Puts the light theme back, since the runtime is shared with whatever runs next in this
    // process.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::composer
