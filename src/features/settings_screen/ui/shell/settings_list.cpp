/*
 * Builds the rows, cards and headings that settings pages are put together from. A section holds
 * one card, whose column stacks rows with a faint line between neighbours; a list row turns a
 * click or key press into its stored action, while a switch row reports its new value to a
 * callback. The drawn theme is a shared state: cards, chevrons, list rows and sections listen for
 * its changes to repaint or restyle, and drop that connection in their destructors because the
 * handlers hold a bare pointer to the widget. Child widgets mostly belong to the container they
 * are packed into.
 */
#include "features/settings_screen/ui/shell/settings_list.h"

#include <glibmm/markup.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/text/whitespace.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "design/widgets/view_styling.h"

namespace kestrova::settings {

namespace {

// Applied to the whole row, icon and trailing view included, when it is not enabled.
constexpr double kDimmedOpacity = 0.55;
// Where a row's text starts (its padding, icon and gap): the line between rows starts there.
constexpr double kDividerIndent = 50;

// Read afresh on every use, so a restyle or redraw picks up the theme of that moment.
const design::AppThemeData& drawnTheme() {
    return design::ThemeRuntime::instance().drawn();
}

// The label's text in `color`, at the size and weight of the theme's `role` (or `weight`).
void setTextLook(Gtk::Label& label, design::Argb color, design::TextRole role,
                 std::optional<int> weight = std::nullopt) {
    design::LabelLook look = design::lookOf(role, color);
    look.weight = weight.value_or(look.weight);
    design::applyLook(label, look);
}

using design::setTintedIcon;

// The line between two rows of a section: half a pixel of the text colour, faint, from where
// the rows' text starts to the card's end.
class SectionDivider : public Gtk::Separator {
  public:
    // One pixel of height is reserved although the line drawn is thinner; the width is left to the
    // column.
    SectionDivider() : Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL) { set_size_request(-1, 1); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
        // In a 300 pixel wide card the line runs from 50 to 300, or from 0 to 250 in a
        // right-to-left layout. At a width of 50 or less there is nothing to draw.
        const double start = rtl ? 0 : kDividerIndent;
        const double end = rtl ? w - kDividerIndent : w;
        if (end > start) {
            design::cairo::setColor(cr, design::withOpacity(drawnTheme().scheme.onSurface, 0.08));
            // With the requested height of 1 the line sits centred, from 0.25 to 0.75.
            cr->rectangle(start, (h - 0.5) / 2, end - start, 0.5);
            cr->fill();
        }
        return true;
    }
};

}  // namespace

SettingsCard::SettingsCard(double radius, double fillOpacity, SettingsCardFill fill)
    : radius_(radius), fillOpacity_(fillOpacity), fill_(fill) {
    // Without a window of its own the card paints straight onto its parent's, so whatever lies
    // behind shows through the rounded corners and the translucent fill.
    set_visible_window(false);
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
}

SettingsCard::~SettingsCard() {
    themeConnection_.disconnect();
}

// Paints the background first and then lets the base class draw the children, so they end up on
// top. The section fill has no outline; the other fill gets a border.
bool SettingsCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    if (fill_ == SettingsCardFill::section) {
        design::cairo::roundedRect(cr, 0, 0, w, h, radius_);
        // A dark scheme gets the stronger tint of the text colour over the surface. The fill
        // opacity applies to the surface only, before the tint is blended in.
        const double tint = scheme.isDark() ? 0.06 : 0.035;
        design::cairo::setColor(
            cr, design::alphaBlend(design::withOpacity(scheme.onSurface, tint),
                                   design::withOpacity(scheme.surface, fillOpacity_)));
        cr->fill();
        return Gtk::EventBox::on_draw(cr);
    }
    // Inset by half a pixel because a stroke is centred on its path: for a width of 200 the path
    // runs from 0.5 to 199.5, and the 1 pixel border covers exactly 0 to 200.
    design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius_);
    design::cairo::setColor(cr, design::withOpacity(scheme.surfaceContainerHigh, fillOpacity_));
    // Keeps the path, which the stroke below reuses for the border.
    cr->fill_preserve();
    design::cairo::setColor(cr, design::withOpacity(scheme.outlineVariant, 0.22));
    cr->set_line_width(1);
    cr->stroke();
    return Gtk::EventBox::on_draw(cr);
}

SettingsChevron::SettingsChevron(std::optional<design::Argb> accent) : accent_(accent) {
    set_valign(Gtk::ALIGN_CENTER);
    restyle();
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { restyle(); });
}

SettingsChevron::~SettingsChevron() {
    themeConnection_.disconnect();
}

void SettingsChevron::restyle() {
    // The icon is coloured when it is set, not when it is drawn, so a theme change has to set it
    // again.
    setTintedIcon(*this, "go-next-symbolic", 18,
                  design::withOpacity(accent_.value_or(drawnTheme().scheme.onSurface), 0.4));
}

// Lays out icon, text column and trailing view in that order, then applies the look, subtitle and
// action through the same methods that later updates use.
SettingsListRow::SettingsListRow(Options options) : options_(std::move(options)) {
    set_visible_window(false);
    // An event box without a visible window still receives input, but the button events have to be
    // asked for.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    row_.set_margin_start(16);
    row_.set_margin_end(16);
    row_.set_margin_top(14);
    row_.set_margin_bottom(14);
    // Without an icon name the icon is never packed and the column gets no start margin, so the
    // text begins at 16 rather than at 16 + 20 + 14 = 50.
    if (!options_.iconName.empty()) {
        icon_.set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(icon_, Gtk::PACK_SHRINK);
        column_.set_margin_start(14);
    }
    title_.set_text(options_.title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_lines(2);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.set_lines(4);
    subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    // A blank subtitle stays hidden when the page around it is shown all at once.
    subtitle_.set_no_show_all(true);
    column_.set_valign(Gtk::ALIGN_CENTER);
    // The gap before the trailing view or the chevron.
    column_.set_margin_end(8);
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    column_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    row_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    setTrailing(options_.trailing);
    restyle();
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { restyle(); });
    add(row_);
    setSubtitle(options_.subtitle);
    setOnPressed(std::move(options_.onPressed));
    set_name("settings-row");
    set_tooltip_text(options_.title);
    show_all();
    setSubtitle(options_.subtitle);
}

SettingsListRow::~SettingsListRow() {
    themeConnection_.disconnect();
}

// The icon in the accent (else the theme's primary colour), the texts in the accent (else the
// text colour), the subtitle fainter.
void SettingsListRow::restyle() {
    const auto& scheme = drawnTheme().scheme;
    const design::Argb text = options_.accent.value_or(scheme.onSurface);
    if (!options_.iconName.empty()) {
        setTintedIcon(icon_, options_.iconName, 20, options_.accent.value_or(scheme.primary));
    }
    setTextLook(title_, text, design::TextRole::bodyMedium);
    setTextLook(subtitle_, design::withOpacity(text, 0.6), design::TextRole::bodySmall);
}

void SettingsListRow::setSubtitle(const std::string& subtitle) {
    options_.subtitle = subtitle;
    subtitle_.set_text(subtitle);
    // Whitespace alone counts as blank, so the label takes no height. Visibility is set here by
    // hand because show_all skips this label.
    subtitle_.set_visible(!text::trim(subtitle).empty());
}

// The action is stored before enabled() is asked, so focus and opacity follow the new action. An
// empty function is allowed: activate() then does nothing.
void SettingsListRow::setOnPressed(std::function<void()> onPressed) {
    options_.onPressed = std::move(onPressed);
    set_can_focus(enabled());
    set_opacity(enabled() ? 1.0 : kDimmedOpacity);
}

// Swaps the view at the row's end; null puts the chevron back, in the row's accent. The old view
// is destroyed before the new one is packed, so the caller must hand in a different widget from
// the one shown. The row takes it over.
void SettingsListRow::setTrailing(Gtk::Widget* trailing) {
    if (trailing_ != nullptr) {
        gtk_widget_destroy(trailing_->gobj());  // a managed child only removed stays alive
    }
    options_.trailing = trailing;
    trailing_ = trailing != nullptr ? Gtk::manage(trailing)
                                    : Gtk::make_managed<SettingsChevron>(options_.accent);
    trailing_->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_end(*trailing_, Gtk::PACK_SHRINK);
    trailing_->show_all();
}

void SettingsListRow::activate() {
    if (options_.onPressed) {
        // A copy: the action may rebuild the list that owns this row.
        auto action = options_.onPressed;
        // The row itself may be gone once this returns, so nothing after it, here or in the event
        // handlers that call it, may touch a member.
        action();
    }
}

// Acts on release of the primary button and consumes it even when the row has no action. Other
// buttons are passed on.
bool SettingsListRow::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        activate();
        return true;
    }
    return false;
}

// Enter, keypad Enter and space do what a click does. Other keys go to the base class, which keeps
// focus movement and shortcuts working.
bool SettingsListRow::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_space) {
        activate();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

SettingsListSection::SettingsListSection(const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    // A blank title makes no label at all, so title_ stays null and the card stands alone.
    if (!text::trim(title).empty()) {
        title_ = Gtk::make_managed<Gtk::Label>(title);
        title_->set_xalign(0);
        title_->set_margin_start(16);
        pack_start(*title_, Gtk::PACK_SHRINK);
    }
    card_.add(column_);
    pack_start(card_, Gtk::PACK_SHRINK);
    const auto restyle = [this] {
        if (title_ != nullptr) {
            setTextLook(*title_, design::withOpacity(drawnTheme().scheme.onSurface, 0.55),
                        design::TextRole::labelMedium, 500);
        }
        // The divider lines have no theme connection of their own; redrawing the section repaints
        // them in the new colours.
        queue_draw();
    };
    restyle();
    themeConnection_ = design::ThemeRuntime::instance().signalChanged().connect(restyle);
    show_all();
}

SettingsListSection::~SettingsListSection() {
    themeConnection_.disconnect();
}

// The column owns the new row; the reference is good only as long as the row stays in this
// section.
SettingsListRow& SettingsListSection::addRow(SettingsListRow::Options options) {
    auto* row = Gtk::make_managed<SettingsListRow>(std::move(options));
    addWidget(*row);
    return *row;
}

void SettingsListSection::addWidget(Gtk::Widget& widget) {
    // A widget that shows and hides itself (no-show-all) keeps its own visibility, and its
    // separator follows it, so a hidden row leaves no stray line.
    const bool ownVisibility = widget.get_no_show_all();
    // The line goes in ahead of every widget but the first, so three rows get two lines.
    if (rows_ > 0) {
        auto* separator = Gtk::make_managed<SectionDivider>();
        column_.pack_start(*separator, Gtk::PACK_SHRINK);
        if (ownVisibility) {
            separator->set_no_show_all(true);
            // The signal below reports only later changes, so the starting state is copied here.
            separator->set_visible(widget.get_visible());
            // Tracked by the separator: the list tears down its children in order, and the
            // widget is hidden while it goes, after its separator has gone.
            GtkWidget* own = widget.gobj();
            widget.property_visible().signal_changed().connect(sigc::track_obj(
                [separator, own] { separator->set_visible(gtk_widget_get_visible(own)); },
                *separator));
        } else {
            separator->show();
        }
    }
    column_.pack_start(*Gtk::manage(&widget), Gtk::PACK_SHRINK);
    if (!ownVisibility) {
        widget.show();
    }
    ++rows_;
}

// The texts and icon take their colours from the widget stylesheet rather than from the drawn
// theme, which is why this row keeps no theme connection.
SettingsSwitchRow::SettingsSwitchRow(const std::string& title, const std::string& subtitle,
                                     bool value, std::function<void(bool)> onToggled,
                                     const std::string& iconName)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14), titleText_(title) {
    set_margin_start(16);
    set_margin_end(14);
    set_margin_top(10);
    set_margin_bottom(10);
    set_name("settings-switch-row");
    if (!iconName.empty()) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        icon->set_pixel_size(20);
        pack_start(*icon, Gtk::PACK_SHRINK);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->set_line_wrap(true);
    column->pack_start(*t, Gtk::PACK_SHRINK);
    if (!text::trim(subtitle).empty()) {
        auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
        s->set_xalign(0);
        s->set_line_wrap(true);
        s->get_style_context()->add_class("dim-label");
        column->pack_start(*s, Gtk::PACK_SHRINK);
    }
    column->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    switch_ = Gtk::make_managed<Gtk::Switch>();
    // Set before the handler is connected, so building the row does not call onToggled. Any later
    // change does, whether it comes from the user or from code.
    switch_->set_active(value);
    switch_->set_valign(Gtk::ALIGN_CENTER);
    switch_->set_tooltip_text(title);
    switch_->property_active().signal_changed().connect([this, onToggled = std::move(onToggled)] {
        if (onToggled) {
            onToggled(switch_->get_active());
        }
    });
    pack_end(*switch_, Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Label* makeSettingsHeading(const std::string& text, bool smaller) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    // The text is escaped because it goes into markup: an ampersand as in "Data & backups" would
    // otherwise make the markup invalid. The caller packs the managed label into a container,
    // which then owns it.
    label->set_markup("<span weight=\"bold\"" +
                      std::string(smaller ? " size=\"small\"" : " size=\"large\"") + ">" +
                      Glib::Markup::escape_text(text) + "</span>");
    label->set_xalign(0);
    label->show();
    return label;
}

}  // namespace kestrova::settings
