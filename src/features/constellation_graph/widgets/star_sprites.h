// What the star map's painters reuse across frames: laid-out labels (plain text, never markup),
// icon glyphs per colour key, glow sprites per colour key and radius bucket, and the field's
// figures and label decisions.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pangomm/layout.h>

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "features/constellation_graph/logic/star_rules.h"
#include "features/constellation_graph/logic/text_cache.h"
#include "features/constellation_graph/widgets/field_cache.h"

namespace kestrova::constellation {

struct LabelStyle {
    double size = 12;
    int weight = 400;
    double letterSpacing = 0.5;
    double maxWidth = -1;  // pixels; -1 for unlimited
    int maxLines = 1;
    double lineHeight = 0;  // a multiple of `size`; 0 keeps the font's own line
};

class StarSprites {
  public:
    explicit StarSprites(std::size_t textCapacity) : text_(textCapacity) {}

    // A one-line (or few-line) layout of `text` set as plain text.
    Glib::RefPtr<Pango::Layout> label(const Cairo::RefPtr<Cairo::Context>& cr,
                                      const std::string& key, const std::string& text,
                                      const LabelStyle& style);
    // Two-part card text: a bold title, a blank line and the body.
    Glib::RefPtr<Pango::Layout> card(const Cairo::RefPtr<Cairo::Context>& cr,
                                     const std::string& key, const std::string& title,
                                     const std::string& body);
    // Icon drawn centred at (x, y) in the current user space, `size` units tall.
    void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, StarIcon icon, double x, double y,
                  double size, Argb colour, double pixelSize);
    // A radial glow: colour at `alpha` in the middle to transparent at `radius`.
    void glow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double radius,
              Argb colour, double alpha);
    // A picture drawn once per key (a folder's outline at one zoom bucket) and reused while the
    // pictures' byte budget holds it.
    Cairo::RefPtr<Cairo::ImageSurface> picture(
        const std::string& key, int width, int height,
        const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint);
    // A dot-mode star (halo of 5 r, core of r, centre of 0.45 r) as one sprite per colour key,
    // opacities and device radius, put on the device pixel grid.
    void dot(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r, Argb colour,
             double haloAlpha, double coreAlpha, double centreAlpha);
    void clearText() {
        text_.clear();
        field_.clear();
    }
    void clear();
    // The field painter's figures and decisions, kept between paints.
    FieldCache& fieldCache() { return field_; }
    std::string fontFamily = "Inter";

  private:
    Cairo::RefPtr<Cairo::ImageSurface> iconSurface(StarIcon icon, Argb colour, int px);
    ConstellationTextCache<Glib::RefPtr<Pango::Layout>> text_;
    ConstellationTextCache<Cairo::RefPtr<Cairo::ImageSurface>> icons_{256};
    ConstellationTextCache<Cairo::RefPtr<Cairo::ImageSurface>> glows_{256};
    // Folder pictures, bounded by their bytes: one per folder in view at the far zooms (200 of
    // them at 0.3 are about 30 MB), a few large ones close up.
    struct Pictures {
        std::size_t budget = 48u << 20;
        std::size_t bytes = 0;
        std::list<std::pair<std::string, Cairo::RefPtr<Cairo::ImageSurface>>> entries;
        std::unordered_map<std::string, decltype(entries)::iterator> index;
    } pictures_;
    ConstellationTextCache<Cairo::RefPtr<Cairo::ImageSurface>> dots_{2048};
    FieldCache field_;
};

const char* starIconName(StarIcon icon);

}  // namespace kestrova::constellation
