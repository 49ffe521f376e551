// Signal handlers a festive layer keeps on the window it sits in (keys, window state): they move
// with the layer to another window and are let go with it. The window is watched weakly, so a
// window destroyed before the layer is never touched again.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace kestrova::festive {

class ToplevelHooks {
  public:
    // `connect` connects the handlers on a newly reached window and returns their ids.
    using Connect = std::function<std::vector<gulong>(GtkWidget* window)>;
    ToplevelHooks(Gtk::Widget& widget, Connect connect);
    ~ToplevelHooks();
    ToplevelHooks(const ToplevelHooks&) = delete;
    ToplevelHooks& operator=(const ToplevelHooks&) = delete;

    GtkWidget* window() const { return window_; }

  private:
    void follow();
    void release();

    GtkWidget* widget_;
    Connect connect_;
    GtkWidget* window_ = nullptr;
    std::vector<gulong> handlers_;
    gulong hierarchy_ = 0;
};

}  // namespace kestrova::festive
