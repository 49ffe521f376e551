// A composer in a real window over a session controller on an in-memory database, with fake
// panel callbacks that record what the composer asked for; screenshots in both themes.
#pragma once

#include <gtkmm/window.h>

#include "../ai_chat/session_fixture.h"
#include "core/async/main_loop.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_chat_composer.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::ai::testing {

// What the screen shows over the window, popovers and dialogs above it included.
inline void saveScreen(Gtk::Window& target, const std::string& name) {
    // The window must be realized, since its GDK window supplies the position. The picture is cut
    // from the root window because popovers and dialogs can be windows of their own, which a grab
    // of the target alone would miss.
    int x = 0, y = 0;
    target.get_window()->get_origin(x, y);
    const int w = target.get_allocated_width(), h = target.get_allocated_height();
    auto shot = Glib::wrap(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h));
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, name);
}

// Tests call open() once their sources are ready, then act on the composer and read the recorded
// calls. The window, composer and controller stay null until then.
class ComposerUi : public SessionTest {
  protected:
    void SetUp() override {
        // A skip here leaves the test body out, but TearDown still runs, which is why it checks
        // for null.
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
        if (!gtk_test::hasXTest())
            GTEST_SKIP() << "the display has no XTEST";
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    // Goes from the outside in: the window lets go of the composer's widget before either is
    // destroyed, the composer goes before the controller it shows, and pending main loop work runs
    // in between.
    void TearDown() override {
        if (window) {
            window->remove();
            window.reset();
        }
        composer.reset();
        gtk_test::pump(50);
        if (controller)
            wait(controller->dispose());
    }

    AiChatViewCallbacks callbacks() {
        AiChatViewCallbacks c;
        // A send that passes its checks: the session drops its unsent text, as the send flow
        // does then.
        c.send = [this](std::string text) {
            sent.push_back(std::move(text));
            if (controller)
                controller->setComposerText("");
        };
        c.stop = [this] { ++stops; };
        c.toast = [this](const std::string& message, bool) { toasts.push_back(message); };
        c.addFiles = [this](std::vector<std::string>) { ++attachPresses; };
        // Read at the moment of the call, so a test can change the layout while the composer is
        // open.
        c.wideLayout = [this] { return wide; };
        return c;
    }
    void open(AiChatComposerSources sources = {}, int width = 500, int height = 260) {
        controller = make();
        composer = std::make_unique<AiChatComposer>(callbacks(), std::move(sources));
        composer->setController(controller);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->move(0, 0);
        window->add(composer->widget());
        window->show_all();
        window->present();
        gtk_test::pumpUntil([this] { return window->get_realized(); }, 3000);
        // A realized window may not have its final layout yet; clicks aim at widget centres and
        // need it.
        gtk_test::pump(150);
    }
    // Takes a light and a dark picture, then puts the light theme back, so checks that follow see
    // the colours SetUp chose. Theme changes can rebuild widgets, so pointers to menu entries
    // should be fetched afterwards.
    void screenshots(const std::string& name) {
        for (const bool darkTheme : {false, true}) {
            design::ThemeRuntime::instance().apply(
                darkTheme ? design::AppThemeMode::softDark : design::AppThemeMode::softWhite,
                false);
            composer->refresh();
            window->queue_draw();
            gtk_test::pump(200);
            saveScreen(*window, name + (darkTheme ? "-dark" : "-light"));
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    // Gives up quietly after two seconds; a test that depends on the focus checks it itself.
    void focusField() {
        window->present();
        composer->field().grab_focus();
        gtk_test::pumpUntil([this] { return composer->field().has_focus(); }, 2000);
    }

    std::shared_ptr<AiChatSessionController> controller;
    std::unique_ptr<AiChatComposer> composer;
    std::unique_ptr<Gtk::Window> window;
    std::vector<std::string> sent;
    std::vector<std::string> toasts;
    int stops = 0;
    int attachPresses = 0;
    // Answers the wideLayout callback; the wide layout is the starting point.
    bool wide = true;
};

}  // namespace kestrova::ai::testing
