/*
 * Decides for one camera which stars are considered, which folders are shown and which labels win
 * a place, and stores this in the frame kept by the sprites. Labels are placed greedily, folder
 * names first, then the belt's name, then star titles in snapshot order, and a later one gives way
 * to those already placed. A strip with an unchanged key reuses the decisions. After a pan the new
 * labels and folders are compared with the previous ones, and fieldChangedSince hands out the
 * rectangles that differ.
 */
#include "features/constellation_graph/widgets/field_plan.h"

#include <cmath>
#include <unordered_map>

namespace kestrova::constellation {

namespace {

// Placed label rectangles by 64-pixel screen cells over the view and its margins, so the overlap
// test looks at neighbours only. Cells past the edge fold onto the edge cells, which keeps the
// test exact (two overlapping rectangles still share a cell).
class FieldLabelPlacer {
  public:
    // With the view's left edge at pixel 0 and its right at 1280, the first column is -4 and there
    // are 20 + 8 + 4 = 32, so labels starting somewhat outside the view have cells of their own.
    FieldLabelPlacer(std::vector<std::vector<Rect>>& cells, const Rect& visible, double scale)
        : cells_(cells), scale_(scale) {
        x0_ = static_cast<int>(std::floor(visible.left * scale / 64)) - 4;
        y0_ = static_cast<int>(std::floor(visible.top * scale / 64)) - 4;
        columns_ = static_cast<int>(std::floor(visible.right * scale / 64)) + 8 - x0_;
        rows_ = static_cast<int>(std::floor(visible.bottom * scale / 64)) + 6 - y0_;
        columns_ = std::clamp(columns_, 1, 256);
        rows_ = std::clamp(rows_, 1, 256);
        cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
        // The cells are lent by the frame and still hold the last plan's rectangles; clearing them
        // one by one keeps their capacity.
        for (auto& c : cells_) {
            c.clear();
        }
    }
    // The caller passes the rectangle already grown by the gap it wants. Recorded rectangles are
    // not grown, so the gap counts once.
    bool overlaps(const Rect& grown) const {
        bool hit = false;
        forCells(grown, [&](std::vector<Rect>& cell) {
            for (const auto& o : cell) {
                if (grown.overlaps(o)) {
                    hit = true;
                    return true;
                }
            }
            return false;
        });
        return hit;
    }
    // Stored in every cell it touches, so that a later test finds it from whichever cell the two
    // share.
    void record(const Rect& r) {
        forCells(r, [&](std::vector<Rect>& cell) {
            cell.push_back(r);
            return false;
        });
    }

  private:
    int cellOf(double v, int origin, int count) const {
        const double c = std::floor(v * scale_ / 64) - origin;
        return static_cast<int>(std::clamp(c, 0.0, count - 1.0));
    }
    // Visits the cells under a rectangle until the callback returns true, which lets overlaps stop
    // at its first hit.
    template <typename F>
    void forCells(const Rect& r, F&& f) const {
        const int x0 = cellOf(r.left, x0_, columns_);
        const int x1 = cellOf(r.right, x0_, columns_);
        const int y0 = cellOf(r.top, y0_, rows_);
        const int y1 = cellOf(r.bottom, y0_, rows_);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (f(cells_[static_cast<std::size_t>(y) * columns_ + x])) {
                    return;
                }
            }
        }
    }

    // A reference to the frame's scratch space, which has to outlive the placer.
    std::vector<std::vector<Rect>>& cells_;
    double scale_;
    int x0_ = 0, y0_ = 0, columns_ = 1, rows_ = 1;
};

// Holds what one planning run needs. It writes labels into the frame and remembers taken places in
// its placer, so the order of calls decides who wins.
struct FieldPlanner {
    const Cairo::RefPtr<Cairo::Context>& cr;
    const PaintInputs& in;
    FieldFrame& frame;
    double scale;
    Rect visible;
    FieldLabelPlacer placer;

    // The label rule: dropped when hidden, out of reach or when its grown rectangle meets one
    // already placed; `measure` lays the text out only when a sliver at the anchor is free.
    template <typename Measure>
    int place(Point anchor, Argb colour, double size, Measure&& measure) {
        if (!in.labels || design::opacityOf(colour) <= 0.004 ||
            !visible.inflate(100 / scale).contains(anchor)) {
            return -1;
        }
        // One pixel wide and 0.8 of the text size tall, 9.6 pixels at size 12. If even this is
        // blocked, the costly text layout is spared.
        const Rect least{anchor.x, anchor.y, anchor.x + 1 / scale, anchor.y + 0.8 * size / scale};
        if (placer.overlaps(least.inflate(6 / scale))) {
            return -1;
        }
        const auto [w, h] = measure();
        // The measured size is in pixels and becomes world units here, the same units as the
        // anchor.
        const Rect r{anchor.x, anchor.y, anchor.x + w / scale, anchor.y + h / scale};
        if (placer.overlaps(r.inflate(6 / scale))) {
            return -1;
        }
        placer.record(r);
        // The caller fills in star, identity, key and name through the returned index, as these
        // differ between names and titles.
        frame.labels.push_back({r, anchor, colour, size, -1, 0, {}, {}});
        return static_cast<int>(frame.labels.size()) - 1;
    }

    // Lays the text out with the style and key that drawing uses, so the measured box fits the
    // drawn text.
    std::pair<int, int> measureNow(const std::string& key, const std::string& text, Argb colour,
                                   double size) {
        auto layout = in.sprites.label(cr, labelCacheKey(key, text, colour, size), text,
                                       fieldLabelStyle(size));
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        return {w, h};
    }

    int placeName(std::int64_t identity, const std::string& key, const std::string& text,
                  Point anchor, Argb colour) {
        auto& sizes = in.sprites.fieldCache().geometry.nameSizes;
        const int index = place(anchor, colour, 11, [&] {
            // Sizes are kept by text alone, as colour does not alter them; the geometry build
            // empties the map, which covers a change of font.
            auto it = sizes.find(text);
            if (it == sizes.end()) {
                it = sizes.emplace(text, measureNow(key, text, colour, 11)).first;
            }
            return it->second;
        });
        if (index >= 0) {
            frame.labels[index].identity = identity;
            frame.labels[index].key = key;
            frame.labels[index].name = text;
        }
        return index;
    }
};

// What the new decisions draw differently from the previous ones, in world rectangles: every
// label placed in one and not the same in the other, every folder that came into or went out of
// reach. Text ink and strokes may pass their boxes by a few pixels.
void noteChanges(FieldFrame& frame, const FieldGeometry& geo, double scale) {
    // Four pixels in world units.
    const double ink = 4 / scale;
    std::unordered_map<std::int64_t, const PlacedLabel*> before;
    before.reserve(frame.previousLabels.size());
    for (const auto& l : frame.previousLabels) {
        before.emplace(l.identity, &l);
    }
    for (const auto& l : frame.labels) {
        auto it = before.find(l.identity);
        // Exact comparison works because a pan changes neither the scale nor the world anchors, so
        // a label that stayed gives the same rectangle.
        if (it != before.end() && it->second->rect == l.rect && it->second->colour == l.colour) {
            // Marks the label as kept; what is still set after this loop was lost, moved or
            // recoloured, and its old place is reported below.
            it->second = nullptr;
            continue;
        }
        frame.changed.push_back(l.rect.inflate(ink));
    }
    for (const auto& [identity, l] : before) {
        if (l) {
            frame.changed.push_back(l->rect.inflate(ink));
        }
    }
    for (std::size_t i = 0; i < geo.folders.size(); ++i) {
        // Both lists must have one entry per geometry folder; planField checks their sizes before
        // it calls this.
        if (frame.folderShown[i] != frame.previousShown[i]) {
            const auto& f = geo.folders[i];
            // The same 1.45 as the painter's folder square; the two must change together or part
            // of a shape would go unreported.
            const double extent = f.radius * 1.45 + ink;
            frame.changed.push_back({f.centre.x - extent, f.centre.y - extent, f.centre.x + extent,
                                     f.centre.y + extent});
        }
    }
}

}  // namespace

// Gives no value when the last decisions could not be compared or were not reached from the camera
// `from`. An empty list, in contrast, means that no label or folder changed.
std::optional<std::vector<Rect>> fieldChangedSince(StarSprites& sprites, const MapCamera& from) {
    const auto& frame = sprites.fieldCache().frame;
    if (frame.changedAll || frame.previousCamera != from) {
        return std::nullopt;
    }
    return frame.changed;
}

// Copies the other key, gives it this translation and compares the rest, so a field added to Key
// is taken into account by itself. Equal keys count as a pan too.
bool FieldFrame::Key::panOf(const Key& o) const {
    Key moved = o;
    moved.camera.tx = camera.tx;
    moved.camera.ty = camera.ty;
    return *this == moved;
}

// Shared by measuring and drawing; a style set in one place alone would make boxes and text
// disagree.
LabelStyle fieldLabelStyle(double size) {
    return {size, 400, 0.5, 150, 1};
}

// Colour and size are part of the key, so a label that fades or is recoloured gets an entry of its
// own.
std::string labelCacheKey(const std::string& key, const std::string& text, Argb colour,
                          double size) {
    return key + "|" + text + "|" + std::to_string(colour) + "|" + std::to_string(size);
}

const FieldFrame& planField(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in,
                            double scale) {
    const auto& model = in.model;
    auto& cache = in.sprites.fieldCache();
    auto& geo = cache.geometry;
    auto& frame = cache.frame;
    const auto* scene = model.scene().get();
    const double t = model.sceneTime();
    if (!geo.matches(model.snapshot(), model.layout(), in.sprites.fontFamily)) {
        geo.build(model.snapshot(), model.layout(), in.sprites.fontFamily);
        // The old frame's indices point into the replaced stars and folders. Without a key the
        // strip shortcut cannot apply and the result is marked as changed throughout.
        frame.key.reset();
    }
    // The time counts only while a scene runs. Folder names are compared by the map's address and
    // size, not by their text.
    FieldFrame::Key key{model.camera(),       in.view,   model.selectedId(), scene,
                        scene ? t : 0,        in.labels, &in.folderNames,    in.folderNames.size(),
                        in.sprites.fontFamily};
    // A strip of a pan shares the decisions of its step; a full paint makes them afresh.
    if (in.area && frame.key == key) {
        return frame;
    }
    // This and the next line read the old key, so they must come before it is overwritten.
    const bool panned = frame.key && frame.key->panOf(key);
    frame.previousCamera = frame.key ? std::optional<MapCamera>(frame.key->camera) : std::nullopt;
    frame.key = std::move(key);
    frame.stars.clear();
    // Swapping hands the last decisions to the comparison without copying, and the cleared vector
    // keeps its capacity.
    std::swap(frame.previousLabels, frame.labels);
    std::swap(frame.previousShown, frame.folderShown);
    frame.labels.clear();
    frame.beltLabel = -1;
    frame.folderLabels.assign(geo.folders.size(), -1);
    frame.folderShown.assign(geo.folders.size(), false);

    const Rect visible = model.camera().visible(in.view);
    const double sky = scene ? scene->skyLevelAt(t) : 1.0;
    FieldPlanner plan{cr, in, frame, scale, visible, FieldLabelPlacer(frame.cells, visible, scale)};

    if (sky > 0.004) {
        for (std::size_t i = 0; i < geo.folders.size(); ++i) {
            const auto& f = geo.folders[i];
            const double R = f.radius;
            if (!Rect{f.centre.x - R, f.centre.y - R, f.centre.x + R, f.centre.y + R}.overlaps(
                    visible)) {
                continue;
            }
            frame.folderShown[i] = true;
            auto name = in.folderNames.find(f.id);
            // Identities must not collide: stars use their index from 0 up, the belt -1, and
            // folders -2 and below, so folder 3 is -5. The anchor lies 40 pixels left of the
            // centre and 10 above the folder's circle.
            frame.folderLabels[i] =
                plan.placeName(-2 - static_cast<std::int64_t>(i), std::to_string(f.id),
                               name == in.folderNames.end() ? "Unnamed river" : name->second,
                               {f.centre.x - 40 / scale, f.centre.y - R - 10 / scale},
                               design::withOpacity(palette::text, 0.46 * toTenth(sky)));
        }
        if (geo.hasUnfiled) {
            const auto& layout = model.layout();
            const Point c = layout.ringCentre();
            frame.beltLabel = plan.placeName(
                -1, "belt", "Unfiled", {c.x - 22 / scale, c.y - layout.ringRadiusY() - 26 / scale},
                design::withOpacity(palette::text, 0.34 * toTenth(sky)));
        }
    }

    // Stars up to 60 pixels outside the view are kept, since their glow or title may reach into
    // it.
    const Rect starArea = visible.inflate(60 / scale);
    const auto selected = model.selectedId();
    const double limit = labelMagnitudeLimit(scale);
    const bool iconMode = scale >= 1.4;
    // Records the star whether or not its title finds a place. Titles are tried below scale 5 for
    // stars the scene does not track, and the selected star passes the magnitude limit.
    auto consider = [&](std::uint32_t index, Point p, double v) {
        const auto& star = geo.stars[index];
        const auto& n = *star.node;
        FieldCandidate c{index, p, v, -1};
        const bool isSelected = selected == n.id;
        if (scale < 5 && !(scene && scene->hasTrack(n.id)) &&
            (isSelected || star.magnitude <= limit)) {
            const double s = iconMode ? iconSize(star.words, scale) : 0;
            const Argb colour =
                design::withOpacity(palette::text, (isSelected ? 1 : 0.65) * toTenth(v));
            c.label = plan.place(
                {p.x + (iconMode ? 0.62 * s : 10) / scale, p.y - 6 / scale}, colour, 12, [&] {
                    // The size is measured once and kept with the star over camera moves, until
                    // the geometry is rebuilt.
                    auto& st = geo.stars[index];
                    if (st.labelWidth < 0) {
                        std::tie(st.labelWidth, st.labelHeight) =
                            plan.measureNow(std::to_string(n.id), st.title, colour, 12);
                    }
                    return std::pair{st.labelWidth, st.labelHeight};
                });
            if (c.label >= 0) {
                // The painter takes the title from the star list through this index, so key and
                // name stay empty.
                frame.labels[c.label].star = static_cast<int>(index);
                frame.labels[c.label].identity = index;
            }
        }
        frame.stars.push_back(c);
    };
    if (scene) {
        // Focus sprites move stars away from their homes: every star is looked at.
        for (std::uint32_t i = 0; i < geo.stars.size(); ++i) {
            const auto& star = geo.stars[i];
            const auto sprite = scene->spriteAt(star.node->id, t);
            // A sprite fades as its scale grows: opacity 0.8 at scale 0.25 gives 0.6, and scale 1
            // gives nothing. Stars without a sprite follow the sky, and need a home to be drawn.
            const double v = sprite ? sprite->opacity * (1 - sprite->scale) : sky;
            if (v <= 0.004 || (!sprite && !star.home)) {
                continue;
            }
            const Point p = sprite ? sprite->position : *star.home;
            if (starArea.contains(p)) {
                consider(i, p, v);
            }
        }
    } else {
        // The grid returns whole cells, so each home is tested again below.
        geo.grid.query(starArea, frame.found);
        for (const std::uint32_t i : frame.found) {
            const auto& home = geo.stars[i].home;
            if (home && starArea.contains(*home)) {
                consider(i, *home, sky);
            }
        }
    }
    // Rectangles are comparable only after a pure translation with the same number of folders.
    frame.changedAll = !panned || frame.previousShown.size() != frame.folderShown.size();
    frame.changed.clear();
    if (!frame.changedAll) {
        noteChanges(frame, geo, scale);
    }
    return frame;
}

}  // namespace kestrova::constellation
