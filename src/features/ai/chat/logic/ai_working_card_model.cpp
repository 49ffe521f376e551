/*
 * Derives the working card from a task session and the current time, keeping nothing between
 * calls. The session state and its visible steps decide between two footers: a status line, or the
 * row of the step now running. Steps that are not in the footer go to the earlier list. The two
 * helpers at the end turn a count or a tool name into what the card draws.
 */
#include "features/ai/chat/logic/ai_working_card_model.h"

#include <algorithm>
#include <array>
#include <utility>

#include "features/ai/chat/services/ai_reply_progress.h"

namespace kestrova::ai {

namespace {

bool isRunningLine(const AiProgressItem& item) {
    return item.line.has_value() && item.state == AiProgressItemState::running;
}

}  // namespace

AiWorkingCardModel workingCardModel(const std::optional<AiTaskSession>& session,
                                    const DateTime& now) {
    AiWorkingCardModel model;
    if (!session || session->state == AiTaskState::done) {
        return model;
    }
    model.visible = true;
    const std::int64_t micros = now.epochMicros - session->createdAt.epochMicros;
    // Whole seconds held within 0 to 9999: 12,700,000 microseconds give 12, and a creation time
    // later than now gives 0, not a negative wait.
    model.elapsedSeconds = std::clamp<std::int64_t>(micros / 1'000'000, 0, 9999);

    const std::vector<AiProgressItem> steps = visibleProgressItems(session->progressItems, false);
    if (session->state == AiTaskState::failed) {
        model.status = AiActivityStatus{
            .text = session->failureMessage.value_or("Failed"), .failed = true, .running = false};
    } else if (session->state == AiTaskState::cancelled) {
        model.status = AiActivityStatus{.text = "Stopped", .failed = false, .running = false};
    } else if (std::none_of(steps.begin(), steps.end(), isRunningLine)) {
        // An empty step list lands here too, as none_of is true for it. If some line is running,
        // status stays unset, which is what lets the next block choose a current step.
        model.status = AiActivityStatus{.text = std::nullopt, .failed = false, .running = true};
    }

    std::optional<std::size_t> current;
    if (!model.status && !steps.empty()) {
        const auto running = std::find_if(steps.begin(), steps.end(), isRunningLine);
        current = running != steps.end() ? static_cast<std::size_t>(running - steps.begin())
                                         : steps.size() - 1;
        model.currentStep = AiActivityLineView::fromProgressItem(steps[*current]);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // An empty current differs from every index, so a card with a status line lists all its
        // steps here. With three steps and current at 1, steps 0 and 2 are listed.
        if (i != current) {
            model.earlierSteps.push_back(AiActivityLineView::fromProgressItem(steps[i]));
        }
    }
    model.stepCount = steps.size();
    return model;
}

std::string stepCountLabel(std::size_t count) {
    return count == 1 ? "1 step" : std::to_string(count) + " steps";
}

std::string_view toolIconName(std::string_view tool) {
    // The row count is part of the type: an extra row without raising it does not compile, and a
    // count too high adds rows with an empty name and icon.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kIcons = {{
        {"search", "system-search-symbolic"},
        {"list", "folder-open-symbolic"},
        {"list_notes", "folder-open-symbolic"},
        {"outline", "view-list-bullet-symbolic"},
        {"read", "accessories-dictionary-symbolic"},
        {"summarize", "format-justify-left-symbolic"},
        {"update_plan", "checkbox-checked-symbolic"},
        {"propose_note", "document-new-symbolic"},
        {"propose_edit", "document-edit-symbolic"},
        {"memory", "user-bookmarks-symbolic"},
        {"skill_view", "view-paged-symbolic"},
        {"skills_list", "view-paged-symbolic"},
        {"skill_manage", "view-paged-symbolic"},
        {"session_search", "document-open-recent-symbolic"},
        {"calculate", "accessories-calculator-symbolic"},
        {"food_search", "edit-find-replace-symbolic"},
        {"food_nutrition", "emoji-food-symbolic"},
        {"start", "preferences-system-time-symbolic"},
        {"model", "weather-fog-symbolic"},
    }};
    if (tool == "answer") {
        return "x-office-document-symbolic";
    }
    for (const auto& [name, icon] : kIcons) {
        if (name == tool) {
            return icon;
        }
    }
    return "radio-symbolic";
}

}  // namespace kestrova::ai
