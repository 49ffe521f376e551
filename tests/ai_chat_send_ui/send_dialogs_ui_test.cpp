// The send flow's dialogs as a user meets them, in the light and the dark theme: each is shown
// over a panel window, saved as a screenshot, and answered with a real click whose answer the
// caller receives.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/async/task.h"
#include "features/ai/chat/presentation/send/ai_chat_send_dialogs.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::ai {
namespace {

// Opens the send flow's dialogs over real GTK windows and answers them with synthetic pointer and
// key events, so that layout, focus and the value handed to the awaiting caller are tested
// together. A spawned coroutine awaits the dialog and stores the answer in an optional. The test
// pumps the GTK loop until the dialog is mapped, inspects and answers it, then pumps until the
// optional is filled. One fixture checks the answers in two themes, the other the geometry and
// keyboard use of the consent notice at several window sizes.
const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

// Depth-first search that returns the first button whose label matches exactly, or nullptr. It
// tests the root itself before its children, and it needs no widget names, but a changed button
// text makes it find nothing.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& label) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_label() == label) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Button* found = buttonLabelled(*child, label)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Reads the pixels of the window's GdkWindow, so the window must be realized first. A failed
// ASSERT leaves only this helper: the test is marked as failed, but its caller goes on.
void shoot(Gtk::Window& window, const std::string& name) {
    std::filesystem::create_directories(kArtifacts);
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    ASSERT_NE(w, nullptr);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(
        gdk_pixbuf_save(shot, (kArtifacts / (name + ".png")).c_str(), "png", nullptr, nullptr));
    // gdk_pixbuf_get_from_window returned a new reference that belongs to this function.
    g_object_unref(shot);
}

struct Theme {
    // Used both as the test name's suffix and in the screenshot's file name, so it must be unique
    // and consist of letters, digits or underscores.
    const char* name;
    bool dark;
};

class SendDialogs : public ::testing::TestWithParam<Theme> {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs and then
        // resets pointers that are empty.
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        // A setting for the whole process, so each test writes its own value instead of relying on
        // what an earlier one left.
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() =
            GetParam().dark;
        panel = std::make_unique<Gtk::Window>();
        label = std::make_unique<Gtk::Label>("Chat panel");
        panel->add(*label);
        panel->set_default_size(500, 700);
        panel->show_all();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return panel->get_mapped(); }, 5000));
    }
    void TearDown() override {
        // The label is not a managed widget; its unique_ptr owns it. Destroying it first takes it
        // out of the window before the window goes.
        label.reset();
        panel.reset();
    }

    // Starts `ask`, waits for the dialog named `name`, saves it, clicks `answer` and returns
    // what the caller got.
    template <typename T>
    T answer(Task<T> ask, const std::string& name,
             const std::function<Gtk::Button*(Gtk::Dialog&)>& pick) {
        // Empty means "not answered yet", which differs from an answer of false. For the
        // attachment dialog T is itself an optional, and the outer one still tells whether the
        // task has ended.
        std::optional<T> result;
        // The task and the pointer are passed as parameters because a coroutine keeps its
        // parameters in its own frame. Captures would live in the temporary lambda, which is gone
        // after this statement while the coroutine is still suspended.
        spawn([](Task<T> t, std::optional<T>* out) -> Task<void> { *out = co_await std::move(t); }(
                                                       std::move(ask), &result));
        Gtk::Dialog* dialog = nullptr;
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] {
                dialog = gtk_test::visibleToplevelNamed<Gtk::Dialog>(name);
                return dialog != nullptr && dialog->get_mapped();
            },
            5000))
            << name;
        if (dialog == nullptr) {
            // ASSERT cannot be used in a function that returns a value. The EXPECT above has
            // already failed the test, so the default value only lets it go on.
            return T{};
        }
        // A mapped dialog may not be drawn yet; this gives it time before the screenshot.
        gtk_test::pump(150);
        shoot(*dialog, name + "-" + GetParam().name);
        if (auto* scroller = gtk_test::findOfType<Gtk::ScrolledWindow>(*dialog)) {
            EXPECT_EQ(scroller->get_vadjustment()->get_value(), 0) << "opens at its heading";
        }
        // Called only now, when the dialog is mapped and its buttons have a place for the pointer
        // to go to.
        Gtk::Button* button = pick(*dialog);
        EXPECT_NE(button, nullptr) << name;
        if (button == nullptr) {
            return T{};
        }
        EXPECT_TRUE(gtk_test::pointerOver(GTK_WIDGET(button->gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return result.has_value(); }, 5000)) << name;
        // On a timeout bool gives false, which looks like "Cancel", but the failed EXPECT above
        // keeps such a test from passing.
        return result.value_or(T{});
    }

    std::unique_ptr<Gtk::Window> panel;
    std::unique_ptr<Gtk::Label> label;
};

TEST_P(SendDialogs, EachAnswersWhatWasClicked) {
    const CloudChatModel& model = cloudChatModels().front();
    EXPECT_TRUE(answer(confirmSensitiveCloudSend(label.get(), model), "ai-sensitive-warning",
                       [](Gtk::Dialog& d) { return buttonLabelled(d, "Send"); }));
    EXPECT_FALSE(answer(confirmSensitiveCloudSend(label.get(), model), "ai-sensitive-warning",
                        [](Gtk::Dialog& d) { return buttonLabelled(d, "Cancel"); }));
    EXPECT_TRUE(answer(showCloudConsentSheet(label.get(), {}), "ai-cloud-consent",
                       [](Gtk::Dialog& d) { return buttonLabelled(d, "Agree"); }));
    EXPECT_FALSE(answer(showCloudConsentSheet(label.get(), {}), "ai-cloud-consent",
                        [](Gtk::Dialog& d) { return buttonLabelled(d, "Not now"); }));
    // The two attachment buttons are found by widget name, so their visible text can change
    // without touching this test.
    EXPECT_EQ(answer(showAiAttachmentOptions(label.get()), "ai-attachment-options",
                     [](Gtk::Dialog& d) {
                         return gtk_test::findNamed<Gtk::Button>(d, "ai-attach-file");
                     }),
              std::optional<AiAttachmentAction>(AiAttachmentAction::addFile));
    EXPECT_EQ(answer(showAiAttachmentOptions(label.get()), "ai-attachment-options",
                     [](Gtk::Dialog& d) {
                         return gtk_test::findNamed<Gtk::Button>(d, "ai-attach-image");
                     }),
              std::optional<AiAttachmentAction>(AiAttachmentAction::addImage));
    // Only the refusal is tested here; the answer that opens the link is covered with the link
    // handler in send_ui_test.cpp.
    EXPECT_FALSE(answer(
        confirmOpenUnusualLink(label.get(), "file:///home/ada/run.sh"), "ai-open-link-dialog",
        [](Gtk::Dialog& d) { return gtk_test::findNamed<Gtk::Button>(d, "ai-open-link-cancel"); }));
}

// The name function turns the parameters into readable test names, such as
// Themes/SendDialogs.EachAnswersWhatWasClicked/dark.
INSTANTIATE_TEST_SUITE_P(Themes, SendDialogs,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cloud AI notice over windows of several sizes: its text scrolls within 88 % of the
// window's height and "Not now" / "Agree" lie in view under it from the start.
struct NoticeCase {
    const char* name;
    int width;
    int height;
    bool textScrolls;  // too short for the whole text
    bool dark;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside NoticeCase. A
// failure then reads "narrow-light 500x900" instead of a dump of bytes.
void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name << " " << c.width << "x" << c.height;
}

// Opens the notice from a real click on a button and keeps the answer in a member, since the click
// handler returns long before the user has answered.
class ConsentNoticeLayout : public ::testing::TestWithParam<NoticeCase> {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() =
            GetParam().dark;
        window = std::make_unique<Gtk::Window>();
        // The notice comes up from a click, as after the composer's send button: the window
        // manager then gives it the focus.
        send = std::make_unique<Gtk::Button>("Send");
        // Without the two alignments the button would fill the whole window; so it sits at the
        // bottom centre.
        send->set_halign(Gtk::ALIGN_CENTER);
        send->set_valign(Gtk::ALIGN_END);
        send->signal_clicked().connect([this] {
            spawn([](Task<bool> t, std::optional<bool>* out) -> Task<void> {
                *out = co_await std::move(t);
            }(showCloudConsentSheet(send.get(), {}), &result));
        });
        window->add(*send);
        window->set_default_size(GetParam().width, GetParam().height);
        window->move(0, 0);
        window->show_all();
        window->present();
        // The limits tested later are computed from the requested size, so the window must really
        // have got it. On a timeout the message gives the size it has instead.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return window->get_mapped() && window->has_toplevel_focus() &&
                       window->get_allocated_width() == GetParam().width &&
                       window->get_allocated_height() == GetParam().height;
            },
            5000))
            << window->get_allocated_width() << "x" << window->get_allocated_height();
    }
    void TearDown() override {
        send.reset();
        window.reset();
        // The theme setting outlives the window, so it is put back to light for whatever runs next
        // in this process.
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    // Opens the notice over the window and returns it once both answers are laid out.
    Gtk::Dialog* open() {
        EXPECT_TRUE(gtk_test::pointerOver(GTK_WIDGET(send->gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
        Gtk::Dialog* dialog = nullptr;
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] {
                dialog = gtk_test::visibleToplevelNamed<Gtk::Dialog>("ai-cloud-consent");
                if (dialog == nullptr || !dialog->get_mapped()) {
                    return false;
                }
                auto* notNow = buttonLabelled(*dialog, "Not now");
                auto* agree = buttonLabelled(*dialog, "Agree");
                // GTK gives a widget a height of 1 before its first layout, so a larger value
                // means that the button has its real place.
                return notNow != nullptr && agree != nullptr && notNow->get_mapped() &&
                       agree->get_mapped() && notNow->get_allocated_height() > 1 &&
                       agree->get_allocated_height() > 1;
            },
            5000));
        // Null when no dialog appeared in time, so callers must assert on it before use.
        return dialog;
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Button> send;
    std::optional<bool> result;
};

TEST_P(ConsentNoticeLayout, AnswersInViewWithoutScrolling) {
    const NoticeCase& c = GetParam();
    Gtk::Dialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(gtk_test::drawNow(*dialog));
    shoot(*dialog, std::string("ai-cloud-consent-") + c.name);

    const int dialogWidth = dialog->get_allocated_width();
    const int dialogHeight = dialog->get_allocated_height();
    // Gives 792 pixels for a window 900 high and 528 for one 600 high.
    EXPECT_LE(dialogHeight, static_cast<int>(c.height * 0.88)) << "at most 88 % of the window";
    EXPECT_LE(dialogWidth, c.width) << "no wider than the window it is asked over";
    int left = 0, top = 0;
    // The origin is in root coordinates, as is the monitor's geometry. The monitor need not start
    // at 0,0, so its own x and y are part of each limit.
    dialog->get_window()->get_origin(left, top);
    Gdk::Rectangle screen;
    dialog->get_screen()
        ->get_display()
        ->get_monitor_at_window(dialog->get_window())
        ->get_geometry(screen);
    EXPECT_GE(left, screen.get_x());
    EXPECT_GE(top, screen.get_y());
    EXPECT_LE(left + dialogWidth, screen.get_x() + screen.get_width());
    EXPECT_LE(top + dialogHeight, screen.get_y() + screen.get_height());

    auto* scroller = gtk_test::findOfType<Gtk::ScrolledWindow>(*dialog);
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    EXPECT_EQ(adjustment->get_value(), adjustment->get_lower()) << "opens at its heading";
    // The text scrolls when its range is more than one pixel larger than the visible page; the
    // extra pixel absorbs rounding. A range of 700 in a page of 420 scrolls, one of 420 or 421
    // does not. Comparing with textScrolls tests both directions, so needless scrolling in a tall
    // window fails too.
    EXPECT_EQ(adjustment->get_upper() - adjustment->get_lower() > adjustment->get_page_size() + 1,
              c.textScrolls)
        << "text " << adjustment->get_upper() << " in " << adjustment->get_page_size();
    for (const char* text : {"Not now", "Agree"}) {
        Gtk::Button* button = buttonLabelled(*dialog, text);
        ASSERT_NE(button, nullptr) << text;
        EXPECT_FALSE(button->is_ancestor(*scroller)) << text << " scrolls away with the text";
        int x = 0, y = 0;
        // Turns the button's corner into dialog coordinates, so the four checks below mean that
        // the whole button lies inside the dialog.
        ASSERT_TRUE(button->translate_coordinates(*dialog, 0, 0, x, y));
        EXPECT_GE(x, 0) << text;
        EXPECT_GE(y, 0) << text;
        EXPECT_LE(x + button->get_allocated_width(), dialogWidth) << text;
        EXPECT_LE(y + button->get_allocated_height(), dialogHeight) << text;
    }

    // A click where "Not now" is drawn answers no, with the text where it was.
    Gtk::Button* notNow = buttonLabelled(*dialog, "Not now");
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(notNow->gobj())));
    // Checked after the pointer has moved and before the press, so the click cannot owe its
    // success to a scroll.
    EXPECT_EQ(adjustment->get_value(), adjustment->get_lower());
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(*result);
    // Looked up again by name, because the dialog pointer may be dangling once the answer has
    // arrived.
    EXPECT_EQ(gtk_test::visibleToplevelNamed<Gtk::Dialog>("ai-cloud-consent"), nullptr);
}

TEST_P(ConsentNoticeLayout, EscapeAnswersNotNow) {
    Gtk::Dialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Key events go to the focused window, so Escape sent earlier could miss the dialog.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialog->has_toplevel_focus(); }, 5000));
    EXPECT_TRUE(buttonLabelled(*dialog, "Not now")->has_focus()) << "the safe answer has the focus";
    gtk_test::keyChord({GDK_KEY_Escape});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(*result);
    EXPECT_EQ(gtk_test::visibleToplevelNamed<Gtk::Dialog>("ai-cloud-consent"), nullptr);
}

// Both widths are tried at 900 high, where the text must fit, and at 600 high, where it must
// scroll.
INSTANTIATE_TEST_SUITE_P(Windows, ConsentNoticeLayout,
                         ::testing::Values(NoticeCase{"narrow-light", 500, 900, false, false},
                                           NoticeCase{"narrow-dark", 500, 900, false, true},
                                           NoticeCase{"wide-light", 1400, 900, false, false},
                                           NoticeCase{"wide-dark", 1400, 900, false, true},
                                           NoticeCase{"short-light", 500, 600, true, false},
                                           NoticeCase{"short-dark", 1400, 600, true, true}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts no hyphen in a parameter name, so "narrow-light"
                             // becomes "narrow_light" there, while the screenshot keeps the
                             // hyphen.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace kestrova::ai
