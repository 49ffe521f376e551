#include "features/settings_screen/ui/shell/settings_list.h"

#include <glibmm/markup.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/text/whitespace.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::settings {

namespace {

constexpr double kDimmedOpacity = 0.55;

}  // namespace

SettingsCard::SettingsCard(double radius, double fillOpacity)
    : radius_(radius), fillOpacity_(fillOpacity) {
    set_visible_window(false);
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
}

SettingsCard::~SettingsCard() {
    themeConnection_.disconnect();
}

bool SettingsCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius_);
    design::cairo::setColor(cr, design::withOpacity(scheme.surfaceContainerHigh, fillOpacity_));
    cr->fill_preserve();
    design::cairo::setColor(cr, design::withOpacity(scheme.outlineVariant, 0.22));
    cr->set_line_width(1);
    cr->stroke();
    return Gtk::EventBox::on_draw(cr);
}

SettingsListRow::SettingsListRow(Options options) : options_(std::move(options)) {
    set_visible_window(false);
    set_can_focus(enabled());
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    row_.set_margin_start(16);
    row_.set_margin_end(14);
    row_.set_margin_top(12);
    row_.set_margin_bottom(12);
    if (!options_.iconName.empty()) {
        icon_.set_from_icon_name(options_.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        icon_.set_pixel_size(20);
        icon_.set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(icon_, Gtk::PACK_SHRINK);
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
    subtitle_.get_style_context()->add_class("dim-label");
    // A blank subtitle stays hidden when the page around it is shown all at once.
    subtitle_.set_no_show_all(true);
    column_.set_valign(Gtk::ALIGN_CENTER);
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    column_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    row_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    if (options_.trailing != nullptr) {
        options_.trailing->set_valign(Gtk::ALIGN_CENTER);
        row_.pack_end(*Gtk::manage(options_.trailing), Gtk::PACK_SHRINK);
    } else {
        auto* chevron = Gtk::make_managed<Gtk::Image>();
        chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
        chevron->get_style_context()->add_class("dim-label");
        row_.pack_end(*chevron, Gtk::PACK_SHRINK);
    }
    if (options_.accent) {
        const auto rgba = design::toRgba(*options_.accent);
        Gdk::RGBA color;
        color.set_rgba(rgba.r, rgba.g, rgba.b, rgba.a);
        title_.override_color(color);
        icon_.override_color(color);
    }
    add(row_);
    setSubtitle(options_.subtitle);
    set_opacity(enabled() ? 1.0 : kDimmedOpacity);
    set_name("settings-row");
    set_tooltip_text(options_.title);
    show_all();
    setSubtitle(options_.subtitle);
}

void SettingsListRow::setSubtitle(const std::string& subtitle) {
    options_.subtitle = subtitle;
    subtitle_.set_text(subtitle);
    subtitle_.set_visible(!text::trim(subtitle).empty());
}

void SettingsListRow::activate() {
    if (options_.onPressed) {
        // A copy: the action may rebuild the list that owns this row.
        auto action = options_.onPressed;
        action();
    }
}

bool SettingsListRow::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        activate();
        return true;
    }
    return false;
}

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
    if (!text::trim(title).empty()) {
        auto* label = Gtk::make_managed<Gtk::Label>(title);
        label->set_xalign(0);
        label->get_style_context()->add_class("dim-label");
        pack_start(*label, Gtk::PACK_SHRINK);
    }
    card_.add(column_);
    pack_start(card_, Gtk::PACK_SHRINK);
    show_all();
}

SettingsListRow& SettingsListSection::addRow(SettingsListRow::Options options) {
    auto* row = Gtk::make_managed<SettingsListRow>(std::move(options));
    addWidget(*row);
    return *row;
}

void SettingsListSection::addWidget(Gtk::Widget& widget) {
    // A widget that shows and hides itself (no-show-all) keeps its own visibility, and its
    // separator follows it, so a hidden row leaves no stray line.
    const bool ownVisibility = widget.get_no_show_all();
    if (rows_ > 0) {
        auto* separator = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
        separator->set_opacity(0.5);
        column_.pack_start(*separator, Gtk::PACK_SHRINK);
        if (ownVisibility) {
            separator->set_no_show_all(true);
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
    label->set_markup("<span weight=\"bold\"" +
                      std::string(smaller ? " size=\"small\"" : " size=\"large\"") + ">" +
                      Glib::Markup::escape_text(text) + "</span>");
    label->set_xalign(0);
    label->show();
    return label;
}

}  // namespace kestrova::settings
