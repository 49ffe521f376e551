/*
 * Records a path as a list of operations that can be replayed on any Cairo context, and measures
 * it by length. The building methods append operations and track the current and start points,
 * which quadTo and close rely on. For walk and pieces, flatContours has Cairo turn the curves into
 * short lines and hands back one polyline per contour, along which distances are added up.
 */
#include "features/festive/widgets/figure_path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace kestrova::festive {

namespace {

// The flattened contours of `path` as polylines.
std::vector<std::vector<FigPoint>> flatContours(const Cairo::RefPtr<Cairo::Context>& cr,
                                                const FigurePath& path) {
    // Cairo's save does not cover the path, so whatever path the caller was building on cr is lost
    // here.
    cr->save();
    path.apply(cr);
    cairo_path_t* flat = cairo_copy_path_flat(cr->cobj());
    std::vector<std::vector<FigPoint>> out;
    FigPoint start{};
    // Each element is a header followed by its points, and header.length counts both, so it leads
    // to the next header. If Cairo fails, the path comes back without data and no contour results.
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t* d = &flat->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                out.push_back({{d[1].point.x, d[1].point.y}});
                start = out.back().front();
                break;
            case CAIRO_PATH_LINE_TO:
                if (out.empty()) {
                    out.emplace_back();
                }
                out.back().push_back({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_CLOSE_PATH:
                if (!out.empty()) {
                    // The start point is added again so that the closing edge counts in the
                    // contour's length.
                    out.back().push_back(start);
                }
                break;
            case CAIRO_PATH_CURVE_TO:
                break;  // none in a flattened path
        }
    }
    cairo_path_destroy(flat);
    cr->begin_new_path();
    cr->restore();
    return out;
}

double lengthOf(const std::vector<FigPoint>& c) {
    double l = 0;
    for (std::size_t i = 1; i < c.size(); ++i) {
        l += std::hypot(c[i].x - c[i - 1].x, c[i].y - c[i - 1].y);
    }
    return l;
}

}  // namespace

FigurePath& FigurePath::moveTo(double x, double y) {
    ops_.push_back({Kind::move, {x, y}});
    // start_ is where a later close returns to.
    current_ = start_ = {x, y};
    return *this;
}

FigurePath& FigurePath::lineTo(double x, double y) {
    ops_.push_back({Kind::line, {x, y}});
    current_ = {x, y};
    return *this;
}

FigurePath& FigurePath::quadTo(double cx, double cy, double x, double y) {
    // Two thirds toward the control from each end gives the cubic that matches the quadratic. The
    // start is current_, so the path needs its point set first.
    const FigPoint p = current_;
    return cubicTo(p.x + 2.0 / 3 * (cx - p.x), p.y + 2.0 / 3 * (cy - p.y), x + 2.0 / 3 * (cx - x),
                   y + 2.0 / 3 * (cy - y), x, y);
}

FigurePath& FigurePath::cubicTo(double c1x, double c1y, double c2x, double c2y, double x,
                                double y) {
    ops_.push_back({Kind::cubic, {c1x, c1y, c2x, c2y, x, y}});
    current_ = {x, y};
    return *this;
}

FigurePath& FigurePath::close() {
    ops_.push_back({Kind::close, {}});
    // As in Cairo, the next segment after a close goes on from the contour's start.
    current_ = start_;
    return *this;
}

FigurePath& FigurePath::oval(double cx, double cy, double w, double h) {
    // The handle length, as a share of the radius, with which a cubic comes very close to a
    // quarter of an ellipse: a width of 100 gives handles of about 27.6.
    constexpr double k = 0.5522847498;
    const double rx = w / 2, ry = h / 2;
    moveTo(cx + rx, cy);
    cubicTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    cubicTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    cubicTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    cubicTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    return close();
}

FigurePath& FigurePath::polygon(std::initializer_list<FigPoint> points) {
    bool first = true;
    for (const FigPoint& p : points) {
        first ? moveTo(p.x, p.y) : lineTo(p.x, p.y);
        first = false;
    }
    return close();
}

FigurePath& FigurePath::append(const FigurePath& other) {
    // other must be a different path, since a vector cannot insert a range of its own elements.
    // Coordinates are taken as they are, and no line joins the two paths.
    ops_.insert(ops_.end(), other.ops_.begin(), other.ops_.end());
    current_ = other.current_;
    start_ = other.start_;
    return *this;
}

void FigurePath::apply(const Cairo::RefPtr<Cairo::Context>& cr) const {
    // Replaces any path on cr and leaves the new one there for the caller to fill or stroke.
    cr->begin_new_path();
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Kind::move:
                cr->move_to(op.v[0], op.v[1]);
                break;
            case Kind::line:
                cr->line_to(op.v[0], op.v[1]);
                break;
            case Kind::cubic:
                cr->curve_to(op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]);
                break;
            case Kind::close:
                cr->close_path();
                break;
        }
    }
}

void FigurePath::walk(const Cairo::RefPtr<Cairo::Context>& cr, double step,
                      const std::function<void(FigPoint, int)>& at) const {
    // All contours are copied out before the first call to at, so at may itself draw on cr. The
    // index starts over at 0 for each contour.
    for (const auto& contour : flatContours(cr, *this)) {
        if (contour.empty()) {
            continue;
        }
        const double total = lengthOf(contour);
        int index = 0;
        double target = 0, walked = 0;
        std::size_t seg = 1;
        FigPoint prev = contour.front();
        // step must be above 0, or target never passes the end. The small tolerance keeps a last
        // point that rounding would lose: length 8 with step 4 gives points at 0, 4 and 8, length
        // 10 the same three.
        while (target <= total + 1e-9) {
            while (seg < contour.size()) {
                const FigPoint next = contour[seg];
                const double len = std::hypot(next.x - prev.x, next.y - prev.y);
                // walked, prev and seg stay at this segment for the next target, which lies
                // further on. The last segment takes whatever remains, with t clamped to its end.
                if (walked + len >= target || seg + 1 == contour.size()) {
                    const double t = len > 0 ? std::clamp((target - walked) / len, 0.0, 1.0) : 0;
                    at({prev.x + (next.x - prev.x) * t, prev.y + (next.y - prev.y) * t}, index);
                    break;
                }
                walked += len;
                prev = next;
                ++seg;
            }
            // A lone point has no segment, so the loop above never reports it; it is given once
            // here.
            if (contour.size() == 1) {
                at(contour.front(), index);
                break;
            }
            ++index;
            // Multiplied afresh instead of summed, so rounding errors do not pile up along a long
            // contour.
            target = index * step;
        }
    }
}

FigurePath FigurePath::pieces(const Cairo::RefPtr<Cairo::Context>& cr, double from, double to,
                              std::optional<double> length) const {
    FigurePath out;
    for (const auto& contour : flatContours(cr, *this)) {
        const double total = lengthOf(contour);
        const double a = from * total;
        // from and to are shares of each contour's length, while length is a distance that
        // replaces to: on a contour of 200, from 0.25 and to 0.5 cover 50 to 100, and a length of
        // 30 covers 50 to 80.
        const double b = length ? a + *length : to * total;
        double walked = 0;
        bool started = false;
        for (std::size_t i = 1; i < contour.size(); ++i) {
            const FigPoint p = contour[i - 1], q = contour[i];
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            const double s0 = walked, s1 = walked + len;
            walked = s1;
            // Segments without length are skipped too, as the divisions below need len above 0.
            if (s1 < a || s0 > b || len <= 0) {
                continue;
            }
            // Cuts the first and last segment to the range: for one running from 40 to 60 with a
            // at 50, t0 is 0.5. A range past the contour's end stops there and does not wrap
            // round.
            const double t0 = std::clamp((a - s0) / len, 0.0, 1.0);
            const double t1 = std::clamp((b - s0) / len, 0.0, 1.0);
            if (!started) {
                out.moveTo(p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0);
                started = true;
            }
            out.lineTo(p.x + (q.x - p.x) * t1, p.y + (q.y - p.y) * t1);
        }
    }
    return out;
}

}  // namespace kestrova::festive
