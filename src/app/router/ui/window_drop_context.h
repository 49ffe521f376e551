// The window's drop context for ExternalDropRouter: one platform drop target on the application
// window whose delegate is the router, with the router's format set registered on it.
#pragma once

#include <gtkmm/window.h>

#include <memory>

#include "app/router/external_drop_router.h"
#include "engine/plugins/clipboard.h"

namespace kestrova {

class WindowDropContext : public ExternalDropContext {
  public:
    WindowDropContext(Gtk::Window& window, std::shared_ptr<platform::Clipboard> clipboard);
    void setDelegate(ExternalDropRouter* router) override { router_ = router; }
    void registerFormats(const std::vector<std::string>& formats) override;

  private:
    platform::DropDelegate makeDelegate();

    Gtk::Window& window_;
    std::shared_ptr<platform::Clipboard> clipboard_;
    ExternalDropRouter* router_ = nullptr;
    std::unique_ptr<platform::DropTarget> target_;
};

// Lets the process-wide ExternalDropRouter find `window`'s drop context through the platform's
// clipboard service (null: drops stay unavailable). `window` must outlive the process's drops.
void installWindowDropContext(Gtk::Window& window, std::shared_ptr<platform::Clipboard> clipboard);

}  // namespace kestrova
