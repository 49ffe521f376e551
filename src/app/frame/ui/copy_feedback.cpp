/*
 * Shows the small chip that confirms a copy. showCopyFeedback moves the anchor into the overlay's
 * coordinates, sizes and places the chip, removes the one before it and hands the new one to the
 * overlay, which owns it. From then on the chip's frame-clock tick advances value_, on_draw turns
 * that into opacity, offset and scale, and remove() runs when its life ends or its source view is
 * gone.
 */
#include "app/frame/ui/copy_feedback.h"

#include <gtkmm/window.h>

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::app {
namespace {

constexpr design::Argb kMint = 0xFF7CF7D4;
constexpr design::Argb kBlue = 0xFF7AA8FF;
constexpr design::Argb kViolet = 0xFFB28CFF;

design::TextSpec copiedTextSpec() {
    design::TextSpec spec;
    spec.size = kCopiedFontSize;
    spec.weight = kCopiedWeight;
    return spec;
}

Cairo::RefPtr<Cairo::LinearGradient> threeColours(double x0, double x1, double opacity) {
    auto g = Cairo::LinearGradient::create(x0, 0, x1, 0);
    const design::Argb stops[] = {kMint, kBlue, kViolet};
    for (int i = 0; i < 3; ++i) {
        const auto c = design::toRgba(design::withOpacity(stops[i], opacity));
        // Dividing by 2.0 puts the stops at 0, 0.5 and 1; integer division would give 0, 0 and 1.
        g->add_color_stop_rgba(i / 2.0, c.r, c.g, c.b, c.a);
    }
    return g;
}

}  // namespace

void showCopyFeedback(Gtk::Widget& source, const std::string& message,
                      std::optional<ChipRect> anchor) {
    (void)message;  // it says what was copied; the chip always reads "Copied"
    auto* toplevel = source.get_toplevel();
    // get_toplevel gives the topmost ancestor even when that is no window, hence the second test.
    if (toplevel == nullptr || !toplevel->get_is_toplevel() || !source.get_mapped()) {
        return;
    }
    GlobalOverlay* overlay = GlobalOverlay::of(source);
    // GTK reports a width of 1 before the first allocation, too early to place anything.
    if (overlay == nullptr || !overlay->get_mapped() || overlay->get_allocated_width() <= 1) {
        return;
    }
    ChipRect r;
    if (anchor) {
        r = *anchor;
    } else {
        int x = 0;
        int y = 0;
        if (!source.translate_coordinates(*toplevel, 0, 0, x, y)) {
            return;
        }
        r = copyChipDefaultAnchor(x, y, source.get_allocated_width());
    }
    // Window coordinates into the overlay's (both in the same window for the usual case).
    int ox = 0;
    int oy = 0;
    // In different windows the offsets stay 0. Otherwise, with the overlay starting at y = 40, an
    // anchor top of 100 becomes 60.
    if (overlay->get_toplevel() == toplevel) {
        overlay->translate_coordinates(*toplevel, 0, 0, ox, oy);
    }
    r.left -= ox;
    r.top -= oy;

    const auto text = design::measureText(source, kCopiedText, copiedTextSpec());
    const auto size = copyChipSize(text.width, text.height);
    const auto position =
        copyChipPosition(r, overlay->get_allocated_width(), overlay->get_allocated_height(), size);
    // Done before the new chip registers, as the overlay would then no longer lead to the old one.
    if (CopiedChip* previous = overlay->activeChip()) {
        previous->remove();
    }
    auto chip = std::make_unique<CopiedChip>(*overlay, source, position, size,
                                             design::ThemeRuntime::reducedMotion());
    // Taken before std::move empties chip; the placement callback may use it only while the chip
    // lives.
    CopiedChip* raw = chip.get();
    overlay->setActiveChip(raw);
    overlay->addFloating(
        std::move(chip), [raw](int, int) { return raw->placement(); }, /*passThrough=*/true);
}

CopiedChip::CopiedChip(GlobalOverlay& overlay, Gtk::Widget& source, ChipPosition position,
                       ChipSize size, bool reducedMotion)
    : overlay_(overlay),
      source_(&source),
      position_(position),
      size_(size),
      reducedMotion_(reducedMotion) {
    // Clears source_ if the view dies first; the destructor withdraws the callback if the chip
    // does.
    source.add_destroy_notify_callback(this, &CopiedChip::onSourceDestroyed);
    set_can_focus(false);
    get_accessible()->set_name(kCopiedText);
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &CopiedChip::onTick));
}

CopiedChip::~CopiedChip() {
    if (source_ != nullptr) {
        source_->remove_destroy_notify_callback(this);
    }
    if (tickId_ != 0) {
        remove_tick_callback(tickId_);
    }
    if (overlay_.activeChip() == this) {
        overlay_.setActiveChip(nullptr);
    }
}

void* CopiedChip::onSourceDestroyed(void* data) {
    static_cast<CopiedChip*>(data)->source_ = nullptr;
    return nullptr;
}

void CopiedChip::remove() {
    if (removed_) {
        return;
    }
    removed_ = true;
    if (tickId_ != 0) {
        remove_tick_callback(tickId_);
        tickId_ = 0;
    }
    if (overlay_.activeChip() == this) {
        overlay_.setActiveChip(nullptr);
    }
    overlay_.removeFloating(this);
}

Gdk::Rectangle CopiedChip::placement() const {
    // Whole pixels, with kPad of room on each side for the shadows: a width of 80.2 gives 81 + 2 ×
    // kPad.
    return Gdk::Rectangle(static_cast<int>(std::floor(position_.left)) - kPad,
                          static_cast<int>(std::floor(position_.top)) - kPad,
                          static_cast<int>(std::ceil(size_.width)) + 2 * kPad,
                          static_cast<int>(std::ceil(size_.height)) + 2 * kPad);
}

bool CopiedChip::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    // A source view that went away takes its chip with it.
    if (source_ == nullptr || !source_->get_mapped()) {
        // Zeroed first so that remove() does not unregister the callback now running; returning
        // false ends it.
        tickId_ = 0;
        remove();
        return false;
    }
    const gint64 now = clock->get_frame_time();
    if (startedAt_ == 0) {
        startedAt_ = now;
    }
    // Frame time is in microseconds: 625000 after the first tick is 625 ms, half of 1250, so the
    // value is 0.5.
    value_ = static_cast<double>(now - startedAt_) / 1000.0 /
             static_cast<double>(kCopyFeedbackDuration.count());
    if (value_ >= 1.0) {
        tickId_ = 0;
        remove();
        return false;
    }
    queue_draw();
    return true;
}

bool CopiedChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    const auto motion = copyChipMotion(value_, reducedMotion_);
    const double w = size_.width;
    const double h = size_.height;
    const double radius = h / 2.0;

    // Everything is drawn into a group and faded once at the end. Fading each shape by itself
    // would let the overlapping ones show through each other.
    cr->push_group();
    cr->translate(kPad, kPad + motion.dy);
    // Scaled about the middle of the left edge.
    cr->translate(0, h / 2.0);
    cr->scale(motion.scale, motion.scale);
    cr->translate(0, -h / 2.0);

    design::cairo::boxShadow(cr, 0, 0, w / 2, h, radius, design::withOpacity(kMint, 0.22), -2, 2,
                             10, 0);
    design::cairo::boxShadow(cr, w / 2, 0, w / 2, h, radius, design::withOpacity(kViolet, 0.22), 2,
                             2, 10, 0);
    // The inset of 0.4 is half the line width, so the outline stays inside the chip's box.
    design::cairo::roundedRect(cr, 0.4, 0.4, w - 0.8, h - 0.8, radius);
    design::cairo::setColor(cr, scheme.surface);
    cr->fill_preserve();
    cr->set_source(threeColours(0, w, 0.08));
    cr->fill_preserve();
    cr->set_line_width(0.8);
    cr->set_source(threeColours(0, w, 0.46));
    cr->stroke();

    const auto spec = copiedTextSpec();
    const auto text = design::measureText(*this, kCopiedText, spec);
    const double contentWidth = 12 + 4 + text.width;
    // The mark takes 12 and its gap 4. Text 40 wide makes a chip of 79 and content of 56, leaving
    // 11.5 on either side.
    const double x0 = (w - contentWidth) / 2.0;
    // A rounded check mark of 12.
    design::cairo::setColor(cr, design::withOpacity(scheme.onSurface, 0.65));
    cr->set_line_width(1.6);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->move_to(x0 + 2, h / 2.0);
    cr->line_to(x0 + 5, h / 2.0 + 3);
    cr->line_to(x0 + 10.5, h / 2.0 - 3.5);
    cr->stroke();
    design::drawText(*this, cr, kCopiedText, spec, design::withOpacity(scheme.onSurface, 0.88),
                     x0 + 16, h / 2.0, design::TextAnchor::middleLeft);
    cr->pop_group_to_source();
    cr->paint_with_alpha(motion.opacity);
    return true;
}

}  // namespace kestrova::app
