/*
 * Turns a reply's step data into rows and works out how tall the wrapping texts around them may
 * be. A new set of lines passes through setContent, which rebuilds the rows only when a compared
 * field differs, sets what is visible, and then decides whether the list moves to its end. Heights
 * come from AiWrappedTextScroll, which asks its child for a height at a real width and caps it.
 * AiStreamedTextLabel answers width requests from a kept measurement, which its text, style,
 * screen and direction hooks drop. Expanders report their state to assistive technology through
 * one shared helper.
 */
#include "features/ai/chat/widgets/ai_activity_lines.h"

#include <atkmm/object.h>
#include <atkmm/stateset.h>

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "core/text/whitespace.h"
#include "design/color.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/logic/ai_working_card_model.h"

namespace kestrova::ai {

namespace {

// A plain GTK button has no expanded state of its own to announce, so each place that flips one
// has to call this afterwards. A widget without an accessible is skipped.
void reportExpanded(Gtk::Widget& widget, bool expanded) {
    const auto accessible = widget.get_accessible();
    if (!accessible) {
        return;
    }
    atk_object_notify_state_change(accessible->gobj(), ATK_STATE_EXPANDABLE, TRUE);
    atk_object_notify_state_change(accessible->gobj(), ATK_STATE_EXPANDED, expanded);
}

// Compares line by line, in order, through tuples of references, so no strings are copied. A field
// that a row begins to show has to join this key as well, or a change in it alone would leave the
// old row standing.
bool sameLines(const std::vector<AiActivityLineView>& a, const std::vector<AiActivityLineView>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto key = [](const AiActivityLineView& l) {
            return std::tie(l.text, l.state, l.tool, l.verb, l.preview, l.error, l.notes);
        };
        if (key(a[i]) != key(b[i])) {
            return false;
        }
    }
    return true;
}

// The separator goes in only once something has been written: {"", "a", "b"} gives "a", separator,
// "b" with nothing in front. No parts, or only empty ones, give an empty string, which the row
// constructor takes as having no details.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : separator) + part;
    }
    return out;
}

}  // namespace

AiDisclosureToggle::AiDisclosureToggle(std::string label, bool expanded,
                                       std::function<void()> onToggle, bool chevronBackwards)
    : expanded_(expanded), backwards_(chevronBackwards) {
    set_relief(Gtk::RELIEF_NONE);
    set_halign(Gtk::ALIGN_START);
    get_style_context()->add_class("kv-chat-toggle");
    chevron_.set_pixel_size(12);
    label_.set_text(label);
    label_.get_style_context()->add_class("kv-chat-toggle-label");
    if (backwards_) {
        row_.pack_start(label_, Gtk::PACK_SHRINK);
        row_.pack_start(chevron_, Gtk::PACK_SHRINK);
    } else {
        row_.pack_start(chevron_, Gtk::PACK_SHRINK);
        row_.pack_start(label_, Gtk::PACK_SHRINK);
    }
    add(row_);
    // A click only calls the owner. The toggle does not flip its own state, so the chevron turns
    // when the owner answers with setExpanded.
    signal_clicked().connect([onToggle = std::move(onToggle)] {
        if (onToggle) {
            onToggle();
        }
    });
    // Called directly because setExpanded would return early: expanded_ already holds the starting
    // value.
    refreshChevron();
    show_all_children();
}

void AiDisclosureToggle::setExpanded(bool expanded) {
    // The same icon set again would still lay the card out again.
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    refreshChevron();
}

void AiDisclosureToggle::setLabel(const std::string& label) {
    label_.set_text(label);
}

void AiDisclosureToggle::refreshChevron() {
    // A quarter turn: right (or left, for the history toggle) when closed, down when open.
    chevron_.set_from_icon_name(expanded_    ? "pan-down-symbolic"
                                : backwards_ ? "pan-start-symbolic"
                                             : "pan-end-symbolic",
                                Gtk::ICON_SIZE_MENU);
    // The pixel size overrides the named icon size, so the chevron stays 12 px whatever the theme
    // uses for menu icons.
    chevron_.set_pixel_size(12);
    reportExpanded(*this, expanded_);
}

// Lays out a line in one of two ways. With a verb, the verb gets its own column and the preview is
// the main text; without one, line_.text is. The finished row_ is then packed as it stands, or
// inside a button when there are notes to open.
AiActivityLineRow::AiActivityLineRow(AiActivityLineView line)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), line_(std::move(line)) {
    get_style_context()->add_class("kv-chat-step");
    const bool failed = line_.state == AiActivityLineState::failed;
    iconName_ = std::string(toolIconName(line_.tool));
    icon_.set_from_icon_name(iconName_, Gtk::ICON_SIZE_MENU);
    icon_.set_pixel_size(13);
    icon_.get_style_context()->add_class(failed ? "kv-chat-error" : "kv-chat-step-icon");
    row_.pack_start(icon_, Gtk::PACK_SHRINK);

    // A verb of only white space counts as none. Verb "Read" with preview " notes.md " shows
    // "Read" and "notes.md"; verb "  " shows line_.text and leaves the preview out.
    const std::string verb(text::trim(line_.verb));
    std::string main = verb.empty() ? line_.text : std::string(text::trim(line_.preview));
    if (!verb.empty()) {
        verb_.set_text(verb);
        verb_.set_size_request(72, -1);
        verb_.set_xalign(0);
        verb_.set_ellipsize(Pango::ELLIPSIZE_END);
        verb_.get_style_context()->add_class("kv-chat-step-verb");
        row_.pack_start(verb_, Gtk::PACK_SHRINK);
    }
    // Markup gives the error its own colour within the one label. Both strings are escaped, since
    // a bare "&" or "<" in them would make the markup invalid. A colour of 179, 38, 30 becomes
    // "#b3261e". Main text "notes.md" with error "timeout" reads "notes.md  [timeout]"; with no
    // main text the two spaces are dropped too.
    if (failed && line_.error && !line_.error->empty()) {
        const std::string error = "[" + *line_.error + "]";
        const design::Argb c = design::ThemeRuntime::instance().target().scheme.error;
        const std::string color = fmt::format("#{:02x}{:02x}{:02x}", design::redOf(c),
                                              design::greenOf(c), design::blueOf(c));
        text_.set_markup(Glib::Markup::escape_text(main) + (main.empty() ? "" : "  ") +
                         "<span foreground=\"" + color + "\">" + Glib::Markup::escape_text(error) +
                         "</span>");
    } else {
        text_.set_text(main);
    }
    text_.set_xalign(0);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.set_single_line_mode(true);
    text_.get_style_context()->add_class("kv-chat-step-text");
    row_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    if (line_.state == AiActivityLineState::running) {
        spinner_.set_size_request(9, 9);
        spinner_.start();
        row_.pack_start(spinner_, Gtk::PACK_SHRINK);
    }

    const std::string details = joined(line_.notes, " \u00b7 ");
    // Without notes the row is no button: it takes no focus or click, and the details revealer is
    // never packed.
    if (details.empty()) {
        pack_start(row_, Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }
    tap_ = std::make_unique<Gtk::Button>();
    tap_->set_relief(Gtk::RELIEF_NONE);
    tap_->get_style_context()->add_class("kv-chat-step-tap");
    tap_->add(row_);
    tap_->signal_clicked().connect([this] {
        expanded_ = !expanded_;
        details_.set_reveal_child(expanded_);
        reportExpanded(*tap_, expanded_);
    });
    // The closed state is reported once up front, as the click handler speaks only after a change.
    reportExpanded(*tap_, false);
    pack_start(*tap_, Gtk::PACK_SHRINK);
    detailsText_.set_text(details);
    detailsText_.set_selectable(true);
    detailsText_.set_line_wrap(true);
    detailsText_.set_xalign(0);
    detailsText_.set_margin_start(20);
    detailsText_.get_style_context()->add_class("kv-chat-step-text");
    details_.add(detailsText_);
    details_.set_transition_duration(160);
    pack_start(details_, Gtk::PACK_SHRINK);
    show_all_children();
}

AiActivityHistoryToggle::AiActivityHistoryToggle(std::size_t count, bool expanded,
                                                 std::function<void()> onToggle)
    : AiDisclosureToggle(stepCountLabel(count), expanded, std::move(onToggle), true) {
    get_style_context()->add_class("kv-chat-history-toggle");
    set_halign(Gtk::ALIGN_END);
    // The spoken name tells what a click will do, not the current state: 5 steps read "Show 5
    // steps" while closed and "Hide steps" while open.
    get_accessible()->set_name(expanded ? "Hide steps"
                                        : "Show " + std::to_string(count) + " steps");
}

AiLazyRevealer::AiLazyRevealer() {
    // The property changes when an animation ends, so the child stays visible while it slides
    // shut. Testing the wanted state as well keeps a child that is being opened from being hidden.
    property_child_revealed().signal_changed().connect([this] {
        Gtk::Widget* child = get_child();
        if (child != nullptr && !get_reveal_child() && !get_child_revealed()) {
            child->hide();
        }
    });
}

void AiLazyRevealer::reveal(bool shown) {
    Gtk::Widget* child = get_child();
    if (shown && child != nullptr) {
        child->show();
    }
    set_reveal_child(shown);
    // Hides the child at once when no closing animation is running, for example when the revealer
    // was already closed and the property above will not change. During an animation the child
    // still counts as revealed, and the handler hides it at the end.
    if (!shown && child != nullptr && !get_child_revealed()) {
        child->hide();
    }
}

namespace {

// Up to this many bytes a text is measured at each change: a line or two, laid out in no time.
constexpr std::size_t kStreamedTextMeasuredBytes = 256;

}  // namespace

AiStreamedTextLabel::AiStreamedTextLabel() {
    set_line_wrap(true);
    set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    set_width_chars(kWrappedTextMinChars);
}

void AiStreamedTextLabel::setText(const std::string& text) {
    if (text == get_text()) {
        return;
    }
    const bool shortText = text.size() <= kStreamedTextMeasuredBytes;
    // The kept width is dropped if either the old or the new text is short, so crossing the limit
    // measures once more. Going from 200 to 300 bytes drops it; from 300 to 400 keeps it; from 400
    // back to 100 drops it.
    if (shortText || shortText_) {
        width_.reset();
    }
    shortText_ = shortText;
    set_text(text);
}

void AiStreamedTextLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
    if (!width_) {
        Width measured;
        Gtk::Label::get_preferred_width_vfunc(measured.minimum, measured.natural);
        width_ = measured;
    }
    minimum = width_->minimum;
    natural = width_->natural;
}

void AiStreamedTextLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
    const int width = get_allocated_width();
    // The label's own measuring is used for short text, before any width was kept, and before the
    // first layout, when the allocated width is still 1 or less.
    if (shortText_ || !width_ || width <= 1) {
        Gtk::Label::get_preferred_height_vfunc(minimum, natural);
        return;
    }
    // GTK keeps the height measured at this width since the text last changed.
    get_preferred_height_for_width(std::max(width, width_->minimum), minimum, natural);
}

void AiStreamedTextLabel::on_style_updated() {
    width_.reset();  // the font or the padding may differ
    Gtk::Label::on_style_updated();
}

// Another screen can bring another font resolution, so the kept width no longer holds.
void AiStreamedTextLabel::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    width_.reset();
    Gtk::Label::on_screen_changed(previous);
}

void AiStreamedTextLabel::on_direction_changed(Gtk::TextDirection previous) {
    width_.reset();
    Gtk::Label::on_direction_changed(previous);
}

AiWrappedTextScroll::AiWrappedTextScroll(int maxHeight, bool barAlwaysShown)
    : maxHeight_(maxHeight) {
    // Both branches forbid sideways scrolling, so the text wraps to the scroller's width instead
    // of running past it.
    if (barAlwaysShown) {
        // A thinking box keeps its scroll bar in view, beside the text rather than over it.
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
        set_overlay_scrolling(false);
    } else {
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    }
}

// This mode makes a parent settle the width first and then ask for the height at it, which the
// height calculation below relies on.
Gtk::SizeRequestMode AiWrappedTextScroll::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// Asked without a width, it answers for its narrowest one, where the text wraps the most.
void AiWrappedTextScroll::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int width = 0, naturalWidth = 0;
    get_preferred_width(width, naturalWidth);
    get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void AiWrappedTextScroll::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                               int& natural) const {
    const Gtk::Widget* child = get_child();
    if (child == nullptr || !child->get_visible()) {
        minimum = natural = 0;
        return;
    }
    // What the scroller itself takes around the child: its border, padding and a scrollbar
    // that does not overlay the text.
    int ownMinimum = 0, ownNatural = 0, childMinimum = 0, childNatural = 0;
    Gtk::ScrolledWindow::get_preferred_width_vfunc(ownMinimum, ownNatural);
    child->get_preferred_width(childMinimum, childNatural);
    // What the scroller needs beyond its child is taken off the width. With a width of 300, an own
    // minimum of 190 and a child minimum of 170, the text is measured at 280. The bounds keep the
    // difference from going negative and the width at 1 or more.
    const int childWidth = std::max(1, width - std::max(0, ownMinimum - childMinimum));
    int textMinimum = 0, textNatural = 0;
    child->get_preferred_height_for_width(childWidth, textMinimum, textNatural);
    const auto context = get_style_context();
    const auto state = context->get_state();
    const Gtk::Border padding = context->get_padding(state);
    const Gtk::Border border = context->get_border(state);
    const int chrome =
        padding.get_top() + padding.get_bottom() + border.get_top() + border.get_bottom();
    // The whole text up to the limit, then it scrolls: the card never cuts a line in half. A
    // scroll bar that always shows needs its own least height, even beside a single line.
    int barMinimum = 0;
    if (const Gtk::Scrollbar* bar = get_vscrollbar();
        bar != nullptr && bar->get_visible() && !get_overlay_scrolling()) {
        int barNatural = 0;
        bar->get_preferred_height(barMinimum, barNatural);
    }
    // With a limit of 160 and 10 px of padding and border, a text of 500 gives 170. A text of 18
    // beside a bar that needs 30 gives 40.
    natural = std::max(std::min(textNatural, maxHeight_), barMinimum) + chrome;
    // An equal minimum keeps a parent short of space from squeezing the text below this height.
    minimum = natural;
}

AiActivityLines::AiActivityLines(int maxHeight, bool followLatest)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2),
      maxHeight_(maxHeight),
      followLatest_(followLatest),
      scroll_(maxHeight, false) {
    get_style_context()->add_class("kv-chat-activity");
    scroll_.add(rowsBox_);
    rowsBox_.set_margin_end(10);
    pack_start(scroll_, Gtk::PACK_SHRINK);
    pack_start(footerBox_, Gtk::PACK_SHRINK);
    // A show_all from a parent must not bring up an empty scroller. Its visibility is set in
    // setContent, which also shows the rows itself.
    scroll_.set_no_show_all(true);
}

void AiActivityLines::setContent(std::vector<AiActivityLineView> lines,
                                 std::vector<Gtk::Widget*> footer) {
    const bool grew = lines.size() > lines_.size();
    // The old footer leaves first, so a widget the caller still owns may come back in the new one:
    // GTK will not pack a widget that already has a parent.
    for (Gtk::Widget* child : footerBox_.get_children()) {
        footerBox_.remove(*child);
    }
    for (Gtk::Widget* widget : footer) {
        footerBox_.pack_start(*widget, Gtk::PACK_SHRINK);
    }
    footerCount_ = footer.size();
    // A rebuild makes new rows, which start with their details closed, so equal lines keep the
    // rows they have. Clearing rowWidgets_ destroys the old widgets, which also takes them out of
    // rowsBox_.
    if (!sameLines(lines, lines_) || !built_) {
        rowWidgets_.clear();
        for (const AiActivityLineView& line : lines) {
            auto row = std::make_unique<AiActivityLineRow>(line);
            rowsBox_.pack_start(*row, Gtk::PACK_SHRINK);
            rowWidgets_.push_back(std::move(row));
        }
        lines_ = std::move(lines);
        rowsBox_.show_all();
    }
    scroll_.set_visible(!lines_.empty());
    // empty() reads lines_ and footerCount_, so both have to be updated before this.
    set_visible(!empty());
    footerBox_.show_all();
    // The first content always goes to the end. Later, going from 3 to 4 lines may move the list,
    // while a changed state among the same 3 does not.
    if (followLatest_ && !built_) {
        scrollToEnd(true);
    } else if (followLatest_ && grew) {
        scrollToEnd(false);
    }
    built_ = true;
}

std::vector<AiActivityLineRow*> AiActivityLines::rows() const {
    std::vector<AiActivityLineRow*> out;
    for (const auto& row : rowWidgets_) {
        out.push_back(row.get());
    }
    return out;
}

void AiActivityLines::scrollToEnd(bool force) {
    // A pending jump is cancelled first, so that one callback at most is running and endTick_
    // always names it.
    if (endTick_ != 0) {
        remove_tick_callback(endTick_);
        endTick_ = 0;
    }
    const auto adjustment = scroll_.get_vadjustment();
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    // A user who scrolled up more than 24 px stays where they are.
    if (!force && adjustment->get_upper() > 0 && end - adjustment->get_value() > 24) {
        return;
    }
    // After the frame, when the new rows have their size: a tick runs before that frame's layout,
    // so the jump is made on the next two ticks (the second sees the new extent).
    auto frames = std::make_shared<int>(2);
    endTick_ = add_tick_callback([this, frames](const Glib::RefPtr<Gdk::FrameClock>&) {
        const auto a = scroll_.get_vadjustment();
        a->set_value(a->get_upper() - a->get_page_size());
        if (--*frames > 0) {
            return true;
        }
        // Returning false removes the callback, so its id is cleared here; a later call would
        // otherwise try to remove one that is gone.
        endTick_ = 0;
        return false;
    });
}

}  // namespace kestrova::ai
