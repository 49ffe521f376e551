// The composer's sizing, hint and meter rules, and the names, extensions and widths of image
// notes.
#include <gtest/gtest.h>

#include "features/composer/logic/composer_rules.h"

namespace kestrova::composer {
namespace {

using namespace std::chrono_literals;

// Calls the composer's free rule functions with fixed inputs and compares the results with literal
// values. Most cases sit at or beside a threshold, so moving a limit or changing a rounding shows
// up at once. There is no fixture and no shared state, so the tests can run in any order.
TEST(ComposerRules, SearchWidthAndCompactness) {
    // 400 and 260 both give 0.77 of the width (308 and 200.2). 1000 would give 770 but is held at
    // 468, and 40 gives 0 rather than 30.8.
    EXPECT_DOUBLE_EQ(composerSearchWidth(400), 308);
    EXPECT_NEAR(composerSearchWidth(260), 200.2, 1e-9);
    EXPECT_DOUBLE_EQ(composerSearchWidth(1000), 468);
    EXPECT_DOUBLE_EQ(composerSearchWidth(40), 0);
    EXPECT_TRUE(searchWidthChanged(std::nullopt, 308));
    // A difference of 0.5 is ignored and 0.6 counts; with no earlier width, any width is a change.
    EXPECT_FALSE(searchWidthChanged(308, 308.5));
    EXPECT_TRUE(searchWidthChanged(308, 308.6));

    // The limit is exclusive: 429 is compact, 430 is not. A true first argument rules compactness
    // out at any width.
    EXPECT_TRUE(composerIsCompact(false, 429));
    EXPECT_FALSE(composerIsCompact(false, 430));
    EXPECT_FALSE(composerIsCompact(true, 200));

    // The capture field: one line before any text is laid out, four lines at most.
    EXPECT_EQ(captureFieldHeight(0, 18, 4), 18);
    EXPECT_EQ(captureFieldHeight(54, 18, 4), 54);
    EXPECT_EQ(captureFieldHeight(72, 18, 4), 72);
    // Four lines of 18 make 72, so a text 400 high is held there.
    EXPECT_EQ(captureFieldHeight(400, 18, 4), 72);
    EXPECT_EQ(captureFieldHeight(30, 0, 4), 4);  // a font not measured yet counts one pixel
}

TEST(ComposerRules, HintAndTalkSlot) {
    EXPECT_EQ(newThoughtHint(false, false), "New note");
    EXPECT_EQ(newThoughtHint(false, true), "What is this image about?");
    // The first flag wins when both are set.
    EXPECT_EQ(newThoughtHint(true, true), "What did you talk about?");

    // The slot hides only when there is text and all three flags are false; any one flag brings it
    // back.
    EXPECT_TRUE(talkSlotShown("", false, false, false));
    EXPECT_FALSE(talkSlotShown("  ", false, false, false));  // blanks are text here
    EXPECT_FALSE(talkSlotShown("milk", false, false, false));
    EXPECT_TRUE(talkSlotShown("milk", true, false, false));
    EXPECT_TRUE(talkSlotShown("milk", false, true, false));
    EXPECT_TRUE(talkSlotShown("milk", false, false, true));
}

TEST(ComposerRules, LevelsBecomeSamplesAndBars) {
    struct Case {
        double dbfs;
        double sample;
    };
    // The sample is (dbfs + 55) / 55 held between 0.08 and 1: -27.5 gives 27.5 / 55 = 0.5 and -11
    // gives 44 / 55 = 0.8, while -52 gives about 0.055 and is raised to 0.08.
    for (const Case c : {Case{-160, 0.08}, Case{-55, 0.08}, Case{-27.5, 0.5}, Case{0, 1.0},
                         Case{6, 1.0}, Case{-52, 0.08}, Case{-11, 0.8}}) {
        EXPECT_NEAR(voiceSampleFromLevel(c.dbfs), c.sample, 1e-9) << c.dbfs;
    }

    std::vector<double> samples;
    for (int i = 0; i < 40; ++i)
        samples = appendVoiceSample(samples, i / 40.0);
    // Only the newest 28 of the 40 samples stay, so the oldest left is number 12.
    ASSERT_EQ(samples.size(), 28u);
    EXPECT_DOUBLE_EQ(samples.front(), 12 / 40.0);
    EXPECT_DOUBLE_EQ(samples.back(), 39 / 40.0);

    const auto full = levelMeterBars(samples);
    ASSERT_EQ(full.size(), 24u);
    // The meter shows the last 24 of those 28, which drops four more: 12 + 4 = 16.
    EXPECT_DOUBLE_EQ(full.front(), 16 / 40.0);
    EXPECT_DOUBLE_EQ(full.back(), 39 / 40.0);

    const auto few = levelMeterBars({0.5, 0.9});
    ASSERT_EQ(few.size(), 24u);
    // Short input is aligned to the right: two samples fill bars 22 and 23, and the 22 before them
    // rest at 0.12.
    EXPECT_DOUBLE_EQ(few[0], 0.12);
    EXPECT_DOUBLE_EQ(few[21], 0.12);
    EXPECT_DOUBLE_EQ(few[22], 0.5);
    EXPECT_DOUBLE_EQ(few[23], 0.9);
    EXPECT_EQ(levelMeterBars({}), std::vector<double>(24, 0.12));

    EXPECT_DOUBLE_EQ(levelBarLook(0).heightFraction, 0.18);
    EXPECT_DOUBLE_EQ(levelBarLook(0).opacity, 0.3);
    EXPECT_DOUBLE_EQ(levelBarLook(1).heightFraction, 1.0);
    EXPECT_DOUBLE_EQ(levelBarLook(1).opacity, 1.0);
}

TEST(ComposerRules, DurationLabel) {
    EXPECT_EQ(voiceDurationLabel(0ms), "0:00");
    EXPECT_EQ(voiceDurationLabel(3200ms), "0:03");
    // Seconds are cut, not rounded, and minutes run past 59 because there is no hour field.
    EXPECT_EQ(voiceDurationLabel(7999ms), "0:07");
    EXPECT_EQ(voiceDurationLabel(61s), "1:01");
    EXPECT_EQ(voiceDurationLabel(3600s), "60:00");
}

TEST(ComposerRules, ImageNamesExtensionsAndWidths) {
    EXPECT_EQ(imageDisplayTitle("IMG_2041.jpg"), "IMG 2041");
    EXPECT_EQ(imageDisplayTitle("holiday_photo-01.png"), "holiday photo 01");
    EXPECT_EQ(imageDisplayTitle("  "), "Image");
    // A leading dot does not start an extension, so the name stays whole.
    EXPECT_EQ(imageDisplayTitle(".hidden"), ".hidden");
    EXPECT_EQ(imageDisplayTitle("__--.png"), "Image");
    // Only the last extension goes, and a run of blanks, tabs and underscores becomes one space.
    EXPECT_EQ(imageDisplayTitle("a  b\t_c.tar.gz"), "a b c.tar");

    // The name's own extension beats the MIME type and is lowercased; the MIME type counts only
    // when the name has none, as with "scan." below.
    EXPECT_EQ(imageFileExtension("holiday_photo-01.PNG", "image/jpeg"), "png");
    EXPECT_EQ(imageFileExtension("scan", "image/jpeg"), "jpg");
    EXPECT_EQ(imageFileExtension("scan.", " Image/WEBP "), "webp");
    EXPECT_EQ(imageFileExtension("scan", "application/octet-stream"), std::nullopt);
    EXPECT_EQ(imageFileExtension("scan", std::nullopt), std::nullopt);

    EXPECT_EQ(imageDisplayWidth(1000), 360);
    // Half the pixel width, held between 160 and 360: 1000 would give 500 and 200 would give 100.
    // An unknown width gets the upper limit.
    EXPECT_EQ(imageDisplayWidth(500), 250);
    EXPECT_EQ(imageDisplayWidth(501), 251);  // halves away from zero
    EXPECT_EQ(imageDisplayWidth(200), 160);
    EXPECT_EQ(imageDisplayWidth(std::nullopt), 360);
}

TEST(ComposerRules, LinesAfterTheTitleBecomeParagraphs) {
    EXPECT_TRUE(captureBodyParagraphs("Just a title").empty());
    EXPECT_TRUE(captureBodyParagraphs("  Title \n  \n").empty());
    // The first line is the title; blank lines are dropped and the rest trimmed, the carriage
    // return included.
    EXPECT_EQ(captureBodyParagraphs("Trip\nfirst day\n\n  second day  \r\n"),
              (std::vector<std::string>{"first day", "second day"}));
}

// The capture box's picker offers 730 days back and 1825 ahead (days of 24 hours); a time
// beyond either end comes back as that end, one inside unchanged.
TEST(ComposerRules, PickerRangeIsTwoYearsBackAndFiveAhead) {
    // Microseconds in 24 hours, the unit of epochMicros.
    constexpr std::int64_t kDay = 86'400'000'000LL;
    const DateTime now = DateTime::fromMicros(1'800'000'000'000'000LL);
    const auto at = [&](std::int64_t days) {
        return DateTime::fromMicros(now.epochMicros + days * kDay);
    };
    const struct {
        std::int64_t days;
        std::int64_t expected;
    } cases[] = {{0, 0},       {-730, -730},  {-731, -730}, {1825, 1825},
                 {1826, 1825}, {-5000, -730}, {9000, 1825}};
    for (const auto& c : cases) {
        EXPECT_EQ(clampToPickerRange(at(c.days), now).epochMicros, at(c.expected).epochMicros)
            << c.days;
    }
    // A caller may name its own span, as the processing panes do (365 back, 1095 ahead).
    EXPECT_EQ(clampToPickerRange(at(-400), now, 365, 1095).epochMicros, at(-365).epochMicros);
    EXPECT_EQ(clampToPickerRange(at(1200), now, 365, 1095).epochMicros, at(1095).epochMicros);
}

}  // namespace
}  // namespace kestrova::composer
