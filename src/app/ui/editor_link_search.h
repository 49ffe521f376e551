// The note editor's "[[" panel joined to the app's note search and to the recommended notes of
// the database (the editor itself knows neither).
#pragma once

#include <memory>

#include "db/app_database.h"
#include "features/search/sheets/services/thought_search.h"
#include "features/thought_editor/view/ui/wiki_link_panel.h"

namespace kestrova::app {

thought_editor::view::WikiLinkSearch wikiLinkSearchOver(std::shared_ptr<search::ThoughtSearch>);
thought_editor::view::RecommendedLinks recommendedLinksOver(
    std::shared_ptr<db::AppDatabase> database);

}  // namespace kestrova::app
