// The composer's and settings view's sources over a real container: a cloud model while cloud
// AI is unavailable runs on the device's model, the choices are the installed models, and the
// settings' server address is the one the runtimes read.
#include "composer_rig.h"
#include "core/prefs/preferences_provider.h"
#include "features/ai/chat/application/ai_chat_reply_state.h"
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"
#include "features/ai/runtime/providers/local_ai_providers.h"

namespace kestrova::ai::testing {
namespace {

class WiringTest : public SessionTest {
  protected:
    // Builds a container over the test's own preferences with a fixed machine and a fixed answer
    // about cloud AI, so the outcome does not depend on the computer running the test.
    std::unique_ptr<ProviderContainer> containerWith(bool cloud) {
        DeviceHardwareProfile roomy;
        // 64 GiB. The LL is needed, as the shifted value does not fit in 32 bits.
        roomy.totalMemoryBytes = 64LL << 30;
        roomy.processorCount = 8;
        auto c = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesStoreProvider.overrideWithValue(prefs),
            llamaAvailableProvider.overrideWithValue(true),
            cloudAiAvailableProvider.overrideWithValue(cloud),
            deviceHardwareProfileProvider.overrideWith(
                [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        });
        // The decisions are computed asynchronously, while containerComposerFacts is called
        // without waiting. Resolving them here means they are there when the facts are read.
        wait(c->future(localModelCompatibilityDecisionsProvider));
        return c;
    }
};

// The chat keeps its cloud id in the controller; only the facts change to the device's model. They
// still need a label and a window above 0, because the compaction threshold is derived from that
// window.
TEST_F(WiringTest, ACloudModelWithoutCloudRunsOnTheDevice) {
    if (::getenv("KESTROVA_OLLAMA_URL"))
        GTEST_SKIP() << "the environment sets the server";
    auto container = containerWith(false);
    auto controller = make();
    wait(controller->setChatModel("sarvo-cloud"));
    const auto facts = containerComposerFacts(*container, *controller, "hello");
    EXPECT_TRUE(facts.runsOnDevice);
    EXPECT_FALSE(facts.cloud);
    EXPECT_FALSE(facts.modelLabel.empty());
    EXPECT_GT(facts.figures.window, 0);
    EXPECT_EQ(facts.figures.threshold, defaultCompactionThreshold(facts.figures.window));
    for (const auto& choice : facts.choices)
        EXPECT_NE(choice.kind, AiModelChoiceKind::cloud) << choice.id;
    EXPECT_TRUE(facts.choices.empty());  // nothing is installed in this folder

    // The rest needs a Gtk::Label and so a display. Without one the test ends here, and the checks
    // above still count.
    if (!design::gallery::initGtk())
        return;
    Gtk::Label from;
    auto sources = appChatSettingsSources(*container, from, {}, {});
    // Written through the view's source and read back both from the provider and from the source,
    // which shows that the two share one setting.
    sources.setOllamaAddress("http://127.0.0.1:11434");
    EXPECT_EQ(container->read(ollamaEndpointProvider), "http://127.0.0.1:11434");
    EXPECT_EQ(sources.ollamaAddress(), "http://127.0.0.1:11434");
    // An address of nothing but spaces clears the setting; it is not stored as text.
    sources.setOllamaAddress("  ");
    EXPECT_EQ(container->read(ollamaEndpointProvider), std::nullopt);
    wait(controller->dispose());
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

TEST(ReplyFigures, ARunningReplyShowsItsOwnFiguresAndAMeasuredUsageWins) {
    AiChatComposerFacts facts;
    facts.figures = contextFigures(std::nullopt, 8192, 900);  // the unsent text's
    facts.modelLabel = "Chosen";
    AiChatReplyState state;
    state.conversationId = "c1";
    applyReplyFigures(facts, state);  // idle, nothing measured: unchanged
    EXPECT_EQ(facts.figures.used, 900);
    EXPECT_EQ(facts.figures.window, 8192);
    EXPECT_FALSE(facts.hasUsage);

    // While a reply runs, its own budget, estimate and model replace the chosen model's figures.
    // The threshold follows the new window: 85 percent of 32768 is 27852.8, and the fraction is
    // dropped.
    state.isGenerating = true;
    state.runBudget = AiRuntimeBudget{};
    state.runBudget->contextTokens = 32768;
    state.usageEstimate = 5000;
    AiTurnModel running;
    running.displayName = "Fallback model";
    state.runModel = running;
    applyReplyFigures(facts, state);
    EXPECT_EQ(facts.figures.used, 5000);
    EXPECT_EQ(facts.figures.window, 32768);
    EXPECT_EQ(facts.figures.threshold, 27852);
    EXPECT_EQ(facts.modelLabel, "Fallback model");

    // The reply is still running, so its estimate of 5000 is still there, but the measured 20000
    // outranks it and brings its own threshold. Usage is looked up by conversation id, and the
    // second entry must not leak into c1.
    state.contextUsage["c1"] = {20000, 32768, 24000, 2};
    state.contextUsage["other"] = {1, 2, std::nullopt, 0};
    applyReplyFigures(facts, state);
    EXPECT_TRUE(facts.hasUsage);
    EXPECT_EQ(facts.figures.used, 20000);
    EXPECT_EQ(facts.figures.threshold, 24000);
    EXPECT_EQ(facts.compactions, 2);
}

}  // namespace
}  // namespace kestrova::ai::testing
