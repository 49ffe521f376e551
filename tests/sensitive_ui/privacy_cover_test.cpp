// The privacy cover over a real window: drawn in the ink surface colour only while sensitive
// notes are shown and the app is hidden or paused.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <cstdlib>

#include "core/async/run_until_complete.h"
#include "design/widgets/theme_runtime.h"
#include "features/sensitive/widgets/sensitive_privacy_cover.h"
#include "notes/sensitive/sensitive_providers.h"

#include "support/gtk_pump.h"

namespace kestrova::sensitive {
namespace {

// The colour at the window's centre as 0xRRGGBB.
std::uint32_t centreColour(Gtk::OffscreenWindow& window) {
    // The window is drawn off screen and read back as a pixel buffer; for the 200 x 120 window of
    // this test the centre is x = 100, y = 60.
    const auto pixbuf = window.get_pixbuf();
    const int x = pixbuf->get_width() / 2;
    const int y = pixbuf->get_height() / 2;
    // Rows can be padded at the end, so y is multiplied by the row stride and not by width times
    // channels.
    const guint8* p =
        pixbuf->get_pixels() + y * pixbuf->get_rowstride() + x * pixbuf->get_n_channels();
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

TEST(SensitivePrivacyCover, CoversOnlyWhileShownAndAway) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    ProviderContainer container({preferencesStoreProvider.overrideWithValue(nullptr)});
    Gtk::OffscreenWindow window;
    window.set_default_size(200, 120);
    Gtk::Overlay overlay;
    Gtk::Label content("secret note");
    // Declared after the container, so it is destroyed first; it is built on that container and
    // must not outlive it.
    SensitivePrivacyCover cover(container);
    overlay.add(content);
    // An overlay child is stacked above the content, so once visible the cover hides the label
    // behind it.
    overlay.add_overlay(cover);
    window.add(overlay);
    // show_all() asks every child to show itself, yet the cover must still be invisible below: its
    // visibility comes from the vault's state.
    window.show_all();
    gtk_test::pump(100);
    EXPECT_FALSE(cover.get_visible());
    EXPECT_EQ(cover.get_name(), "sensitive-privacy-cover");

    auto vault = container.notifier(sensitiveVaultProvider);
    vault->onLifecycleChanged(AppLifecycleState::paused);
    EXPECT_FALSE(cover.get_visible()) << "hidden notes need no cover";
    // Back to the foreground before unlocking, so the next steps start from shown notes in an
    // active app.
    vault->onLifecycleChanged(AppLifecycleState::resumed);

    runUntilComplete(vault->unlock());
    // Inactive alone must not cover: the app has lost its focus but is neither hidden nor paused.
    vault->onLifecycleChanged(AppLifecycleState::inactive);
    EXPECT_FALSE(cover.get_visible());
    vault->onLifecycleChanged(AppLifecycleState::hidden);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return cover.get_visible(); }, 5000));
    ASSERT_TRUE(cover.get_visible());
    const design::Argb surface = design::ThemeRuntime::instance().drawn().inkTokens().surface;
    // The token carries alpha in its top byte and the pixel value does not, so the mask removes
    // it: 0xFF102030 would be compared as 0x102030.
    EXPECT_EQ(centreColour(window), surface & 0xFFFFFF);

    vault->onLifecycleChanged(AppLifecycleState::resumed);
    // Checked with no pumping in between, so the cover has to follow the vault within the call
    // itself.
    EXPECT_FALSE(cover.get_visible());
    vault->onLifecycleChanged(AppLifecycleState::paused);
    EXPECT_TRUE(cover.get_visible());
    // The app is still paused here, so the cover goes because nothing sensitive is shown any more,
    // not because the app came back.
    vault->hide();  // hiding drops the cover at once
    EXPECT_FALSE(cover.get_visible());
}

}  // namespace
}  // namespace kestrova::sensitive
