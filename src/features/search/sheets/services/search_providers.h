// The app-wide container's search holders: the note search, the pending search jumps, the search
// sheet's controller (kept between openings of the sheet), quick open's search, the note picker
// and the command recency list.
#pragma once

#include <memory>

#include "core/state/providers.h"
#include "features/search/sheets/logic/palette_ranking.h"
#include "features/search/sheets/logic/search_jumps.h"
#include "features/search/sheets/services/hybrid_search_controller.h"
#include "features/search/sheets/services/quick_open_search.h"
#include "features/search/sheets/services/thought_search.h"

namespace kestrova::search {

extern const Provider<std::shared_ptr<ThoughtSearch>> thoughtSearchProvider;
extern const Provider<std::shared_ptr<SearchJumps>> searchJumpsProvider;
extern const Provider<std::shared_ptr<HybridSearchController>> hybridSearchControllerProvider;
extern const Provider<std::shared_ptr<QuickOpenSearch>> quickOpenSearchProvider;
extern const Provider<std::shared_ptr<NotePicker>> notePickerProvider;
extern const Provider<std::shared_ptr<CommandRecency>> commandRecencyProvider;

}  // namespace kestrova::search
