/*
 * Draws one frame of the focus scene in world coordinates, with lengths meant in screen pixels
 * divided by the clamped zoom so they keep their size at any scale. paintFocus samples the sprites
 * once for the scene's time and hands them to a FocusPaint that lives for that frame. Links go
 * down first, then sprites, then labels, so later layers cover earlier ones. The sprite pass
 * returns what it really drew, and only those sprites compete for label space. Rectangles of
 * placed text are handed back to the caller by note id.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace dc = design::cairo;
using design::withOpacity;

namespace {

constexpr Argb kGrey = 0xFFE8E8EC;
constexpr Argb kBlue = 0xFF5EA5E8;
constexpr Argb kViolet = 0xFFB69BF6;
constexpr Argb kPink = 0xFFFFB4C8;
constexpr Argb kAmber = 0xFFFFD28A;
constexpr Argb kPaleBlue = 0xFFE9F2FF;
constexpr design::CubicCurve kEaseOut{0, 0, 0.58, 1};

// Plain notes are drawn at 0.62 of the usual icon size, see sizeOf().
bool isPlain(const notes::GraphNode& n) {
    return !n.hasReminder && !n.hasSchedule && !kindIcon(n);
}

// One sprite drawn this frame, kept for its label.
struct Drawn {
    std::int64_t id;
    // Points into the snapshot, so it is good only while this frame is painted.
    const notes::GraphNode* node;
    FocusSprite sprite;
    // In screen pixels; divide by the zoom before using it as a world length.
    double size;
    // Opacity times scale, the strength that icon, glow, rings and text all share.
    double v;
};

// One frame of the focus scene: its links, its sprites, then their labels.
class FocusPaint {
  public:
    // Members are initialised in the order they are declared: t_ has to come before animating_,
    // and focus_ before centreId_. Most members refer to the caller's objects, so the frame must
    // not outlive them.
    FocusPaint(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in,
               const ConstellationFocusScene& scene,
               const std::vector<std::pair<std::int64_t, FocusSprite>>& sprites,
               std::vector<std::pair<std::int64_t, Rect>>& labelAreas)
        : cr_(cr),
          in_(in),
          model_(in.model),
          scene_(scene),
          snap_(*in.model.snapshot()),
          t_(in.model.sceneTime()),
          byId_(sprites.begin(), sprites.end()),
          zoom_(std::clamp(in.model.camera().scale, kMinScale, kMaxScale)),
          view_(in.model.camera().visible(in.view)),
          animating_(!scene.reduceMotion() && t_ < scene.duration()),
          focus_(scene.focus()),
          highlight_(in.model.highlightId()),
          // A returning scene has no centre: no id matches.
          centreId_(focus_ ? focus_->focusId : std::numeric_limits<std::int64_t>::min()),
          labelAreas_(labelAreas) {}

    void drawLinks();
    std::vector<Drawn> drawSprites(
        const std::vector<std::pair<std::int64_t, FocusSprite>>& sprites);
    void drawLabels(std::vector<Drawn>& drawn);

  private:
    // In screen pixels. Absorbed words count like the note's own: 300 words with 200 absorbed are
    // sized as 500.
    double sizeOf(const notes::GraphNode& n, int ring) const {
        return focusIconSize(ring, static_cast<double>(n.wordCount + n.absorbedWordCount), zoom_) *
               (isPlain(n) ? 0.62 : 1.0);
    }
    // The world-unit counterpart of half of sizeOf(); an id without a node in the snapshot gets 8
    // screen pixels.
    double radiusOf(std::int64_t id, const FocusSprite& s) const {
        const auto* n = snap_.node(id);
        return n ? sizeOf(*n, s.ring) / 2 / zoom_ : 8 / zoom_;
    }
    // Ids outside the current focus, and every id when there is none, count as angle 0. Their
    // names therefore try the right side first.
    double angleOf(std::int64_t id) const {
        const auto* m = focus_ ? focus_->member(id) : nullptr;
        return m ? m->angle : 0.0;
    }
    void drawLink(const FocusLink& link, const FocusLinkPhase& phase);
    void drawStreak(Point start, Point drawn, double strength);
    void drawSprite(std::int64_t id, const notes::GraphNode& node, const FocusSprite& sprite,
                    double size, double v);
    std::optional<Rect> placeName(const Drawn& d, bool& onLeft);
    void placePrompt(const Drawn& d, const Rect& name, bool onLeft, const std::string& text);
    bool fits(const Rect& r) const;
    void place(std::int64_t id, const Rect& r);
    void show(const Glib::RefPtr<Pango::Layout>& layout, const Rect& r, Argb colour);

    const Cairo::RefPtr<Cairo::Context>& cr_;
    const PaintInputs& in_;
    const ConstellationMapModel& model_;
    const ConstellationFocusScene& scene_;
    const notes::GraphSnapshot& snap_;
    const double t_;
    const std::unordered_map<std::int64_t, FocusSprite> byId_;
    const double zoom_;
    const Rect view_;
    const bool animating_;
    const std::optional<ConstellationFocus>& focus_;
    const std::optional<std::int64_t> highlight_;
    const std::int64_t centreId_;
    std::vector<std::pair<std::int64_t, Rect>>& labelAreas_;
    std::vector<Rect> placed_;
};

// A link is drawn only when both ends have a sprite this frame, because position, opacity and icon
// radius all come from the sprites.
void FocusPaint::drawLink(const FocusLink& link, const FocusLinkPhase& phase) {
    // An opacity of 0.004 is about one step in 255, so anything fainter would cost strokes without
    // showing.
    if (phase.opacity <= 0.004 || phase.reach <= 0) {
        return;
    }
    auto fa = byId_.find(link.fromId);
    auto fb = byId_.find(link.toId);
    if (fa == byId_.end() || fb == byId_.end()) {
        return;
    }
    // The fainter end limits the link, so it never outshines a sprite that is still appearing:
    // ends at 0.5 and 1 with a phase opacity of 0.8 give 0.4.
    const double f = std::min(fa->second.opacity, fb->second.opacity) * phase.opacity;
    const Point a = fa->second.position;
    const Point b = fb->second.position;
    const double len = distance(a, b);
    // The length check also keeps the division below away from zero when both ends share a
    // position.
    if (f <= 0.004 || len < 1) {
        return;
    }
    const Point dir{(b.x - a.x) / len, (b.y - a.y) / len};
    // The line starts and stops 3 screen pixels outside each icon instead of running beneath it.
    const double ra = radiusOf(link.fromId, fa->second) + 3 / zoom_;
    const double rb = radiusOf(link.toId, fb->second) + 3 / zoom_;
    const Point start{a.x + dir.x * ra, a.y + dir.y * ra};
    const Point end{b.x - dir.x * rb, b.y - dir.y * rb};
    // The box of a horizontal or vertical link has no thickness, so it is grown before the overlap
    // test. The 80 pixel margin keeps links that run just outside the view.
    if (distance(start, end) < 1 ||
        !Rect::fromPoints(start, end).inflate(2 / zoom_).overlaps(view_.inflate(80 / zoom_))) {
        return;
    }
    // The reach is the share of the trimmed line drawn so far; the streak and the head below both
    // end at this point.
    const Point drawn = lerp(start, end, phase.reach);
    const bool touches = highlight_ && (link.fromId == *highlight_ || link.toId == *highlight_);
    // With a highlight, its own links rise to 0.62 and the rest sink to 0.055. Without one, links
    // of ring 0 get 0.14 and the others 0.26. At f = 0.4 an outer link is thus stroked at 0.104.
    const double k = touches ? 0.62 : (highlight_ ? 0.055 : (link.ring == 0 ? 0.14 : 0.26));
    cr_->move_to(start.x, start.y);
    cr_->line_to(drawn.x, drawn.y);
    cr_->set_line_width((touches ? 1.0 : 0.7) / zoom_);
    dc::setColor(cr_, withOpacity(kGrey, k * f));
    cr_->stroke();
    if (phase.streak > 0.004) {
        drawStreak(start, drawn, std::clamp(phase.streak * f, 0.0, 1.0));
    }
    if (phase.head > 0.004) {
        const auto* to = snap_.node(link.toId);
        const Argb c =
            design::lerpColor(kPaleBlue, to ? nodeColor(*to, in_.colors, in_.now) : kViolet, 0.45);
        in_.sprites.glow(cr_, drawn.x, drawn.y, 11 / zoom_, c, 0.42 * f * phase.head);
        dc::setColor(cr_, withOpacity(c, f * phase.head));
        cr_->arc(drawn.x, drawn.y, 1.7 / zoom_, 0, 2 * M_PI);
        cr_->fill();
    }
}

// The coloured streak that runs along a link as it is drawn.
void FocusPaint::drawStreak(Point start, Point drawn, double strength) {
    // The gradient spans only the part drawn so far, so all four colours are present from the
    // start and stretch as the link grows.
    auto g = Cairo::LinearGradient::create(start.x, start.y, drawn.x, drawn.y);
    for (auto [o, c, al] : {std::tuple{0.0, kBlue, 0.85}, std::tuple{0.42, kViolet, 1.0},
                            std::tuple{0.72, kPink, 0.9}, std::tuple{1.0, kAmber, 0.75}}) {
        const auto rgba = design::toRgba(c);
        g->add_color_stop_rgba(o, rgba.r, rgba.g, rgba.b, al * strength);
    }
    cr_->set_source(g);
    cr_->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr_->move_to(start.x, start.y);
    cr_->line_to(drawn.x, drawn.y);
    cr_->set_line_width(1.5 / zoom_);
    cr_->stroke();
    // The context is shared with the strokes that follow, which expect flat ends.
    cr_->set_line_cap(Cairo::LINE_CAP_BUTT);
}

void FocusPaint::drawLinks() {
    // Runs from 1 down to 0 early in the scene, fast at first, and dims the links of the fading
    // set.
    const double fade = 1 - kEaseOut(progressOf(t_, 0, 0.22));
    // Fading links go first so that the current focus's links lie over them. One without a stored
    // phase falls back to a default phase.
    for (const auto& l : scene_.fadingLinks()) {
        drawLink(
            l,
            scene_.fadingPhase(linkKey(l.fromId, l.toId)).value_or(FocusLinkPhase{}).faded(fade));
    }
    if (focus_) {
        for (const auto& l : focus_->links) {
            drawLink(l, scene_.linkPhaseAt(l, t_));
        }
    }
}

void FocusPaint::drawSprite(std::int64_t id, const notes::GraphNode& node,
                            const FocusSprite& sprite, double size, double v) {
    const Argb colour = nodeColor(node, in_.colors, in_.now);
    // Ring 0 alone is not enough: the id must also be the focus's own, so a returning scene has no
    // centre to decorate.
    const bool isCentre = sprite.ring == 0 && centreId_ == id;
    // An empty highlight equals no id, so nothing is lit then.
    const bool lit = highlight_ == id;
    const Point p = sprite.position;
    if (isCentre && animating_) {
        cr_->set_source(dc::radialGradient(p.x, p.y, 1.5 * size / zoom_,
                                           {{0, withOpacity(0xFFFFFFFF, 0.16 * v)},
                                            {0.45, withOpacity(kViolet, 0.13 * v)},
                                            {1, withOpacity(kBlue, 0)}}));
        cr_->arc(p.x, p.y, 1.5 * size / zoom_, 0, 2 * M_PI);
        cr_->fill();
    }
    // The terms add up before v scales them: a lit centre at flash 0.5 glows at (0.3 + 0.17 +
    // 0.12) * v = 0.59 * v.
    in_.sprites.glow(cr_, p.x, p.y, (isCentre ? 1.45 : 1.2) * size / zoom_, colour,
                     ((isCentre ? 0.3 : 0.22) + 0.34 * sprite.flash + (lit ? 0.12 : 0)) * v);
    in_.sprites.drawIcon(
        cr_, nodeIcon(node), p.x, p.y, size / zoom_,
        withOpacity(colour, std::clamp(v * (isCentre || lit ? 1 : 0.92), 0.0, 1.0)), size);
    if (isCentre) {
        // The ring drops from 0.52 to 0.2 of the sprite's strength once the scene has settled or
        // when motion is reduced.
        const double D = animating_ ? 0.52 * v : 0.2 * v;
        cr_->arc(p.x, p.y, 0.95 * size / zoom_, 0, 2 * M_PI);
        cr_->set_line_width((animating_ ? 1.3 : 0.9) / zoom_);
        // The first and last stops are the same blue, so the sweep closes without a seam. After
        // the animation the angle is taken from the scene's duration, which leaves the ring where
        // its turn ended.
        cr_->set_source(dc::sweepGradient(p.x, p.y, size / zoom_,
                                          {{0, withOpacity(kBlue, D)},
                                           {0.28, withOpacity(kViolet, D)},
                                           {0.52, withOpacity(kPink, 0.7 * D)},
                                           {0.76, withOpacity(kAmber, 0.5 * D)},
                                           {1, withOpacity(kBlue, D)}},
                                          0, (animating_ ? t_ : scene_.duration()) * 0.9));
        cr_->stroke();
    }
    if (lit) {
        cr_->arc(p.x, p.y, 0.78 * size / zoom_, 0, 2 * M_PI);
        cr_->set_line_width(1 / zoom_);
        dc::setColor(cr_, withOpacity(kGrey, 0.8 * v));
        cr_->stroke();
    }
}

std::vector<Drawn> FocusPaint::drawSprites(
    const std::vector<std::pair<std::int64_t, FocusSprite>>& sprites) {
    std::vector<Drawn> drawn;
    for (const auto& [id, sprite] : sprites) {
        const auto* node = snap_.node(id);
        // Either factor near zero hides the sprite, and with it the label.
        const double v = sprite.opacity * sprite.scale;
        if (!node || v <= 0.004) {
            continue;
        }
        const double size = sizeOf(*node, sprite.ring);
        // The margin leaves room for what reaches beyond the icon. At size 40 it is 80 pixels,
        // while the centre's halo has a radius of 60.
        if (!view_.inflate((size + 40) / zoom_).contains(sprite.position)) {
            continue;
        }
        drawSprite(id, *node, sprite, size, v);
        drawn.push_back({id, node, sprite, size, v});
    }
    return drawn;
}

// Text must lie wholly inside the view, since a cut label is worse than none here. The 3 pixel gap
// is asked for only between labels, not towards the view's edges.
bool FocusPaint::fits(const Rect& r) const {
    if (!view_.contains({r.left, r.top}) || r.right > view_.right || r.bottom > view_.bottom) {
        return false;
    }
    const Rect grown = r.inflate(3 / zoom_);
    for (const auto& o : placed_) {
        if (grown.overlaps(o)) {
            return false;
        }
    }
    return true;
}

// Collisions are tested against each rectangle by itself, while the caller gets one area per note:
// a prompt placed after its name widens the name's entry rather than adding a second.
void FocusPaint::place(std::int64_t id, const Rect& r) {
    placed_.push_back(r);
    for (auto& [k, area] : labelAreas_) {
        if (k == id) {
            area = area.unite(r);
            return;
        }
    }
    labelAreas_.emplace_back(id, r);
}

void FocusPaint::show(const Glib::RefPtr<Pango::Layout>& layout, const Rect& r, Argb colour) {
    cr_->save();
    cr_->translate(r.left, r.top);
    // Undoes the zoom, because layouts are measured in screen pixels. At zoom 2 a layout 100
    // pixels wide fills the 50 world units its rectangle was given.
    cr_->scale(1 / zoom_, 1 / zoom_);
    dc::setColor(cr_, colour);
    cr_->move_to(0, 0);
    layout->show_in_cairo_context(cr_);
    cr_->restore();
}

// The name under the centre, or beside a member on the side away from the centre when it fits;
// drawn and placed, its place returned.
std::optional<Rect> FocusPaint::placeName(const Drawn& d, bool& onLeft) {
    const bool isCentre = d.sprite.ring == 0 && centreId_ == d.id;
    const bool lit = highlight_ == d.id;
    const int ring = d.sprite.ring;
    const double fontSize = isCentre ? 14 : (ring == 1 ? 12.5 : 11.5);
    const bool bold = isCentre || lit;
    const double k = lit ? 1 : (isCentre ? 0.95 : (ring == 1 ? 0.82 : 0.62));
    const double alpha = std::clamp(k * d.v, 0.0, 1.0);
    // At view widths of 300 and below the name gets 84 pixels, at 400 it gets 112, and from 600 on
    // it stays at 168.
    const double maxName = std::clamp(0.28 * in_.view.width, 84.0, 168.0);
    const std::string title = titleOr(d.node->title, "Untitled note");
    // The strength enters the key in twentieths, so a fade from 0 to 1 makes at most 21 keys per
    // name: 0.82 * 0.5 * 20 = 8.2 is keyed as 8. The zoom is left out because the layout does not
    // depend on it.
    const std::string key = "name|" + std::to_string(d.id) + "|" + title + "|" +
                            std::to_string(fontSize) + "|" +
                            std::to_string(std::lround(k * d.v * 20)) + "|" + (bold ? "b" : "");
    auto layout =
        in_.sprites.label(cr_, key, title, {fontSize, bold ? 600 : 400, 0.2, maxName, 1, 1.1});
    int pw = 0;
    int ph = 0;
    layout->get_pixel_size(pw, ph);
    const double w = pw / zoom_;
    const double h = ph / zoom_;
    // Clears the icon's half size by 0.12 of its size plus 8 pixels.
    const double g = (0.62 * d.size + 8) / zoom_;
    const Point p = d.sprite.position;
    std::optional<Rect> rect;
    onLeft = false;
    // The centre has this one place; if it is taken or cut off, the name is dropped.
    if (isCentre) {
        const Rect r{p.x - w / 2, p.y + g, p.x + w / 2, p.y + g + h};
        if (fits(r)) {
            rect = r;
        }
    } else {
        const Rect left{p.x - g - w, p.y - h / 2, p.x - g, p.y + h / 2};
        const Rect right{p.x + g, p.y - h / 2, p.x + g + w, p.y + h / 2};
        // A cosine under -0.2 means more than about 101 degrees away from pointing right, so
        // members nearly straight above or below still prefer the right.
        const bool leftFirst = std::cos(angleOf(d.id)) < -0.2;
        for (int i = 0; i < 2 && !rect; ++i) {
            // Gives the preferred side on the first pass and the other on the second: with
            // leftFirst false, i = 0 tries right and i = 1 tries left.
            const bool tryLeft = (i == 0) == leftFirst;
            if (fits(tryLeft ? left : right)) {
                rect = tryLeft ? left : right;
                onLeft = tryLeft;
            }
        }
    }
    if (rect) {
        place(d.id, *rect);
        show(layout, *rect, withOpacity(kGrey, alpha));
    }
    return rect;
}

// The focus hint under a placed name, or else under the sprite itself.
void FocusPaint::placePrompt(const Drawn& d, const Rect& name, bool onLeft,
                             const std::string& text) {
    const bool isCentre = d.sprite.ring == 0 && centreId_ == d.id;
    const Point p = d.sprite.position;
    auto pl = in_.sprites.label(cr_, "prompt|" + text + "|" + std::to_string(std::lround(d.v * 20)),
                                text, {11, 400, 0.2, -1, 1, 1.1});
    int qw = 0;
    int qh = 0;
    pl->get_pixel_size(qw, qh);
    const double pw2 = qw / zoom_;
    const double ph2 = qh / zoom_;
    // fits() asks for the same 3 pixels, so a smaller gap would make the prompt collide with its
    // own name.
    const double top = name.bottom + 3 / zoom_;
    const double leftBound = view_.left + 8 / zoom_;
    // std::clamp needs its lower bound not above its upper one, which a prompt wider than the view
    // would break. Such a prompt then fails fits() and is not drawn.
    const double rightBound = std::max(leftBound, view_.right - 8 / zoom_ - pw2);
    Rect under;
    if (isCentre) {
        under = {p.x - pw2 / 2, top, p.x + pw2 / 2, top + ph2};
    } else if (onLeft) {
        // Lines up with the name's right edge, the one nearest the sprite, as the last case does
        // with the left edge.
        under = {name.right - pw2, top, name.right, top + ph2};
    } else {
        under = {name.left, top, name.left + pw2, top + ph2};
    }
    // The fallback is centred on the sprite but slid sideways to stay 8 pixels inside the view,
    // which helps when the name sits close to an edge.
    const double l2 = std::clamp(p.x - pw2 / 2, leftBound, rightBound);
    const double t2 = isCentre ? top : p.y + (0.78 * d.size + 5) / zoom_;
    const Rect below{l2, t2, l2 + pw2, t2 + ph2};
    // The first place that fits wins; if neither does, the prompt is left out and the name stays.
    for (const Rect& r : {under, below}) {
        if (fits(r)) {
            place(d.id, r);
            show(pl, r, withOpacity(kGrey, std::clamp(0.56 * d.v, 0.0, 1.0)));
            break;
        }
    }
}

// The highlighted sprite's label first, then ring by ring and round each ring, each where it
// fits beside those already placed.
void FocusPaint::drawLabels(std::vector<Drawn>& drawn) {
    // Order is priority, as an earlier label takes its space from later ones. The stable sort
    // keeps sprites of equal ring and angle in their drawing order, so ties do not swap between
    // frames that pass the same order.
    std::stable_sort(drawn.begin(), drawn.end(), [&](const Drawn& a, const Drawn& b) {
        const bool ha = highlight_ == a.id;
        const bool hb = highlight_ == b.id;
        if (ha != hb) {
            return ha;
        }
        if (a.sprite.ring != b.sprite.ring) {
            return a.sprite.ring < b.sprite.ring;
        }
        return angleOf(a.id) < angleOf(b.id);
    });
    const auto prompt = model_.focusHint();
    for (const auto& d : drawn) {
        const bool isCentre = d.sprite.ring == 0 && centreId_ == d.id;
        const bool lit = highlight_ == d.id;
        // Icons under 13 screen pixels go unnamed, so zoom and word count decide how many names
        // compete. The centre and the highlighted note are exempt.
        if (!isCentre && !lit && d.size < 13) {
            continue;
        }
        bool onLeft = false;
        const auto rect = placeName(d, onLeft);
        // The prompt needs its name placed first and follows at once, before lower-ranked names
        // can take the space below.
        if (!rect || !prompt || prompt->first != d.id) {
            continue;
        }
        placePrompt(d, *rect, onLeft, prompt->second);
    }
}

}  // namespace

void paintFocus(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in,
                std::vector<std::pair<std::int64_t, Rect>>& labelAreas) {
    // Cleared before the early returns, so a frame without a scene, sprites or labels leaves no
    // areas from an earlier one.
    labelAreas.clear();
    const auto* scene = in.model.scene().get();
    if (!scene) {
        return;
    }
    const auto sprites = scene->spritesAt(in.model.sceneTime());
    if (sprites.empty()) {
        return;
    }
    FocusPaint frame(cr, in, *scene, sprites, labelAreas);
    frame.drawLinks();
    auto drawn = frame.drawSprites(sprites);
    if (in.labels) {
        frame.drawLabels(drawn);
    }
}

}  // namespace kestrova::constellation
