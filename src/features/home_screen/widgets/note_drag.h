// The payloads of note and folder drags inside the app: the dragged ids as text on targets only
// this application accepts.
#pragma once

#include <gdkmm/dragcontext.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <vector>

#include "notes/logic/note_drag_ids.h"

namespace kestrova::home {

inline constexpr const char* kNoteDragTarget = notes::kNoteDragTarget;
inline constexpr const char* kFolderDragTarget = "application/x-kestrova-folder-id";

std::vector<Gtk::TargetEntry> noteDragTargets();
void setNoteDragData(Gtk::SelectionData& selection, const std::vector<std::int64_t>& ids);
// The ids of a note drag; empty for anything else or malformed data.
std::vector<std::int64_t> noteDragIds(const Gtk::SelectionData& selection);

// A folder dragged in the sidebar.
std::vector<Gtk::TargetEntry> folderDragTargets();
// Notes and folders, for targets that take both.
std::vector<Gtk::TargetEntry> noteAndFolderDragTargets();
void setFolderDragData(Gtk::SelectionData& selection, std::int64_t riverId);
// The folder of a folder drag; 0 for anything else.
std::int64_t folderDragId(const Gtk::SelectionData& selection);

// Asks for the data of what is carried over `widget`, in the first of its targets the drag
// offers; false when it offers none of them (gtkmm names that target "NONE", and data asked
// for in it is an X error that ends the app).
bool askForCarried(Gtk::Widget& widget, const Glib::RefPtr<Gdk::DragContext>& context, guint time);

}  // namespace kestrova::home
