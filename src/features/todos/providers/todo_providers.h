// The notes the task board may show: every live, unarchived note the sensitive vault does not
// hide, emitted again after every write to the notes table. Only the board reads it.
#pragma once

#include <vector>

#include "core/state/providers.h"
#include "db/gen/thoughts.h"

namespace kestrova::todos {

extern const StreamProvider<std::vector<db::Thought>> todoThoughtsProvider;

}  // namespace kestrova::todos
