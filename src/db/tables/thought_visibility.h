// The visibility rule that raw note queries share, as SQL text with no bound values. A note is
// hidden when it, or any insight above it through `insight_id`, is deleted, archived (unless
// archived notes are wanted), sensitive or filed in the sensitive folder scope (unless sensitive
// notes are shown), or names an insight that does not exist.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::db {

// The live sensitive folders and, level by level, their live sub-folders: one parenthesised
// sub-select of twelve lines yielding the column `id`. A deleted folder neither belongs to the
// scope nor passes it on.
const std::string& sensitiveRiverScopeSql();

// "(<column> IS NULL OR <column> NOT IN <scope>)": the folder column is empty or outside the
// sensitive folder scope.
std::string nonSensitiveRiverSql(std::string_view column);

struct VisibleThoughtsOptions {
    bool includeArchived = false;
    bool includeSources = true;
    std::string thoughtAlias = "t";
};

// The condition over the notes table named by `options.thoughtAlias`.
std::string visibleThoughtsSqlFilter(bool includeSensitive,
                                     const VisibleThoughtsOptions& options = {});

}  // namespace kestrova::db
