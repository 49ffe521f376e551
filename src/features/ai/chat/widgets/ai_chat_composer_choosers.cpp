/*
 * Draws and lays out the two choosers: a wrapping grid of model circles and a slider for the
 * thinking level. The circle selector lays its cells out for an assumed width, then again on the
 * idle loop when the real allocation gives another number of circles per row; a frame tick can
 * fade the selection from the previous model to the current one. The slider takes its texts, range
 * and limits from one state computed at construction. Both report a choice through their callback
 * and leave it to the owner to apply it.
 */
#include "features/ai/chat/widgets/ai_chat_composer_choosers.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/scrolledwindow.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"

namespace kestrova::ai {

namespace cs = composer_style;

namespace {

// Scrolls the nearest scrolled window around `widget` by the wheel's step; false when there is
// none (the widget then handles the wheel itself).
bool scrollAncestor(Gtk::Widget& widget, GdkEventScroll* event) {
    // Stops at the first scrolled window found going upwards, so with nested ones the innermost
    // moves.
    Gtk::ScrolledWindow* scroll = nullptr;
    for (Gtk::Widget* up = widget.get_parent(); up != nullptr && scroll == nullptr;
         up = up->get_parent()) {
        scroll = dynamic_cast<Gtk::ScrolledWindow*>(up);
    }
    if (scroll == nullptr) {
        return false;
    }
    const auto adjustment = scroll->get_vadjustment();
    // The step grows more slowly than the page: a page of 1000 gives 1000^(2/3) = 100 pixels per
    // notch. The floor of 1 keeps the step above zero before the window has a size.
    const double step = std::pow(std::max(adjustment->get_page_size(), 1.0), 2.0 / 3.0);
    double dy = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP:
            dy = -1;
            break;
        case GDK_SCROLL_DOWN:
            dy = 1;
            break;
        case GDK_SCROLL_SMOOTH:
            // Smooth events carry fractions of a notch, so a delta of 0.25 moves a quarter of the
            // step. Sideways scrolling leaves dy at 0, yet the event still counts as handled.
            dy = event->delta_y;
            break;
        default:
            break;
    }
    // The highest value that still fills the page. When the content is shorter than the page this
    // falls below the lower bound, and std::clamp needs its bounds in order, hence the std::max
    // below.
    const double top = adjustment->get_upper() - adjustment->get_page_size();
    adjustment->set_value(std::clamp(adjustment->get_value() + dy * step, adjustment->get_lower(),
                                     std::max(top, adjustment->get_lower())));
    return true;
}

}  // namespace

namespace {

constexpr double kCircle = 52;

// `on` runs from 0 (the unselected look) to 1 (the selected one) while the colours change.
void drawCircle(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                const AiModelChoice& choice, double on) {
    const auto& s = cs::scheme();
    const double w = widget.get_allocated_width();
    const double cx = w / 2, cy = kCircle / 2 + 2, r = kCircle / 2;
    const bool cloud = choice.kind == AiModelChoiceKind::cloud;
    // A cloud circle stays black whatever `on` is; its selection shows in the ring alone.
    cs::setSource(cr, cloud ? design::kBlack
                            : design::lerpColor(s.surfaceContainerHighest, s.primaryContainer, on));
    // The ring is centred on a radius of 24.5 and is at most 2.5 wide, so its outer edge reaches
    // 25.75 and stays within the 26 of the circle.
    cr->arc(cx, cy, r - 1.5, 0, 2 * M_PI);
    cr->fill_preserve();
    cs::setSource(cr, design::lerpColor(s.outlineVariant, s.primary, on));
    cr->set_line_width(1 + 1.5 * on);
    cr->stroke();
    if (cloud) {
        // A missing icon name or a failed load leaves this null, and a plain white disc is drawn
        // instead of the glyph. An icon that cannot be found must not throw out of the draw
        // handler.
        Glib::RefPtr<Gdk::Pixbuf> icon;
        if (choice.icon) {
            try {
                icon = Gtk::IconTheme::get_default()->load_icon(*choice.icon, 22,
                                                                Gtk::ICON_LOOKUP_FORCE_SIZE);
            } catch (const Glib::Error&) {
            }
        }
        cs::setSource(cr, design::kWhite);
        if (icon) {
            // The glyph's shape in white.
            auto surface = Gdk::Cairo::create_surface_from_pixbuf(icon, 1);
            // The pixbuf only serves as a mask for the white source; 11 is half of its 22 pixels,
            // which centres it.
            cr->mask(surface, cx - 11, cy - 11);
        } else {
            cr->arc(cx, cy, 11, 0, 2 * M_PI);
            cr->fill();
        }
    } else {
        auto layout = widget.create_pango_layout(choice.sizeLabel);
        double size = 15;
        Pango::FontDescription font("Sans Bold");
        // Shrinks the label one point at a time from 15 until it fits into 52 - 12 = 40 pixels. It
        // gives up at 6, so a very long label may still be wider than that.
        for (;; size -= 1) {
            font.set_size(static_cast<int>(size * PANGO_SCALE));
            layout->set_font_description(font);
            int lw = 0, lh = 0;
            layout->get_pixel_size(lw, lh);
            if (lw <= kCircle - 12 || size <= 6)
                break;
        }
        int lw = 0, lh = 0;
        layout->get_pixel_size(lw, lh);
        cs::setSource(cr, design::lerpColor(s.onSurface, s.onPrimaryContainer, on));
        cr->move_to(cx - lw / 2.0, cy - lh / 2.0);
        layout->show_in_cairo_context(cr);
    }
    if (cloud && choice.creditMultiplier) {
        auto layout = widget.create_pango_layout(creditMultiplierText(*choice.creditMultiplier));
        Pango::FontDescription font("Sans Bold 7");
        layout->set_font_description(font);
        int lw = 0, lh = 0;
        layout->get_pixel_size(lw, lh);
        // Places the badge at the circle's lower right. The background adds 3 pixels on either
        // side of the text, so its right edge is at cx + 25: for cx = 44 and a text 20 wide, bx is
        // 46 and the rectangle runs from 43 to 69.
        const double bx = cx + r - lw - 4, by = cy + r - lh - 1;
        cs::setSource(cr, s.primary);
        cr->rectangle(bx - 3, by, lw + 6, lh);
        cr->fill();
        cs::setSource(cr, s.onPrimary);
        cr->move_to(bx, by);
        layout->show_in_cairo_context(cr);
    }
}

}  // namespace

// The fade is prepared only if a different model was selected before and motion is not reduced. It
// starts when the widget is mapped, so it does not run out unseen.
AiModelCircleSelector::AiModelCircleSelector(std::vector<AiModelChoice> choices,
                                             std::string selectedId,
                                             std::function<void(const std::string&)> onSelected,
                                             std::optional<std::string> previousId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      choices_(std::move(choices)),
      selectedId_(std::move(selectedId)),
      onSelected_(std::move(onSelected)) {
    set_hexpand(true);
    if (previousId && *previousId != selectedId_ && !design::ThemeRuntime::reducedMotion()) {
        previousId_ = std::move(*previousId);
        change_ = 0;
        signal_map().connect([this] { startChange(); });
    }
    // There is no allocation yet, so the first layout assumes 88 pixels per choice, the same
    // figure as the natural width; on_size_allocate() corrects it.
    layoutFor(static_cast<int>(choices_.size() * 88));
}

// Both callbacks capture this. The tick is removed only while tick_ is set, since its id is no
// longer valid once the callback has ended by itself.
AiModelCircleSelector::~AiModelCircleSelector() {
    relayout_.disconnect();
    if (tick_ != 0)
        remove_tick_callback(tick_);
}

// How selected a circle looks just now, from 0 to 1. With the eased progress at 0.25 the new model
// is at 0.25 and the previous one at 0.75, while a model that was neither stays at 0.
double AiModelCircleSelector::selectedness(const std::string& id) const {
    const double now = id == selectedId_ ? 1 : 0;
    const double before = id == previousId_ ? 1 : 0;
    return before + (now - before) * design::curves::easeOutCubic(change_);
}

// Mapping can happen again, for example after the widget was hidden; a fade that is running or
// finished is not started a second time.
void AiModelCircleSelector::startChange() {
    if (tick_ != 0 || change_ >= 1)
        return;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = design::motionFrameUs(clock->get_frame_time());
        // The clock starts with the first frame delivered, so a delay before it does not cut the
        // fade short. Frame times are in microseconds, hence the factor of 1000 on kChangeMs.
        if (changeStart_ == 0)
            changeStart_ = now;
        change_ = std::min(1.0, static_cast<double>(now - changeStart_) / (kChangeMs * 1000.0));
        for (Gtk::Widget* circle : circles_)
            circle->queue_draw();
        if (change_ < 1)
            return true;
        // Returning false removes the callback, so the id is cleared first; otherwise the
        // destructor would remove it again.
        tick_ = 0;
        return false;
    });
}

// Looks the id up again, so an unknown or unusable model never reaches the callback. selectedId_
// is left as it is: the new selection shows once the owner supplies it.
void AiModelCircleSelector::tap(const std::string& id) {
    for (const auto& choice : choices_) {
        if (choice.id == id && choice.usable && onSelected_) {
            onSelected_(id);
            return;
        }
    }
}

// One column is the least it can work with, and all choices in one row is what it would like. With
// no choices the natural width is still that of one column, so it does not fall below the minimum.
void AiModelCircleSelector::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 88;
    natural = static_cast<int>(std::max<std::size_t>(choices_.size(), 1) * 88);
}

void AiModelCircleSelector::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    allocatedWidth_ = allocation.get_width();
    const auto grid = modelCircleGrid(allocatedWidth_, static_cast<int>(choices_.size()));
    // Only a different number of circles per row calls for a rebuild. While one is pending,
    // further allocations merely update allocatedWidth_, which the handler reads when it runs.
    if (laidOutFor_ != grid.perRow && !relayout_.connected()) {
        // Re-laid out after this allocation ends (a change inside it would be lost), for the
        // width the last allocation gave.
        relayout_ = Glib::signal_idle().connect([this] {
            layoutFor(allocatedWidth_);
            return false;
        });
    }
}

// Rebuilds all cells for the given width. The old ones are managed and destroyed on removal, so
// circles_ must be emptied before the next tick goes through it.
void AiModelCircleSelector::layoutFor(int width) {
    const auto grid = modelCircleGrid(width, static_cast<int>(choices_.size()));
    laidOutFor_ = grid.perRow;
    for (auto* child : get_children())
        remove(*child);
    rows_.clear();
    circles_.clear();
    Gtk::Box* row = nullptr;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        // Starts a row at each multiple of perRow: seven choices at three per row start rows at 0,
        // 3 and 6, the last with one circle. perRow must not be zero when there are choices, as it
        // is the divisor.
        if (i % static_cast<std::size_t>(grid.perRow) == 0) {
            row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
            row->set_halign(Gtk::ALIGN_CENTER);
            pack_start(*row, Gtk::PACK_SHRINK);
            rows_.emplace_back();
        }
        const AiModelChoice& choice = choices_[i];
        const bool selected = choice.id == selectedId_;
        auto* cell = Gtk::make_managed<Gtk::Button>();
        cell->set_relief(Gtk::RELIEF_NONE);
        cell->set_size_request(static_cast<int>(std::max(grid.cellWidth - 1, 40.0)), -1);
        cell->set_tooltip_text(choice.name);
        cell->set_sensitive(choice.usable);
        if (!choice.usable)
            cell->set_opacity(0.38);
        if (auto accessible = cell->get_accessible())
            accessible->set_name(modelCircleAccessibleLabel(choice) +
                                 (selected ? ", selected" : ""));
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* circle = Gtk::make_managed<Gtk::DrawingArea>();
        circle->set_size_request(-1, static_cast<int>(kCircle) + 4);
        // The handler holds its own copy of the choice and asks selectedness() at each draw, so
        // the tick only has to queue a redraw to move the fade on.
        circle->signal_draw().connect(
            [this, circle, choice](const Cairo::RefPtr<Cairo::Context>& cr) {
                drawCircle(cr, *circle, choice, selectedness(choice.id));
                return true;
            });
        circles_.push_back(circle);
        column->pack_start(*circle, Gtk::PACK_SHRINK);
        // The label is parsed as markup, so a name containing & or < has to be escaped to appear
        // as written.
        auto* label = cs::markupLabel(selected ? "<b>" + cs::escape(choice.label) + "</b>"
                                               : cs::escape(choice.label));
        label->set_xalign(0.5);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(10);
        column->pack_start(*label, Gtk::PACK_SHRINK);
        cell->add(*column);
        const std::string id = choice.id;
        cell->signal_clicked().connect([this, id] { tap(id); });
        row->pack_start(*cell, Gtk::PACK_SHRINK);
        rows_.back().push_back(choice.id);
    }
    show_all();
}

// Everything shown comes from state_, computed once from the options and the current level. With
// fewer than two positions no scale is made, and scale_ must not be used without that check.
AiThinkingSlider::AiThinkingSlider(AiThinkingOptions options,
                                   std::optional<AiThinkingLevel> current, bool enabled,
                                   std::function<void(AiThinkingLevel)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2),
      options_(std::move(options)),
      current_(current),
      onChanged_(std::move(onChanged)) {
    state_ = thinkingSliderState(options_, current_, enabled);
    auto* heading = cs::markupLabel("<b>" + cs::escape(state_.heading) + "</b>");
    heading->set_xalign(0.5);
    auto* line = cs::markupLabel("<span weight='600' font_features='tnum' foreground='" +
                                 cs::hex(cs::tierColour(state_.tier)) + "'>" +
                                 cs::escape(state_.intelligenceLine) + "</span>");
    line->set_xalign(0.5);
    if (!enabled) {
        heading->set_opacity(0.38);
        line->set_opacity(0.38);
    }
    pack_start(*heading, Gtk::PACK_SHRINK);
    pack_start(*line, Gtk::PACK_SHRINK);
    if (state_.count >= 2) {
        scale_ = Gtk::make_managed<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL);
        // Positions are option indexes: four options give a range of 0 to 3 with a mark at each.
        // Zero round digits make a drag settle on whole positions.
        scale_->set_range(0, state_.count - 1);
        scale_->set_increments(1, 1);
        scale_->set_round_digits(0);
        scale_->set_draw_value(false);
        for (int i = 0; i < state_.count; ++i)
            scale_->add_mark(i, Gtk::POS_BOTTOM, "");
        // Setting the starting position is not a choice by the user. The flag is what the value
        // handler tests before it reports anything.
        settingValue_ = true;
        scale_->set_value(state_.index);
        settingValue_ = false;
        scale_->set_sensitive(state_.interactive);
        if (auto accessible = scale_->get_accessible()) {
            accessible->set_name("Thinking");
            accessible->set_description(state_.accessibleValue);
        }
        scale_->signal_value_changed().connect([this] {
            if (!settingValue_)
                moveTo(scale_->get_value());
        });
        // Inside a scrolled view the wheel scrolls the view: a slider that passes under the
        // pointer is never changed by it (drag, click and keys still move it).
        scale_->signal_scroll_event().connect(
            [this](GdkEventScroll* event) { return scrollAncestor(*scale_, event); }, false);
        pack_start(*scale_, Gtk::PACK_SHRINK);
    }
    auto* footer = cs::markupLabel("<small>Scores by Artificial Analysis</small>");
    footer->set_xalign(0.5);
    footer->get_style_context()->add_class("dim-label");
    pack_start(*footer, Gtk::PACK_SHRINK);
}

// Shared by the scale, increase() and decrease(). A slider that is not interactive reports
// nothing, nor does a position for which thinkingLevelAtPosition() gives no level.
void AiThinkingSlider::moveTo(double position) {
    if (!state_.interactive)
        return;
    const auto level = thinkingLevelAtPosition(options_, current_, position);
    if (level && onChanged_)
        onChanged_(*level);
}

// Counts from the index found at construction: at index 1 it asks for position 2. canIncrease
// keeps it from going past the last option, as canDecrease does for the first.
void AiThinkingSlider::increase() {
    if (state_.canIncrease)
        moveTo(state_.index + 1);
}

void AiThinkingSlider::decrease() {
    if (state_.canDecrease)
        moveTo(state_.index - 1);
}

std::unique_ptr<Gtk::Widget> makeAiThinkingSlider(const AiThinkingOptions& options,
                                                  AiThinkingLevel level, bool enabled,
                                                  std::function<void(AiThinkingLevel)> onChanged) {
    return std::make_unique<AiThinkingSlider>(options, level, enabled, std::move(onChanged));
}

}  // namespace kestrova::ai
