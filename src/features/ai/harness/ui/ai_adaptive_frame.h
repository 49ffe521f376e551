// The chrome of views that can be large: a full page with a back button on windows whose
// shortest side is under 600 px, else a modal dialog with a close button; and the confirmation
// dialog ("Keep" or the confirm label) that deletions ask first.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::ai {

inline constexpr int kAdaptiveDialogMinSide = 600;

// Whether a view over `window` shows as a page (the shortest side under 600).
bool showsAsPage(const Gtk::Window& window);

// Title row (back or close button) over a scrolling content column.
class AiAdaptiveFrame : public Gtk::Box {
  public:
    AiAdaptiveFrame(const std::string& title, bool asPage, std::function<void()> onClose);
    Gtk::Box& content() { return content_; }

  private:
    Gtk::ScrolledWindow scroller_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
};

struct AiConfirmRequest {
    std::string title;
    std::string message;
    std::string confirmLabel;
    std::optional<std::string> quoted;
};

// True only when the confirm button was pressed; a dismissed dialog counts as false.
using AiConfirm = std::function<Task<bool>(AiConfirmRequest)>;
AiConfirm dialogConfirm(Gtk::Window* parent);

// How a page is shown on narrow windows: the shell pushes it; the returned function pops it.
using AiPagePresenter = std::function<std::function<void()>(Gtk::Widget& page)>;

}  // namespace kestrova::ai
