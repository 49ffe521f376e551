/*
 * Draws one line of text as a label, with its links as clickable Pango markup, and hands a clicked
 * address to the URL launcher port. setText cuts the text into segments_, which applyMarkup turns
 * into markup and reads again when the style changes. linkArea walks the same segments, so it
 * relies on the label showing their texts in that order. A click runs openAddress from the
 * activate-link handler, and linkActivated_ tells the release handler that follows to swallow the
 * event.
 */
#include "features/markdown_field/widgets/thought_link_text.h"

#include <glibmm/markup.h>
#include <pangomm/layout.h>

#include <utility>

#include "core/log/debug_log.h"
#include "design/widgets/theme_runtime.h"
#include "engine/plugins/url_launcher.h"
#include "features/markdown_field/logic/link_chip_rules.h"

namespace kestrova::home {

namespace {

// Eight chars hold "#", six digits and the terminator. Alpha is dropped, so a translucent colour
// has to be blended before it comes here.
std::string hex(design::Argb c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", design::redOf(c), design::greenOf(c),
                  design::blueOf(c));
    return out;
}

}  // namespace

ThoughtLinkText::ThoughtLinkText(const std::string& text, ThoughtLinkTextPorts ports)
    : ports_(std::move(ports)) {
    set_ellipsize(Pango::ELLIPSIZE_END);
    set_single_line_mode(true);
    set_lines(1);
    set_xalign(0);
    set_track_visited_links(false);
    get_style_context()->add_class("thought-link-text");
    signal_activate_link().connect(
        [this](const Glib::ustring& uri) {
            // Only a click has a release still to come; Enter on a focused link has none.
            GdkEvent* current = gtk_get_current_event();
            linkActivated_ = current != nullptr && current->type == GDK_BUTTON_RELEASE;
            // GTK returns a copy of the event that the caller must free, or null when no event is
            // being handled.
            if (current != nullptr) {
                gdk_event_free(current);
            }
            openAddress(uri.raw());
            return true;  // never GTK's own launch
        },
        false);
    // A click on a link ends here: the row around the text (which opens its note on a click)
    // never sees it. GTK has emitted activate-link by then.
    signal_button_release_event().connect(
        [this](GdkEventButton*) { return std::exchange(linkActivated_, false); }, true);
    // The link colour follows the theme; the pieces stay as they are.
    signal_style_updated().connect([this] {
        if (!segments_.empty()) {
            applyMarkup();
        }
    });
    setText(text);
}

// Launcher callbacks hold their own share of this flag, so one that runs after the label is gone
// reads false and leaves `this` alone.
ThoughtLinkText::~ThoughtLinkText() {
    *alive_ = false;
}

void ThoughtLinkText::setText(const std::string& text) {
    // text_ starts out empty, so without built_ a first call with "" would count as unchanged and
    // skip the setup below.
    if (built_ && text == text_) {
        return;
    }
    built_ = true;
    text_ = text;
    segments_ = thought_editor::linkSegments(text_);
    std::string spoken;
    for (const auto& segment : segments_) {
        spoken += segment.address ? "Link: " + segment.text : segment.text;
    }
    if (auto accessible = get_accessible()) {
        accessible->set_name(segments_.empty() ? text_ : spoken);
    }
    if (segments_.empty()) {
        // Without links the text goes in unparsed, so "a & b" needs no escaping here.
        set_text(text_);
        return;
    }
    applyMarkup();
}

void ThoughtLinkText::applyMarkup() {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().target();
    const design::Argb link = theme.semantic.linkColor;
    // The markup colour carries no alpha, so the 60% underline is mixed with the surface colour
    // beforehand.
    const design::Argb underline =
        design::alphaBlend(design::withOpacity(link, 0.6), theme.scheme.surface);
    std::string markup;
    for (const auto& segment : segments_) {
        // Text and address are both escaped, since a bare "&" or "<" would make the markup fail to
        // parse.
        const std::string text = Glib::Markup::escape_text(segment.text).raw();
        if (!segment.address) {
            markup += text;
            continue;
        }
        markup += "<a href=\"" + Glib::Markup::escape_text(*segment.address).raw() +
                  "\"><span foreground=\"" + hex(link) +
                  "\" underline=\"single\" underline_color=\"" + hex(underline) + "\">" + text +
                  "</span></a>";
    }
    set_markup(markup);
}

Gdk::Rectangle ThoughtLinkText::linkArea(std::size_t index) {
    std::size_t byte = 0;
    std::size_t seen = 0;
    for (const auto& segment : segments_) {
        // The count moves only on segments with an address, because && skips seen++ for plain
        // ones.
        if (segment.address && seen++ == index) {
            auto layout = get_layout();
            // Pango indexes by byte into the text without its tags, which is the segment texts
            // joined. For "See " followed by the link "docs", the link runs from byte 4 to byte 8.
            const Pango::Rectangle from = layout->index_to_pos(static_cast<int>(byte));
            const Pango::Rectangle to =
                layout->index_to_pos(static_cast<int>(byte + segment.text.size()));
            int x = 0;
            int y = 0;
            get_layout_offsets(x, y);
            const Gtk::Allocation own = get_allocation();
            // Taking off the allocation's origin leaves a position counted from the label's own
            // corner.
            x -= own.get_x();
            y -= own.get_y();
            const int left = x + PANGO_PIXELS(from.get_x());
            const int right = x + PANGO_PIXELS(std::max(to.get_x(), from.get_x()));
            return Gdk::Rectangle(left, y + PANGO_PIXELS(from.get_y()), std::max(1, right - left),
                                  std::max(1, PANGO_PIXELS(from.get_height())));
        }
        byte += segment.text.size();
    }
    return Gdk::Rectangle();
}

void ThoughtLinkText::openAddress(const std::string& address) {
    // One path for all failures: no launcher, a failed or false result, or an exception. It checks
    // the flag before it touches ports_, as the result may arrive late.
    auto fail = [this, alive = alive_] {
        if (*alive && ports_.showError) {
            ports_.showError(*this, kUnableToOpenLink);
        }
    };
    if (!ports_.urls) {
        fail();
        return;
    }
    try {
        ports_.urls->launchUrl(address, [fail](platform::PlatformResult<bool> result) {
            if (!result.ok() || !result.value()) {
                fail();
            }
        });
    } catch (const std::exception& e) {
        debugLog(std::string("⚠️ Failed to open a link: ") + e.what());
        fail();
    }
}

}  // namespace kestrova::home
