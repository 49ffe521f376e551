/*
 * Parses a TeX source and flattens the tree into one `TexBox`: a width, an ascent, a descent and a
 * list of inks placed relative to the baseline. `Builder` recurses through `node`, measuring
 * children first and then merging them into the parent with `TexBox::place`. Ink y grows downwards
 * from the baseline, while ascent and descent are distances up and down from it. `TexLayout` keeps
 * the finished box, and `draw` replays its inks at a chosen origin, for widgets and for `toPixbuf`
 * alike. Glyph boxes can be reused between layouts through an optional cache.
 */
#include "design/widgets/tex_layout.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kestrova::design {

namespace {

// TeX's four styles: display, text, script, scriptscript.
int smaller(int level) {
    // Stops at 3, the last index of the size table in `sizeAt`.
    return std::min(level + 1, 3);
}
int fractionLevel(int level) {
    // Parts of a display fraction drop to text style, which has the same font size; a fraction
    // nested inside them is the first to shrink, to 0.7.
    return level == 0 ? 1 : smaller(level);
}
int scriptLevel(int level) {
    return level <= 1 ? 2 : 3;
}

// Builds the box tree for one style and context. Nothing but the optional cache changes during the
// recursion; the current size travels as the `level` argument.
class Builder {
  public:
    Builder(const TexStyle& style, Glib::RefPtr<Pango::Context> context, TexGlyphCache* cache)
        : style_(style), context_(std::move(context)), cache_(cache) {}

    TexBox build(const TexNode& root) { return node(root, style_.display ? 0 : 1); }

  private:
    double sizeAt(int level) const {
        static constexpr double factors[] = {1.0, 1.0, 0.7, 0.5};
        return style_.fontSize * factors[level];
    }
    // Height of the math axis above the baseline, 4 pixels at size 16. Fraction bars, large
    // operators, delimiters and matrices are centred on it.
    double axis(int level) const { return sizeAt(level) * 0.25; }

    // Returns its own copy of the box, so `centred` and `delimiter` can shift and scale it without
    // touching the cached entry. The copies still share one Pango layout, which must therefore
    // stay unmodified.
    TexBox glyph(const std::string& text, int level, bool italic, bool bold,
                 const char* family = nullptr, double scale = 1) {
        std::string key;
        if (cache_ != nullptr) {
            // The key has to hold whatever changes the shaped text. The Pango context is not part
            // of it, so entries are valid for the context they were made with.
            key = fmt::format("{}|{}|{}|{}|{}", text, sizeAt(level) * scale, italic, bold,
                              family ? family : style_.family);
            if (const TexBox* hit = cache_->find(key)) {
                return *hit;
            }
        }
        auto layout = Pango::Layout::create(context_);
        Pango::FontDescription font;
        font.set_family(family ? family : style_.family.c_str());
        // An absolute size is in device units times PANGO_SCALE, so the screen's resolution does
        // not scale it again.
        font.set_absolute_size(sizeAt(level) * scale * PANGO_SCALE);
        font.set_style(italic ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
        font.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
        layout->set_font_description(font);
        layout->set_text(text);
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        // The baseline comes in Pango units but the size above in pixels, hence the division here
        // only.
        const double baseline = layout->get_baseline() / double(PANGO_SCALE);
        TexBox box;
        box.width = w;
        box.ascent = baseline;
        box.descent = h - baseline;
        TexInk ink;
        ink.layout = layout;
        // A layout is drawn from its top left corner, so it starts one baseline height above the
        // box's own baseline.
        ink.y = -baseline;
        box.inks.push_back(std::move(ink));
        if (cache_ != nullptr) {
            return cache_->add(std::move(key), std::move(box));
        }
        return box;
    }

    // A big operator or a delimiter centred on the math axis.
    TexBox centred(TexBox box, int level) {
        // `mid` is the box's middle above the baseline. At size 16 (axis 4), ascent 20 and descent
        // 4 give mid 8 and shift -4: the ink moves down 4 and the box becomes 16 and 8, with its
        // height unchanged.
        const double mid = (box.ascent - box.descent) / 2;
        const double shift = axis(level) - mid;
        for (auto& ink : box.inks) {
            ink.y -= shift;
        }
        box.ascent += shift;
        box.descent -= shift;
        return box;
    }

    TexBox node(const TexNode& n, int level) {
        switch (n.kind) {
            case TexKind::row:
                return row(n, level);
            case TexKind::ord:
            case TexKind::number:
            case TexKind::punct:
                return glyph(n.text, level, n.italic, n.bold);
            case TexKind::bin:
            case TexKind::rel:
            case TexKind::open:
            case TexKind::close:
                // Operators, relations and delimiters stay upright whatever `n.italic` says.
                return glyph(n.text, level, false, n.bold);
            case TexKind::text:
                return glyph(n.text, level, false, n.bold);
            case TexKind::op:
                if (n.largeOp) {
                    return centred(
                        glyph(n.text, level, false, false, nullptr, level == 0 ? 1.45 : 1.1),
                        level);
                }
                return glyph(n.text, level, false, n.bold);
            case TexKind::frac:
                return fraction(n, level);
            case TexKind::sqrt:
                return root(n, level);
            case TexKind::scripts:
                return scripts(n, level);
            case TexKind::fenced:
                return fenced(n, level);
            case TexKind::matrix:
                return matrix(n, level);
            case TexKind::space: {
                // A space has width but no ink, so a formula made of spaces alone ends up without
                // inks and `make` returns nothing.
                TexBox box;
                box.width = n.space * sizeAt(level);
                return box;
            }
        }
        return {};
    }

    static TexKind classOf(const TexNode& n) {
        // A scripted symbol is spaced like its base, so a relation with a subscript still gets
        // relation gaps.
        if (n.kind == TexKind::scripts && !n.kids.empty()) {
            return classOf(n.kids[0]);
        }
        return n.kind;
    }

    TexBox row(const TexNode& n, int level) {
        TexBox box;
        TexKind previous = TexKind::open;  // a leading "−" is unary
        bool first = true;
        for (const auto& kid : n.kids) {
            TexKind kind = classOf(kid);
            // A binary operator needs a left operand. In "a = −b" the minus follows a relation and
            // becomes ordinary: the relation gap stays before it, and none is put between it and
            // b.
            if (kind == TexKind::bin &&
                (first || previous == TexKind::bin || previous == TexKind::rel ||
                 previous == TexKind::open || previous == TexKind::punct)) {
                kind = TexKind::ord;
            }
            const double em = sizeAt(level);
            double gap = 0;
            // Gaps are left out in script sizes, where rows are set tight.
            if (!first && level <= 1) {
                // The order of the tests sets priority: a relation gap wins over a binary one. At
                // size 16 a relation gets 4.48 on either side and a binary operator 3.52, while
                // two adjacent relations get no gap.
                if (kind == TexKind::rel || previous == TexKind::rel) {
                    gap = (kind == previous) ? 0 : 0.28 * em;
                } else if (kind == TexKind::bin || previous == TexKind::bin) {
                    gap = 0.22 * em;
                } else if (previous == TexKind::punct) {
                    gap = 0.17 * em;
                } else if (previous == TexKind::op && kind != TexKind::open) {
                    gap = 0.17 * em;
                }
            }
            const TexBox part = node(kid, level);
            // `place` moves `box.width` to the new right edge, which is where the next child
            // starts.
            box.place(part, box.width + gap, 0);
            // The adjusted kind is stored, so what follows a unary minus sees an ordinary symbol.
            previous = kind;
            first = false;
        }
        return box;
    }

    // Needs two kids, numerator then denominator.
    TexBox fraction(const TexNode& n, int level) {
        const int inner = fractionLevel(level);
        const TexBox num = node(n.kids[0], inner);
        const TexBox den = node(n.kids[1], inner);
        const double em = sizeAt(level);
        const double rule = std::max(1.0, em * 0.06);
        const double gap = em * (level == 0 ? 0.16 : 0.1);
        const double pad = em * 0.12;
        const double width = std::max(num.width, den.width) + 2 * pad;
        const double a = axis(level);
        TexBox box;
        box.width = width;
        // Stacks outwards from the bar's edges. At display size 16 the axis is 4, the rule 1 and
        // the gap 2.56; a numerator descent of 4 puts its baseline at -11.06, and a denominator
        // ascent of 12 puts that one at 11.06.
        const double numBaseline = -(a + rule / 2 + gap + num.descent);
        const double denBaseline = -(a - rule / 2 - gap - den.ascent);
        box.place(num, (width - num.width) / 2, numBaseline);
        box.place(den, (width - den.width) / 2, denBaseline);
        // On a fraction node `largeOp` means no bar; the spacing stays as if there were one.
        if (!n.largeOp) {
            TexInk bar;
            bar.kind = TexInk::Kind::rule;
            bar.x = pad / 2;
            bar.y = -(a + rule / 2);
            bar.width = width - pad;
            bar.height = rule;
            box.inks.push_back(bar);
        }
        box.ascent = std::max(box.ascent, a + rule / 2 + gap + num.descent + num.ascent);
        box.descent = std::max(box.descent, -(a - rule / 2 - gap - den.ascent) + den.descent);
        return box;
    }

    // The first kid is the body, an optional second one the index. The sign is a single polyline
    // whose last segment is the bar over the body.
    TexBox root(const TexNode& n, int level) {
        const TexBox body = node(n.kids[0], level);
        const double em = sizeAt(level);
        const double rule = std::max(1.0, em * 0.06);
        const double gap = em * 0.12;
        const double topY = -(body.ascent + gap);
        const double bottomY = body.descent;
        const double height = bottomY - topY;
        double indent = 0;
        TexBox index;
        if (n.kids.size() > 1) {
            index = node(n.kids[1], 3);
            // The index may overhang the first 0.3 em of the sign, and only the excess pushes the
            // sign right. At size 16 an index 8 wide gives an indent of 3.2 and then starts at x =
            // 0.
            indent = std::max(0.0, index.width - 0.3 * em);
        }
        const double tickY = bottomY - 0.45 * height;
        TexBox box;
        TexInk sign;
        sign.kind = TexInk::Kind::stroke;
        sign.lineWidth = rule;
        // From the left: the small lead-in, the tick, down to the foot, up to the top, then the
        // bar, which runs 0.08 em past the body.
        sign.points = {{indent, tickY + 0.06 * em},
                       {indent + 0.12 * em, tickY},
                       {indent + 0.3 * em, bottomY},
                       {indent + 0.55 * em, topY},
                       {indent + 0.65 * em + body.width + 0.08 * em, topY}};
        box.inks.push_back(sign);
        box.place(body, indent + 0.65 * em, 0);
        if (n.kids.size() > 1) {
            box.place(index, indent + 0.3 * em - index.width, tickY - 0.05 * em - index.descent);
        }
        box.width = indent + 0.65 * em + body.width + 0.15 * em;
        // The second term is the top of the index as placed above, which can rise over the bar
        // when the body is low. Without an index its box is empty and adds nothing.
        box.ascent =
            std::max(body.ascent + gap + rule, -(tickY - 0.05 * em) + index.ascent + index.descent);
        box.descent = body.descent + rule / 2;
        return box;
    }

    // Kids have fixed slots: base, subscript, superscript. The flags tell which slots are in use,
    // so the superscript is read from slot 2 even when there is no subscript.
    TexBox scripts(const TexNode& n, int level) {
        const TexBox base = node(n.kids[0], level);
        const int inner = scriptLevel(level);
        const double em = sizeAt(level);
        TexBox box;
        // Scripts go above and below the base only in display style; elsewhere the same node gets
        // them at its side.
        const bool limits = n.limits && level == 0;
        if (limits) {
            const TexBox sub = n.hasSub ? node(n.kids[1], inner) : TexBox{};
            const TexBox sup = n.hasSup ? node(n.kids[2], inner) : TexBox{};
            const double width = std::max({base.width, sub.width, sup.width});
            const double gap = 0.12 * em;
            box.place(base, (width - base.width) / 2, 0);
            // Set explicitly because placing the centred base reaches only its own right edge,
            // short of a wider script's.
            box.width = width;
            if (n.hasSup) {
                const double baseline = -(base.ascent + gap + sup.descent);
                box.place(sup, (width - sup.width) / 2, baseline);
                box.ascent = std::max(box.ascent, -baseline + sup.ascent);
            }
            if (n.hasSub) {
                const double baseline = base.descent + gap + sub.ascent;
                box.place(sub, (width - sub.width) / 2, baseline);
                box.descent = std::max(box.descent, baseline + sub.descent);
            }
            return box;
        }
        box.place(base, 0, 0);
        const double x = base.width + 0.04 * em;
        double right = base.width;
        double supShift = 0;
        double subShift = 0;
        TexBox sup;
        TexBox sub;
        if (n.hasSup) {
            sup = node(n.kids[2], inner);
            // A tall base carries the superscript up with it: at size 16, base ascent 30 and
            // script ascent 10 give 26.5 rather than the minimum 6.72.
            supShift = std::max(0.42 * em, base.ascent - 0.35 * sup.ascent);
        }
        if (n.hasSub) {
            sub = node(n.kids[1], inner);
            subShift = std::max(0.2 * em, base.descent + 0.1 * sub.ascent);
        }
        if (n.hasSup && n.hasSub) {
            // Room between the superscript's bottom and the subscript's top, counting 80 % of the
            // subscript's ascent as ink. At size 16 with shifts 6.72 and 3.2, superscript descent
            // 3 and subscript ascent 10 it is -1.08, so the subscript drops 3 more to reach 1.92.
            // The superscript keeps its place.
            const double clearance = (supShift - sup.descent) - (sub.ascent * 0.8 - subShift);
            if (clearance < 0.12 * em) {
                subShift += 0.12 * em - clearance;
            }
        }
        if (n.hasSup) {
            box.place(sup, x, -supShift);
            right = std::max(right, x + sup.width);
        }
        if (n.hasSub) {
            box.place(sub, x, subShift);
            right = std::max(right, x + sub.width);
        }
        // Both scripts start at the same x, so the wider one decides the width.
        box.width = right + 0.05 * em;
        return box;
    }

    // A delimiter stretched to cover `half` above and below the axis.
    TexBox delimiter(const std::string& text, double half, int level) {
        // An empty delimiter draws nothing but still leaves 0.1 em of room.
        if (text.empty()) {
            TexBox none;
            none.width = sizeAt(level) * 0.1;
            return none;
        }
        TexBox box = glyph(text, level, false, false);
        TexInk& ink = box.inks.front();
        Pango::Rectangle inkRect;
        Pango::Rectangle logical;
        ink.layout->get_pixel_extents(inkRect, logical);
        // At least 1, so a glyph without ink cannot cause a division by zero below.
        const double inkHeight = std::max(1, inkRect.get_height());
        const double wanted = 2 * half + sizeAt(level) * 0.1;
        const double a = axis(level);
        // Delimiters are never shrunk: a short body keeps the glyph at its natural size.
        const double scale = std::max(1.0, wanted / inkHeight);
        // The ink's centre goes on the axis; a stretched glyph also widens a little.
        ink.scaleY = scale;
        // Widens by 12 % of the extra stretch, up to 1.8. A glyph 20 high that must cover 60 gets
        // scaleY 3 and scaleX 1.24.
        ink.scaleX = std::min(1.0 + (scale - 1) * 0.12, 1.8);
        const double inkMid = inkRect.get_y() + inkHeight / 2;
        // `draw` scales about the ink's origin, so the centre lands at `ink.y + inkMid * scale`;
        // this value makes that equal to -a.
        ink.y = -a - inkMid * scale;
        // Cancels the glyph's scaled left bearing and leaves one pixel before the ink; the width
        // adds the same after it.
        ink.x = -inkRect.get_x() * ink.scaleX + 1;
        box.width = inkRect.get_width() * ink.scaleX + 2;
        box.ascent = std::max(a + inkHeight * scale / 2, box.ascent);
        box.descent = std::max(inkHeight * scale / 2 - a, box.descent);
        return box;
    }

    TexBox fenced(const TexNode& n, int level) {
        const TexBox body = node(n.kids[0], level);
        const double a = axis(level);
        // The larger reach from the axis serves both sides, so delimiters stay symmetric. With
        // axis 4, ascent 20 and descent 6 it is max(16, 10) = 16.
        const double half = std::max(body.ascent - a, body.descent + a);
        const TexBox left = delimiter(n.left, half, level);
        const TexBox right = delimiter(n.right, half, level);
        TexBox box;
        box.place(left, 0, 0);
        box.place(body, left.width, 0);
        box.place(right, left.width + body.width, 0);
        box.width = left.width + body.width + right.width;
        return box;
    }

    TexBox matrix(const TexNode& n, int level) {
        // Cells are stored row by row and are expected to fill whole rows. The minimum of one
        // column keeps the division valid.
        const int columns = std::max(1, n.columns);
        const std::size_t rows = n.kids.size() / static_cast<std::size_t>(columns);
        // Display cells drop to text style: the font size stays, but limits move to the side and
        // fractions get smaller.
        const int inner = level == 0 ? 1 : level;
        std::vector<TexBox> cells;
        cells.reserve(n.kids.size());
        for (const auto& kid : n.kids) {
            cells.push_back(node(kid, inner));
        }
        const double em = sizeAt(level);
        std::vector<double> widths(static_cast<std::size_t>(columns), 0);
        // Minimum row extents, so rows of low or empty cells still keep an even line height.
        std::vector<double> ascents(rows, 0.7 * em);
        std::vector<double> descents(rows, 0.3 * em);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(columns); ++c) {
                const TexBox& cell = cells[r * columns + c];
                widths[c] = std::max(widths[c], cell.width);
                ascents[r] = std::max(ascents[r], cell.ascent);
                descents[r] = std::max(descents[r], cell.descent);
            }
        }
        // On a matrix node `limits` selects left-aligned columns with a wider gap; otherwise cells
        // are centred in their column.
        const double columnGap = em * (n.limits ? 1.0 : 0.8);
        const double rowGap = em * 0.25;
        double total = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            total += ascents[r] + descents[r] + (r > 0 ? rowGap : 0);
        }
        TexBox box;
        // Puts the middle of the whole grid on the axis. A total of 50 with axis 4 gives ascent 29
        // and descent 21.
        const double top = -(axis(level) + total / 2);
        double y = top;
        for (std::size_t r = 0; r < rows; ++r) {
            y += (r > 0 ? rowGap : 0) + ascents[r];
            double x = em * 0.15;
            for (std::size_t c = 0; c < static_cast<std::size_t>(columns); ++c) {
                const TexBox& cell = cells[r * columns + c];
                const double offset = n.limits ? 0 : (widths[c] - cell.width) / 2;
                box.place(cell, x + offset, y);
                x += widths[c] + columnGap;
            }
            y += descents[r];
        }
        // The loop adds one gap per column, one too many, so a gap is taken off first. At size 16,
        // columns of 10 and 20 give 4.8 + 10 + 12.8 + 20 = 47.6, where 4.8 is the margin of 0.15
        // em at both ends.
        double width = em * 0.3 - columnGap;
        for (double w : widths) {
            width += w + columnGap;
        }
        box.width = width;
        box.ascent = -top;
        box.descent = total + top;
        return box;
    }

    TexStyle style_;
    Glib::RefPtr<Pango::Context> context_;
    TexGlyphCache* cache_;
};

}  // namespace

// Merges shifted copies of the other box's inks and widens the extents to cover it; extents never
// shrink. A negative `dy` raises it: ascent 8 placed at -10 reaches 18. `other` must not be this
// box, since `inks` grows while `other.inks` is being read.
void TexBox::place(const TexBox& other, double dx, double dy) {
    for (TexInk ink : other.inks) {
        ink.x += dx;
        ink.y += dy;
        // Stroke points carry their own coordinates and must move along with x and y.
        for (auto& p : ink.points) {
            p.first += dx;
            p.second += dy;
        }
        inks.push_back(std::move(ink));
    }
    width = std::max(width, dx + other.width);
    ascent = std::max(ascent, other.ascent - dy);
    descent = std::max(descent, other.descent + dy);
}

const TexBox* TexGlyphCache::find(const std::string& key) const {
    const auto it = boxes_.find(key);
    return it == boxes_.end() ? nullptr : &it->second;
}

const TexBox& TexGlyphCache::add(std::string key, TexBox box) {
    // Adding a key again replaces its box.
    return boxes_.insert_or_assign(std::move(key), std::move(box)).first->second;
}

// Gives nothing when the source does not parse, the context is null or the result has no ink.
// `cache` may be null, and each glyph is then shaped anew.
std::optional<TexLayout> TexLayout::make(std::string_view source, const TexStyle& style,
                                         const Glib::RefPtr<Pango::Context>& context,
                                         TexGlyphCache* cache) {
    const auto parsed = parseTex(source);
    if (!parsed || !context) {
        return std::nullopt;
    }
    TexLayout layout;
    layout.box_ = Builder(style, context, cache).build(*parsed);
    if (layout.box_.inks.empty()) {
        return std::nullopt;  // nothing to show: the source says more than we drew
    }
    return layout;
}

// Paints with the source already set on `cr`, so the caller chooses the colour first. `baseline`
// is the y of the formula's baseline, not of its top.
void TexLayout::draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double baseline) const {
    for (const auto& ink : box_.inks) {
        switch (ink.kind) {
            case TexInk::Kind::glyph:
                cr->save();
                // Translating before scaling keeps the offset in unstretched pixels, as
                // `delimiter` computed it.
                cr->translate(x + ink.x, baseline + ink.y);
                cr->scale(ink.scaleX, ink.scaleY);
                pango_cairo_show_layout(cr->cobj(), ink.layout->gobj());
                cr->restore();
                break;
            case TexInk::Kind::rule:
                cr->rectangle(x + ink.x, baseline + ink.y, ink.width, ink.height);
                cr->fill();
                break;
            case TexInk::Kind::stroke:
                if (ink.points.empty()) {
                    break;
                }
                cr->save();
                cr->set_line_width(ink.lineWidth);
                cr->set_line_join(Cairo::LINE_JOIN_ROUND);
                // `ink.x` and `ink.y` are left out because `place` has already moved the points;
                // adding them would shift the stroke twice.
                cr->move_to(x + ink.points[0].first, baseline + ink.points[0].second);
                for (std::size_t i = 1; i < ink.points.size(); ++i) {
                    cr->line_to(x + ink.points[i].first, baseline + ink.points[i].second);
                }
                cr->stroke();
                cr->restore();
                break;
        }
    }
}

Glib::RefPtr<Gdk::Pixbuf> TexLayout::toPixbuf(const Gdk::RGBA& colour, int pad) const {
    // Rounds like the widget does: width 30.2, ascent 10.2 and descent 3.3 with pad 2 give 35 by
    // 19. Sizes below one are raised to one when the surface is made.
    const int width = static_cast<int>(std::ceil(box_.width)) + 2 * pad;
    const int height = static_cast<int>(std::ceil(box_.ascent) + std::ceil(box_.descent)) + 2 * pad;
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(),
                        colour.get_alpha());
    draw(cr, pad, pad + std::ceil(box_.ascent));
    // Finishes pending drawing before the pixels are read from the surface.
    surface->flush();
    // `Glib::wrap` takes over the reference that the GDK call returns, so no extra unref is
    // needed.
    return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, std::max(1, width),
                                                  std::max(1, height)));
}

}  // namespace kestrova::design
