// The header's two search-by-meaning marks for AppHeaderActionsPorts::statusGlyph: the search
// model pill for searchModelDownload and the glowing "e" for indexingActivity; nothing for the
// other kinds, which their own subsystems answer. Both read the install state only once the
// on-device runtime's libraries have been probed on a worker.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>

#include "app/widgets/app_header_layout.h"
#include "core/state/provider_container.h"

namespace kestrova::app {

using HeaderStatusGlyph = std::function<std::unique_ptr<Gtk::Widget>(HeaderItemKind, bool)>;

// The "e" opens the index details dialog; `openSearchSettings` answers the pill.
HeaderStatusGlyph headerSearchGlyphs(ProviderContainer& container,
                                     std::function<void()> openSearchSettings = {});

}  // namespace kestrova::app
