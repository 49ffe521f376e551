// The screen for a location that leads nowhere: an icon, "Page not found", the path that failed
// and a button back to the notes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace kestrova {

// A compass struck through (a way that leads nowhere), drawn in the widget's CSS colour with
// its alpha applied to the whole glyph once.
class ExploreOffGlyph : public Gtk::DrawingArea {
  public:
    explicit ExploreOffGlyph(int size);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    int size_;
};

class RouteNotFoundScreen : public Gtk::Box {
  public:
    // `path` is the location's path without its query; `onBack` replaces the navigation stack
    // with "/".
    RouteNotFoundScreen(const std::string& path, std::function<void()> onBack);

    const Gtk::Label& title() const { return title_; }
    const Gtk::Label& message() const { return message_; }
    Gtk::Button& backButton() { return back_; }
    const ExploreOffGlyph& icon() const { return icon_; }

  private:
    ExploreOffGlyph icon_{48};
    Gtk::Label title_;
    Gtk::Label message_;
    Gtk::Button back_;
    std::function<void()> onBack_;
};

}  // namespace kestrova
