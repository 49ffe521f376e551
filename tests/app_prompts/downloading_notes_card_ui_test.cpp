#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/prompts/ui/downloading_notes_card_view.h"

namespace kestrova::app {
namespace {

bool displayReady() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        return true;
    }();
    return ok;
}

void settle(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 50 && Glib::MainContext::get_default()->iteration(false); ++i) {
        }
        g_usleep(2000);
    }
}

TEST(DownloadingNotesCardUiTest, EveryButtonRunsTheDownloadAndAScreenshotIsSaved) {
    if (!displayReady()) {
        GTEST_SKIP() << "no display";
    }
    int downloads = 0;
    Gtk::OffscreenWindow window;
    DownloadingNotesCard card([&] { ++downloads; });
    window.set_size_request(480, 360);
    window.add(card);
    window.show();

    DownloadingNotesInput input;
    input.sweepPhase = SyncSweepPhase::importing;
    input.sweepRows = 1200;
    input.sweepTotal = 3400;
    card.update(input);
    EXPECT_FALSE(card.button().get_visible());
    settle(200);
    std::filesystem::create_directories(KESTROVA_ARTIFACT_DIR);
    const auto path = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "downloading-notes-card.png";
    auto pixbuf = window.get_pixbuf();
    ASSERT_TRUE(pixbuf);
    pixbuf->save(path.string(), "png");

    for (auto hold :
         {FirstSyncHold::paused, FirstSyncHold::needsTerms, FirstSyncHold::needsPassword}) {
        input.hold = hold;
        card.update(input);
        ASSERT_TRUE(card.button().get_visible());
        card.button().clicked();
    }
    EXPECT_EQ(downloads, 3);
    window.remove();
}

}  // namespace
}  // namespace kestrova::app
