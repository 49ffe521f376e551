// The star map's key says how to focus a note in the words of the pointer that does it here, and
// hides and comes back on its own button with the same words.
#include <gtest/gtest.h>

#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

// Adjacent literals join with nothing between them, so each piece but the last ends in its own
// space; without it two words would run together and the lookups of this text would miss.
constexpr const char* kFocusHelp =
    "Click a note and click it again, or choose Focus on its card. The field clears, its links "
    "gather on an inner ring and their links on an outer one, and light draws the real links "
    "between them. Here position means one thing only: how many links away it is. Icons and "
    "their colours are your list's. Click one to highlight it and again to make it the centre; "
    "click the centre twice to open it.";

TEST(StarMapKeyJourney, TheKeySaysClickForFocusAndHidesAndReturnsOnItsButton) {
    JourneyOptions options;
    const std::string t = nowSeconds(-std::chrono::seconds(600));
    // Fixed ids let the closing query count exactly these two rows, whatever else the table holds.
    options.seedSql = {noteSeed(41, "Tomato seedlings", t), noteSeed(42, "Greenhouse vents", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(runPaletteCommand(app, "star map", "Go to Star map")) << app.describeShown();

    GtkWidget* key = app.waitForText("Map key and settings");
    ASSERT_NE(key, nullptr) << app.describeShown();
    app.click(key);
    ASSERT_NE(app.waitForText(kFocusHelp), nullptr) << app.describeShown();
    // Asked only once the help is on screen, since a check for absent words would also pass before
    // the key had opened.
    EXPECT_FALSE(app.showsTextContaining("Tap ")) << app.describeShown();

    GtkWidget* hide = app.waitForText("Hide map key and settings");
    ASSERT_NE(hide, nullptr) << app.describeShown();
    app.click(hide);
    // The text has to be gone before the key is reopened, or the last wait for it could be met by
    // a panel that never closed.
    ASSERT_TRUE(app.waitFor([&] { return app.findText(kFocusHelp) == nullptr; }))
        << app.describeShown();
    key = app.waitForText("Map key and settings");
    ASSERT_NE(key, nullptr) << app.describeShown();
    app.click(key);
    EXPECT_NE(app.waitForText(kFocusHelp), nullptr) << app.describeShown();
    // Gives 2 while both seeded rows remain; losing one would give 1.
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM thoughts WHERE id IN (41, 42)"), "2")
        << "looking at the map changed the notes";
}

}  // namespace
}  // namespace kestrova::journeys
