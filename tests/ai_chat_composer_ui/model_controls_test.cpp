// The model bar, the model circles and the thinking slider as real widgets: the bar's title,
// badges and credits, its menu; two circles a row in 200 px; the slider's steps.
#include <gtkmm/window.h>

#include "composer_rig.h"
#include "design/motion/motion_clock.h"
#include "features/ai/chat/widgets/ai_chat_composer_choosers.h"
#include "support/widget_lookup.h"

namespace kestrova::ai::testing {
namespace {

// Builds a model entry whose name, label and id differ only by the "Model " prefix, so a test can
// tell which of them a widget shows. Only a cloud choice gets a provider's disclosure; a server
// choice carries the on-device one, like a local model. Without a multiplier the entry has no
// credit factor.
AiModelChoice choice(const std::string& id, AiModelChoiceKind kind, std::optional<int> score,
                     std::optional<int> multiplier = std::nullopt, bool usable = true) {
    AiModelChoice c;
    c.id = id;
    c.name = "Model " + id;
    c.label = id;
    c.sizeLabel = "4B";
    c.kind = kind;
    c.usable = usable;
    c.creditMultiplier = multiplier;
    c.rating.score = score;
    c.disclosure = kind == AiModelChoiceKind::cloud
                       ? AiProviderDisclosure{"Acme", AiProviderAssurance::standard}
                       : AiProviderDisclosure::onDevice();
    return c;
}

class ModelControlsUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        windowHolder = std::make_unique<Gtk::Window>();
    }
    // Also runs after a skipped SetUp, when there is no window yet. The widgets shown are locals
    // of the test body and are gone by now.
    void TearDown() override {
        if (windowHolder)
            windowHolder->remove();
        windowHolder.reset();
    }
    void show(Gtk::Widget& w, int width, int height) {
        Gtk::Window& window = *windowHolder;
        window.set_default_size(width, height);
        window.add(w);
        window.show_all();
        // A widget without an allocation reports a width of 1, so more than 1 means it has been
        // laid out. The result is not checked: a widget that stays hidden, like the bar without
        // choices, may use up the 2 s and the test goes on.
        gtk_test::pumpUntil([&] { return w.get_allocated_width() > 1; }, 2000);
        gtk_test::pump(80);
    }
    std::unique_ptr<Gtk::Window> windowHolder;
};

TEST_F(ModelControlsUi, BarTitleBadgesCreditsAndMenu) {
    std::vector<std::string> chosen;
    AiChatModelBar bar([&](const std::string& id) { chosen.push_back(id); });
    show(bar, 500, 60);
    EXPECT_FALSE(bar.get_visible());  // no choices: nothing at all

    const std::vector<AiModelChoice> choices{
        choice("e4b", AiModelChoiceKind::onDevice, 21),
        choice("own", AiModelChoiceKind::server, 10),
        choice("big", AiModelChoiceKind::cloud, 30, 20),
        choice("off", AiModelChoiceKind::onDevice, std::nullopt, std::nullopt, false),
    };
    // The id matches no choice, so the bar falls back to its prompt and has no model to take a
    // badge or multiplier from. Zero credits give no text rather than "0 credits".
    bar.setInputs({choices, "nothing", false, std::nullopt, 0.0});
    EXPECT_TRUE(bar.get_visible());
    EXPECT_EQ(bar.title(), "Choose AI");
    EXPECT_FALSE(bar.showsBadge());
    EXPECT_FALSE(bar.multiplierText());
    EXPECT_FALSE(bar.creditsText());

    // The third input adds "· on device" to the title, even for a cloud model. A share of a credit
    // such as 0.4 reads "<1 credit", while 1.4 below reads as a whole 1.
    bar.setInputs({choices, "big", true, std::nullopt, 0.4});
    EXPECT_EQ(bar.title(), "Model big · on device");
    EXPECT_TRUE(bar.showsBadge());
    EXPECT_EQ(bar.multiplierText(), "20×");
    EXPECT_EQ(bar.creditsText(), "<1 credit");
    bar.setInputs({choices, "big", false, std::nullopt, 1.4});
    EXPECT_EQ(bar.creditsText(), "1 credit");

    // The menu groups by kind and not by the order given: "off" was passed last but comes second,
    // next to the other on-device model. Being unusable does not remove it from the list.
    const auto entries = bar.menuEntries();
    ASSERT_EQ(entries.size(), 4u);  // on-device, own server, cloud
    EXPECT_EQ(entries[0], std::make_pair(std::string("e4b"), true));
    EXPECT_EQ(entries[1], std::make_pair(std::string("off"), false));
    EXPECT_EQ(entries[2].first, "own");
    EXPECT_EQ(entries[3].first, "big");
    // Each entry names where the chat goes with its markers.
    for (const auto& [id, usable] : entries) {
        EXPECT_NE(gtk_test::findNamed(*bar.entryButton(id), "ai-model-disclosure"), nullptr) << id;
    }
    // Both ids are in the menu, but only the usable one may reach the callback, so chosen ends
    // with a single id.
    bar.choose("off");  // not usable
    bar.choose("e4b");
    EXPECT_EQ(chosen, std::vector<std::string>{"e4b"});
    saveScreen(*windowHolder, "model-bar-cloud-light");
}

TEST_F(ModelControlsUi, FiveCirclesInTwoHundredPixelsMakeRowsOfTwo) {
    std::vector<AiModelChoice> choices;
    for (const char* id : {"a", "b", "c", "d", "e"})
        choices.push_back(choice(id, AiModelChoiceKind::onDevice, 20));
    // An unusable circle still takes its place in the rows; it only ignores taps, as tap("e")
    // shows below.
    choices[4].usable = false;
    std::vector<std::string> chosen;
    AiModelCircleSelector circles(choices, "b",
                                  [&](const std::string& id) { chosen.push_back(id); });
    // The fixed request and the start alignment keep the circles at 200 px even if the window ends
    // up wider; stretched circles could fit more in a row.
    circles.set_size_request(200, -1);
    circles.set_hexpand(false);
    circles.set_halign(Gtk::ALIGN_START);
    show(circles, 200, 400);
    // Five circles at two a row make 2 + 2 + 1, so three rows mean the split for this width is
    // done.
    gtk_test::pumpUntil([&] { return circles.rows().size() == 3; }, 2000);
    const std::vector<std::vector<std::string>> rows{{"a", "b"}, {"c", "d"}, {"e"}};
    EXPECT_EQ(circles.rows(), rows);
    circles.tap("e");
    circles.tap("c");
    EXPECT_EQ(chosen, std::vector<std::string>{"c"});
}

// A new choice eases both circles' colours over 160 ms once shown: the old one fades out as
// the new one fades in; without a previous choice (or the same one) nothing moves.
TEST_F(ModelControlsUi, CirclesChangeTheirColoursFromThePreviousChoice) {
    std::vector<AiModelChoice> choices;
    for (const char* id : {"a", "b", "c"})
        choices.push_back(choice(id, AiModelChoiceKind::onDevice, 20));
    // The test session turns animations off; this test is about one.
    auto settings = Gtk::Settings::get_default();
    // The default settings object is shared by the whole process, so the old value is kept and
    // written back at the end.
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    // The last argument is the previous choice. Here it equals the current one, so the change
    // counts as finished before the widget is ever shown.
    AiModelCircleSelector still(choices, "b", {}, "b");
    EXPECT_EQ(still.changeProgress(), 1);
    EXPECT_EQ(still.selectedness("b"), 1);
    EXPECT_EQ(still.selectedness("a"), 0);

    // The ease's time is held, so however slowly frames come the halfway look is seen.
    design::ManualMotionClock motion;
    AiModelCircleSelector circles(choices, "b", {}, "a");
    EXPECT_EQ(circles.selectedness("a"), 1) << "the old look until the circles are shown";
    EXPECT_EQ(circles.selectedness("b"), 0);
    show(circles, 300, 200);
    // Waits until the widget's frame clock has counted the given number of further frames.
    // Counting frames instead of sleeping makes sure the widget had the chance to pick up the held
    // time.
    const auto frames = [&](int count) {
        // There is no frame clock until the widget is realized.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return bool(circles.get_frame_clock()); }, 2000));
        GdkFrameClock* clock = circles.get_frame_clock()->gobj();
        const gint64 from = gdk_frame_clock_get_frame_counter(clock);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                // An idle frame clock does not tick, so each pass asks for another draw to keep
                // frames coming.
                circles.queue_draw();
                return gdk_frame_clock_get_frame_counter(clock) >= from + count;
            },
            5000));
    };
    frames(2);  // the ease has started at the held time
    EXPECT_EQ(circles.changeProgress(), 0);
    // 80 of the 160 ms is halfway in time, but the ease need not be at 0.5 there, so the check
    // only asks for a value strictly between 0 and 1.
    motion.advanceMs(80);
    frames(2);
    const double b = circles.selectedness("b");
    EXPECT_GT(b, 0) << "no frame showed the colours on their way";
    EXPECT_LT(b, 1) << "no frame showed the colours on their way";
    // The two circles share one progress: what the new one gains the old one loses.
    EXPECT_NEAR(circles.selectedness("a"), 1 - b, 1e-9);
    // 80 + 200 = 280 ms, well past the end of the ease.
    motion.advanceMs(200);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return circles.changeProgress() >= 1; }, 2000));
    EXPECT_EQ(circles.selectedness("b"), 1);
    EXPECT_EQ(circles.selectedness("a"), 0);
    EXPECT_EQ(circles.selectedness("c"), 0);

    settings->property_gtk_enable_animations() = false;
    // Has a previous choice like the eased circles above, yet is at its end state without being
    // shown.
    AiModelCircleSelector reduced(choices, "b", {}, "a");
    EXPECT_EQ(reduced.selectedness("b"), 1) << "reduced motion changes at once";
    EXPECT_EQ(reduced.selectedness("a"), 0);
    settings->property_gtk_enable_animations() = animations;
}

TEST_F(ModelControlsUi, ThinkingSliderStepsAndSingleOption) {
    using L = AiThinkingLevel;
    AiModelRating low{10, AiRatingEvidence::supported, "2026-01-01"};
    AiModelRating high{30, AiRatingEvidence::supported, "2026-01-01"};
    std::vector<L> changes;
    AiThinkingSlider two({{{L::off, low}, {L::on, high}}, L::on, true}, L::off, true,
                         [&](L level) { changes.push_back(level); });
    show(two, 300, 120);
    EXPECT_TRUE(two.hasSlider());
    EXPECT_EQ(two.state().heading, "No thinking");
    // The slider starts at the first of its two levels, so this step must not call back; only the
    // increase after it leaves an entry in changes.
    two.decrease();  // already at the start
    two.increase();
    EXPECT_EQ(changes, std::vector<L>{L::on});

    auto made =
        makeAiThinkingSlider({{{L::off, low}, {L::on, high}}, L::on, true}, L::on, false, [](L) {});
    // The factory's result is not typed as a slider, so the cast checks what it made before its
    // state is read.
    auto* slider = dynamic_cast<AiThinkingSlider*>(made.get());
    ASSERT_TRUE(slider);
    EXPECT_FALSE(slider->state().interactive);  // not enabled

    // With one level there is nothing to slide, but the rating line is still given. It shows 71
    // for a score of 30, so the raw score is not what the user reads.
    AiThinkingSlider one({{{L::on, high}}, L::on, true}, L::on, true, [](L) {});
    EXPECT_FALSE(one.hasSlider());
    EXPECT_EQ(one.state().intelligenceLine, "Intelligence 71 · Full");
}

}  // namespace
}  // namespace kestrova::ai::testing
