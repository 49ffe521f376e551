/*
 * Draws the icon button, the row around such buttons and the app bar. The button's input handlers
 * only change flags such as pressed, hovered and selected. The look is worked out from those flags
 * at draw time, and two animations smooth the change of scale and fill. A change that can alter
 * the scale goes through animateScale(), and the others just ask for a redraw or a new size. A
 * floating row tells its buttons that they are in a group and paints the shared background beneath
 * them.
 */
#include "design/widgets/chrome_widgets.h"

#include <atkmm/object.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/marks.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

AppTransparentIconButton::AppTransparentIconButton(AppIcon icon, std::string semanticLabel,
                                                   std::string tooltip)
    : icon_(icon) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    // Reachable with Tab; a click does not take the focus (the text it acts on keeps it).
    set_can_focus(true);
    set_focus_on_click(false);
    // The visible focus ring is part of on_draw, so gaining or losing the focus needs a redraw.
    // Returning false lets GTK's own focus handling run too.
    signal_focus_in_event().connect([this](GdkEventFocus*) {
        queue_draw();
        return false;
    });
    signal_focus_out_event().connect([this](GdkEventFocus*) {
        queue_draw();
        return false;
    });
    signal_state_flags_changed().connect(
        sigc::mem_fun(*this, &AppTransparentIconButton::onStateFlagsChanged));
    set_tooltip_text(tooltip);
    get_accessible()->set_name(semanticLabel);
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    addController(scale_);
    addController(fill_);
}

void AppTransparentIconButton::tap() {
    if (enabled()) {
        // A copy is called because the action may itself call setOnPressed(), which would
        // otherwise replace the function while it is still running.
        auto action = onPressed_;
        action();
    }
}

bool AppTransparentIconButton::on_key_press_event(GdkEventKey* event) {
    if (isPressKey(event->keyval)) {
        // The key counts as handled even when the button is disabled and tap() does nothing, so it
        // does not travel on to the parent.
        tap();
        return true;
    }
    return DrawnView::on_key_press_event(event);
}

void AppTransparentIconButton::onStateFlagsChanged(Gtk::StateFlags previous) {
    // XOR leaves the bits that differ between the old and new flags, so a change of focus or
    // prelight alone stops here and only a switch of sensitivity goes on.
    if (((previous ^ get_state_flags()) & Gtk::STATE_FLAG_INSENSITIVE) != Gtk::StateFlags(0)) {
        // Turned off mid-press: it springs back and shows the disabled colour.
        if (!enabled()) {
            pressed_ = false;
            hovered_ = false;
        }
        animateScale();
        queue_draw();
    }
}

// Worked out afresh on each call, because density and reduced motion can change while the button
// lives. The size request and on_draw both read it, so they agree on the square.
IconButtonMetrics AppTransparentIconButton::metrics() const {
    return iconButtonMetrics(size_, inGroup_, ThemeRuntime::densityOf(*this),
                             ThemeRuntime::reducedMotion());
}

double AppTransparentIconButton::scaleTarget() const {
    return iconButtonScale(enabled(), pressed_, selected_, ThemeRuntime::reducedMotion());
}

void AppTransparentIconButton::animateScale() {
    const double target = scaleTarget();
    if (target == scaleTo_) {
        return;
    }
    // Read before either end is overwritten, with the same formula on_draw uses, so the new run
    // begins at the scale last shown.
    const double now = scaleFrom_ + (scaleTo_ - scaleFrom_) * curves::easeOutCubic(scale_.value());
    scaleFrom_ = now;
    scaleTo_ = target;
    if (reducedMotion()) {
        scale_.setValue(1.0);
        // With both ends at the target the formula gives the target at any progress.
        scaleFrom_ = target;
    } else {
        scale_.forward(0.0);
    }
    ensureTicking();
    queue_draw();
}

// An empty function disables the button. A press under way is dropped with it, so the coming
// release runs nothing.
void AppTransparentIconButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    if (!onPressed_) {
        pressed_ = false;
    }
    animateScale();
    queue_draw();
}

void AppTransparentIconButton::setColor(std::optional<Argb> color,
                                        std::optional<Argb> disabledColor) {
    if (color == color_ && disabledColor == disabledColor_) {
        return;  // callers set it on every state change; a redraw only when it differs
    }
    color_ = color;
    disabledColor_ = disabledColor;
    queue_draw();
}

void AppTransparentIconButton::setGlow(std::optional<Argb> color, double blur) {
    if (color == glow_ && blur == glowBlur_) {
        return;
    }
    glow_ = color;
    glowBlur_ = blur;
    queue_draw();
}

// Without a value the choice is left to iconButtonMetrics(). The side of the square may change,
// hence a new size request and not just a redraw.
void AppTransparentIconButton::setSize(std::optional<double> size) {
    size_ = size;
    queue_resize();
}

void AppTransparentIconButton::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    // Inside a group a selected button shows no fill of its own.
    const bool filled = selected_ && !inGroup_;
    if (filled != (fill_.value() > 0.5)) {
        filled ? fill_.forward() : fill_.reverse();
    }
    animateScale();
    ensureTicking();
}

// The fill jumps to its place here instead of animating. The metrics depend on the group as well,
// so the button must be measured again.
void AppTransparentIconButton::setInGroup(bool inGroup) {
    inGroup_ = inGroup;
    fill_.setValue(selected_ && !inGroup_ ? 1.0 : 0.0);
    queue_resize();
}

// Only the primary button starts a press, but the event is consumed whatever the button or state,
// so nothing behind the icon reacts to it.
bool AppTransparentIconButton::on_button_press_event(GdkEventButton* event) {
    if (event->button == 1 && enabled()) {
        pressed_ = true;
        animateScale();
    }
    return true;
}

bool AppTransparentIconButton::on_button_release_event(GdkEventButton* event) {
    // Kept before the flag is cleared. Leaving the button also clears the flag, so a press dragged
    // off and released elsewhere runs nothing. The press is over before the action starts.
    const bool wasPressed = pressed_;
    pressed_ = false;
    animateScale();
    if (event->button == 1 && wasPressed) {
        tap();
    }
    return true;
}

bool AppTransparentIconButton::on_enter_notify_event(GdkEventCrossing* /*event*/) {
    hovered_ = true;
    queue_draw();
    return false;
}

bool AppTransparentIconButton::on_leave_notify_event(GdkEventCrossing* /*event*/) {
    hovered_ = false;
    pressed_ = false;
    animateScale();
    queue_draw();
    return false;
}

void AppTransparentIconButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Rounded up to whole pixels, so a side of 36.4 asks for 37. on_draw centres the exact square
    // in whatever it is given.
    minimum = natural = static_cast<int>(std::ceil(metrics().side));
}

void AppTransparentIconButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(metrics().side));
}

bool AppTransparentIconButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const IconButtonMetrics m = metrics();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const InkTokens ink = theme().inkTokens();
    const double scale =
        scaleFrom_ + (scaleTo_ - scaleFrom_) * curves::easeOutCubic(scale_.value());
    cr->save();
    // Moves the origin to the middle, scales, then moves back by half a side, so the button
    // shrinks about its centre and not towards a corner.
    cr->translate(w / 2, h / 2);
    cr->scale(scale, scale);
    cr->translate(-m.side / 2, -m.side / 2);
    cairo::roundedRect(cr, 0, 0, m.side, m.side, m.cornerRadius);
    // Hovering gives the full fill at once, while selection fades it in through fill_. The larger
    // of the two wins, and a disabled button ignores the pointer.
    const double fill = std::max(fill_.value(), hovered_ && enabled() ? 1.0 : 0.0);
    // The token's own opacity is multiplied by the fill, so the fade ends at that opacity and not
    // at solid colour.
    cairo::setColor(cr, withOpacity(ink.hoverFill, opacityOf(ink.hoverFill) * fill));
    cr->fill();
    const Argb color = iconButtonColor(theme().scheme, enabled(), color_, disabledColor_);
    const double inset = (m.side - m.iconSize) / 2;
    if (glow_ && enabled()) {
        // As a CSS shadow: sigma is half the blur radius; the room is three sigmas each way.
        const double sigma = glowBlur_ / 2;
        // With the default blur of 10, sigma is 5 and the room 15 on each side of the icon.
        const double room = 3 * sigma;
        cairo::paintBlurred(
            cr, {inset - room, inset - room, m.iconSize + 2 * room, m.iconSize + 2 * room}, sigma,
            [&](const Cairo::RefPtr<Cairo::Context>& glowCr) {
                paintAppIcon(*this, glowCr, icon_, inset, inset, m.iconSize, *glow_);
            });
    }
    paintAppIcon(*this, cr, icon_, inset, inset, m.iconSize, color);
    // The scale ends here, so the focus ring below keeps its size and line width while the button
    // is pressed.
    cr->restore();
    if (has_visible_focus()) {
        // The keyboard's place: a ring just inside the square in the theme's primary colour.
        const double x = (w - m.side) / 2, y = (h - m.side) / 2;
        cairo::roundedRect(cr, x + 1, y + 1, m.side - 2, m.side - 2,
                           std::max(0.0, m.cornerRadius - 1));
        cairo::setColor(cr, withOpacity(theme().scheme.primary, 0.7));
        cr->set_line_width(2);
        cr->stroke();
    }
    return true;
}

// ---- Row -----------------------------------------------------------------------------------

namespace {

// A thin upright line between two buttons of a floating row. It is centred, so it keeps its
// requested height when the row is taller.
class GroupDivider : public DrawnView {
  public:
    explicit GroupDivider(double height) {
        set_size_request(1, static_cast<int>(std::ceil(height)));
        set_valign(Gtk::ALIGN_CENTER);
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cairo::setColor(cr, withOpacity(theme().scheme.onSurface, 0.08));
        // Half a unit wide in the middle of a column one unit wide, which leaves 0.25 free on each
        // side.
        cr->rectangle(0.25, 0, 0.5, get_allocated_height());
        cr->fill();
        return true;
    }
};

}  // namespace

AppTransparentIconButtonRow::AppTransparentIconButtonRow(
    std::vector<AppTransparentIconButton*> children, bool floating,
    std::optional<double> buttonSize, std::optional<Argb> borderColor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, floating ? 0 : 2),
      floating_(floating),
      buttonSize_(buttonSize),
      borderColor_(borderColor) {
    set_app_paintable(true);
    set_halign(Gtk::ALIGN_START);
    const double s = buttonSize.value_or(40);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (floating && i > 0) {
            // A button size of 40 gives 18.4, which the divider rounds up to 19. The row owns its
            // dividers, while the buttons come from the caller.
            auto& divider = dividers_.emplace_back(std::make_unique<GroupDivider>(0.46 * s));
            pack_start(*divider, Gtk::PACK_SHRINK);
        }
        children[i]->setInGroup(floating);
        pack_start(*children[i], Gtk::PACK_SHRINK);
    }
    ThemeRuntime::instance().signalChanged().connect(
        sigc::mem_fun(*this, &AppTransparentIconButtonRow::queue_draw));
}

// dividers_ is destroyed before the Gtk::Box base, so each divider leaves the box while the box
// still stands.
AppTransparentIconButtonRow::~AppTransparentIconButtonRow() = default;

bool AppTransparentIconButtonRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (floating_ && !get_children().empty()) {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const FloatingGroupStyle g =
            floatingGroupStyle(ThemeRuntime::instance().drawn().scheme, buttonSize_, borderColor_);
        // The half-unit offset puts the 1-wide border on pixel centres, which keeps it sharp. The
        // children are drawn last, on top of the background.
        cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, g.radius);
        cairo::setColor(cr, g.fill);
        cr->fill_preserve();
        cairo::setColor(cr, g.border);
        cr->set_line_width(1);
        cr->stroke();
    }
    return Gtk::Box::on_draw(cr);
}

// ---- App bar -------------------------------------------------------------------------------

TranslucentAppBar::TranslucentAppBar(std::optional<double> toolbarHeight, int spacing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, spacing),
      height_(toolbarHeight.value_or(kTranslucentAppBarHeight)) {
    actions_.set_spacing(spacing);
    set_app_paintable(true);
    // The -1 leaves the width to GTK and only the height is asked for.
    set_size_request(-1, static_cast<int>(height_));
    actions_.set_valign(Gtk::ALIGN_CENTER);
    pack_end(actions_, Gtk::PACK_SHRINK);
}

void TranslucentAppBar::setTitle(Gtk::Widget& title) {
    title.set_valign(Gtk::ALIGN_CENTER);
    title.set_halign(Gtk::ALIGN_START);
    pack_start(title, Gtk::PACK_EXPAND_WIDGET);
}

void TranslucentAppBar::addAction(Gtk::Widget& action) {
    // Actions stand in the order they are added, inside a box packed at the end of the bar.
    actions_.pack_start(action, Gtk::PACK_SHRINK);
}

bool TranslucentAppBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Content scrolls visibly beneath the bar, except when the desktop asks for high contrast.
    auto settings = Gtk::Settings::get_default();
    // A search for part of the name, so variants such as HighContrastInverse match too. In other
    // themes the bar paints no background.
    const bool highContrast = settings && settings->property_gtk_theme_name().get_value().find(
                                              "HighContrast") != Glib::ustring::npos;
    if (highContrast) {
        const ColorScheme& s = ThemeRuntime::instance().drawn().scheme;
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        cairo::setColor(cr, s.surface);
        cr->paint();
        cairo::setColor(cr, s.outline);
        cr->rectangle(0, h - 1, w, 1);
        cr->fill();
    }
    return Gtk::Box::on_draw(cr);
}

}  // namespace kestrova::design
