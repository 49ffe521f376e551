/*
 * Turns live GTK widgets into pixbufs that tests can measure, compare and save. initGtk has to
 * succeed before any widget is drawn, as it starts GTK and turns animations off for the whole
 * process. render gives a widget a window of its own and pumps the main loop, while drawWindow and
 * drawWidget paint what is already laid out and run no loop.
 */
#include "gallery_support.h"
#include "support/test_paths.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace kestrova::design::gallery {

bool initGtk() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            return false;
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        // gtk_init_check starts only the C library. With no Gtk::Main object here, the C++ wrapper
        // types are registered by hand before get_default wraps the settings.
        Gtk::Main::init_gtkmm_internals();
        auto settings = Gtk::Settings::get_default();
        settings->property_gtk_enable_animations() = false;
        settings->property_gtk_font_name() = "Inter 10";
        settings->property_gtk_icon_theme_name() = "Adwaita";
        return true;
    }();
    return ok;
}

Glib::RefPtr<Gdk::Pixbuf> render(Gtk::Widget& widget, int width, int height) {
    Gtk::OffscreenWindow window;
    window.set_default_size(width, height);
    window.set_size_request(width, height);
    window.add(widget);
    window.show_all();
    int draws = 0;
    // Runs ahead of the window's own draw handler and returns false, so the drawing still happens.
    auto counter = window.signal_draw().connect(
        [&draws](const Cairo::RefPtr<Cairo::Context>&) {
            ++draws;
            return false;
        },
        /*after=*/false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A few frames: the grid lays its buttons out in an idle after the first allocation.
    int settled = 0;
    // Rounds count only after the first draw, so at 2 ms each the widget gets at least 80 ms to
    // settle; one that is never drawn ends at the deadline.
    while (std::chrono::steady_clock::now() < deadline && settled < 40) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        window.queue_draw();
        g_usleep(2000);
        if (draws > 0) {
            ++settled;
        }
    }
    counter.disconnect();
    auto pixbuf = window.get_pixbuf();
    auto copy = pixbuf ? pixbuf->copy() : Glib::RefPtr<Gdk::Pixbuf>();
    // Takes the caller's widget out before the local window is destroyed, so it can be rendered
    // again at another size.
    window.remove();
    return copy;
}

unsigned pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y) {
    // The caller keeps (x, y) inside the image. Rows may be padded, hence the rowstride; bytes 12
    // 34 56 (hex) without alpha give 0xFF123456.
    const guint8* p =
        image->get_pixels() + y * image->get_rowstride() + x * image->get_n_channels();
    const unsigned a = image->get_has_alpha() ? p[3] : 255;
    return (a << 24) | (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
}

ImageDiff compare(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b,
                  int tolerance) {
    ImageDiff d;
    // differingFraction stays 0 here, just as for a perfect match, so callers have to check
    // sameSize too.
    if (!a || !b || a->get_width() != b->get_width() || a->get_height() != b->get_height()) {
        return d;
    }
    d.sameSize = true;
    long off = 0;
    for (int y = 0; y < a->get_height(); ++y) {
        for (int x = 0; x < a->get_width(); ++x) {
            const unsigned p = pixelAt(a, x, y), q = pixelAt(b, x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                worst =
                    std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            }
            d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
            // A pixel counts once, by its worst channel, alpha included: with tolerance 24 a delta
            // of 24 passes and 25 counts.
            if (worst > tolerance) {
                ++off;
            }
        }
    }
    d.differingFraction = double(off) / (a->get_width() * a->get_height());
    return d;
}

Glib::RefPtr<Gdk::Pixbuf> drawWindow(Gtk::Window& window) {
    const int w = window.get_allocated_width();
    const int h = window.get_allocated_height();
    if (w <= 0 || h <= 0) {
        return {};
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    surface->flush();
    return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h));
}

Glib::RefPtr<Gdk::Pixbuf> drawWidget(Gtk::Widget& widget) {
    const int w = widget.get_allocated_width();
    const int h = widget.get_allocated_height();
    // GTK 3 reports 1 by 1 for a widget that was never allocated, so that size counts as none.
    if (w <= 1 || h <= 1) {
        return {};
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface->flush();
    return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h));
}

std::filesystem::path saveArtifact(const Glib::RefPtr<Gdk::Pixbuf>& image,
                                   const std::string& name) {
    const std::filesystem::path dir = KESTROVA_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    const auto path = dir / (name + ".png");
    image->save(path.string(), "png");
    return path;
}

}  // namespace kestrova::design::gallery
