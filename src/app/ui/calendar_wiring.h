// Installs the calendar ("/calendar") in the screen registry, with the shell's toasts, header
// row, the note editor (page and embedded sheet), the data-management page and the recovery
// that keeps the damaged database aside.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/async/task.h"
#include "core/state/provider_container.h"

namespace kestrova {

struct CalendarScreenPorts {
    std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId)> embeddedEditor;
    std::function<Task<bool>()> recoverDatabase;
    std::function<bool()> cloudSyncOn;
};

void installCalendarScreen(ProviderContainer& container, CalendarScreenPorts ports);

}  // namespace kestrova
