// Offscreen rendering for the design gallery: shows a widget in an offscreen window of a fixed
// size under reduced motion (so animated views stand still), waits until it is drawn and returns
// the pixels; compares images with a tolerance.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <string>

namespace kestrova::design::gallery {

// Initialises GTK once; false when there is no display.
bool initGtk();

Glib::RefPtr<Gdk::Pixbuf> render(Gtk::Widget& widget, int width, int height);

struct ImageDiff {
    bool sameSize = false;
    int maxChannelDelta = 0;
    double differingFraction = 0;  // pixels off by more than the tolerance
};
ImageDiff compare(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b,
                  int tolerance);

// The pixel at (x, y) as 0xAARRGGBB.
unsigned pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y);

// The window drawn in place, as it is laid out now (real size, pointer state and all); null when
// it has no size yet.
Glib::RefPtr<Gdk::Pixbuf> drawWindow(Gtk::Window& window);

// The widget alone drawn onto a transparent image at its allocated size, without what lies
// behind it (colours not premultiplied); null when it has no size yet.
Glib::RefPtr<Gdk::Pixbuf> drawWidget(Gtk::Widget& widget);

// Saves `image` under the artefact folder and returns its path.
std::filesystem::path saveArtifact(const Glib::RefPtr<Gdk::Pixbuf>& image, const std::string& name);

}  // namespace kestrova::design::gallery
