// Tiles of a drawn calendar view painted once into small surfaces and shown again on later
// frames while nothing they show has changed: a week of a few hundred translucent rounded tiles
// with their labels costs far more to rasterise than to copy. A surface is kept while it is
// drawn (or was within the last few frames) and the cache is emptied when the theme changes.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace kestrova::calendar {

class TileCache {
  public:
    // Paints through `paint` (which draws a tile of `width` x `height` at the origin of the
    // context it is given, spilling at most `margin` around it) at (x, y), at `opacity`.
    // `key` names everything the tile shows except its place.
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, std::string key, double x, double y,
              double width, double height, double margin, double opacity,
              const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint);
    // Closes a frame: surfaces not drawn in the last few frames go.
    void endFrame();
    void clear();
    std::size_t size() const { return tiles_.size(); }

  private:
    struct Tile {
        Cairo::RefPtr<Cairo::Surface> surface;
        std::size_t bytes = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<std::string, Tile> tiles_;
    std::uint64_t frame_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace kestrova::calendar
