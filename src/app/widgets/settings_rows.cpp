/*
 * Builds settings rows, sections and link cards from GTK boxes and paints their fills and hover
 * states by hand with Cairo. Pointer events update flags and queue a redraw, and on_draw() turns
 * the flags into a wash beneath the children. Clicks and keys both end in activate(), which runs
 * the stored callback. Rows and link cards recompute their colours when the theme signal fires,
 * while a section's card reads the theme at each draw. The section shares its list of row pointers
 * with that card, which places the dividers from the rows' allocations.
 */
#include "app/widgets/settings_rows.h"

#include <algorithm>

#include "app/widgets/view_styling.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::app {
namespace {

using design::Argb;
namespace dc = design::cairo;

const design::AppThemeData& drawnTheme() {
    return design::ThemeRuntime::instance().drawn();
}

bool isBlank(const std::string& text) {
    // An empty text counts as blank, because all_of is true for an empty range. Besides the space,
    // the range covers tab, line feed, vertical tab, form feed and carriage return.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The pressed and hovered wash of a pressable area (the ripple's resting states).
void paintWash(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius,
               bool hovered, bool pressed) {
    if (!hovered && !pressed) {
        return;
    }
    dc::roundedRect(cr, 0, 0, w, h, radius);
    // Pressed replaces hovered instead of adding to it: a row that is both gets 0.12, not 0.17.
    dc::setColor(cr, design::withOpacity(drawnTheme().scheme.onSurface, pressed ? 0.12 : 0.05));
    cr->fill();
}

}  // namespace

SettingsRow::SettingsRow(Options options) : options_(std::move(options)) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
    // Without a visible window the row draws straight onto its parent's, so the section's card
    // shows through and its clip applies here.
    set_visible_window(false);
    set_can_focus(enabled());
    // A disabled row stays sensitive, because GTK would pass insensitivity on to the trailing
    // widget. The dimming comes from restyle(), and the handlers check enabled() themselves.
    set_sensitive(true);
    row_.set_margin_start(16);
    row_.set_margin_end(16);
    row_.set_margin_top(14);
    row_.set_margin_bottom(14);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(icon_, Gtk::PACK_SHRINK);
    column_.set_margin_start(14);
    column_.set_margin_end(8);
    column_.set_valign(Gtk::ALIGN_CENTER);
    title_.set_text(options_.title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_lines(2);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_.set_text(options_.subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.set_lines(4);
    subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    column_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    row_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    if (options_.trailing != nullptr) {
        options_.trailing->set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(*options_.trailing, Gtk::PACK_SHRINK);
    } else {
        chevron_.set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(chevron_, Gtk::PACK_SHRINK);
    }
    add(row_);
    show_all_children();
    // Has to follow show_all_children(), which would show a blank subtitle again.
    subtitle_.set_visible(showsSubtitle());
    get_accessible()->set_name(options_.title);
    restyle();
    // The lambda holds a bare this that sigc++ can't track, so the connection is kept for the
    // destructor to cut.
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { restyle(); });
}

SettingsRow::~SettingsRow() {
    themeConnection_.disconnect();
}

bool SettingsRow::showsSubtitle() const {
    return !isBlank(options_.subtitle);
}

void SettingsRow::restyle() {
    const auto& scheme = drawnTheme().scheme;
    const double dim = enabled() ? 1.0 : 0.55;
    Argb text = options_.color.value_or(scheme.onSurface);
    Argb icon = options_.color.value_or(scheme.primary);
    // Dimming multiplies the colour's own opacity, so a custom colour at 0.5 ends at 0.275 on a
    // disabled row, not at 0.55.
    text = design::withOpacity(text, design::opacityOf(text) * dim);
    icon = design::withOpacity(icon, design::opacityOf(icon) * dim);
    setTintedIcon(icon_, options_.iconName, 20, icon);
    applyLook(title_, lookOf(design::TextRole::bodyMedium, text));
    // The subtitle ignores options_.color: it is onSurface at 0.6, or 0.33 when the row is
    // disabled.
    applyLook(subtitle_, lookOf(design::TextRole::bodySmall,
                                design::withOpacity(scheme.onSurface, 0.6 * dim)));
    // With a trailing widget the chevron was never packed into the row, so it needs no icon.
    if (options_.trailing == nullptr) {
        setTintedIcon(chevron_, "go-next-symbolic", 18, design::withOpacity(scheme.onSurface, 0.4));
    }
    queue_draw();
}

void SettingsRow::activate() {
    if (options_.onPressed) {
        options_.onPressed();
    }
}

bool SettingsRow::on_button_press_event(GdkEventButton* event) {
    if (enabled() && event->button == 1) {
        pressed_ = true;
        queue_draw();
    }
    // An enabled row consumes presses of other buttons as well, though they start nothing; a
    // disabled one lets the event travel on to its parents.
    return enabled();
}

bool SettingsRow::on_button_release_event(GdkEventButton* event) {
    // A click needs its press on this row. Leaving the row clears pressed_, so dragging out
    // cancels the click even if the pointer comes back before the release.
    if (!pressed_ || event->button != 1) {
        return false;
    }
    pressed_ = false;
    queue_draw();
    // Coordinates are relative to the row's event area, so a release outside it falls below 0 or
    // beyond the allocation and runs nothing.
    if (event->x >= 0 && event->y >= 0 && event->x <= get_allocated_width() &&
        event->y <= get_allocated_height()) {
        activate();
    }
    return true;
}

bool SettingsRow::on_enter_notify_event(GdkEventCrossing*) {
    // A disabled row never counts as hovered, so it gets no wash.
    hovered_ = enabled();
    queue_draw();
    return false;
}

bool SettingsRow::on_leave_notify_event(GdkEventCrossing*) {
    hovered_ = false;
    pressed_ = false;
    queue_draw();
    return false;
}

bool SettingsRow::on_key_press_event(GdkEventKey* event) {
    if (enabled() && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                      event->keyval == GDK_KEY_space)) {
        activate();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

bool SettingsRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Painted first, so that icon and labels lie on top. The radius is 0 because the section's
    // card clips its rows to its own rounded corners.
    paintWash(cr, get_allocated_width(), get_allocated_height(), 0, hovered_, pressed_);
    return Gtk::EventBox::on_draw(cr);
}

// The rounded card of a section: its fill, and the dividers between rows.
class SettingsSection::Card : public Gtk::Box {
  public:
    Card() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        themeConnection_ =
            design::ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
    }
    ~Card() override { themeConnection_.disconnect(); }
    // Borrowed from the owning section, which sets it right after construction; null means no
    // dividers.
    std::vector<Gtk::Widget*>* rows = nullptr;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto& theme = drawnTheme();
        const auto& scheme = theme.scheme;
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        // The wash is blended into the surface colour first, so one fill paints the card.
        const Argb wash = design::withOpacity(scheme.onSurface, theme.isDark() ? 0.06 : 0.035);
        const Argb fill = design::alphaBlend(wash, design::withOpacity(scheme.surface, 0.7));
        cr->save();
        dc::roundedRect(cr, 0, 0, w, h, 14);
        // Keeps the path for the fill below. The clip stays on while the children draw, trimming
        // the square washes of the first and last row to the card's corners.
        cr->clip_preserve();
        dc::setColor(cr, fill);
        cr->fill();
        // Drawn between fill and dividers: a row's wash covers the card but not the lines.
        Gtk::Box::on_draw(cr);
        // Dividers: 0.5 thick on a 1 px line, indented 50 from the start.
        dc::setColor(cr, design::withOpacity(scheme.onSurface, 0.08));
        cr->set_line_width(0.5);
        // Starts at 1, as the first row has no divider above it.
        for (std::size_t i = 1; rows != nullptr && i < rows->size(); ++i) {
            Gtk::Allocation a = (*rows)[i]->get_allocation();
            // Allocations are relative to the window the card shares with its parent, while
            // Cairo's origin is the card's corner. With the card at 100 and a row at 157, y is
            // 56.5, the middle of the pixel that the row's top margin leaves free.
            const double y = a.get_y() - get_allocation().get_y() - 0.5;
            cr->move_to(50, y);
            cr->line_to(w, y);
            cr->stroke();
        }
        cr->restore();
        return true;
    }

  private:
    sigc::connection themeConnection_;
};

SettingsSection::SettingsSection(std::string title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      titleText_(std::move(title)),
      card_(std::make_unique<Card>()) {
    // Rows added later show up in the card by themselves, since it reads this vector at each draw.
    card_->rows = &rows_;
    title_.set_text(titleText_);
    title_.set_xalign(0);
    title_.set_margin_top(16);
    title_.set_margin_bottom(8);
    applyLook(title_, {design::appTypeScaleRole(design::TextRole::labelMedium).size, 500,
                       design::withOpacity(drawnTheme().scheme.onSurface, 0.55)});
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(*card_, Gtk::PACK_SHRINK);
    card_->show();
    title_.set_visible(showsTitle());
    // A later show_all() on the page must not bring back a blank title.
    title_.set_no_show_all(true);
}

// Defined here because unique_ptr needs the complete Card to destroy it. Members go in reverse
// order of declaration, so the owned rows leave the card while it still exists.
SettingsSection::~SettingsSection() = default;

bool SettingsSection::showsTitle() const {
    return !isBlank(titleText_);
}

SettingsRow& SettingsSection::addRow(SettingsRow::Options options) {
    auto row = std::make_unique<SettingsRow>(std::move(options));
    SettingsRow& ref = *row;
    // Ownership moves into the section; the vector may grow without moving the row itself, so the
    // returned reference stays valid.
    owned_.push_back(std::move(row));
    addRow(ref);
    return ref;
}

void SettingsSection::addRow(Gtk::Widget& row) {
    // One pixel between rows holds the divider.
    if (!rows_.empty()) {
        row.set_margin_top(1);
    }
    // Only the pointer is kept and no call takes it out again, so a row owned by the caller must
    // live as long as the card can draw.
    rows_.push_back(&row);
    card_->pack_start(row, Gtk::PACK_SHRINK);
    row.show();
}

NavigationLinkCard::NavigationLinkCard(std::string iconName, std::string title,
                                       std::string subtitle, std::function<void()> onPressed)
    : onPressed_(std::move(onPressed)) {
    add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
               Gdk::KEY_PRESS_MASK);
    set_visible_window(false);
    set_can_focus(true);
    row_.set_margin_start(14);
    row_.set_margin_end(14);
    row_.set_margin_top(14);
    row_.set_margin_bottom(14);
    title_.set_text(title);
    title_.set_xalign(0);
    subtitle_.set_text(subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    column_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    chevron_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(icon_, Gtk::PACK_SHRINK);
    row_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(chevron_, Gtk::PACK_SHRINK);
    add(row_);
    show_all_children();
    get_accessible()->set_name(title);
    // The icon name is captured by value, because no member keeps it and each theme change needs
    // it again.
    auto restyle = [this, iconName] {
        const auto& scheme = drawnTheme().scheme;
        setTintedIcon(icon_, iconName, 24, scheme.primary);
        setTintedIcon(chevron_, "go-next-symbolic", 18, design::withOpacity(scheme.onSurface, 0.6));
        applyLook(title_, {design::appTypeScaleRole(design::TextRole::titleSmall).size, 700,
                           scheme.onSurface});
        applyLook(subtitle_,
                  lookOf(design::TextRole::bodySmall, design::withOpacity(scheme.onSurface, 0.72)));
        queue_draw();
    };
    restyle();
    themeConnection_ = design::ThemeRuntime::instance().signalChanged().connect(restyle);
}

NavigationLinkCard::~NavigationLinkCard() {
    themeConnection_.disconnect();
}

void NavigationLinkCard::activate() {
    if (onPressed_) {
        onPressed_();
    }
}

bool NavigationLinkCard::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        activate();
        return true;
    }
    return false;
}

bool NavigationLinkCard::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_space) {
        activate();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

bool NavigationLinkCard::on_enter_notify_event(GdkEventCrossing*) {
    hovered_ = true;
    queue_draw();
    return false;
}

bool NavigationLinkCard::on_leave_notify_event(GdkEventCrossing*) {
    hovered_ = false;
    queue_draw();
    return false;
}

bool NavigationLinkCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // Three layers in order: the translucent surface, the hover wash with the same radius of 14,
    // then the children. This card tracks no pressed state, hence the false.
    dc::roundedRect(cr, 0, 0, w, h, 14);
    dc::setColor(cr, design::withOpacity(drawnTheme().scheme.surface, 0.56));
    cr->fill();
    paintWash(cr, w, h, 14, hovered_, false);
    return Gtk::EventBox::on_draw(cr);
}

RepaintScope::RepaintScope(Gtk::Widget& child) {
    // A window of its own: GTK confines the child's invalidations to it.
    set_visible_window(true);
    // Tells the event box not to paint a theme background on its window behind the child.
    set_app_paintable(true);
    add(child);
    child.show();
}

}  // namespace kestrova::app
