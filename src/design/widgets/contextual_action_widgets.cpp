/*
 * Draws a round button with a label, a grid that arranges such buttons in columns, and a rounded
 * panel that scrolls the grid between headers and a footer. A button's selection effects all
 * follow one ring progress from 0 to 1, which on_draw turns into flash, halo, bump and ring
 * through the ContextualRing functions. The grid works out columns and tile width from its own
 * allocated width and hands the width to the buttons. They need it to measure their wrapped labels
 * and so their height.
 */
#include "design/widgets/contextual_action_widgets.h"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtkmm/separator.h>

#include <cmath>
#include <numbers>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/marks.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

namespace {
constexpr double kPi = std::numbers::pi;
// Used both for the height request and for placing the label, so the two stay in step.
constexpr double kGapUnderDisc = 9;
constexpr double kInset = 2;
constexpr int kPanelTextInsetH = 16;  // clear of the 18-unit corner radius
constexpr int kPanelTextInsetV = 10;

TextSpec labelSpec(double width, bool selected) {
    return TextSpec{11, selected ? 700 : 600, 0.3, "Inter", 2, width, true};
}
}  // namespace

AppContextualActionButton::AppContextualActionButton(AppIcon icon, std::string label, Argb accent,
                                                     double size)
    : icon_(icon), label_(std::move(label)), accent_(accent), size_(size) {
    // GDK sends only the events asked for. Leave is among them to end a press, but enter is not,
    // as this button has no hover look.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::LEAVE_NOTIFY_MASK |
               Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    set_can_focus(true);  // reachable with Tab like the buttons it stands for
    signal_focus_in_event().connect([this](GdkEventFocus*) {
        queue_draw();
        return false;
    });
    signal_focus_out_event().connect([this](GdkEventFocus*) {
        queue_draw();
        return false;
    });
    set_tooltip_text(label_);
    get_accessible()->set_name(label_);
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    addController(ring_);
    addController(press_);
}

void AppContextualActionButton::setLabel(std::string label) {
    if (label == label_) {
        return;
    }
    label_ = std::move(label);
    set_tooltip_text(label_);
    get_accessible()->set_name(label_);
    // A new label can wrap onto more or fewer lines, so the height has to be asked for again.
    queue_resize();
}

bool AppContextualActionButton::on_key_press_event(GdkEventKey* event) {
    if (isPressKey(event->keyval)) {
        tap();
        return true;
    }
    return DrawnView::on_key_press_event(event);
}

void AppContextualActionButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    if (!onPressed_) {
        // tap() does nothing without an action, so the pressed look is let go as well.
        setPressed(false);
    }
    queue_draw();
}

// Progress 1 is the settled selected look. It is reached at once when `animate` is false or motion
// is reduced, and otherwise played from 0. Setting the same state again does not replay it.
void AppContextualActionButton::setSelected(bool selected, bool animate) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    if (!selected) {
        ring_.setValue(0.0);  // deselecting jumps to the plain look
    } else if (!animate || reducedMotion()) {
        ring_.setValue(1.0);
    } else {
        ring_.forward(0.0);
        ensureTicking();
    }
    queue_draw();
}

void AppContextualActionButton::setAccent(Argb accent) {
    if (accent != accent_) {
        accent_ = accent;
        queue_draw();
    }
}

void AppContextualActionButton::setIcon(AppIcon icon) {
    if (icon != icon_) {
        icon_ = icon;
        queue_draw();
    }
}

// An empty painter brings the icon back.
void AppContextualActionButton::setGlyphPainter(GlyphPainter painter) {
    glyphPainter_ = std::move(painter);
    queue_draw();
}

void AppContextualActionButton::paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, double x,
                                           double size, Argb colour) {
    if (glyphPainter_) {
        cr->save();
        // One offset serves both axes because the glyph's box is centred in a square. The painter
        // can draw from 0,0, and the restore undoes the shift.
        cr->translate(x, x);
        glyphPainter_(cr, size, colour);
        cr->restore();
    } else {
        paintAppIcon(*this, cr, icon_, x, x, size, colour);
    }
}

void AppContextualActionButton::setFillColor(std::optional<Argb> fill) {
    fill_ = fill;
    queue_draw();
}

void AppContextualActionButton::setIconGradient(std::optional<Gradient> gradient) {
    iconGradient_ = std::move(gradient);
    queue_draw();
}

void AppContextualActionButton::setTileWidth(std::optional<double> width) {
    // The grid sends the width to its buttons on each relayout, so an unchanged value must not
    // queue another resize.
    if (width != tileWidth_) {
        tileWidth_ = width;
        queue_resize();
    }
}

void AppContextualActionButton::tap() {
    if (onPressed_) {
        // Called through a copy, since the action may replace onPressed_ while it runs.
        auto action = onPressed_;
        action();
    }
}

void AppContextualActionButton::setPressed(bool pressed) {
    // Leave and release call this even when nothing is pressed, and stopping here keeps them from
    // starting the animation again.
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    if (reducedMotion()) {
        // With reduced motion the disc does not shrink at all.
        press_.setValue(0.0);
    } else if (pressed) {
        press_.forward();
    } else {
        press_.reverse();
    }
    ensureTicking();
    queue_draw();
}

bool AppContextualActionButton::on_button_press_event(GdkEventButton* event) {
    if (event->button == 1 && enabled()) {
        setPressed(true);
    }
    return true;
}

bool AppContextualActionButton::on_button_release_event(GdkEventButton* event) {
    // Where the pointer is let go decides, not pressed_. After a press GTK keeps sending events
    // here even with the pointer outside, so the position can be negative or past the size. In a
    // button 80 wide, x = 79.5 counts as inside and 80 does not.
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                        event->y < get_allocated_height();
    setPressed(false);
    if (event->button == 1 && inside) {
        tap();
    }
    return true;
}

bool AppContextualActionButton::on_leave_notify_event(GdkEventCrossing* /*event*/) {
    setPressed(false);
    return false;
}

void AppContextualActionButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural =
        static_cast<int>(std::ceil(tileWidth_.value_or(kContextualButtonDefaultWidth)));
}

void AppContextualActionButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    const double width = tileWidth_.value_or(kContextualButtonDefaultWidth);
    // Measured with the selected weight whatever the state, so a bolder label that needs another
    // line already has its room and selecting does not change the height.
    const double label =
        measureText(*const_cast<AppContextualActionButton*>(this), label_, labelSpec(width, true))
            .height;
    // With a disc of 56 and a label 28 high this is 4 + 56 + 9 + 28 = 97. on_draw puts the disc at
    // 2 and the label at 67, so the label ends at 95 with 2 left below.
    minimum = natural = static_cast<int>(std::ceil(2 * kInset + size_ + kGapUnderDisc + label));
}

// Paints the ring in the disc's own coordinates, 0 to size_, at selection progress `p`. An
// unselected button gets just the plain track. A selected one gets a faint track, the growing arc
// with its bright head, a blurred pulse and a thin ring on top.
void AppContextualActionButton::paintRing(const Cairo::RefPtr<Cairo::Context>& cr,
                                          const ContextualButtonColors& c, double p) {
    using namespace ContextualRing;
    const double inset = 2.4;
    // A disc of 56 gives a side of 51.2 and a radius of 25.6, so the ring lies just inside the
    // edge.
    const double side = size_ - 2 * inset;
    const double cx = size_ / 2, cy = size_ / 2;
    const double r = side / 2;
    cr->set_line_width(1.2);
    cr->arc(cx, cy, r, 0, 2 * kPi);
    cairo::setColor(cr, selected_ ? withOpacity(c.accent, 0.28) : withOpacity(c.track, 0.95));
    cr->stroke();
    if (!selected_) {
        return;
    }
    const double settled = settle(p);
    // Once the circle is practically closed the arc and its head are left out, and the thin ring
    // drawn last remains.
    if (settled < 0.999) {
        cr->set_line_width(2.4);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        // Cairo's angles start at three o'clock and grow clockwise here, so -kPi / 2 is the top.
        // With `settled` at 0.25 the arc ends at angle 0, a quarter of the way round.
        cr->arc(cx, cy, r, -kPi / 2, -kPi / 2 + settled * 2 * kPi);
        cairo::setColor(cr, withOpacity(c.accent, 0.94));
        cr->stroke();
        const double head = settled * 2 * kPi - kPi / 2;
        const double hx = cx + r * std::cos(head), hy = cy + r * std::sin(head);
        // The head's radius is 1.7 without glow and 2.95 with a glow of 1.
        const double hr = 1.25 * glow(p) + 1.7;
        cairo::paintBlurred(cr, {hx - hr, hy - hr, 2 * hr, 2 * hr}, 3.2,
                            [&](const Cairo::RefPtr<Cairo::Context>& b) {
                                cairo::setColor(b, withOpacity(c.accent, 0.85 + 0.15 * glow(p)));
                                b->arc(hx, hy, hr, 0, 2 * kPi);
                                b->fill();
                            });
    }
    const double pu = pulse(p);
    if (pu > 0) {
        // The line is 3.6 wide at a pulse of 1. The box reaches a whole width beyond the radius,
        // though only half the line lies outside it.
        const double width = 1.8 + 1.8 * pu;
        cairo::paintBlurred(cr, {cx - r - width, cy - r - width, 2 * (r + width), 2 * (r + width)},
                            2, [&](const Cairo::RefPtr<Cairo::Context>& b) {
                                b->set_line_width(width);
                                b->arc(cx, cy, r, 0, 2 * kPi);
                                cairo::setColor(b, withOpacity(c.accent, 0.18 + 0.46 * pu));
                                b->stroke();
                            });
    }
    cr->set_line_width(1.2);
    cr->arc(cx, cy, r, 0, 2 * kPi);
    // Opacity goes from 0.16 at rest to 0.28 at a pulse of 1.
    cairo::setColor(cr, withOpacity(c.accent, 0.16 + 0.12 * pu));
    cr->stroke();
}

bool AppContextualActionButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    using namespace ContextualRing;
    const double w = get_allocated_width();
    const ContextualButtonColors c =
        contextualButtonColors(theme().scheme, accent_, enabled(), selected_, fill_);
    // Progress counts only while selected. Otherwise it is 0 and the effects take their starting
    // values.
    const double v = selected_ ? ring_.value() : 0.0;
    // A full press shrinks the disc by 6 percent, so 56 becomes 52.64.
    const double scale = 1.0 - 0.06 * curves::easeOutCubic(press_.value());
    const double discX = (w - size_) / 2, discY = kInset;
    cr->save();
    // The scale works about the disc's centre and covers the disc, ring and glyph. The label comes
    // after the restore and stays still.
    cr->translate(discX + size_ / 2, discY + size_ / 2);
    cr->scale(scale, scale);
    cr->translate(-size_ / 2, -size_ / 2);
    // Disc.
    cr->arc(size_ / 2, size_ / 2, size_ / 2 - 0.5, 0, 2 * kPi);
    // Fill and outline are mixed by the same flash value, so they change together. The path is
    // kept after the fill for the outline.
    cairo::setColor(cr, lerpColor(c.fill, c.selectedFill, flash(v)));
    cr->fill_preserve();
    cairo::setColor(cr, lerpColor(withOpacity(theme().scheme.outlineVariant, 0.26),
                                  withOpacity(c.accent, 0.42), flash(v)));
    cr->set_line_width(1);
    cr->stroke();
    paintRing(cr, c, v);
    // Glyph core with its halo.
    const double core = 0.47 * size_;
    const double h = halo(v);
    if (selected_) {
        cairo::boxShadow(cr, (size_ - core) / 2, (size_ - core) / 2, core, core, core / 2,
                         withOpacity(c.accent, 0.55 * h), 0, 0, 16 * h + 10, 1.2 * h + 0.3);
    }
    const double glyph = 0.36 * size_ * (1 + bump(v));
    // Worked out from the bumped size, so the glyph grows about its centre. In a disc of 56 it is
    // 20.16 wide at 17.92 without a bump.
    const double gx = (size_ - glyph) / 2;
    if (iconGradient_ && enabled()) {
        // The glyph in white, then the gradient through its alpha.
        cr->push_group();
        paintGlyph(cr, gx, glyph, kWhite);
        // IN keeps the gradient only where the glyph has been painted. It acts on the group alone.
        // Straight on the context it would also wipe out the disc and ring around the glyph.
        cr->set_operator(Cairo::OPERATOR_IN);
        cr->set_source(cairo::linearGradient(gx, gx, gx + glyph, gx + glyph, *iconGradient_));
        cr->paint();
        // Ending the group brings back the operator from before it, so the next paint lays the
        // coloured glyph over the disc in the normal way.
        cr->pop_group_to_source();
        cr->paint();
    } else {
        paintGlyph(cr, gx, glyph, c.glyph);
    }
    cr->restore();
    drawText(*this, cr, label_, labelSpec(w, selected_), c.label, w / 2,
             discY + size_ + kGapUnderDisc, TextAnchor::topCenter);
    if (has_visible_focus()) {
        // The keyboard's place: a ring just inside the disc's edge in the accent. A fresh path:
        // the label's text leaves a current point that would join the ring with a stray line.
        cr->begin_new_path();
        // On a disc of 56 the radius is 26.5 and the 2-wide line covers 25.5 to 27.5, inside the
        // edge at 28.
        cr->arc(discX + size_ / 2, discY + size_ / 2, size_ / 2 - 1.5, 0, 2 * kPi);
        cairo::setColor(cr, withOpacity(c.accent, 0.7));
        cr->set_line_width(2);
        cr->stroke();
    }
    return true;
}

// ---- Grid ----------------------------------------------------------------------------------

AppContextualActionGrid::AppContextualActionGrid(ContextualGridSpec spec) : spec_(spec) {
    set_column_spacing(static_cast<guint>(spec.spacing));
    set_row_spacing(static_cast<guint>(spec.runSpacing));
    // GTK takes margins off before it allocates, so the width the grid lays out with is already
    // the room inside them.
    set_margin_start(16);
    set_margin_top(16);
    set_margin_end(16);
    set_margin_bottom(18);
}

// Swaps the buttons shown. The grid keeps plain pointers, and the old buttons are removed through
// them, so they must still exist at the next call.
void AppContextualActionGrid::setActions(std::vector<AppContextualActionButton*> actions) {
    for (auto* a : actions_) {
        remove(*a);
    }
    actions_ = std::move(actions);
    // No real layout has 0 columns, so relayout() sees a change and attaches the new buttons even
    // when the column count stays the same.
    layout_ = {0, 0};
    // Before the first allocation there is no useful width, and on_size_allocate corrects the
    // layout later. The 1 keeps the width positive.
    relayout(contextualGridLayout(std::max(get_allocated_width(), 1), spec_));
}

// Gives each button its tile width, and moves buttons only when the column count changed.
// `columns` must not be 0, as it divides the index.
void AppContextualActionGrid::relayout(ContextualGridLayout layout) {
    const bool reattach = layout.columns != layout_.columns;
    layout_ = layout;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        AppContextualActionButton* a = actions_[i];
        a->setTileWidth(layout.tileWidth);
        if (reattach) {
            // GTK does not attach a widget that already has a parent, so a button leaves its old
            // cell first. A new one has no parent yet.
            if (a->get_parent() == this) {
                remove(*a);
            }
            // Fills row by row: with 3 columns the button at index 5 goes to column 2 of row 1.
            attach(*a, static_cast<int>(i % layout.columns), static_cast<int>(i / layout.columns));
            a->show();
        }
    }
}

void AppContextualActionGrid::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Grid::on_size_allocate(allocation);
    const ContextualGridLayout next = contextualGridLayout(allocation.get_width(), spec_);
    // Changing the tiles leads to another allocation. The comparison ends that cycle once the
    // width gives the layout already in use.
    if (next.columns != layout_.columns || next.tileWidth != layout_.tileWidth) {
        // Outside the allocation pass: changing children inside it would be ignored.
        Glib::signal_idle().connect_once(
            sigc::bind(sigc::mem_fun(*this, &AppContextualActionGrid::relayout), next));
    }
}

// ---- Panel ---------------------------------------------------------------------------------

AppContextualMenuPanel::AppContextualMenuPanel(std::vector<Gtk::Widget*> header,
                                               AppContextualActionGrid& grid, Gtk::Widget* footer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_app_paintable(true);
    // Header and footer keep clear of the rounded border.
    const auto inset = [](Gtk::Widget& w) {
        w.set_margin_start(kPanelTextInsetH);
        w.set_margin_end(kPanelTextInsetH);
        w.set_margin_top(kPanelTextInsetV);
        w.set_margin_bottom(kPanelTextInsetV);
    };
    // A divider follows each header, so the last one parts the headers from the grid. The panel
    // owns the dividers, not the headers, grid or footer.
    for (Gtk::Widget* h : header) {
        inset(*h);
        pack_start(*h, Gtk::PACK_SHRINK);
        auto& divider = dividers_.emplace_back(std::make_unique<Gtk::Separator>());
        pack_start(*divider, Gtk::PACK_SHRINK);
    }
    // No sideways scrolling, so the panel is at least as wide as the grid needs. Height may fall
    // short, and then the grid scrolls.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_NONE);
    // The panel asks for the grid's full height where there is room, instead of the small default
    // of a scrolled window.
    scroller_.set_propagate_natural_height(true);
    scroller_.add(grid);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    // Without a footer its divider is left out too, so no line ends the panel.
    if (footer != nullptr) {
        auto& divider = dividers_.emplace_back(std::make_unique<Gtk::Separator>());
        pack_start(*divider, Gtk::PACK_SHRINK);
        inset(*footer);
        pack_start(*footer, Gtk::PACK_SHRINK);
    }
    // A member-function slot: sigc drops it when the panel goes.
    themeConnection_ = ThemeRuntime::instance().signalChanged().connect(
        sigc::mem_fun(*this, &AppContextualMenuPanel::queue_draw));
}

bool AppContextualMenuPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const ColorScheme& s = ThemeRuntime::instance().drawn().scheme;
    constexpr double kRadius = 18;
    // No drop shadow: the face fills the view, and a shadow cut off at the view's edges would
    // show only as a square backing in the corners around the rounded face.
    cr->save();
    cairo::roundedRect(cr, 0, 0, w, h, kRadius);
    cairo::setColor(cr, s.surface);
    cr->fill_preserve();
    // Keeps the children inside the rounded shape, so a header or scrolled button cannot paint
    // over the corners.
    cr->clip();
    Gtk::Box::on_draw(cr);
    cr->restore();
    // clip() used up the first path, so the border needs its own. It is drawn after the children
    // and outside the clip, which keeps it whole and on top.
    cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, kRadius);
    cairo::setColor(cr, withOpacity(s.outlineVariant, 0.45));
    cr->set_line_width(1);
    cr->stroke();
    return true;
}

}  // namespace kestrova::design
