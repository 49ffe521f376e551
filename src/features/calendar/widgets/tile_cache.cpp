#include "features/calendar/widgets/tile_cache.h"

#include <cmath>

namespace kestrova::calendar {
namespace {

// A scrolling viewport draws its slices in separate passes; a few frames of grace keep the tiles
// of the other slices.
constexpr std::uint64_t kKeptFrames = 4;
constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

}  // namespace

void TileCache::draw(const Cairo::RefPtr<Cairo::Context>& cr, std::string key, double x, double y,
                     double width, double height, double margin, double opacity,
                     const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    // The surface sits on whole pixels; the tile's fraction of a pixel is drawn into it (and is
    // part of the key) so a cached tile looks exactly like one painted in place.
    const double left = std::floor(x - margin);
    const double top = std::floor(y - margin);
    const double fx = x - left, fy = y - top;
    // A window moved to a screen of another scale needs its tiles at that scale.
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(cr->get_target()->cobj(), &scaleX, &scaleY);
    key += '\x1f';
    key += std::to_string(std::lround(fx * 16)) + ',' + std::to_string(std::lround(fy * 16)) + ',' +
           std::to_string(std::lround(scaleX * 100));
    const int w = static_cast<int>(std::ceil(fx + width + margin)) + 1;
    const int h = static_cast<int>(std::ceil(fy + height + margin)) + 1;
    if (w <= 0 || h <= 0) {
        return;
    }
    auto it = tiles_.find(key);
    if (it == tiles_.end()) {
        if (bytes_ > kMaxBytes) {
            clear();
        }
        Tile tile;
        tile.surface = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, w, h);
        double sx = 1, sy = 1;
        cairo_surface_get_device_scale(tile.surface->cobj(), &sx, &sy);
        tile.bytes = static_cast<std::size_t>(w * sx) * static_cast<std::size_t>(h * sy) * 4;
        auto tc = Cairo::Context::create(tile.surface);
        tc->translate(fx, fy);
        paint(tc);
        bytes_ += tile.bytes;
        it = tiles_.emplace(std::move(key), std::move(tile)).first;
    }
    it->second.lastFrame = frame_;
    cr->save();
    cr->set_source(it->second.surface, left, top);
    cr->rectangle(left, top, w, h);
    if (opacity >= 1) {
        cr->fill();
    } else {
        cr->clip();
        cr->paint_with_alpha(opacity);
    }
    cr->restore();
}

void TileCache::endFrame() {
    ++frame_;
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (frame_ - it->second.lastFrame > kKeptFrames) {
            bytes_ -= it->second.bytes;
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
}

void TileCache::clear() {
    tiles_.clear();
    bytes_ = 0;
}

}  // namespace kestrova::calendar
