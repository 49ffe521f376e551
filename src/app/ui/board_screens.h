// Installs the task board ("/todos") and the archive ("/archive") in the screen registry, with
// the shell's toasts, task checkbox, embedded editor and folder dialog.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/state/provider_container.h"

namespace kestrova {

struct BoardScreensPorts {
    // The toast layer (the frame); null before it exists.
    std::function<Gtk::Widget*()> frame;
    std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId)> embeddedEditor;
};

void installBoardScreens(ProviderContainer& container, BoardScreensPorts ports);
void removeBoardScreens();

}  // namespace kestrova
