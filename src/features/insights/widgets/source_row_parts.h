// Pieces the sources section and the ingest screen share: the live folders by id from the
// folder list, and the row's drag of a source into a note.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <map>
#include <vector>

#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"

namespace kestrova::insights {

std::map<std::int64_t, db::River> liveFoldersById(const std::vector<db::River>& rivers);

// Makes `handle` start a drag of the source that a note's editor takes (the editor's source
// drop target), with a card of the source's title at the pointer.
void makeSourceDragHandle(Gtk::Widget& handle, const db::Thought& source);

}  // namespace kestrova::insights
