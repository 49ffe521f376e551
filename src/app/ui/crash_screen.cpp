/*
 * Draws the full-window crash message with Cairo and Pango, and offers to send an error report
 * when a reporter is present. The constructor captures the error as a log entry, whose fingerprint
 * then links this screen to the reporter's status. One layout function serves both measuring and
 * drawing, working in unscaled units; drawing shrinks and centres the result and records where the
 * button landed. Clicks are tested against that recorded area, so nothing can be pressed before
 * the first draw.
 */
#include "app/ui/crash_screen.h"

#include <gdkmm/general.h>
#include <gtk/gtk.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <chrono>

#include "core/error_report/error_reporter.h"
#include "core/error_report/error_reporting.h"
#include "design/color.h"

namespace kestrova::app {

namespace {

constexpr design::Argb kBackground = 0xFF0C0F13;
constexpr design::Argb kIconColor = 0xFF9AA0A8;
constexpr design::Argb kTitleColor = 0xFFF0F2F5;
constexpr design::Argb kBodyColor = 0xFFC1C6CD;
constexpr design::Argb kLineColor = 0xFF9AA0A8;
constexpr design::Argb kButtonOutline = 0xFF3A414B;
// Padding and icon size are in layout units, before the shrink that drawing applies.
constexpr double kPadding = 32;
constexpr double kIconSize = 48;
// The reporter has one change listener (the root state's); this view looks at its change
// counter instead of taking that slot.
constexpr auto kReporterPoll = std::chrono::milliseconds(250);

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb color) {
    const design::Rgba c = design::toRgba(color);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

// The size is absolute, so 14 becomes 14 * PANGO_SCALE and does not depend on the font DPI. The
// width is kept at 1 or more because Pango reads a negative width as "no wrapping". A line height
// of 0 keeps the font's own spacing; 1.5 is a factor, not a pixel count.
Glib::RefPtr<Pango::Layout> textLayout(const Gtk::Widget& widget, const std::string& text,
                                       double size, Pango::Weight weight, double width,
                                       double lineHeight = 0) {
    // Pango layouts come from a non-const call, while measuring happens in const methods; the cast
    // bridges the two.
    auto layout = const_cast<Gtk::Widget&>(widget).create_pango_layout(text);
    Pango::FontDescription font("Inter");
    font.set_absolute_size(size * Pango::SCALE);
    font.set_weight(weight);
    layout->set_font_description(font);
    layout->set_alignment(Pango::ALIGN_CENTER);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    layout->set_width(static_cast<int>(std::max(1.0, width) * Pango::SCALE));
    if (lineHeight > 0) {
        pango_layout_set_line_spacing(layout->gobj(), static_cast<float>(lineHeight));
    }
    return layout;
}

double heightOf(const Glib::RefPtr<Pango::Layout>& layout) {
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    return h;
}

// Gives an empty reference when the icon theme lacks the icon or it fails to load; drawing then
// leaves the space blank.
Glib::RefPtr<Gdk::Pixbuf> offlineIcon() {
    GtkIconInfo* info =
        gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), "network-offline-symbolic",
                                   kIconSize, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (info == nullptr) {
        return {};
    }
    const design::Rgba c = design::toRgba(kIconColor);
    const GdkRGBA rgba{c.r, c.g, c.b, c.a};
    // Only the foreground colour is given; the other colours, the symbolic flag and the error are
    // optional.
    GdkPixbuf* pixbuf =
        gtk_icon_info_load_symbolic(info, &rgba, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_object_unref(info);
    // The loaded pixbuf comes with its own reference, which the wrapper takes over, so it needs no
    // unref here.
    return pixbuf != nullptr ? Glib::wrap(pixbuf) : Glib::RefPtr<Gdk::Pixbuf>();
}

}  // namespace

// Positions are in unscaled units measured from the top left of the content. `line` stays null
// when there is no report line, and the button sizes have meaning only with `lineIsButton`.
struct CrashScreen::Layout {
    double width = 0;
    Glib::RefPtr<Pango::Layout> title, body, line;
    bool lineIsButton = false;
    double titleTop = 0, bodyTop = 0, lineTop = 0;
    double buttonWidth = 0, buttonHeight = 0;
    double height = 0;
};

CrashScreen::CrashScreen(CrashDetails details,
                         std::shared_ptr<error_report::ErrorReporter> reporter)
    : reporter_(std::move(reporter)) {
    set_name("kestrova-crash-screen");
    set_direction(Gtk::TEXT_DIR_LTR);
    set_hexpand(true);
    set_vexpand(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    if (reporter_) {
        // Capturing runs while the app is already failing, so an exception here must not stop the
        // screen from appearing.
        try {
            entry_ = error_log::ErrorLogEntry::capture(
                std::nullopt, details.library, details.error, "gtk", details.stackTrace,
                std::chrono::time_point_cast<std::chrono::microseconds>(error_log::Clock::now()));
            fingerprint_ = entry_->fingerprint();
        } catch (...) {
            entry_.reset();  // no entry: no report line
        }
    }
    // Without an entry there is no report line that could change, so no timer is started.
    if (entry_) {
        watchReporter();
    }
}

CrashScreen::~CrashScreen() = default;

// Redraws only when the reporter's counter has moved. A redraw is enough to show a new label,
// because drawing lays the content out afresh and asks for the line again.
void CrashScreen::watchReporter() {
    watch_ = Timer::periodic(kReporterPoll, [this] {
        if (reporter_->changes() != seenChanges_) {
            seenChanges_ = reporter_->changes();
            queue_draw();
        }
    });
}

// Asks the reporter each time instead of keeping the answer, so measuring, drawing and pressing
// all go by its current status and consent.
std::optional<CrashReportLine> CrashScreen::reportLine() const {
    if (!reporter_ || !entry_) {
        return std::nullopt;
    }
    return crashReportLineFor(reporter_->statusOf(fingerprint_), reporter_->consent());
}

// Checks the line again at the moment of the press: if it has stopped being a button since the
// last draw, nothing is sent.
void CrashScreen::pressReportButton() {
    const std::optional<CrashReportLine> line = reportLine();
    if (line && line->kind == CrashReportLine::Kind::button) {
        reporter_->sendEntry(fingerprint_, *entry_);
        queue_draw();
    }
}

// Stacks the parts from the top, each starting below the measured height of the one before. The
// title starts at 32 + 48 + 20 = 100; if it is 24 high, the body starts at 100 + 24 + 10 = 134.
CrashScreen::Layout CrashScreen::layoutAt(double width) const {
    Layout l;
    l.width = shrinkToFitChildWidth(static_cast<int>(width), kCrashDesignWidth);
    const double inner = std::max(1.0, l.width - 2 * kPadding);
    l.title = textLayout(*this, kCrashTitle, 18, Pango::WEIGHT_SEMIBOLD, inner);
    l.body = textLayout(*this, kCrashBody, 14, Pango::WEIGHT_NORMAL, inner, 1.5);
    l.titleTop = kPadding + kIconSize + 20;
    l.bodyTop = l.titleTop + heightOf(l.title) + 10;
    double bottom = l.bodyTop + heightOf(l.body);
    if (const auto line = reportLine()) {
        l.lineIsButton = line->kind == CrashReportLine::Kind::button;
        l.lineTop = bottom + 20;
        if (l.lineIsButton) {
            l.line = textLayout(*this, line->label, 14, Pango::WEIGHT_MEDIUM, inner);
            int w = 0;
            int h = 0;
            // Dropping the wrap width makes the label measure at its natural size, so the button
            // fits its text instead of the whole column. A label of 90 by 17 gives a button of 130
            // by 44: 17 + 24 is 41, which the minimum raises to 44.
            l.line->set_width(-1);
            l.line->get_pixel_size(w, h);
            l.buttonWidth = std::max(44.0, w + 40.0);
            l.buttonHeight = std::max(44.0, h + 24.0);
            bottom = l.lineTop + l.buttonHeight;
        } else {
            l.line = textLayout(*this, line->label, 13, Pango::WEIGHT_NORMAL, inner);
            bottom = l.lineTop + heightOf(l.line);
        }
    }
    l.height = bottom + kPadding;
    return l;
}

// The text wraps, so a narrower window needs more height.
Gtk::SizeRequestMode CrashScreen::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void CrashScreen::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                       int& natural) const {
    // Any height will do: the content shrinks to fit.
    minimum = 0;
    natural = static_cast<int>(layoutAt(width).height);
}

bool CrashScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    setSource(cr, kBackground);
    cr->paint();

    const Layout l = layoutAt(width);
    // Kept as a member for later use, and computed from the same layout that is drawn below.
    scale_ = shrinkToFitScale(height, l.height);
    // Centres the scaled content: 400 wide with a layout of 360 at scale 0.5 leaves (400 - 180) /
    // 2 = 110 on each side.
    const double originX = (width - l.width * scale_) / 2;
    const double originY = (height - l.height * scale_) / 2;
    cr->save();
    cr->rectangle(0, 0, width, height);
    cr->clip();
    // Moving before scaling keeps the origin in widget pixels; from here to the restore, all
    // drawing is in layout units.
    cr->translate(originX, originY);
    cr->scale(scale_, scale_);

    const double centre = l.width / 2;
    if (const auto icon = offlineIcon()) {
        Gdk::Cairo::set_source_pixbuf(cr, icon, centre - icon->get_width() / 2.0, kPadding);
        cr->paint();
    }
    setSource(cr, kTitleColor);
    cr->move_to(kPadding, l.titleTop);
    l.title->show_in_cairo_context(cr);
    setSource(cr, kBodyColor);
    cr->move_to(kPadding, l.bodyTop);
    l.body->show_in_cairo_context(cr);

    // Cleared on each draw, so a button that has turned into plain text leaves no clickable area
    // behind.
    buttonArea_.reset();
    if (l.line && l.lineIsButton) {
        const double x = centre - l.buttonWidth / 2;
        const double r = std::min(22.0, l.buttonHeight / 2);
        // Starts a fresh path, since the text drawn before may have left a current point that the
        // first arc would be joined to. The arcs then run clockwise from the top right corner; at
        // a height of 44 the radius of 22 makes the ends half circles.
        cr->begin_new_sub_path();
        cr->arc(x + l.buttonWidth - r, l.lineTop + r, r, -M_PI / 2, 0);
        cr->arc(x + l.buttonWidth - r, l.lineTop + l.buttonHeight - r, r, 0, M_PI / 2);
        cr->arc(x + r, l.lineTop + l.buttonHeight - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, l.lineTop + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        setSource(cr, kButtonOutline);
        cr->set_line_width(1);
        cr->stroke();
        // The label has no wrap width to be centred in, so its measured size is used to place it
        // in the middle of the button.
        int w = 0;
        int h = 0;
        l.line->get_pixel_size(w, h);
        setSource(cr, kTitleColor);
        cr->move_to(centre - w / 2.0, l.lineTop + (l.buttonHeight - h) / 2);
        l.line->show_in_cairo_context(cr);
        // Turns the button's place back into widget pixels for the click test: with an origin of
        // 110 and a scale of 0.5, a left edge at 100 lands at 160.
        buttonArea_ = Gdk::Rectangle(
            static_cast<int>(originX + x * scale_), static_cast<int>(originY + l.lineTop * scale_),
            static_cast<int>(l.buttonWidth * scale_), static_cast<int>(l.buttonHeight * scale_));
    } else if (l.line) {
        setSource(cr, kLineColor);
        cr->move_to(kPadding, l.lineTop);
        l.line->show_in_cairo_context(cr);
    }
    cr->restore();
    return true;
}

// Acts on release of the primary button inside the recorded area, with the right and bottom edges
// left out. Other releases return false and go on to further handlers.
bool CrashScreen::on_button_release_event(GdkEventButton* event) {
    if (buttonArea_ && event->button == 1 && event->x >= buttonArea_->get_x() &&
        event->x < buttonArea_->get_x() + buttonArea_->get_width() &&
        event->y >= buttonArea_->get_y() &&
        event->y < buttonArea_->get_y() + buttonArea_->get_height()) {
        pressReportButton();
        return true;
    }
    return false;
}

// The stack trace is taken during this call, so it shows the path that led to building the screen.
// A null reporter is allowed and gives a screen without the report line.
std::unique_ptr<CrashScreen> makeCrashScreen(std::exception_ptr error, std::string library) {
    return std::make_unique<CrashScreen>(
        CrashDetails{std::move(error), captureStackTrace(1), std::move(library)},
        error_report::appErrorReporter());
}

}  // namespace kestrova::app
