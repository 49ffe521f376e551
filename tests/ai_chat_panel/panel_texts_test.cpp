/*
 * Checks the pure decisions behind the panel's texts and offers, without widgets, sessions or a
 * database. Tables of inputs go through the banner text and the offline suggestion, and saved
 * checkpoints built by savedRun() go through the choice of actions for an interrupted reply. The
 * suggestion cases start from one input that is shown and spoil a single condition each, so a
 * failure points at the condition that was ignored.
 */
#include <gtest/gtest.h>

#include "features/ai/chat/presentation/ai_chat_panel_texts.h"
#include "features/ai/chat/services/ai_chat_checkpoint_writer.h"
#include "features/ai/harness/models/ai_checkpoint_json.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"

namespace kestrova::ai {
namespace {

TEST(AiChatPanelTexts, DownloadBannerNamesTheFirstAndCountsTheOthers) {
    // The percentage appears only while downloading, and the tail only when more is above zero: 40
    // percent with one other model gives "· 40% · +1 more", while verifying with two others gives
    // just "· +2 more".
    struct Case {
        bool verifying;
        int percent;
        std::size_t more;
        const char* text;
    };
    const std::vector<Case> cases = {
        {false, 40, 0, "Downloading Orvel · 40%"},
        {false, 40, 1, "Downloading Orvel · 40% · +1 more"},
        {true, 100, 0, "Verifying Orvel"},
        {true, 100, 2, "Verifying Orvel · +2 more"},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(aiChatDownloadBannerText("Orvel", tc.verifying, tc.percent, tc.more), tc.text);
    }
}

TEST(AiChatPanelTexts, OfflineSuggestionNeedsEveryCondition) {
    // The one input for which the suggestion shows. The hidden cases copy it and change one field,
    // so this must stay a passing input or they would prove nothing.
    const AiOfflineSuggestionInput shown{.downloadActive = false,
                                         .cloudModelChosen = true,
                                         .onDeviceInBuild = true,
                                         .anyOnDeviceModelReady = false,
                                         .dismissed = false};
    EXPECT_TRUE(aiOfflineSuggestionShown(shown));
    const std::vector<std::pair<const char*, AiOfflineSuggestionInput>> hidden = {
        {"a download banner shows",
         [&] {
             auto in = shown;
             in.downloadActive = true;
             return in;
         }()},
        {"on-device model chosen",
         [&] {
             auto in = shown;
             in.cloudModelChosen = false;
             return in;
         }()},
        {"no on-device AI in the build",
         [&] {
             auto in = shown;
             in.onDeviceInBuild = false;
             return in;
         }()},
        {"a model is installed",
         [&] {
             auto in = shown;
             in.anyOnDeviceModelReady = true;
             return in;
         }()},
        {"still loading",
         [&] {
             auto in = shown;
             // Dismissed has three states: unset means the stored answer is not known yet. It
             // hides the suggestion like true does, so a user who dismissed it earlier sees no
             // flash of it during loading.
             in.dismissed.reset();
             return in;
         }()},
        {"dismissed",
         [&] {
             auto in = shown;
             in.dismissed = true;
             return in;
         }()},
    };
    for (const auto& [name, in] : hidden) {
        EXPECT_FALSE(aiOfflineSuggestionShown(in)) << name;
    }
}

// Builds a paused run. Without a phase the execution state is an empty FrozenJson rather than an
// object with an empty phase, which is the case of a run that saved no phase at all.
AiTurnCheckpoint savedRun(std::optional<std::string> phase) {
    AiTurnCheckpointFields f;
    f.conversationId = "c";
    f.turnId = "t";
    f.replyMessageId = "7";
    f.status = AiTurnCheckpointStatus::paused;
    f.executionState = phase ? freezeAiCheckpointJson(Json{{"phase", *phase}}) : FrozenJson{};
    return AiTurnCheckpoint(f);
}

TEST(AiChatPanelTexts, InterruptedRunOffersWhatItsPhaseAllows) {
    struct Case {
        std::optional<std::string> phase;
        bool resume, regenerate;
    };
    // Pending phases can resume because the step had not begun. A reply cut off while streaming
    // can only be generated again, and a tool that was already running allows neither, which
    // leaves discarding.
    const std::vector<Case> cases = {
        {std::nullopt, true, false},    {"model_pending", true, false},
        {"tool_pending", true, false},  {"model_streaming", false, true},
        {"tool_running", false, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.phase.value_or("<empty>"));
        const auto actions = aiInterruptedRunActions(savedRun(tc.phase));
        EXPECT_EQ(actions.resume, tc.resume);
        EXPECT_EQ(actions.regenerate, tc.regenerate);
        EXPECT_TRUE(actions.discard);
    }
    // A refusal recorded on the run (it needs action) offers no Resume; while the previous
    // session still holds the run nothing is offered.
    auto refused = savedRun(std::nullopt);
    // Reused below: the status stays needsAction while each reason replaces the runner state.
    // copyWith() returns a new checkpoint, so refused itself stays paused throughout.
    AiTurnCheckpointChanges changes;
    changes.status = AiTurnCheckpointStatus::needsAction;
    EXPECT_FALSE(aiInterruptedRunActions(refused.copyWith(changes)).resume);
    // ... unless the refusal is one the user takes away: then Resume asks again.
    for (const auto& [reason, resumes] :
         {std::pair{std::string(kResumeNeedsItsAccount), true},
          std::pair{std::string(kResumeNeedsSensitiveNotes), true},
          std::pair{std::string("This model cannot resume a saved reply. You can start a new "
                                "reply."),
                    false}}) {
        SCOPED_TRACE(reason);
        // The reason text decides the outcome: the two named constants still allow Resume, while
        // the sentence about the model does not.
        changes.runnerState = freezeAiCheckpointJson(Json{{"recoveryReason", reason}});
        EXPECT_EQ(aiInterruptedRunActions(refused.copyWith(changes)).resume, resumes);
    }
    // The same run without the flag offers Resume and Discard, so only the second argument hides
    // them here.
    const auto waiting = aiInterruptedRunActions(savedRun(std::nullopt), true);
    EXPECT_FALSE(waiting.resume || waiting.regenerate || waiting.discard);
}

}  // namespace
}  // namespace kestrova::ai
