// What the conversation view reads and calls besides the panel's callbacks and the controller:
// the working card's live inputs, the festive layer, the background review, food cards, note
// drafts and the image preview. The panel fills what it has; an unset member leaves that part
// out (no working card, no festive wording, no food cards, ...).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"
#include "features/ai/chat/widgets/ai_working_card.h"
#include "features/ai/harness/tasks/ai_task_session.h"
#include "features/nutrition/nutrition_food_card.h"

namespace Gtk {
class Widget;
}

namespace kestrova::ai {

struct AiReviewRunning {
    bool memory = false;
    bool skills = false;
};

class AiChatScrollOffsets;

struct AiChatConversationHooks {
    // The conversation's task session and the reasoning streamed so far.
    std::function<std::optional<AiTaskSession>(const AiChatSessionController&)> taskSession;
    std::function<std::string(const AiChatSessionController&)> thinkingText;
    // The festive layer now, and its greeting for an empty chat (none outside an event's day).
    std::function<AiChatFestiveFacts()> festive;
    std::function<std::optional<std::string>()> festiveGreeting;
    // The background review running for a reply, if any.
    std::function<std::optional<AiReviewRunning>(std::int64_t messageId)> reviewRunning;
    // The view of one food card of a reply.
    std::function<std::unique_ptr<Gtk::Widget>(const nutrition::NutritionFoodCard& food,
                                               const AiChatViewCallbacks& callbacks)>
        foodCard;
    // A note draft of a reply: saved (or opened once saved), then `done`; put aside or back.
    std::function<void(std::int64_t messageId, AiIngestedAttachment draft,
                       std::function<void()> done)>
        saveDraft;
    std::function<void(std::int64_t messageId, AiIngestedAttachment draft, bool dismissed)>
        setDraftDismissed;
    // The full-window preview of an image attachment; unset uses the view's own.
    std::function<void(Gtk::Widget& from, const std::string& title,
                       const std::vector<std::uint8_t>& bytes)>
        showImage;
    // What "Copy message" puts on the clipboard for a bubble's text (the markdown side's e-mail
    // link unwrapping); unset copies the text as shown.
    std::function<std::string(const std::string& text)> copyText;
    // The clock of times and the working card (tests set their own).
    std::function<DateTime()> clock;
    // Each conversation's reading position, kept while the app runs (none: every conversation
    // opens at its newest message).
    std::shared_ptr<AiChatScrollOffsets> scrollOffsets;
};

}  // namespace kestrova::ai
