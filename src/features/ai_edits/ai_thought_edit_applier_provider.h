// The app's edit applier: the notes repository and the editor drafts of the app database.
#pragma once

#include <memory>

#include "core/state/providers.h"
#include "features/ai_edits/ai_thought_edit_applier.h"

namespace kestrova::ai {

extern const Provider<std::shared_ptr<AiThoughtEditApplier>> aiThoughtEditApplierProvider;

}  // namespace kestrova::ai
