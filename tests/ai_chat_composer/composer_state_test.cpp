// The composer's send and attach buttons by state, the chips, the thinking options and the
// model choices over the catalogue and the cloud table.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/common/ai_turn_planner.h"

namespace kestrova::ai {
namespace {

using Mode = AiSendButtonMode;

// Each row sets only the facts it is about and leaves the other fields at their defaults. The
// first row shows precedence: text is present, yet a running reply still makes the button stop
// rather than send. The " \n\t" row shows that whitespace counts as no text and leaves dictation,
// while a single attachment is enough to send without any text.
TEST(ComposerState, SendButtonByState) {
    struct Case {
        const char* name;
        AiComposerFacts facts;
        Mode mode;
        const char* tooltip;
        bool enabled;
    };
    const Case cases[] = {
        {"reply runs", {.replyRuns = true, .text = "hi"}, Mode::stop, "Stop", true},
        {"recording", {.recording = true}, Mode::stopAndTranscribe, "Stop and transcribe", true},
        {"transcribing", {.transcribing = true}, Mode::transcribing, "Transcribing…", false},
        {"empty", {.text = " \n\t"}, Mode::dictate, "Dictate message", true},
        {"image only", {.text = "", .attachmentCount = 1}, Mode::send, "Send", true},
        {"text", {.text = "hello"}, Mode::send, "Send", true},
    };
    for (const auto& c : cases) {
        const auto s = sendButtonState(c.facts);
        EXPECT_EQ(s.mode, c.mode) << c.name;
        EXPECT_EQ(s.tooltip, c.tooltip) << c.name;
        EXPECT_EQ(s.enabled, c.enabled) << c.name;
    }
}

TEST(ComposerState, AttachButton) {
    auto s = attachButtonState({});
    EXPECT_EQ(s.tooltip, "Add");
    EXPECT_TRUE(s.enabled);
    // A named text-only model disables the button, and its name becomes part of the tooltip, so
    // the user can see why nothing can be attached.
    s = attachButtonState({.textOnlyModel = "Gemma 4 E2B"});
    EXPECT_EQ(s.tooltip, "Gemma 4 E2B reads text only");
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(attachButtonState({.replyRuns = true}).enabled);
    EXPECT_FALSE(attachButtonState({.transcribing = true}).enabled);
}

TEST(ComposerState, ChipLabels) {
    AiIngestedAttachment image;
    image.label = "photo.png";
    // The kind of this attachment is never set, so the "Image: " prefix also pins image as the
    // default kind.
    EXPECT_EQ(attachmentChipLabel(image), "Image: photo.png");
    AiIngestedAttachment draft;
    draft.kind = AiIngestedAttachmentKind::thoughtDraft;
    draft.label = "Plan";
    EXPECT_EQ(attachmentChipLabel(draft), "Thought draft: Plan");
}

TEST(ComposerState, ChoicesAndThinkingOptions) {
    const auto catalog = localChatModelCatalog();
    ASSERT_FALSE(catalog.empty());
    LocalModelCompatibilityDecision ok{catalog[0], LocalModelCompatibilityLevel::recommended, "",
                                       4096, true};
    LocalModelCompatibilityDecision no{catalog[1], LocalModelCompatibilityLevel::unsupported,
                                       "Too big.", 4096, true};
    // With no id filter both models come back. The unsupported one stays in the list as not usable
    // instead of being dropped.
    auto choices = chatModelChoices(false, {ok, no}, {}, std::nullopt);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_TRUE(choices[0].usable);
    EXPECT_FALSE(choices[1].usable);
    EXPECT_EQ(choices[0].kind, AiModelChoiceKind::onDevice);

    // The set keeps only the ids it holds. It looks at ids and not at compatibility, so the
    // unsupported catalog[1] is the one that remains.
    choices = chatModelChoices(false, {ok, no}, {}, std::set<std::string>{catalog[1].id});
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].id, catalog[1].id);

    choices = chatModelChoices(true, {ok}, {}, std::nullopt);
    // The check inside the loop would pass on a list without cloud entries, so this flag proves
    // that at least one was looked at.
    bool sawCloud = false;
    for (const auto& c : choices) {
        if (c.kind == AiModelChoiceKind::cloud) {
            sawCloud = true;
            EXPECT_FALSE(c.creditMultiplier) << c.id;  // the baseline costs 10000
        }
    }
    EXPECT_TRUE(sawCloud);

    // The cloud model's options only while cloud AI is available.
    const auto cloudOptions = chatThinkingOptions("sarvo-cloud", true, catalog[0]);
    EXPECT_EQ(cloudOptions.options.size(), 6u);
    // The same cloud id without cloud AI falls back to the options of the local model. The
    // expected list is computed from the catalogue entry, so it follows changes to the catalogue.
    const auto localOptions = chatThinkingOptions("sarvo-cloud", false, catalog[0]);
    EXPECT_EQ(localOptions.options, AiThinkingOptions::forModel(turnModelOf(catalog[0])).options);
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

TEST(ComposerState, TheNextTurnsProfileAndBudget) {
    // Blank text stays grounded even with both flags on.
    EXPECT_EQ(composerProfile("  ", true, true), AiExecutionProfile::grounded);
    EXPECT_EQ(composerProfile("hi", false, true), AiExecutionProfile::grounded);
    const std::string careful = "Please analyze my notes thoroughly and compare every plan";
    // This has to hold first: if the sentence did not count as thorough, the next two checks would
    // say nothing about the last flag, which alone decides between deep and grounded for this
    // text.
    ASSERT_TRUE(prefersThoroughTurn(careful, false, false));
    EXPECT_EQ(composerProfile(careful, false, true), AiExecutionProfile::deep);
    EXPECT_EQ(composerProfile(careful, false, false), AiExecutionProfile::grounded);
    const LocalChatModel model = chatModelForId("gemma-4-e2b");
    const auto local = composerBudget(model, 8192, nullptr, AiExecutionProfile::grounded);
    // The requested 8192 tokens are capped by what the model can take at most.
    EXPECT_EQ(local.contextTokens, std::min(model.maxContextTokens, 8192));
    EXPECT_TRUE(local.toolsEnabled);
    // A request of 0 falls back to the model's own default window, still capped by its maximum and
    // then raised to at least 2048. A default of 1000, for example, would become 2048.
    EXPECT_EQ(composerBudget(model, 0, nullptr, AiExecutionProfile::grounded).contextTokens,
              std::max(std::min(model.maxContextTokens, model.contextTokens), 2048));
    const CloudChatModel& cloud = cloudChatModels().front();
    // Once a cloud model is passed, its capacity sets the window, and neither the 8192 nor the
    // local model's limits count.
    EXPECT_EQ(composerBudget(model, 8192, &cloud, AiExecutionProfile::deep).contextTokens,
              cloud.capacity.contextTokens);
}

}  // namespace
}  // namespace kestrova::ai
