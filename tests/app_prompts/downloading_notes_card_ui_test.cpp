/*
 * Drives the real card widget inside an offscreen GTK window: each input goes in through update(),
 * and the tests read the button back. The first test saves a picture and clicks the button under
 * each hold, counting callback runs. The second checks that updates which only change the counts
 * keep the same button child. Both skip when GTK cannot start.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/prompts/ui/downloading_notes_card_view.h"

#include "support/gtk_pump.h"

namespace kestrova::app {
namespace {

TEST(DownloadingNotesCardUiTest, EveryButtonRunsTheDownloadAndAScreenshotIsSaved) {
    if (!gtk_test::initGtk()) {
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
    // With neither hold nor issue in the input there is nothing to press, so the button is hidden.
    EXPECT_FALSE(card.button().get_visible());
    // The main loop has to run before the pixbuf is read, because the offscreen window draws from
    // it.
    gtk_test::pump(200);
    std::filesystem::create_directories(KESTROVA_ARTIFACT_DIR);
    const auto path = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "downloading-notes-card.png";
    auto pixbuf = window.get_pixbuf();
    // An assertion rather than an expectation, since the next line dereferences the pixbuf.
    ASSERT_TRUE(pixbuf);
    pixbuf->save(path.string(), "png");

    // The sweep fields stay set while the hold changes, so the button must appear even though
    // progress is present. One click per hold makes three downloads.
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

// A download updates the card every 25 notes: the counts change, the button's label widget and
// the icon stay as they are until their own content changes.
TEST(DownloadingNotesCardUiTest, ProgressUpdatesLeaveTheButtonAndIconAlone) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::OffscreenWindow window;
    DownloadingNotesCard card([] {});
    window.add(card);
    window.show();
    DownloadingNotesInput input;
    input.sweepPhase = SyncSweepPhase::importing;
    input.sweepTotal = 3400;
    input.hold = FirstSyncHold::paused;
    card.update(input);
    const std::string label = card.button().get_label();
    ASSERT_FALSE(label.empty());
    // The pointer is the evidence: a label widget that was rebuilt during an update would normally
    // be another object, even with the same text.
    Gtk::Widget* child = card.button().get_child();
    ASSERT_NE(child, nullptr);
    // Ten updates, 25 to 250 rows, with hold and total unchanged.
    for (int rows = 25; rows <= 250; rows += 25) {
        input.sweepRows = rows;
        card.update(input);
    }
    EXPECT_EQ(card.button().get_child(), child);
    EXPECT_EQ(card.button().get_label(), label);

    // A new hold may change the label, so only its presence is checked here, not the old pointer.
    input.hold = FirstSyncHold::needsPassword;
    card.update(input);
    EXPECT_TRUE(card.button().get_visible());
    EXPECT_FALSE(card.button().get_label().empty());
    window.remove();
}

}  // namespace
}  // namespace kestrova::app
