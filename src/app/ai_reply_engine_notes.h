// The note services a chat controller reaches through its ports, over the app's database and
// containers: citations and edit proposals find notes, proposals go to the edit offers the user
// reviews, and the notes attached by hand are resolved within the sensitive scope.
#pragma once

#include <memory>

#include "core/state/provider_container.h"
#include "features/ai/chat/application/ai_chat_session_ports.h"

namespace kestrova::app {

// A key is a local id or a sync id; a hidden note (deleted, archived, sensitive out of scope)
// is not found.
ai::AiCitedThoughtResolver citedThoughtResolver(std::shared_ptr<db::AppDatabase> database);

// Fills resolveThought, thoughtById, thoughtLabelSource, addEditProposal, resolveThoughtContext
// and cloudServiceStatus of `ports` from `container`.
void fillNotePorts(ProviderContainer& container, ai::AiChatSessionPorts& ports);

// Reads each note as a tab opens it and holds its row until the tab closes (while the
// subscription is kept it follows the tabs), so that a question asked beside the open notes finds
// their labels known (thoughtLabelSource does not wait).
[[nodiscard]] ProviderSubscription readOpenNotesAsTheyOpen(ProviderContainer& container);

}  // namespace kestrova::app
