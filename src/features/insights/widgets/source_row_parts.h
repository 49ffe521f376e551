// Pieces the sources section and the ingest screen share: the live folders by id from the
// folder list, the sources a list shows, its rows' removal, and the row's drag of a source into
// a note.
#pragma once

#include <gtkmm/container.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>

#include <cstdint>
#include <map>
#include <vector>

#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"

namespace kestrova::insights {

std::map<std::int64_t, db::River> liveFoldersById(const std::vector<db::River>& rivers);

// The sources a list shows: a source the sensitive lock hides is left out, as in every list.
std::vector<db::Thought> shownSources(const std::vector<db::Thought>& all,
                                      const std::function<bool(const db::Thought&)>& hides);

// Removes and frees every row a list built.
void clearRows(Gtk::Container& list);

// The app's loader at `size`, else a spinning 32 px spinner, centred where it is placed.
std::unique_ptr<Gtk::Widget> makeInsightsLoader(
    const std::function<std::unique_ptr<Gtk::Widget>(int)>& loader, int size);

// Makes `handle` start a drag of the source that a note's editor takes (the editor's source
// drop target), with a card of the source's title at the pointer.
void makeSourceDragHandle(Gtk::Widget& handle, const db::Thought& source);

}  // namespace kestrova::insights
