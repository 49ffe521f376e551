// Paints one frame of the row landing (a scene of ai_chat_row_landing_scene.h) with Cairo, clipped
// to the row's rounded shape and mirrored in right-to-left text.
#pragma once

#include <cairomm/context.h>

#include <vector>

#include "features/ai/chat/lists/ai_chat_row_landing_scene.h"

namespace kestrova::ai {

void paintAiChatRowLanding(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                           const std::vector<LandingShape>& scene, bool rtl,
                           double radius = kChatRowRadius);

}  // namespace kestrova::ai
