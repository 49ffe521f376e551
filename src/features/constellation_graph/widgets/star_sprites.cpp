/*
 * Makes the texts, icons, glows, dots and pictures the map is painted with and keeps them for
 * reuse, so a frame mostly copies finished images instead of building gradients and laying out
 * text. Each kind is found by a string key, into which sizes, and for dots the opacities too, go
 * rounded so that near-equal requests share one entry. Icons and glows are stored opaque and get
 * their opacity when drawn, whereas a dot's opacities are part of its sprite. Pictures have their
 * own store with a byte budget, which drops the one unused for longest.
 */
#include "features/constellation_graph/widgets/star_sprites.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "design/widgets/cairo_effects.h"

namespace kestrova::constellation {

namespace dc = design::cairo;

// These are symbolic names, so that `iconSurface` can recolour what the icon theme gives for them.
const char* starIconName(StarIcon icon) {
    switch (icon) {
        case StarIcon::sparkles:
            return "starred-symbolic";
        case StarIcon::document:
            return "text-x-generic-symbolic";
        case StarIcon::layers:
            return "view-paged-symbolic";
        case StarIcon::checkBox:
            return "checkbox-checked-symbolic";
        case StarIcon::bell:
            return "alarm-symbolic";
        case StarIcon::calendar:
            return "x-office-calendar-symbolic";
        case StarIcon::circle:
            break;
    }
    return "";
}

namespace {

// A layout shaped for pixels, whatever the map's zoom on `cr`: texts are drawn at their pixel
// size under the inverse of the zoom, and one shaped under the zoomed matrix places its glyphs
// for that scale (letters run together, spaces vanish).
Glib::RefPtr<Pango::Layout> pixelLayout(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->save();
    // Holds only while the layout is created; the restore below gives the caller its zoom back.
    cr->set_identity_matrix();
    auto layout = Pango::Layout::create(cr);
    cr->restore();
    return layout;
}

}  // namespace

// The lookup sees only `key`, so a label whose text or style differs needs a different one.
Glib::RefPtr<Pango::Layout> StarSprites::label(const Cairo::RefPtr<Cairo::Context>& cr,
                                               const std::string& key, const std::string& text,
                                               const LabelStyle& style) {
    return text_.get(key, [&] {
        auto layout = pixelLayout(cr);
        Pango::FontDescription font(fontFamily);
        // An absolute size is in pixels, not points, so the screen's font resolution doesn't alter
        // it. Pango counts in units of 1 / PANGO_SCALE.
        font.set_absolute_size(style.size * PANGO_SCALE);
        font.set_weight(static_cast<Pango::Weight>(style.weight));
        layout->set_font_description(font);
        Pango::AttrList attrs;
        auto spacing = Pango::Attribute::create_attr_letter_spacing(
            static_cast<int>(style.letterSpacing * PANGO_SCALE));
        attrs.insert(spacing);
        if (style.lineHeight > 0) {
            // An exact line, as tall as asked whatever the font's ascent and descent: the names'
            // places and tap areas are measured on it.
            Pango::Attribute line(pango_attr_line_height_new_absolute(static_cast<int>(
                                      std::lround(style.lineHeight * style.size * PANGO_SCALE))),
                                  false);
            attrs.insert(line);
        }
        layout->set_attributes(attrs);
        // Titles are the user's text: set as written, never parsed as markup.
        layout->set_text(text);
        // Pango needs a width to know where to cut, so the ellipsis is set together with it.
        if (style.maxWidth > 0) {
            layout->set_width(static_cast<int>(style.maxWidth * PANGO_SCALE));
            layout->set_ellipsize(Pango::ELLIPSIZE_END);
        }
        // To Pango a negative height is a number of lines per paragraph, not a length: -2 allows
        // two.
        layout->set_height(style.maxLines == 1 ? -1 : -style.maxLines);
        if (style.maxLines == 1) {
            // Keeps a line break inside the text from starting a second line.
            layout->set_single_paragraph_mode(true);
        }
        return layout;
    });
}

// Title and body share one layout, so they wrap and centre together; byte ranges then give each
// part its look.
Glib::RefPtr<Pango::Layout> StarSprites::card(const Cairo::RefPtr<Cairo::Context>& cr,
                                              const std::string& key, const std::string& title,
                                              const std::string& body) {
    return text_.get(key, [&] {
        auto layout = pixelLayout(cr);
        Pango::FontDescription font(fontFamily);
        font.set_absolute_size(11.5 * PANGO_SCALE);
        layout->set_font_description(font);
        const std::string text = title + "\n\n" + body;
        layout->set_text(text);
        // Attributes by byte range keep the user's text plain.
        Pango::AttrList attrs;
        auto big = Pango::Attribute::create_attr_size_absolute(14 * PANGO_SCALE);
        big.set_start_index(0);
        // Pango counts attribute ranges in bytes of UTF-8, as `size()` does. An "é" counts as two,
        // so a count of characters would end the title's look too early.
        big.set_end_index(static_cast<unsigned>(title.size()));
        attrs.insert(big);
        auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
        bold.set_start_index(0);
        bold.set_end_index(static_cast<unsigned>(title.size()));
        attrs.insert(bold);
        auto light = Pango::Attribute::create_attr_foreground(0xE8E8, 0xE8E8, 0xECEC);
        light.set_start_index(0);
        light.set_end_index(static_cast<unsigned>(title.size()));
        attrs.insert(light);
        auto grey = Pango::Attribute::create_attr_foreground(0xB4B4, 0xB4B4, 0xBCBC);
        // Starts where the title's range ends, so the two colours never compete for the same text.
        grey.set_start_index(static_cast<unsigned>(title.size()));
        grey.set_end_index(static_cast<unsigned>(text.size()));
        attrs.insert(grey);
        layout->set_attributes(attrs);
        // 166 px fits the disc of 104 px radius that `SignalPass::cards` draws behind the text.
        layout->set_width(166 * PANGO_SCALE);
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        // Eight lines for each paragraph; what goes beyond them ends in an ellipsis.
        layout->set_height(-8);
        // A single word wider than the card is broken between letters instead of running over the
        // rim.
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
        layout->set_alignment(Pango::ALIGN_CENTER);
        return layout;
    });
}

Cairo::RefPtr<Cairo::ImageSurface> StarSprites::iconSurface(StarIcon icon, Argb colour, int px) {
    // Opaque: drawIcon lays it down at the colour's opacity. (Kept per opacity in tenths, an icon
    // faded to nothing came back at a twelfth from the entry a faint one had made.)
    const std::string key = std::to_string(static_cast<int>(icon)) + ":" +
                            std::to_string(colourKey(colour)) + ":" + std::to_string(px);
    return icons_.get(key, [&]() -> Cairo::RefPtr<Cairo::ImageSurface> {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, px, px);
        auto cr = Cairo::Context::create(surface);
        const char* name = starIconName(icon);
        bool drawn = false;
        if (*name) {
            try {
                auto theme = Gtk::IconTheme::get_default();
                auto info = theme->lookup_icon(name, px, Gtk::ICON_LOOKUP_FORCE_SIZE);
                if (info) {
                    const auto c = design::toRgba(colour);
                    Gdk::RGBA rgba;
                    // Full opacity whatever the colour's own, so one surface serves each step of a
                    // fade.
                    rgba.set_rgba(c.r, c.g, c.b, 1.0);
                    bool symbolic = false;
                    // The four colours are those for foreground, success, warning and error;
                    // giving the same one for all keeps the icon in one colour.
                    auto pixbuf = info.load_symbolic(rgba, rgba, rgba, rgba, symbolic);
                    Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
                    cr->paint();
                    drawn = true;
                }
            } catch (const Glib::Error&) {
            }
        }
        // An icon that wasn't found and one whose loading threw both end here, so the star still
        // shows, as a plain disc.
        if (!drawn) {
            dc::setColor(cr, design::withAlpha(colour, 255));
            cr->arc(px / 2.0, px / 2.0, px * 0.32, 0, 2 * M_PI);
            cr->fill();
        }
        return surface;
    });
}

// `size` is in the units of `cr`, `pixelSize` is how large it appears on screen. The map passes 23
// / scale and 23.
void StarSprites::drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, StarIcon icon, double x,
                           double y, double size, Argb colour, double pixelSize) {
    // Rounded up to a multiple of 4, so 23 px uses the 24 px surface, and slightly different sizes
    // share one that is only ever shrunk a little (below 4 px, more).
    const int px = std::max(4, static_cast<int>(std::ceil(pixelSize / 4) * 4));
    const double opacity = design::opacityOf(colour);
    // Leaves before the lookup, so an invisible icon costs no surface.
    if (opacity <= 0) {
        return;
    }
    auto surface = iconSurface(icon, colour, px);
    cr->save();
    cr->translate(x - size / 2, y - size / 2);
    cr->scale(size / px, size / px);
    cr->set_source(surface, 0, 0);
    cr->paint_with_alpha(opacity);
    cr->restore();
}

void StarSprites::glow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double radius,
                       Argb colour, double alpha) {
    // 0.004 is about one step of 255. `SignalRegion` uses the same limit to tell whether a flare
    // shows, so the two must change together.
    if (alpha <= 0.004 || radius <= 0) {
        return;
    }
    // One sprite per colour key and pixel-radius bucket, drawn at the glow's opacity.
    double ux = radius;
    double uy = 0;
    // Measures the radius in device pixels under whatever zoom `cr` carries.
    cr->user_to_device_distance(ux, uy);
    const double devR = std::hypot(ux, uy);
    // Rounded up in steps of 4: 13.3 px takes the sprite of radius 16. A glow beyond 512 px is
    // stretched from the largest sprite, which bounds the memory one can take.
    const int bucket = std::clamp(static_cast<int>(std::ceil(devR / 4)) * 4, 4, 512);
    const std::string key = std::to_string(colourKey(colour)) + ":" + std::to_string(bucket);
    auto sprite = glows_.get(key, [&] {
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, bucket * 2, bucket * 2);
        auto g = Cairo::Context::create(s);
        g->set_source(dc::radialGradient(
            bucket, bucket, bucket,
            {{0, design::withAlpha(colour, 255)}, {1, design::withAlpha(colour, 0)}}));
        g->paint();
        return s;
    });
    cr->save();
    cr->translate(x - radius, y - radius);
    // The sprite's radius is `bucket`, so this brings it to exactly the radius asked for, in the
    // units of `cr`.
    cr->scale(radius / bucket, radius / bucket);
    cr->set_source(sprite, 0, 0);
    cr->paint_with_alpha(std::clamp(alpha, 0.0, 1.0));
    cr->restore();
}

void StarSprites::dot(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r,
                      Argb colour, double haloAlpha, double coreAlpha, double centreAlpha) {
    // The centre is taken to device pixels now, because the matrix that maps it is reset before
    // painting.
    double dx = x;
    double dy = y;
    cr->user_to_device(dx, dy);
    double rx = r;
    double ry = 0;
    cr->user_to_device_distance(rx, ry);
    // The radius in quarter pixels, at least one: 1.3 px becomes q = 5 and is drawn as 1.25 px.
    const long q = std::max(1L, std::lround(std::hypot(rx, ry) * 4));
    const double R = static_cast<double>(q) / 4;
    // The halo reaches five radii, and a spare pixel keeps its soft edge inside. For R = 1.25 this
    // is 7 + 1 = 8, a sprite 16 px wide.
    const int half = static_cast<int>(std::ceil(5 * R)) + 1;
    // Opacities enter the key in steps, 50 for the halo and 25 for core and centre. Halos of 0.111
    // and 0.113 both give 6 and share a sprite, painted with the values of the call that made it.
    const std::string key = std::to_string(colourKey(colour)) + ":" +
                            std::to_string(std::lround(haloAlpha * 50)) + ":" +
                            std::to_string(std::lround(coreAlpha * 25)) + ":" +
                            std::to_string(std::lround(centreAlpha * 25)) + ":" + std::to_string(q);
    auto sprite = dots_.get(key, [&] {
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 2 * half, 2 * half);
        auto g = Cairo::Context::create(s);
        g->set_source(dc::radialGradient(
            half, half, 5 * R,
            {{0, design::withOpacity(colour, haloAlpha)}, {1, design::withOpacity(colour, 0)}}));
        g->arc(half, half, 5 * R, 0, 2 * M_PI);
        g->fill();
        dc::setColor(g, design::withOpacity(colour, coreAlpha));
        g->arc(half, half, R, 0, 2 * M_PI);
        g->fill();
        dc::setColor(g, design::withOpacity(palette::text, centreAlpha));
        g->arc(half, half, 0.45 * R, 0, 2 * M_PI);
        g->fill();
        return s;
    });
    cr->save();
    cr->set_identity_matrix();
    // Placed on whole pixels at its own size, the sprite is copied without resampling and stays
    // crisp; the dot may sit up to half a pixel from its true place.
    cr->set_source(sprite, std::round(dx) - half, std::round(dy) - half);
    cr->paint();
    cr->restore();
}

// `entries` runs from the picture unused for longest to the newest, `index` points into it by key,
// and `bytes` is the total of what it holds. The three must change together.
Cairo::RefPtr<Cairo::ImageSurface> StarSprites::picture(
    const std::string& key, int width, int height,
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    auto& p = pictures_;
    if (auto it = p.index.find(key); it != p.index.end()) {
        // A hit moves its entry to the end, away from eviction. Splicing within the list keeps the
        // iterators in `index` valid.
        p.entries.splice(p.entries.end(), p.entries, it->second);
        return it->second->second;
    }
    // At least one pixel each way, so an empty size still gives a surface that can be painted on.
    auto s =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    paint(Cairo::Context::create(s));
    const auto bytesOf = [](const Cairo::RefPtr<Cairo::ImageSurface>& i) {
        // Counts whole rows as they lie in memory: 100 by 50 pixels at four bytes each are 20,000
        // bytes.
        return static_cast<std::size_t>(i->get_stride()) *
               static_cast<std::size_t>(i->get_height());
    };
    p.entries.emplace_back(key, s);
    p.index[key] = std::prev(p.entries.end());
    p.bytes += bytesOf(s);
    // The newest stays even when it alone is over the budget.
    while (p.bytes > p.budget && p.entries.size() > 1) {
        p.bytes -= bytesOf(p.entries.front().second);
        // The key is read from the entry itself, so the index has to be cleared before the entry
        // is popped.
        p.index.erase(p.entries.front().first);
        p.entries.pop_front();
    }
    return s;
}

void StarSprites::clear() {
    text_.clear();
    dots_.clear();
    pictures_.entries.clear();
    // The index holds iterators into the list just emptied, so it has to go too, and the byte
    // count with it; otherwise a later lookup would follow a dead iterator.
    pictures_.index.clear();
    pictures_.bytes = 0;
    icons_.clear();
    glows_.clear();
    field_.clear();
}

}  // namespace kestrova::constellation
