// The layout answers and the draw-pass overlays of the document view: list bullets and
// numbers, quote bars, the drop line and the spotlighted block.
#include <algorithm>

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/line_start_places.h"

namespace kestrova::thought_editor::view {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb c, double opacity = 1.0) {
    cr->set_source_rgba(design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                        design::blueOf(c) / 255.0, design::alphaOf(c) / 255.0 * opacity);
}

using design::cairo::roundedRect;

constexpr double kCodeBoxBelow = 6;
// How far a mark's ink may reach past its text's logical box.
constexpr double kMarkInkReach = 4;
}  // namespace

LayoutRect DocumentView::widgetRect(const Gdk::Rectangle& r) const {
    int x = 0;
    int y = 0;
    const_cast<DocumentView*>(this)->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, r.get_x(),
                                                             r.get_y(), x, y);
    return {double(x), double(y), double(r.get_width()), double(r.get_height())};
}

std::optional<LayoutRect> DocumentView::caretRect() const {
    if (binding_->size() == 0) {
        return std::nullopt;
    }
    Gdk::Rectangle strong;
    Gdk::Rectangle weak;
    const_cast<DocumentView*>(this)->get_cursor_locations(
        const_cast<DocumentView*>(this)->get_buffer()->get_insert()->get_iter(), strong, weak);
    return widgetRect(strong);
}

std::vector<LayoutRect> DocumentView::selectionRects(const DocumentSelection& selection) const {
    std::vector<LayoutRect> out;
    auto a = binding_->iterAt(selection.base);
    auto b = binding_->iterAt(selection.extent);
    if (!a || !b) {
        return out;
    }
    if (b->compare(*a) < 0) {
        std::swap(a, b);
    }
    // One rectangle per display line from the start to the end position.
    auto iter = *a;
    while (iter.compare(*b) <= 0) {
        Gdk::Rectangle start;
        get_iter_location(iter, start);
        auto lineEnd = iter;
        if (!const_cast<DocumentView*>(this)->forward_display_line_end(lineEnd) ||
            lineEnd.compare(*b) > 0) {
            lineEnd = *b;
        }
        Gdk::Rectangle end;
        get_iter_location(lineEnd, end);
        out.push_back(widgetRect(Gdk::Rectangle(start.get_x(), start.get_y(),
                                                std::max(1, end.get_x() - start.get_x()),
                                                start.get_height())));
        if (lineEnd.compare(*b) >= 0 ||
            !const_cast<DocumentView*>(this)->forward_display_line(iter)) {
            break;
        }
    }
    return out;
}

std::optional<DocumentPosition> DocumentView::positionAt(double x, double y) const {
    int bx = 0;
    int by = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(x), static_cast<int>(y), bx,
                            by);
    Gtk::TextIter iter;
    get_iter_at_location(iter, bx, by);
    return binding_->positionAt(iter);
}

std::optional<std::string> DocumentView::blockAt(double x, double y) const {
    if (auto position = positionAt(x, y)) {
        return position->nodeId;
    }
    return std::nullopt;
}

std::vector<BlockRect> DocumentView::blockRects() const {
    return blockRectsIn(shownBufferRect(), false);
}

std::vector<BlockRect> DocumentView::blockRectsIn(const Gdk::Rectangle& visible,
                                                  bool wholeBlocks) const {
    std::vector<BlockRect> out;
    if (binding_->size() == 0) {
        return out;
    }
    Gtk::TextIter top;
    int topY = 0;
    get_line_at_y(top, visible.get_y(), topY);
    int first = top.get_line();
    // A block that starts above the area or ends below it keeps its own top and bottom (a code
    // box's rounded corners).
    while (wholeBlocks && first > 0 && binding_->continuesBlock(first)) {
        --first;
    }
    const int last = std::min<int>(static_cast<int>(binding_->size()) - 1,
                                   first + 2000);  // a screen never holds more
    for (int line = first; line <= last; ++line) {
        int y = 0;
        int height = 0;
        get_line_yrange(const_cast<DocumentView*>(this)->get_buffer()->get_iter_at_line(line), y,
                        height);
        if (y > visible.get_y() + visible.get_height() &&
            !(wholeBlocks && !out.empty() && binding_->continuesBlock(line))) {
            break;
        }
        // A long paragraph's display segments make one block rectangle.
        if (!out.empty() && binding_->continuesBlock(line)) {
            const LayoutRect below = widgetRect(Gdk::Rectangle(0, y, contentWidth(), height));
            out.back().rect.height = below.y + below.height - out.back().rect.y;
            continue;
        }
        out.push_back(
            {binding_->idAtLine(line), widgetRect(Gdk::Rectangle(0, y, contentWidth(), height))});
    }
    return out;
}

std::optional<LayoutRect> DocumentView::blockRectOf(const std::string& nodeId) const {
    const auto line = binding_->lineOf(nodeId, editor_.document().indexOf(nodeId));
    if (!line) {
        return std::nullopt;
    }
    auto* self = const_cast<DocumentView*>(this);
    int top = 0;
    int height = 0;
    self->get_line_yrange(self->get_buffer()->get_iter_at_line(*line), top, height);
    int lastTop = top;
    int lastHeight = height;
    const int lines = binding_->linesOf(nodeId);
    if (lines > 1) {
        self->get_line_yrange(self->get_buffer()->get_iter_at_line(*line + lines - 1), lastTop,
                              lastHeight);
    }
    return widgetRect(Gdk::Rectangle(0, top, contentWidth(), lastTop + lastHeight - top));
}

bool DocumentView::drawOverlays(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& style = tags_->style();
    const auto widgetX = [this](int bufferX) {
        return widgetRect(Gdk::Rectangle(bufferX, 0, 0, 0)).x;
    };
    Glib::RefPtr<Pango::Layout> layout;
    // Only the blocks across the area being drawn: a frame of the saving badge or of one line
    // draws a strip of the view, and measuring every shown block costs every frame what a full
    // redraw costs. The marks' places are kept between frames (`lineStarts_`): each ask of the
    // text view lays its line out again (the text layout keeps one line's layout at a time, the
    // caret's once typed into).
    double clipX0 = 0;
    double clipY0 = 0;
    double clipX1 = 0;
    double clipY1 = 0;
    cr->get_clip_extents(clipX0, clipY0, clipX1, clipY1);
    const Gdk::Rectangle shown = shownBufferRect();
    int unused = 0;
    int clipTop = 0;
    int clipBottom = 0;
    // A code box's bottom edge is stroked on the row below its reach.
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0,
                            static_cast<int>(std::floor(clipY0 - kCodeBoxBelow - 1)), unused,
                            clipTop);
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, static_cast<int>(std::ceil(clipY1)), unused,
                            clipBottom);
    const int from = std::max(shown.get_y(), clipTop);
    const int to = std::min(shown.get_y() + shown.get_height(), clipBottom);
    const auto rects =
        to >= from
            ? blockRectsIn(Gdk::Rectangle(shown.get_x(), from, shown.get_width(), to - from), true)
            : std::vector<BlockRect>{};
    // The first block's line as the hint: a look-up without one walked every line above it.
    std::optional<std::size_t> next;
    if (!rects.empty()) {
        Gtk::TextIter top;
        int topY = 0;
        get_line_at_y(top, from, topY);
        next = static_cast<std::size_t>(top.get_line());
    }
    for (const auto& [id, rect] : rects) {
        auto line = binding_->lineOf(id, next);
        if (!line) {
            continue;
        }
        next = static_cast<std::size_t>(*line + binding_->linesOf(id));
        // A code block's box reaches 6 below its lines.
        if (rect.y > clipY1 || rect.y + rect.height + kCodeBoxBelow < clipY0) {
            continue;
        }
        const Block& block = *binding_->renderedAtLine(*line);
        if (block.kind == BlockKind::Paragraph && block.blockType() == "code" && style.sheet) {
            // The code block's rounded box. Its fill (the surface at half opacity) vanishes on
            // the editor's own surface, so the box is a faint on-surface tint under its border.
            const auto code = style.sheet->blockStyleForType("code");
            if (code.codeBox) {
                const auto blockStyle = style.blocks.find("code");
                const double above = blockStyle != style.blocks.end()
                                         ? std::max(0, blockStyle->second.pixelsAbove - 8)
                                         : 0;
                const double x = rect.x + 0.5;
                const double y = rect.y + above + 0.5;
                const double w = rect.width - 1;
                const double h = rect.height - above + kCodeBoxBelow;
                roundedRect(cr, x, y, w, h, code.codeBox->cornerRadius);
                setSource(cr, style.sheet->key().scheme.onSurface, 0.04);
                cr->fill_preserve();
                setSource(cr, code.codeBox->border);
                cr->set_line_width(code.codeBox->borderWidth);
                cr->stroke();
            }
        }
        if (block.kind == BlockKind::Paragraph && block.blockType() == "blockquote") {
            // The bar stands 12 before the line's start: right of a right-to-left line.
            const auto place = lineStarts_->startOf(*line);
            setSource(cr, style.quoteBar);
            cr->rectangle(
                place.rightToLeft ? widgetX(place.edge) + 9 : widgetRect(place.box).x - 12,
                rect.y + 2, 3, rect.height - 4);
            cr->fill();
        }
        if (block.kind != BlockKind::ListItem) {
            continue;
        }
        const auto place = lineStarts_->startOf(*line);
        const auto start = widgetRect(place.box);
        // The marker ends 8 left of its line's start: a strip drawn right of that (the scroll
        // indicator's fading in and out, the badge's) holds nothing of it. A right-to-left
        // line's marker starts 8 right of its line's start, and is measured before that test.
        if (!place.rightToLeft && start.x - 8 + kMarkInkReach < clipX0) {
            continue;
        }
        // Ordered items count back through the run of ordered items at their depth.
        std::string marker = "•";
        if (block.ordered) {
            int number = 1;
            for (int l = *line - 1; l >= 0 && l > *line - 10000; --l) {
                if (binding_->continuesBlock(l)) {
                    continue;
                }
                const Block& prev = *binding_->renderedAtLine(l);
                if (prev.kind != BlockKind::ListItem || prev.indent < block.indent) {
                    break;
                }
                if (prev.indent == block.indent) {
                    if (!prev.ordered) {
                        break;
                    }
                    ++number;
                }
            }
            // Read from the right, the stop comes after the number: left of it.
            marker = (place.rightToLeft ? "\u200F" : "") + std::to_string(number) + ".";
        }
        if (!layout) {
            layout = create_pango_layout("");
            layout->set_font_description(Pango::FontDescription(style.textFamily + " 12"));
        }
        layout->set_text(marker);
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        const double x = place.rightToLeft ? widgetX(place.edge) + 8 : start.x - w - 8;
        if (place.rightToLeft && x + w + kMarkInkReach < clipX0) {
            continue;
        }
        setSource(cr, style.bullet);
        cr->move_to(x, start.y + (start.height - h) / 2.0);
        layout->show_in_cairo_context(cr);
    }
    paintSpotlightVeil(cr);
    if (dropLine_) {
        setSource(cr, style.link);
        cr->rectangle(12, std::max(0.0, *dropLine_ - 1), get_allocated_width() - 24, 3);
        cr->fill();
    }
    return false;
}

}  // namespace kestrova::thought_editor::view

#include "document/markdown_extensions.h"
#include "features/thought_editor/state/note_links.h"

namespace kestrova::thought_editor::view {

namespace {

constexpr double kHoverSlop = 8;

}  // namespace

std::optional<std::string> DocumentView::linkAtPoint(double x, double y, double slop,
                                                     Gdk::Rectangle* box) const {
    auto* self = const_cast<DocumentView*>(this);
    int bx = 0;
    int by = 0;
    self->window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(x), static_cast<int>(y),
                                  bx, by);
    // The character under the point: the place nearest to it would be the next character's
    // over the right half of a character, so the right half of a link's last character (all of
    // a one-character link such as a citation number) was no link.
    Gtk::TextIter iter;
    int trailing = 0;
    self->get_iter_at_position(iter, trailing, bx, by);
    Gdk::Rectangle at;
    self->get_iter_location(iter, at);
    // Within `slop` of the character only, so empty space beside a line shows nothing.
    if (bx < at.get_x() - slop || bx > at.get_x() + at.get_width() + slop ||
        by < at.get_y() - slop || by > at.get_y() + at.get_height() + slop) {
        return std::nullopt;
    }
    const auto position = binding_->positionAt(iter);
    // The line's block as shown: a hover asks for no look-up by id, whose first use in a very
    // long note builds the document's whole id index.
    const BlockPtr block = position ? binding_->renderedAtLine(std::min(
                                          iter.get_line(), static_cast<int>(binding_->size()) - 1))
                                    : nullptr;
    if (!block || !block->isTextBlock() || position->offset >= block->text.length()) {
        return std::nullopt;
    }
    for (const auto& a : block->text.attributionsAt(position->offset)) {
        if (a.kind == Attribution::Kind::Link) {
            if (box != nullptr) {
                int wx = 0, wy = 0;
                self->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, at.get_x(), at.get_y(), wx,
                                              wy);
                *box = Gdk::Rectangle(wx, wy, std::max(at.get_width(), 1), at.get_height());
            }
            return a.value;
        }
    }
    return std::nullopt;
}

bool DocumentView::reportLinkHover(GdkEventMotion* event) {
    if (!hooks_.linkHovered) {
        return false;
    }
    const auto [wx, wy] =
        widgetPointOf(event->window, event->x, event->y, event->x_root, event->y_root);
    Gdk::Rectangle box;
    const auto url = linkAtPoint(wx, wy, kHoverSlop, &box);
    const bool modifier = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
    hooks_.linkHovered(url ? &*url : nullptr, box, modifier);
    return false;
}

std::optional<std::string> DocumentView::linkTooltipTextAt(int x, int y) const {
    const auto url = linkAtPoint(x, y, kHoverSlop);
    if (!url) {
        return std::nullopt;
    }
    // A note link has its peek card (with Control held) instead of its address.
    if (hooks_.linkHovered && url->starts_with(kInternalLinkPrefix)) {
        return std::nullopt;
    }
    if (const auto n = citationIndexFromUri(*url); n && hooks_.citationTooltip) {
        if (auto label = hooks_.citationTooltip(*n)) {
            return label;
        }
    }
    return url;
}

bool DocumentView::linkTooltip(int x, int y, bool keyboard,
                               const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    if (keyboard) {
        return false;
    }
    const auto label = linkTooltipTextAt(x, y);
    if (!label) {
        return false;
    }
    tooltip->set_text(*label);
    return true;
}

}  // namespace kestrova::thought_editor::view
