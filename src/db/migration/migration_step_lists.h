// The two halves of the step table (internal to the migration): the chat-message columns and
// the steps up to schema 30, then the steps from 31 on.
#pragma once

#include <string_view>
#include <vector>

#include "db/migration/migration_steps.h"

namespace kestrova::db::migration_detail {

void appendEarlySteps(std::vector<MigrationStep>& steps);
void appendLateSteps(std::vector<MigrationStep>& steps);

void exec(MigrationContext& c, std::string_view sql);

}  // namespace kestrova::db::migration_detail
