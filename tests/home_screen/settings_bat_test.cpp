// The settings screen's festive bat: once per bat event and year, never under reduced motion,
// and where the bat is at the edges of its visit.
#include "features/home_screen/logic/settings_bat_visit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty preferences store in a directory of its own, and visit() runs the whole
// check to its end, returning whether the bat should come.
class SettingsBatVisit : public ::testing::Test {
  protected:
    void SetUp() override {
        bindMainContext();
        // The process id keeps test processes running side by side out of each other's directory;
        // the removal below clears what an earlier run with the same id left.
        dir_ = fs::temp_directory_path() / ("kestrova-bat-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        prefs_ = std::make_shared<PreferencesStore>(dir_);
    }
    void TearDown() override {
        // The fixture lets go of the store before its directory is deleted.
        prefs_.reset();
        fs::remove_all(dir_);
    }
    bool visit(std::optional<FestiveEvent> event, int year, bool reduced = false) {
        SettingsBatPorts ports;
        ports.currentEvent = [event] { return event; };
        ports.reducedMotion = [reduced] { return reduced; };
        ports.currentYear = [year] { return year; };
        ports.preferences = prefs_;
        ports.mounted = [] { return true; };
        return runUntilComplete(checkSettingsBatVisit(std::move(ports)));
    }
    fs::path dir_;
    std::shared_ptr<PreferencesStore> prefs_;
};

TEST_F(SettingsBatVisit, OncePerEventAndYear) {
    const FestiveEvent halloween{"halloween", FestiveVisitor::bat};
    // This has to come first: had the reduced-motion check stored 2026, the next visit in 2026
    // would be refused.
    EXPECT_FALSE(visit(halloween, 2026, true));  // reduced motion: nothing stored
    EXPECT_FALSE(prefs_->containsKey("festive_announced_halloween_v1"));
    EXPECT_TRUE(visit(halloween, 2026));
    EXPECT_EQ(prefs_->getInt("festive_announced_halloween_v1"), 2026);
    EXPECT_FALSE(visit(halloween, 2026));
    // The stored value is the year of the last visit, so 2026 on record blocks 2026 but lets 2027
    // through.
    EXPECT_TRUE(visit(halloween, 2027));
    EXPECT_TRUE(visit(FestiveEvent{"moon", FestiveVisitor::bat}, 2027));  // a key of its own
    EXPECT_FALSE(visit(FestiveEvent{"cats", FestiveVisitor::cat}, 2027));
    EXPECT_FALSE(visit(std::nullopt, 2027));
    EXPECT_FALSE(prefs_->containsKey("festive_announced_cats_v1"));
}

// The key holds text where a year is expected. The read error reaches the caller, and the bad
// record is kept rather than overwritten.
TEST_F(SettingsBatVisit, ARecordThatIsNoYearEndsTheCheckWithoutAVisit) {
    prefs_->setString("festive_announced_halloween_v1", "soon");
    EXPECT_THROW(visit(FestiveEvent{"halloween", FestiveVisitor::bat}, 2026), std::runtime_error);
    EXPECT_EQ(prefs_->getString("festive_announced_halloween_v1"), "soon");
}

TEST(SettingsBatFrames, HangingThenFlyingOff) {
    const BatFrame hanging = settingsBatFrame(0.5, 1000);
    EXPECT_FALSE(hanging.flying);
    EXPECT_DOUBLE_EQ(hanging.x, 603);
    EXPECT_DOUBLE_EQ(hanging.height, 46);
    EXPECT_TRUE(settingsBatFrame(1.0, 1000).eyesClosed);
    EXPECT_FALSE(settingsBatFrame(1.1, 1000).eyesClosed);
    // Flight begins at 2.0 from the same x of 603 the bat hung at, so it does not jump sideways.
    // The height is 0.7 of the width: 34 * 0.7 = 23.8.
    const BatFrame takeOff = settingsBatFrame(2.0, 1000);
    EXPECT_TRUE(takeOff.flying);
    EXPECT_DOUBLE_EQ(takeOff.x, 603);
    EXPECT_DOUBLE_EQ(takeOff.y, 5);
    EXPECT_DOUBLE_EQ(takeOff.width, 34);
    EXPECT_DOUBLE_EQ(takeOff.height, 23.8);
    const BatFrame gone = settingsBatFrame(4.2, 1000);
    // At 4.2 the middle of the bat is 60 past the right edge of the 1000 width and 50 above the
    // top, fully faded. Both axes add half the width, not half the height.
    EXPECT_DOUBLE_EQ(gone.x + gone.width / 2, 1060);
    EXPECT_DOUBLE_EQ(gone.y + gone.width / 2, -50);
    EXPECT_DOUBLE_EQ(gone.opacity, 0);
    EXPECT_EQ(settingsBatColor(true), 0xFF4A3D5Cu);
    EXPECT_EQ(settingsBatColor(false), 0xFF15111Cu);
}

}  // namespace
}  // namespace kestrova::home
