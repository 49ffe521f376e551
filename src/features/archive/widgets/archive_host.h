// What the archive screen needs of the app around it: toasts and leaving the route. Each has a
// harmless default so the screen also runs alone (tests).
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <string>

namespace kestrova::archive {

struct ArchiveToast {
    std::string message;
    std::string icon;
    bool isError = false;
};

struct ArchiveHost {
    std::function<void(Gtk::Widget& context, ArchiveToast)> showToast;
    std::function<void()> pop;
};

}  // namespace kestrova::archive
