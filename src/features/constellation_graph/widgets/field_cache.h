// What the field painter keeps between paints so that a strip of a pan costs what lies in the
// strip: per snapshot and layout the stars' fixed figures, the folder groups, the links with
// their end points and a grid of the stars by place; per camera the stars of the view and the
// labels that won their places over the whole view, which every strip of one pan step shares.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/constellation_graph/logic/constellation_layout.h"
#include "features/constellation_graph/logic/map_camera.h"
#include "features/constellation_graph/logic/star_rules.h"

namespace kestrova::constellation {

class ConstellationFocusScene;

struct FieldStar {
    const GraphNode* node = nullptr;
    std::optional<Point> home;
    double magnitude = 0;
    double words = 0;
    double brightness = 0;
    double core = 0;
    std::string title;
    // The title's laid-out size in pixels at size 12, once measured; -1 before.
    int labelWidth = -1;
    int labelHeight = -1;
};

struct FieldFolder {
    std::int64_t id = 0;
    Point centre;
    double radius = 0;
    Argb colour = 0;
    double fresh = 0;
};

struct FieldEdge {
    std::int64_t from = 0;
    std::int64_t to = 0;
    Point a;
    Point b;
    Rect box;  // grown by 1, as the painter tests it
};

// A grid of star indices by home position, each cell's indices ascending.
class StarGrid {
  public:
    static constexpr double kCell = 256;
    void build(const std::vector<FieldStar>& stars);
    // Indices of the stars whose cell touches `r`, ascending (snapshot order).
    void query(const Rect& r, std::vector<std::uint32_t>& out) const;

  private:
    double left_ = 0, top_ = 0;
    double cellW_ = kCell, cellH_ = kCell;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<std::uint32_t>> cells_;
};

struct FieldGeometry {
    std::shared_ptr<const notes::GraphSnapshot> snapshot;
    const ConstellationLayout* layout = nullptr;
    std::size_t placed = 0;  // the layout's number of positions when this was built
    std::vector<FieldStar> stars;
    std::vector<FieldFolder> folders;  // in the order of their first node
    bool hasUnfiled = false;
    double unfiledFresh = 0;
    std::vector<FieldEdge> edges;  // within one folder, both ends placed, in snapshot order
    StarGrid grid;
    // Laid-out sizes of folder names and the belt's name, by text.
    std::map<std::string, std::pair<int, int>> nameSizes;

    std::string font;  // the labels were measured in

    bool matches(const std::shared_ptr<const notes::GraphSnapshot>& s, const ConstellationLayout& l,
                 const std::string& f) const {
        return snapshot == s && layout == &l && placed == l.positions().size() && font == f;
    }
    void build(const std::shared_ptr<const notes::GraphSnapshot>& s, const ConstellationLayout& l,
               const std::string& f);
};

struct PlacedLabel {
    Rect rect;  // world units
    Point anchor;
    Argb colour = 0;
    double size = 12;
    int star = -1;              // the star whose title it is, -1 for a folder's or the belt's name
    std::int64_t identity = 0;  // the star's index, or below 0 for a folder's or the belt's name
    std::string key;
    std::string name;
};

struct FieldCandidate {
    std::uint32_t star = 0;
    Point position;
    double visibility = 0;
    int label = -1;  // into FieldFrame::labels
};

// The decisions of one camera over the whole view.
struct FieldFrame {
    struct Key {
        MapCamera camera;
        Size view;
        std::optional<std::int64_t> selected;
        const ConstellationFocusScene* scene = nullptr;
        double sceneTime = 0;
        bool labels = true;
        const void* folderNames = nullptr;
        std::size_t folderCount = 0;
        std::string font;
        bool operator==(const Key&) const = default;
        // Equal but for the camera's translation.
        bool panOf(const Key& o) const;
    };
    std::optional<Key> key;
    std::vector<FieldCandidate> stars;  // in snapshot order
    std::vector<int> folderLabels;      // per geometry folder, -1 for none
    std::vector<bool> folderShown;      // per geometry folder: its square meets the view
    int beltLabel = -1;
    std::vector<PlacedLabel> labels;
    // After a pan: the world rectangles whose drawing the new decisions changed beyond the
    // strips the pan exposed (labels won or lost at the view's edges, folders come into
    // reach); `changedAll` when the decisions could not be compared.
    std::vector<Rect> changed;
    bool changedAll = true;
    std::optional<MapCamera> previousCamera;
    // Scratch space kept for its capacity.
    std::vector<PlacedLabel> previousLabels;
    std::vector<bool> previousShown;
    std::vector<std::vector<Rect>> cells;
    std::vector<std::uint32_t> found;
};

struct FieldCache {
    FieldGeometry geometry;
    FieldFrame frame;
    void clear() { *this = FieldCache{}; }
};

}  // namespace kestrova::constellation
