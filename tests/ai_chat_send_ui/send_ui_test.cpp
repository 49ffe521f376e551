// Real widgets under the virtual display: the confirmation shown before a reply's link of an
// unusual scheme opens (answered with real clicks), and a note dragged from a source widget onto
// a composer drop target that feeds the send flow.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include "support/test_paths.h"

#include <filesystem>

#include "ai_chat/session_fixture.h"
#include "features/ai/chat/presentation/send/ai_chat_composer_drop.h"
#include "features/ai/chat/presentation/send/ai_chat_link_handler.h"
#include "features/ai/chat/presentation/send/ai_chat_send_dialogs.h"
#include "features/ai/chat/presentation/send/ai_chat_send_factory.h"
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"
#include "notes/logic/note_drag_ids.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::ai::testing {
namespace {

// Runs the link handler and the composer's drop target against real widgets, with synthetic X
// input as the user's hand. In the link test the handler's task stays suspended in the
// confirmation dialog until a click lets it go on. In the drag tests GTK carries data from a
// source widget to the composer, where it ends either in the session's context through the send
// flow or in a plain callback. The callbacks write to local variables, so the tests pump until one
// of them changes before they read the result.
const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

// The window must be realized, since its pixels are read from its GdkWindow. A failed ASSERT ends
// this helper but not the test that called it.
void saveWindow(Gtk::Window& window, const std::string& name) {
    std::filesystem::create_directories(kArtifacts);
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    ASSERT_NE(gdkWindow, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                 gdk_window_get_height(gdkWindow));
    ASSERT_NE(shot, nullptr);
    const std::string path = (kArtifacts / (name + ".png")).string();
    EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(shot);
}

class SendUiTest : public SessionTest {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        // Widgets only after GTK has its display.
        windowOwner = std::make_unique<Gtk::Window>();
        windowOwner->set_default_size(520, 320);
        windowOwner->move(0, 0);
    }
    // The widgets the tests add are locals of the test body, so they are destroyed and out of the
    // window before this runs.
    void TearDown() override { windowOwner.reset(); }
    // Pumps until the window is drawn where the pointer can reach it.
    void showWindow() {
        window().show_all();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return window().get_mapped(); }, 5000));
        // Being mapped does not mean being drawn, so the loop runs a little longer before the
        // pointer is used.
        gtk_test::pump(100);
    }
    Gtk::Window& window() { return *windowOwner; }
    std::unique_ptr<Gtk::Window> windowOwner;
};

TEST_F(SendUiTest, AnUnusualLinkOpensOnlyAfterTheUserSaysOpen) {
    Gtk::Label body("reply");
    window().add(body);
    showWindow();

    std::vector<std::string> opened;
    std::vector<std::string> toasts;
    AiChatLinkDeps deps;
    deps.toast = [&](const std::string& m, bool) { toasts.push_back(m); };
    // Records the address instead of launching anything, and reports success to the handler.
    deps.openExternal = [&](std::string uri) -> Task<bool> {
        opened.push_back(uri);
        co_return true;
    };
    // Uses the real dialog, with the label as the widget it is asked over, so the handler waits
    // for an actual click.
    deps.confirmOtherScheme = [&](std::string uri) -> Task<bool> {
        auto asking = confirmOpenUnusualLink(&body, std::move(uri));
        co_return co_await std::move(asking);
    };
    auto handler = std::make_shared<AiChatLinkHandler>(deps);

    // The percent escapes and the "&" would not survive if the dialog decoded the address or read
    // it as markup, so the exact comparison below notices either.
    const std::string uri = "x-remote-shell://run?cmd=rm%20-rf%20~&from=reply";
    // Cancel has to come first: opened must still be empty when the second dialog is up, and the
    // single entry after the loop then comes from "Open" alone.
    for (const char* answer : {"ai-open-link-cancel", "ai-open-link-open"}) {
        bool done = false;
        // done is set only after the whole tap has been handled, including a call to openExternal,
        // so waiting for it makes opened final for this round. The coroutine takes its values as
        // parameters, which stay alive in its frame after the lambda is gone.
        spawn([](std::shared_ptr<AiChatLinkHandler> h, std::string u, bool* d) -> Task<void> {
            auto tapping = h->handleLinkTap(std::move(u));
            co_await std::move(tapping);
            *d = true;
        }(handler, uri, &done));
        Gtk::Dialog* dialog = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                dialog = gtk_test::visibleToplevelNamed<Gtk::Dialog>("ai-open-link-dialog");
                return dialog != nullptr && dialog->get_mapped();
            },
            5000));
        EXPECT_TRUE(opened.empty()) << "nothing opens while the question is shown";
        EXPECT_EQ(dialog->get_title(), "Open this link?");
        auto* address = gtk_test::findNamed<Gtk::Label>(*dialog, "ai-link-address");
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->get_text(), uri) << "the whole address is shown";
        gtk_test::pump(150);
        if (std::string(answer) == "ai-open-link-open") {
            saveWindow(*dialog, "open-link-confirmation");
        }
        auto* button = gtk_test::findNamed<Gtk::Button>(*dialog, answer);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(button->gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return done; }, 5000)) << answer;
    }
    EXPECT_EQ(opened, std::vector<std::string>{uri});
    // Neither refusing nor opening the link successfully is reported to the user.
    EXPECT_TRUE(toasts.empty());
}

TEST_F(SendUiTest, ANoteDraggedOntoTheComposerJoinsTheChatContext) {
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 40);
    Gtk::EventBox source;
    Gtk::Label sourceLabel("Plans (drag me)");
    source.add(sourceLabel);
    source.set_size_request(180, 200);
    // The same-app flag keeps this target from being offered to other programs, and the drag
    // starts with the left button only.
    source.drag_source_set({Gtk::TargetEntry(notes::kNoteDragTarget, Gtk::TARGET_SAME_APP, 0)},
                           Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    source.signal_drag_data_get().connect(
        [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            const std::string text = notes::encodeNoteDragIds({7});
            // The 8 is the number of bits in one unit of the data, so the length that follows
            // counts bytes.
            data.set(notes::kNoteDragTarget, 8, reinterpret_cast<const guint8*>(text.data()),
                     static_cast<int>(text.size()));
        });
    Gtk::EventBox composer;
    Gtk::Label composerLabel("Composer");
    composer.add(composerLabel);
    composer.set_size_request(240, 200);
    row.pack_start(source, Gtk::PACK_SHRINK);
    row.pack_start(composer, Gtk::PACK_EXPAND_WIDGET);
    window().add(row);

    auto session = make();
    std::vector<std::string> toasts;
    AiChatSendDeps deps;
    deps.currentSession = [&] { return session; };
    deps.toast = [&](const std::string& m, bool) { toasts.push_back(m); };
    // Gives the same title for any id. It is the source of "Plans" in the toast, since the drag
    // itself carries only the number 7.
    deps.thoughtLabelSource = [](std::int64_t) -> Task<std::optional<AiThoughtLabelSource>> {
        co_return AiThoughtLabelSource{"Plans", std::nullopt, ""};
    };
    auto flow = std::make_shared<AiChatSendFlow>(deps);
    // Keeps the whole history of hints; the last entry is the state the composer shows now.
    std::vector<AiChatDropHint> hovers;
    auto drop = makeAiChatComposerDrop(composer, flow,
                                       [&](AiChatDropHint hint) { hovers.push_back(hint); });
    showWindow();

    // A real drag: press on the source, move past the drag threshold onto the composer, release.
    GtkWidget* from = GTK_WIDGET(source.gobj());
    GtkWidget* to = GTK_WIDGET(composer.gobj());
    // The press is at x 90 and the moves go on to x 150, still inside the source, which asks for
    // 180. The first step of 10 pixels already passes GTK's default drag threshold of 8.
    gtk_test::pointerTo(from, 90, 100);
    gtk_test::button(true);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(from, 90 + step * 10, 100);
    }
    // Several moves, from x 40 to x 160, let the composer see the drag enter and move over it
    // before the release.
    for (int step = 0; step <= 6; ++step) {
        gtk_test::pointerTo(to, 40 + step * 20, 100);
    }
    // Releasing before the target has accepted the drag would cancel it, so the button stays down
    // until the hint appears.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !hovers.empty() && hovers.back() == AiChatDropHint::notes; }, 3000))
        << "the composer shows it takes the note";
    gtk_test::button(false);
    // The note joins the context some time after the release, because the drag data and the title
    // are both fetched asynchronously.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !session->manualThoughtContext().empty(); }, 5000));
    EXPECT_EQ(session->manualThoughtContext()[0].thoughtId, 7);
    EXPECT_EQ(toasts, std::vector<std::string>{"Added to chat context: Plans"});
    EXPECT_EQ(hovers.back(), AiChatDropHint::none) << "the hover state ends with the drop";
    saveWindow(window(), "note-dropped-on-composer");
}

// Picture bytes dragged from another program come with no file name: the chat names the
// picture "Image".
TEST_F(SendUiTest, APictureDroppedWithoutAFileNameIsCalledImage) {
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 40);
    Gtk::EventBox source;
    Gtk::Label sourceLabel("Picture (drag me)");
    source.add(sourceLabel);
    source.set_size_request(180, 200);
    // No flags, so the target is not limited to this program, as with a picture from elsewhere.
    // Copy leaves the source its data.
    source.drag_source_set({Gtk::TargetEntry("image/png", Gtk::TargetFlags(0), 0)},
                           Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
    // Ten bytes are enough, since the test compares only their number and the name, not a decoded
    // picture.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
    source.signal_drag_data_get().connect(
        [&](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            data.set("image/png", 8, png.data(), static_cast<int>(png.size()));
        });
    Gtk::EventBox composer;
    Gtk::Label composerLabel("Composer");
    composer.add(composerLabel);
    composer.set_size_request(240, 200);
    row.pack_start(source, Gtk::PACK_SHRINK);
    row.pack_start(composer, Gtk::PACK_EXPAND_WIDGET);
    window().add(row);

    std::vector<std::pair<std::string, std::size_t>> images;
    AiChatComposerDropHandlers handlers;
    handlers.image = [&](std::string name, std::vector<std::uint8_t> bytes) {
        images.emplace_back(std::move(name), bytes.size());
    };
    // Built directly with one handler and no send flow, so the name "Image" checked below must
    // come from the drop target itself.
    AiChatComposerDrop drop(composer, std::move(handlers));
    showWindow();

    GtkWidget* from = GTK_WIDGET(source.gobj());
    GtkWidget* to = GTK_WIDGET(composer.gobj());
    gtk_test::pointerTo(from, 90, 100);
    gtk_test::button(true);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(from, 90 + step * 10, 100);
    }
    for (int step = 0; step <= 6; ++step) {
        gtk_test::pointerTo(to, 40 + step * 20, 100);
    }
    // No hover hints are recorded here to wait for, so a fixed pause gives the target time to
    // accept the drag before the release.
    gtk_test::pump(50);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !images.empty(); }, 5000));
    // Expects exactly one entry, "Image" with 10 bytes, so a drop delivered twice would fail as
    // well.
    EXPECT_EQ(images, (std::vector<std::pair<std::string, std::size_t>>{{"Image", png.size()}}));
}

}  // namespace
}  // namespace kestrova::ai::testing
