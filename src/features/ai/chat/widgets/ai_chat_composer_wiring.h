// The composer's and the chat settings view's sources bound to the application container: model
// decisions, cloud availability, downloads, the Ollama endpoint. The chat panel passes these when
// it makes its composer and opens the settings.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "core/state/provider_container.h"
#include "features/ai/chat/widgets/ai_chat_composer.h"
#include "features/ai/chat/widgets/ai_chat_settings_view.h"

namespace kestrova::ai {

// The facts the composer shows, read from the container for the controller's settings.
AiChatComposerFacts containerComposerFacts(ProviderContainer& container,
                                           const AiChatSessionController& controller,
                                           const std::string& text);

struct AiChatReplyState;

// The own Ollama server's listing for the pickers (none while no address is set).
std::optional<AiServerModelsState> containerServerModels(ProviderContainer& container,
                                                         const std::string& chosenId);

// The reply state's figures over the facts: the conversation's measured usage when there is one;
// while a reply runs, its budget's window and its live estimate instead of the unsent text's.
void applyReplyFigures(AiChatComposerFacts& facts, const AiChatReplyState& state);

// The reply state the controller's runs share (none: the facts of the unsent text alone).
using AiChatReplyStateOf =
    std::function<std::shared_ptr<const AiChatReplyState>(const AiChatSessionController&)>;

// `pendingEdits` makes the list shown above the attachments (none: left out).
AiChatComposerSources appComposerSources(ProviderContainer& container,
                                         std::function<Gtk::Widget*()> pendingEdits = {},
                                         AiChatReplyStateOf replyState = {});

// `from` is the widget the delete confirmation opens over; `notify` tells its outcome.
AiChatSettingsViewSources appChatSettingsSources(
    ProviderContainer& container, Gtk::Widget& from,
    std::function<void(const std::string&, bool)> notify,
    std::function<void()> showSkillsAndMemory);

}  // namespace kestrova::ai
