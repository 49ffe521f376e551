#include "design/widgets/cairo_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace kestrova::design::cairo {

namespace {

constexpr double kPi = std::numbers::pi;

void addStops(const Cairo::RefPtr<Cairo::Gradient>& g, const Gradient& stops) {
    for (const GradientStop& s : stops) {
        const Rgba c = toRgba(s.color);
        g->add_color_stop_rgba(s.offset, c.r, c.g, c.b, c.a);
    }
}

Argb colorAt(const Gradient& stops, double offset) {
    if (stops.empty()) {
        return kTransparent;
    }
    if (offset <= stops.front().offset) {
        return stops.front().color;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (offset <= stops[i].offset) {
            const double span = stops[i].offset - stops[i - 1].offset;
            const double t = span > 0 ? (offset - stops[i - 1].offset) / span : 1.0;
            return lerpColor(stops[i - 1].color, stops[i].color, t);
        }
    }
    return stops.back().color;
}

// One box-blur pass of radius r along rows (horizontal) or columns, on premultiplied channels.
void boxPass(std::vector<double>& src, std::vector<double>& dst, int w, int h, int r,
             bool horizontal) {
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const double scale = 1.0 / (2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        for (int ch = 0; ch < 4; ++ch) {
            auto at = [&](int i) -> double& {
                i = std::clamp(i, 0, len - 1);
                const int idx = horizontal ? line * w + i : i * w + line;
                return src[idx * 4 + ch];
            };
            double sum = 0;
            for (int i = -r; i <= r; ++i) {
                const int j = i;
                sum += (j < 0 || j >= len) ? 0.0 : at(j);
            }
            for (int i = 0; i < len; ++i) {
                const int idx = horizontal ? line * w + i : i * w + line;
                dst[idx * 4 + ch] = sum * scale;
                const int add = i + r + 1;
                const int sub = i - r;
                sum += (add < len) ? at(add) : 0.0;
                sum -= (sub >= 0) ? at(sub) : 0.0;
            }
        }
    }
}

}  // namespace

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Argb color) {
    const Rgba c = toRgba(color);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double radius) {
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    cr->begin_new_sub_path();
    if (r <= 0) {
        cr->rectangle(x, y, w, h);
        return;
    }
    cr->arc(x + w - r, y + r, r, -kPi / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, kPi / 2);
    cr->arc(x + r, y + h - r, r, kPi / 2, kPi);
    cr->arc(x + r, y + r, r, kPi, 3 * kPi / 2);
    cr->close_path();
}

Cairo::RefPtr<Cairo::LinearGradient> linearGradient(double x0, double y0, double x1, double y1,
                                                    const Gradient& stops) {
    auto g = Cairo::LinearGradient::create(x0, y0, x1, y1);
    addStops(g, stops);
    return g;
}

Cairo::RefPtr<Cairo::LinearGradient> linearGradient(const LinearGradientSpec& spec) {
    return linearGradient(spec.start.x, spec.start.y, spec.end.x, spec.end.y, spec.stops);
}

Cairo::RefPtr<Cairo::RadialGradient> radialGradient(double cx, double cy, double radius,
                                                    const Gradient& stops) {
    auto g = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, radius);
    addStops(g, stops);
    return g;
}

namespace {

// Images that cost far more to draw than to paint, kept while used: a few recent ones by what they
// show, most recent first, within a budget of bytes. The views paint on the main thread; the lock
// only keeps the list sound if a painter is ever called elsewhere.
template <typename Key>
class RecentImages {
  public:
    template <typename Draw>
    Cairo::RefPtr<Cairo::ImageSurface> get(const Key& key, Draw&& draw) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->first == key) {
                std::rotate(kept_.begin(), it, it + 1);
                return kept_.front().second;
            }
        }
        Cairo::RefPtr<Cairo::ImageSurface> made = draw();
        kept_.insert(kept_.begin(), {key, made});
        std::size_t bytes = 0;
        std::size_t keep = 0;
        for (; keep < kept_.size(); ++keep) {
            const auto& image = kept_[keep].second;
            bytes += static_cast<std::size_t>(image->get_stride()) * image->get_height();
            if (keep > 0 && bytes > kBudget) {
                break;
            }
        }
        kept_.resize(keep);
        return made;
    }

  private:
    static constexpr std::size_t kBudget = 16u << 20;
    std::mutex lock_;
    std::vector<std::pair<Key, Cairo::RefPtr<Cairo::ImageSurface>>> kept_;
};

// A sweep's colour depends on the angle alone, so one image of it serves every centre, radius and
// turn: the pattern's matrix places, scales and turns it. Rasterising the sweep as mesh patches on
// every frame cost a turning outline tens of milliseconds a frame; turning an image is cheap.
struct SweepKey {
    Gradient stops;
    int side = 0;
    bool operator==(const SweepKey&) const = default;
};

// The image covers a disc of 1.5 × the radius (as far as callers paint around the disc).
constexpr double kSweepReach = 1.5;

int sweepSide(double radius) {
    // Two image pixels per user pixel for small sweeps, at most 512 across: away from the centre a
    // pixel spans a tiny angle, and a sweep changes only with the angle.
    const double wanted = 2 * kSweepReach * radius * 2;
    int side = 32;
    while (side < 512 && side < wanted) {
        side *= 2;
    }
    return side;
}

Cairo::RefPtr<Cairo::ImageSurface> drawSweepImage(const Gradient& stops, int side) {
    constexpr int kSteps = 1024;
    std::vector<std::uint32_t> colors(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        const Argb c = colorAt(stops, static_cast<double>(i) / kSteps);
        const std::uint32_t a = (c >> 24) & 0xFF;
        auto pre = [&](int shift) { return ((((c >> shift) & 0xFF) * a + 127) / 255) << shift; };
        colors[i] = (a << 24) | pre(16) | pre(8) | pre(0);
    }
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
    image->flush();
    unsigned char* data = image->get_data();
    const int stride = image->get_stride();
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < side; ++x) {
            double f = std::atan2(y + 0.5 - c, x + 0.5 - c) / (2 * kPi);
            if (f < 0) {
                f += 1;
            }
            row[x] = colors[static_cast<std::size_t>(std::lround(f * kSteps))];
        }
    }
    image->mark_dirty();
    return image;
}

Cairo::RefPtr<Cairo::ImageSurface> sweepImage(const Gradient& stops, int side) {
    // The outlines that turn ask for the same sweep every frame.
    static RecentImages<SweepKey> recent;
    return recent.get(SweepKey{stops, side}, [&] { return drawSweepImage(stops, side); });
}

}  // namespace

Cairo::RefPtr<Cairo::Pattern> sweepGradient(double cx, double cy, double radius,
                                            const Gradient& stops, double startAngle,
                                            double rotation) {
    const double reach = kSweepReach * std::max(radius, 1e-3);
    const int side = sweepSide(radius);
    auto pattern = Cairo::SurfacePattern::create(sweepImage(stops, side));
    // User space to the image: about the centre, turned back by the start and the rotation,
    // scaled so the reach spans half the image.
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, side / 2.0, side / 2.0);
    cairo_matrix_scale(&m, side / 2.0 / reach, side / 2.0 / reach);
    cairo_matrix_rotate(&m, -(startAngle + rotation));
    cairo_matrix_translate(&m, -cx, -cy);
    cairo_pattern_set_matrix(pattern->cobj(), &m);
    pattern->set_filter(Cairo::FILTER_BILINEAR);
    pattern->set_extend(Cairo::EXTEND_PAD);
    return pattern;
}

void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& image, double sigma) {
    if (sigma <= 0.0 || !image) {
        return;
    }
    image->flush();
    const int w = image->get_width();
    const int h = image->get_height();
    const int stride = image->get_stride();
    unsigned char* data = image->get_data();
    if (w <= 0 || h <= 0 || data == nullptr) {
        return;
    }
    std::vector<double> a(static_cast<std::size_t>(w) * h * 4);
    std::vector<double> b(a.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                a[(y * w + x) * 4 + ch] = data[y * stride + x * 4 + ch];
            }
        }
    }
    // Three box passes with the radius whose variance matches sigma².
    const int r =
        std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, b, w, h, r, true);
        boxPass(b, a, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                data[y * stride + x * 4 + ch] = static_cast<unsigned char>(
                    std::clamp(std::lround(a[(y * w + x) * 4 + ch]), 0L, 255L));
            }
        }
    }
    image->mark_dirty();
}

namespace {

// The image a blur of `sigma` over `bounds` is drawn in: padded by three sigmas, its origin on the
// pixel grid at (x0, y0), `width` × `height` pixels.
struct BlurFrame {
    double x0, y0;
    int width, height;
};

BlurFrame blurFrame(const std::array<double, 4>& bounds, double sigma) {
    const double pad = std::ceil(3 * std::max(sigma, 0.0));
    return {std::floor(bounds[0] - pad), std::floor(bounds[1] - pad),
            static_cast<int>(std::ceil(bounds[2] + 2 * pad)) + 1,
            static_cast<int>(std::ceil(bounds[3] + 2 * pad)) + 1};
}

Cairo::RefPtr<Cairo::ImageSurface> drawBlurred(
    const BlurFrame& frame, double sigma,
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, frame.width, frame.height);
    {
        auto ic = Cairo::Context::create(image);
        ic->translate(-frame.x0, -frame.y0);
        paint(ic);
    }
    gaussianBlur(image, sigma);
    return image;
}

void paintAt(const Cairo::RefPtr<Cairo::Context>& cr,
             const Cairo::RefPtr<Cairo::ImageSurface>& image, const BlurFrame& frame) {
    cr->save();
    cr->set_source(image, frame.x0, frame.y0);
    cr->paint();
    cr->restore();
}

}  // namespace

void paintBlurred(const Cairo::RefPtr<Cairo::Context>& cr, std::array<double, 4> bounds,
                  double sigma,
                  const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    const BlurFrame frame = blurFrame(bounds, sigma);
    if (frame.width <= 0 || frame.height <= 0) {
        return;
    }
    paintAt(cr, drawBlurred(frame, sigma, paint), frame);
}

void applyColorMatrix(const Cairo::RefPtr<Cairo::ImageSurface>& image,
                      const std::array<double, 20>& m) {
    image->flush();
    const int w = image->get_width();
    const int h = image->get_height();
    const int stride = image->get_stride();
    unsigned char* data = image->get_data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = data + y * stride + x * 4;  // B G R A, premultiplied
            const double a = p[3];
            const double un = a > 0 ? 255.0 / a : 0.0;
            const double in[4] = {p[2] * un, p[1] * un, p[0] * un, a};
            double out[4];
            for (int row = 0; row < 4; ++row) {
                out[row] =
                    std::clamp(m[row * 5] * in[0] + m[row * 5 + 1] * in[1] +
                                   m[row * 5 + 2] * in[2] + m[row * 5 + 3] * in[3] + m[row * 5 + 4],
                               0.0, 255.0);
            }
            const double pa = out[3] / 255.0;
            p[2] = static_cast<unsigned char>(std::lround(out[0] * pa));
            p[1] = static_cast<unsigned char>(std::lround(out[1] * pa));
            p[0] = static_cast<unsigned char>(std::lround(out[2] * pa));
            p[3] = static_cast<unsigned char>(std::lround(out[3]));
        }
    }
    image->mark_dirty();
}

namespace {

// A shadow is the same image wherever it is painted, as long as it falls on the pixel grid the
// same way: cards that slide in or fade redraw it every frame, and blurring it again each time
// took most of such a frame.
struct ShadowKey {
    double fx, fy, w, h, radius, sigma;
    Argb color;
    bool operator==(const ShadowKey&) const = default;
};

}  // namespace

void boxShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
               double radius, Argb color, double dx, double dy, double blur, double spread) {
    const double sx = x + dx - spread;
    const double sy = y + dy - spread;
    const double sw = w + 2 * spread;
    const double sh = h + 2 * spread;
    if (sw <= 0 || sh <= 0) {
        return;
    }
    const double sigma = blur / 2;
    const BlurFrame frame = blurFrame({sx, sy, sw, sh}, sigma);
    static RecentImages<ShadowKey> recent;
    const ShadowKey key{sx - frame.x0, sy - frame.y0, sw, sh, radius + spread, sigma, color};
    paintAt(cr,
            recent.get(key,
                       [&] {
                           return drawBlurred(frame, sigma,
                                              [&](const Cairo::RefPtr<Cairo::Context>& c) {
                                                  setColor(c, color);
                                                  roundedRect(c, sx, sy, sw, sh, radius + spread);
                                                  c->fill();
                                              });
                       }),
            frame);
}

}  // namespace kestrova::design::cairo
