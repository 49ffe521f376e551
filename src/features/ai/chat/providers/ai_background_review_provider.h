// The app-wide background review: one notifier for the process, which the reply runs hand their
// finished turns to and the conversation view watches for its reflecting line. Its jobs run on
// the chat's own runtime through the review runner.
#pragma once

#include <functional>
#include <memory>

#include "core/state/provider.h"
#include "features/ai/chat/coordination/ai_background_review.h"

namespace kestrova::ai {

extern const Provider<std::shared_ptr<AiBackgroundReviewNotifier>> aiBackgroundReviewProvider;

}  // namespace kestrova::ai
