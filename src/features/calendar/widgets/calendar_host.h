// What the calendar needs of the app around it: toasts, the shell's header row, the note
// editor (as a page and embedded in a sheet), the data-management page and the database
// recovery. Each has a harmless default so the screen also runs alone (tests).
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace kestrova::calendar {

struct CalendarHost {
    std::function<void(Gtk::Widget& context, const std::string& message, bool isError)> showToast;
    std::function<std::unique_ptr<Gtk::Widget>()> headerActions;
    // Opens the note editor page and completes when it is closed.
    std::function<Task<void>(std::int64_t thoughtId)> openThought;
    std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId, std::function<void()> close)>
        embeddedEditor;
    std::function<void()> openDataManagement;
    // Keeps a copy of the damaged file, then rebuilds local storage; throws on failure.
    std::function<Task<void>()> recoverDatabase;
    // Whether a re-sync can bring the notes back (signed in with cloud sync on).
    std::function<bool()> cloudSyncOn;
    // A drawn view's clickable areas (its own coordinates), read when the festive companions
    // look for controls to keep clear of: the week grid's tiles.
    std::function<void(Gtk::Widget& view, std::function<std::vector<Gdk::Rectangle>()> areas)>
        publishClickableAreas;
};

}  // namespace kestrova::calendar
