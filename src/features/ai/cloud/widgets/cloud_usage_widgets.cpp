/*
 * Draws the credit usage as two rings and builds the widgets around them: the small circle button,
 * the consent row and the usage sheet. Both the circle and the sheet turn a snapshot into figures
 * with cloudUsageSheetBody() and into colours with usageRingColors(), so they agree on the same
 * data. The rings keep their last values and repaint from them, while the sheet throws its content
 * away and rebuilds it on each update. Consent flips go from the switch to the callback, and
 * values set by the program are kept from going that way.
 */
#include "features/ai/cloud/widgets/cloud_usage_widgets.h"

#include <algorithm>
#include <cmath>

#include "design/color.h"

namespace kestrova::ai {
namespace {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb color) {
    const auto c = design::toRgba(color);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

// A null `css` leaves the label in its normal style. The text is taken as plain text, so callers
// that want markup set it afterwards.
Gtk::Label* label(const std::string& text, const char* css = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (css) {
        l->get_style_context()->add_class(css);
    }
    return l;
}

// A 7-point dot in the colour, 8 apart from the wrapping text.
Gtk::Box* legendLine(design::Argb color, const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
    dot->set_size_request(7, 7);
    dot->set_valign(Gtk::ALIGN_CENTER);
    // The colour is captured by value because drawing happens long after legendLine() has
    // returned. A radius of 3.5 around (3.5, 3.5) fills the 7 by 7 area exactly.
    dot->signal_draw().connect([color](const Cairo::RefPtr<Cairo::Context>& cr) {
        setColor(cr, color);
        cr->arc(3.5, 3.5, 3.5, 0, 2 * M_PI);
        cr->fill();
        return true;
    });
    row->pack_start(*dot, Gtk::PACK_SHRINK);
    row->pack_start(*label(text), Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// The margins go on the child, not the frame, so they become padding inside the border. `left`
// applies to the start side alone and `other` to the remaining three.
Gtk::Frame* surface(Gtk::Widget& child, int left, int other) {
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    child.set_margin_start(left);
    child.set_margin_end(other);
    child.set_margin_top(other);
    child.set_margin_bottom(other);
    frame->add(child);
    return frame;
}

}  // namespace

void UsageRings::update(double today, double month, design::Argb todayColor,
                        design::Argb monthColor, design::Argb track) {
    // Unchanged values cause no repaint, so this can be called on every account change.
    if (today == today_ && month == month_ && todayColor == todayColor_ &&
        monthColor == monthColor_ && track == track_) {
        return;
    }
    today_ = today, month_ = month, todayColor_ = todayColor, monthColor_ = monthColor;
    track_ = track;
    queue_draw();
}

bool UsageRings::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The shorter side sets the size, so the rings stay round in an oblong allocation, drawn from
    // its top left corner.
    const double size = std::min(get_allocated_width(), get_allocated_height());
    const double centre = size / 2;
    cr->set_line_width(style_.stroke);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // `inset` runs from the edge of the square to the middle of the stroke: a size of 36 with an
    // inset of 4 gives a radius of 14. An allocation too small for a ring leaves it out, as its
    // radius would be zero or negative.
    const auto ring = [&](double inset, double fraction, design::Argb color) {
        const double radius = centre - inset;
        if (radius <= 0) {
            return;
        }
        // The full track goes down first and the coloured arc over it. Each stroke() also clears
        // the path; otherwise the next arc would be joined to the last one by a straight line.
        setColor(cr, track_);
        cr->arc(centre, centre, radius, 0, 2 * M_PI);
        cr->stroke();
        const double f = std::clamp(fraction, 0.0, 1.0);
        if (f > 0) {
            // A tiny remainder still shows as a dot: a fraction of 0.005 would sweep about 0.031
            // radians and is raised to 0.06, while 0.25 sweeps 1.571 unchanged. Exactly zero draws
            // no arc at all, so nothing left and almost nothing left look different.
            const double sweep = std::max(f * 2 * M_PI, 0.06);
            setColor(cr, color);
            // Cairo measures angles clockwise from three o'clock, so -M_PI / 2 starts the arc at
            // the top; a fraction of 0.25 ends at three o'clock.
            cr->arc(centre, centre, radius, -M_PI / 2, -M_PI / 2 + sweep);
            cr->stroke();
        }
    };
    ring(style_.outerInset, today_, todayColor_);
    ring(style_.innerInset, month_, monthColor_);
    return true;
}

// Each ring switches to the error colour on its own flag, so a low day does not recolour the
// month.
UsageRingColors usageRingColors(const design::ColorScheme& scheme, bool dailyLow, bool monthlyLow) {
    return {dailyLow ? scheme.error : scheme.primary,
            monthlyLow ? scheme.error : scheme.tertiaryOrSecondary(),
            design::withOpacity(scheme.onSurface, 0.075)};
}

CloudUsageCircle::CloudUsageCircle(design::ColorScheme scheme) : scheme_(std::move(scheme)) {
    set_size_request(36, 36);
    set_relief(Gtk::RELIEF_NONE);
    rings_.set_halign(Gtk::ALIGN_CENTER);
    rings_.set_valign(Gtk::ALIGN_CENTER);
    add(rings_);
    get_accessible()->set_name("Cloud AI usage");
    // Only update() decides whether the circle is visible. The flag also stops a parent's
    // show_all() from reaching the rings inside, which is why update() shows them itself.
    set_no_show_all(true);
}

void CloudUsageCircle::update(bool cloudAvailable,
                              const std::optional<AiCreditSnapshot>& snapshot) {
    // The rings, tooltip and description keep their old values while hidden and are all written
    // again before the circle is next shown.
    if (!cloudAvailable || !snapshot) {
        hide();
        return;
    }
    const auto body = cloudUsageSheetBody(*snapshot);
    const auto colors = usageRingColors(scheme_, body.dailyLow, body.monthlyLow);
    rings_.update(body.daily, body.monthly, colors.today, colors.month, colors.track);
    set_tooltip_text(cloudUsageTooltip(*snapshot));
    get_accessible()->set_description(body.accessibleValue);
    rings_.show();
    show();
}

CloudConsentRow::CloudConsentRow(bool approved, std::function<void(bool)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), onChange_(std::move(onChange)) {
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*label("Cloud AI"), Gtk::PACK_SHRINK);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("dim-label");
    texts->pack_start(subtitle_, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_.set_valign(Gtk::ALIGN_CENTER);
    pack_end(switch_, Gtk::PACK_SHRINK);
    // The starting value is set before the handler is connected, so building the row never reports
    // a change.
    setApproved(approved);
    switch_.property_active().signal_changed().connect([this] {
        const bool now = switch_.get_active();
        if (updating_ || now == reported_) {
            return;  // GtkSwitch may tell one change twice
        }
        // Recorded before the callback, so a repeated notification, even one during the call,
        // finds the value already reported.
        reported_ = now;
        if (onChange_) {
            onChange_(now);
        }
    });
}

// Shows a value without reporting it: the flag silences the notification set_active() sends at
// once, and reported_ silences a later duplicate. After setApproved(true), a user flip to off
// still differs from reported_ and goes out as onChange_(false).
void CloudConsentRow::setApproved(bool approved) {
    updating_ = true;
    switch_.set_active(approved);
    reported_ = approved;
    updating_ = false;
    subtitle_.set_text(consentRowSubtitle(approved));
}

CloudUsageSheet::CloudUsageSheet(design::ColorScheme scheme, std::function<void(bool)> onConsent,
                                 std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      scheme_(std::move(scheme)),
      onConsent_(std::move(onConsent)) {
    set_size_request(480, -1);  // the sheet is at most 520 wide
    set_margin_start(20);
    set_margin_end(20);
    set_margin_bottom(20);
    auto* grab = Gtk::make_managed<Gtk::DrawingArea>();
    grab->set_size_request(36, 12);
    grab->set_halign(Gtk::ALIGN_CENTER);
    grab->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        setColor(cr, design::withOpacity(scheme_.onSurface, 0.3));
        cr->set_line_width(4);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        // Round ends add half the line width, so a line from 2 to 34 at width 4 covers the full
        // 36.
        cr->move_to(2, 8);
        cr->line_to(34, 8);
        cr->stroke();
        return true;
    });
    pack_start(*grab, Gtk::PACK_SHRINK);
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = label("Cloud AI usage");
    title->set_markup("<b>Cloud AI usage</b>");
    titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_image_from_icon_name("window-close-symbolic");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close usage details");
    close->signal_clicked().connect([onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });
    titleRow->pack_end(*close, Gtk::PACK_SHRINK);
    pack_start(*titleRow, Gtk::PACK_SHRINK);
    pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    // Starts with the spinner, so the sheet has something to show until its owner passes a
    // snapshot.
    update(std::nullopt);
}

void CloudUsageSheet::update(const std::optional<AiCreditSnapshot>& snapshot) {
    // get_children() returns a separate list, so removing children inside the loop does not
    // disturb it. Pointers to widgets from an earlier update are dead after this.
    for (auto* child : content_.get_children()) {
        content_.remove(*child);  // managed: removing it frees it
    }
    // Without a snapshot the sheet falls back to the spinner, also when it showed figures before;
    // body_ then keeps the previous figures.
    if (!snapshot) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_margin_top(32);
        spinner->set_margin_bottom(32);
        content_.pack_start(*spinner, Gtk::PACK_SHRINK);
        content_.show_all();
        return;
    }
    body_ = cloudUsageSheetBody(*snapshot);
    const auto colors = usageRingColors(scheme_, body_.dailyLow, body_.monthlyLow);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 20);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* rings = Gtk::make_managed<UsageRings>(UsageRings::Style{});
    rings->update(body_.daily, body_.monthly, colors.today, colors.month, colors.track);
    overlay->add(*rings);
    auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    centre->set_halign(Gtk::ALIGN_CENTER);
    centre->set_valign(Gtk::ALIGN_CENTER);
    auto* percent = Gtk::make_managed<Gtk::Label>();
    // Tabular figures give each digit the same width, so the number in the middle does not shift
    // as it changes.
    percent->set_markup(
        "<span size='x-large' weight='500' letter_spacing='-512' "
        "font_features='tnum'>" +
        Glib::Markup::escape_text(body_.centre) + "</span>");
    auto* left = Gtk::make_managed<Gtk::Label>("left");
    left->get_style_context()->add_class("dim-label");
    centre->pack_start(*percent, Gtk::PACK_SHRINK);
    centre->pack_start(*left, Gtk::PACK_SHRINK);
    // The overlay child lies above the rings and is centred on its own, so it adds no space to the
    // card beside them.
    overlay->add_overlay(*centre);
    overlay->get_accessible()->set_name("Cloud AI usage");
    overlay->get_accessible()->set_description(body_.accessibleValue);
    card->pack_start(*overlay, Gtk::PACK_SHRINK);

    auto* legend = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    legend->set_valign(Gtk::ALIGN_CENTER);
    auto* headline = label("");
    headline->set_markup("<span weight='600'>" + Glib::Markup::escape_text(body_.headline) +
                         "</span>");
    headline->set_margin_bottom(4);
    legend->pack_start(*headline, Gtk::PACK_SHRINK);
    legend->pack_start(*legendLine(colors.today, body_.todayLegend), Gtk::PACK_SHRINK);
    legend->pack_start(*legendLine(colors.month, body_.monthLegend), Gtk::PACK_SHRINK);
    // The reset line is optional; without it the legend closes up and leaves no gap.
    if (body_.resets) {
        legend->pack_start(*label(*body_.resets, "dim-label"), Gtk::PACK_SHRINK);
    }
    card->pack_start(*legend, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*surface(*card, 20, 20), Gtk::PACK_SHRINK);

    if (body_.footnote) {
        auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        note->set_margin_top(12);
        auto* phone = Gtk::make_managed<Gtk::Image>();
        phone->set_from_icon_name("phone-symbolic", Gtk::ICON_SIZE_MENU);
        phone->set_pixel_size(16);
        note->pack_start(*phone, Gtk::PACK_SHRINK);
        note->pack_start(*label(*body_.footnote, "dim-label"), Gtk::PACK_EXPAND_WIDGET);
        column->pack_start(*note, Gtk::PACK_SHRINK);
    }
    // The callback is copied, not moved, because the next update builds a new row that needs it
    // again. The new row takes its switch position from the snapshot, which discards a flip the
    // account did not take over.
    auto* consent = Gtk::make_managed<CloudConsentRow>(body_.consentAccepted, onConsent_);
    auto* consentCard = surface(*consent, 16, 10);
    consentCard->set_margin_top(12);
    column->pack_start(*consentCard, Gtk::PACK_SHRINK);
    content_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    content_.show_all();
}

}  // namespace kestrova::ai
