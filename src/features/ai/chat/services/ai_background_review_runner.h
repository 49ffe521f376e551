// The background review's two jobs as the app runs them, over the parts a finished reply left
// (`AiChatReviewWork`): a review turn that may save memory and skills, and the naming request of
// a new conversation. Each job makes its own generation pipeline over the chat model's runtime,
// so a starting chat turn can stop it without touching the reply's.
#pragma once

#include <memory>
#include <string>

#include "features/ai/chat/application/ai_chat_reply_host.h"
#include "features/ai/chat/coordination/ai_background_review.h"

namespace kestrova::ai {

inline constexpr const char* kChatNamingSystemPrompt =
    "You name chats in a notes app. Reply with a title of 2 to 6 words that names the topic of "
    "the conversation, in the language the user wrote in. Use sentence case. No quotes, no "
    "trailing period, no emoji, and no words like \"Question about\" or \"Chat about\". Reply "
    "with the title only.";

// The user text of the naming request.
std::string chatNamingRequest(std::string_view prompt, std::string_view reply);

// The context the review notifier keeps of a finished reply.
AiReviewContext reviewContextOf(const AiChatFinishedTurn& turn);

// A review job: none changed when the reply left no parts to review with.
Task<AiReviewOutcome> runChatReview(AiReviewJob job,
                                    std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control,
                                    bool foodNutrition);
// A naming job's answer (empty when the reply left no runtime to ask).
Task<std::string> nameChat(AiReviewContext context,
                           std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control);

}  // namespace kestrova::ai
