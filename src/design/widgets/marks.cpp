/*
 * Draws a round dot in the theme's error colour and an icon filled with a gradient, and holds the
 * icon painting they are built around. The dot is measured and drawn from the same box
 * calculation. An icon is loaded as a pixbuf, from the icon theme or an asset file, and painted
 * directly or as a mask for a colour. The gradient icon uses that painting as a stencil inside a
 * cairo group.
 */
#include "design/widgets/marks.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <cmath>
#include <filesystem>

#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

// ---- Dot -----------------------------------------------------------------------------------

SensitiveDot::SensitiveDot(std::optional<double> size, std::optional<double> lineHeight,
                           std::optional<std::string> label)
    : size_(size), lineHeight_(lineHeight) {
    if (label) {
        // A tooltip with the same message; nothing opens it by tap or press.
        set_tooltip_text(*label);
        get_accessible()->set_name(*label);
    }
}

// Worked out anew at each call, so measuring and drawing both follow the density in force at that
// moment.
SensitiveDotBox SensitiveDot::box() const {
    return sensitiveDotBox(size_, lineHeight_, ThemeRuntime::densityOf(*this));
}

void SensitiveDot::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(box().boxWidth));
}

void SensitiveDot::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(box().boxHeight));
}

bool SensitiveDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const SensitiveDotBox b = box();
    const double r = b.diameter / 2;
    cairo::setColor(cr, theme().scheme.error);
    // The centre lies one radius below dotTop, so the dot's upper edge touches dotTop and its left
    // edge touches 0.
    cr->arc(r, b.dotTop + r, r, 0, 2 * M_PI);
    cr->fill();
    return true;
}

// ---- Wrappers ------------------------------------------------------------------------------

// ---- Icons ---------------------------------------------------------------------------------

namespace {

// Tries the theme name first, then the asset file. The result is empty when neither gives an
// image, and a Glib::Error from either ends the search the same way.
Glib::RefPtr<Gdk::Pixbuf> loadIcon(AppIcon icon, int size, Argb color) {
    const AppIconSource source = appIconSource(icon);
    try {
        if (!source.themeName.empty()) {
            auto theme = Gtk::IconTheme::get_default();
            Gtk::IconInfo info = theme->lookup_icon(std::string(source.themeName), size,
                                                    Gtk::ICON_LOOKUP_FORCE_SIZE);
            if (info) {
                const Rgba c = toRgba(color);
                Gdk::RGBA rgba;
                rgba.set_rgba(c.r, c.g, c.b, c.a);
                bool symbolic = false;
                // One colour serves as foreground, success, warning and error, so each part of a
                // symbolic icon takes it.
                return info.load_symbolic(rgba, rgba, rgba, rgba, symbolic);
            }
        }
        if (!source.assetFile.empty()) {
            const auto path = std::filesystem::path(designAssetDir()) / "icons" / source.assetFile;
            if (std::filesystem::exists(path)) {
                return Gdk::Pixbuf::create_from_file(path.string(), size, size);
            }
        }
    } catch (const Glib::Error&) {
    }
    return {};
}

}  // namespace

void paintAppIcon(Gtk::Widget& /*widget*/, const Cairo::RefPtr<Cairo::Context>& cr, AppIcon icon,
                  double x, double y, double size, Argb color) {
    // Loaded for each paint, so a new size or colour needs no invalidation; size 19.6 asks for 20
    // pixels.
    auto pixbuf = loadIcon(icon, static_cast<int>(std::lround(size)), color);
    if (!pixbuf) {
        return;
    }
    cr->save();
    if (appIconSource(icon).themeName.empty()) {
        // Our own SVGs are single-colour shapes: paint the colour through their alpha.
        auto mask = Gdk::Cairo::create_surface_from_pixbuf(pixbuf, 1);
        cairo::setColor(cr, color);
        // Passing false makes the wrapper take a reference of its own, so it and mask each release
        // one.
        cr->mask(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(mask->cobj(), false)), x, y);
    } else {
        Gdk::Cairo::set_source_pixbuf(cr, pixbuf, x, y);
        cr->paint();
    }
    cr->restore();
}

RurorIcon::RurorIcon(AppIcon icon, double size) : icon_(icon), size_(size) {
    set_size_request(static_cast<int>(size), static_cast<int>(size));
}

void RurorIcon::setScale(double scale) {
    if (scale != scale_) {
        scale_ = scale;
        queue_draw();
    }
}

bool RurorIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double x = (w - size_) / 2, y = (h - size_) / 2;
    // Scales about the middle of the allocation: at scale 1.2 in a width of 40, an icon edge at x
    // = 10 moves to 20 - 10 * 1.2 = 8.
    if (scale_ != 1) {
        cr->translate(w / 2, h / 2);
        cr->scale(scale_, scale_);
        cr->translate(-w / 2, -h / 2);
    }
    // The group starts transparent and apart from the window, so the operator below cuts the
    // gradient to the icon's shape without touching what is already painted behind it.
    cr->push_group();
    paintAppIcon(*this, cr, icon_, x, y, size_, kWhite);
    cr->set_operator(Cairo::OPERATOR_IN);
    if (isDark()) {
        cr->set_source(cairo::linearGradient(
            x + size_, y, x, y + size_, {{0, 0xFFEAF2FF}, {0.55, 0xFFCFE0FF}, {1, 0xFFF6F0DE}}));
    } else {
        // Built at the first draw in a light theme and then shared by all icons of this class.
        static const Gradient glass = [] {
            const auto s = RurorGlass::spectrum();
            return Gradient{{0, lerpColor(0xFF1E2430, s[0], 0.38)},
                            {0.5, lerpColor(0xFF1E2430, s[1], 0.38)},
                            {1, lerpColor(0xFF1E2430, s[2], 0.38)}};
        }();
        cr->set_source(cairo::linearGradient(x, y, x + size_, y + size_, glass));
    }
    cr->paint();
    // Popping also restores the state that push_group saved, so the last paint uses the ordinary
    // operator again.
    cr->pop_group_to_source();
    cr->paint();
    return true;
}

}  // namespace kestrova::design
