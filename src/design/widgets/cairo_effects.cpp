#include "design/widgets/cairo_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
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

Cairo::RefPtr<Cairo::Pattern> sweepGradient(double cx, double cy, double radius,
                                            const Gradient& stops, double startAngle,
                                            double rotation) {
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    constexpr int kSectors = 96;
    const double r = radius * 1.5;  // past the disc so the sectors' chords never show
    for (int i = 0; i < kSectors; ++i) {
        const double f0 = static_cast<double>(i) / kSectors;
        const double f1 = static_cast<double>(i + 1) / kSectors;
        const double a0 = startAngle + rotation + f0 * 2 * kPi;
        const double a1 = startAngle + rotation + f1 * 2 * kPi;
        const Rgba c0 = toRgba(colorAt(stops, f0));
        const Rgba c1 = toRgba(colorAt(stops, f1));
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, cx, cy);
        cairo_mesh_pattern_line_to(mesh, cx + r * std::cos(a0), cy + r * std::sin(a0));
        cairo_mesh_pattern_line_to(mesh, cx + r * std::cos(a1), cy + r * std::sin(a1));
        cairo_mesh_pattern_line_to(mesh, cx, cy);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, c0.r, c0.g, c0.b, c0.a);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, c0.r, c0.g, c0.b, c0.a);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, c1.r, c1.g, c1.b, c1.a);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, c1.r, c1.g, c1.b, c1.a);
        cairo_mesh_pattern_end_patch(mesh);
    }
    return Cairo::RefPtr<Cairo::Pattern>(new Cairo::Pattern(mesh, /*has_reference=*/true));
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

void paintBlurred(const Cairo::RefPtr<Cairo::Context>& cr, std::array<double, 4> bounds,
                  double sigma,
                  const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    const double pad = std::ceil(3 * std::max(sigma, 0.0));
    const double x0 = std::floor(bounds[0] - pad);
    const double y0 = std::floor(bounds[1] - pad);
    const int w = static_cast<int>(std::ceil(bounds[2] + 2 * pad)) + 1;
    const int h = static_cast<int>(std::ceil(bounds[3] + 2 * pad)) + 1;
    if (w <= 0 || h <= 0) {
        return;
    }
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    {
        auto ic = Cairo::Context::create(image);
        ic->translate(-x0, -y0);
        paint(ic);
    }
    gaussianBlur(image, sigma);
    cr->save();
    cr->set_source(image, x0, y0);
    cr->paint();
    cr->restore();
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

void boxShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
               double radius, Argb color, double dx, double dy, double blur, double spread) {
    const double sx = x + dx - spread;
    const double sy = y + dy - spread;
    const double sw = w + 2 * spread;
    const double sh = h + 2 * spread;
    if (sw <= 0 || sh <= 0) {
        return;
    }
    paintBlurred(cr, {sx, sy, sw, sh}, blur / 2, [&](const Cairo::RefPtr<Cairo::Context>& c) {
        setColor(c, color);
        roundedRect(c, sx, sy, sw, sh, radius + spread);
        c->fill();
    });
}

}  // namespace kestrova::design::cairo
