// The payload of a note drag inside the app: the dragged ids, in group order, as text on a
// target only this application accepts.
#pragma once

#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>

#include <cstdint>
#include <vector>

namespace kestrova::home {

inline constexpr const char* kNoteDragTarget = "application/x-kestrova-note-ids";

std::vector<Gtk::TargetEntry> noteDragTargets();
void setNoteDragData(Gtk::SelectionData& selection, const std::vector<std::int64_t>& ids);
// The ids of a note drag; empty for anything else or malformed data.
std::vector<std::int64_t> noteDragIds(const Gtk::SelectionData& selection);

}  // namespace kestrova::home
