/*
 * Draws raw markdown in a Gtk::TextView by laying tags over the text, which styling itself leaves
 * unchanged. An edit or a caret move leads to restyle(), which snapshots the buffer in lastText_,
 * has the span builder turn it into segments_ and tags the matching ranges. Clicks, tooltips and
 * long presses go the other way: a window position becomes a UTF-16 offset, then a segment, then
 * an action through the ports. Offsets are therefore meaningful only against the snapshot the
 * segments came from, and segment pointers last only until the next restyle.
 */
#include "features/markdown_field/widgets/markdown_text_field.h"

#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "design/widgets/theme_runtime.h"
#include "features/markdown_field/logic/link_chip_rules.h"
#include "features/markdown_field/logic/markdown_rules.h"

namespace kestrova::home {

namespace {

// The tags restyle() takes off before it styles afresh. A tag that tagsFor() can return has to be
// listed here as well, or it would stay on text that no longer earns it. The e-mail gap tag is
// absent on purpose of ownership: EmailCopyOverlay adds and removes that one itself.
const char* kTagNames[] = {"md-syntax", "md-hidden", "md-bold", "md-italic", "md-strike",
                           "md-link",   "md-h1",     "md-h2",   "md-h3",     "md-h4",
                           "md-h6",     "md-task",   "md-done", "md-quote",  "md-math"};

// Levels 4 and 5 share a size and a colour; level 6 and deeper are one step smaller.
constexpr int kHeadingTagLevels[] = {1, 2, 3, 4, 6};

// One callback shared by the whole process, built on first use. It is an empty function until the
// app sets one, so callers test it before calling.
std::function<void(Gtk::Widget&, const std::string&)>& linkCopyFeedback() {
    static std::function<void(Gtk::Widget&, const std::string&)> feedback;
    return feedback;
}

// Creation order matters: GTK gives a later tag the higher priority, so where two tags on the same
// text set the same property, such as the colour, the later one here wins. Run once per buffer,
// since a tag table takes a name only once.
void makeTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
    auto table = buffer->get_tag_table();
    auto tag = [&](const char* name) {
        auto t = Gtk::TextTag::create(name);
        table->add(t);
        return t;
    };
    // Has no look of its own yet; applyStyler() gives it a colour, as it does for md-task.
    tag("md-syntax");
    // Out of sight but still there: a hundredth of the size, fully transparent.
    auto hidden = tag("md-hidden");
    hidden->property_scale() = 0.01;
    hidden->property_foreground_rgba() = Gdk::RGBA("rgba(0,0,0,0)");
    tag("md-bold")->property_weight() = Pango::WEIGHT_BOLD;
    tag("md-italic")->property_style() = Pango::STYLE_ITALIC;
    tag("md-strike")->property_strikethrough() = true;
    tag("md-link")->property_underline() = Pango::UNDERLINE_SINGLE;
    // Makes md-h1 to md-h4 and md-h6. No md-h5 exists, so tagsFor() has to map level 5 to md-h4.
    for (int level : kHeadingTagLevels) {
        auto h = tag(("md-h" + std::to_string(level)).c_str());
        h->property_scale() = headingSizeFactor(level);
        h->property_weight() = Pango::WEIGHT_SEMIBOLD;
    }
    tag("md-task");
    tag("md-done")->property_strikethrough() = true;
    tag("md-quote")->property_style() = Pango::STYLE_ITALIC;
    tag("md-math")->property_family() = "monospace";
}

// Unpacks alpha, red, green and blue from the highest byte to the lowest. 0x80FF0000 gives red
// 1.0, green and blue 0 and an alpha of 128/255, about 0.5.
Gdk::RGBA rgba(design::Argb c) {
    Gdk::RGBA out;
    out.set_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                 ((c >> 24) & 0xFF) / 255.0);
    return out;
}

design::MarkdownTextStyler themeStyler() {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    return design::MarkdownTextStyler::fromContext(theme.scheme, &theme.markdown);
}

// Picks tags in two steps: some placeholder kinds decide alone and return at once, the rest fall
// through to the role and the style flags. Those can add up: a level 2 heading segment with the
// bold flag gives md-h2 and md-bold. An empty result means plain text.
std::vector<const char*> tagsFor(const MdSegment& s) {
    std::vector<const char*> tags;
    switch (s.kind) {
        case MdPlaceholder::zeroGhost:
        case MdPlaceholder::collapsedGhost:
        case MdPlaceholder::todoGhost:
            tags.push_back("md-hidden");
            return tags;
        case MdPlaceholder::todoGlyph:
            tags.push_back(s.checked ? "md-done" : "md-task");
            return tags;
        // A collapsed link shows its label as the link.
        case MdPlaceholder::linkChip:
        case MdPlaceholder::linkGhost:
        case MdPlaceholder::wikiLinkChar:
            tags.push_back("md-link");
            return tags;
        default:
            break;
    }
    switch (s.style.role) {
        case MdRole::syntax:
            tags.push_back("md-syntax");
            break;
        case MdRole::hiddenMarker:
            tags.push_back("md-hidden");
            break;
        case MdRole::wikiLink:
        case MdRole::rawLinkLabel:
        case MdRole::linkChip:
            tags.push_back("md-link");
            break;
        case MdRole::heading:
            tags.push_back(s.style.headingLevel <= 1   ? "md-h1"
                           : s.style.headingLevel == 2 ? "md-h2"
                           : s.style.headingLevel == 3 ? "md-h3"
                           : s.style.headingLevel <= 5 ? "md-h4"
                                                       : "md-h6");
            break;
        case MdRole::doneTask:
            tags.push_back("md-done");
            break;
        case MdRole::quoteText:
            tags.push_back("md-quote");
            break;
        case MdRole::math:
            tags.push_back("md-math");
            break;
        default:
            break;
    }
    // The flag and the role can both say bold; joined in one test they add the tag once. Italic
    // and strikethrough work alike.
    if (s.style.bold || s.style.role == MdRole::bold)
        tags.push_back("md-bold");
    if (s.style.italic || s.style.role == MdRole::italic)
        tags.push_back("md-italic");
    if (s.style.strikethrough || s.style.role == MdRole::strikethrough)
        tags.push_back("md-strike");
    return tags;
}

}  // namespace

// The tags must exist before applyStyler(), which looks them up by name, and before the first
// restyle, which applies them by name. The signal handlers are connected after that.
MarkdownTextField::MarkdownTextField(MarkdownTextFieldPorts ports, bool hideSyntax)
    : ports_(std::move(ports)), styler_(themeStyler()), hideSyntax_(hideSyntax) {
    set_name("markdown-text-field");
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    makeTags(get_buffer());
    applyStyler();
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        // A styler given through setStyler() outranks the theme.
        if (!ownStyler_) {
            styler_ = themeStyler();
            applyStyler();
        }
    });
    get_buffer()->signal_changed().connect([this] {
        // Edited away or moved: the preview no longer belongs to what is drawn.
        closeLinkPreview();
        restyle();
        // An edit shifts the caret without a mark-set signal, so its new place is recorded here.
        // Otherwise the next caret move would be judged against an offset from the old text.
        caret_ = currentSelection();
    });
    // The caret reveals the markers around it: restyle when it moves.
    get_buffer()->signal_mark_set().connect(
        [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            // Other marks are set too, the selection's other end among them; only the insertion
            // mark is the caret.
            if (mark == get_buffer()->get_insert()) {
                // Comes before the restyle, so that the markers are revealed around the caret's
                // final place.
                keepCaretOutOfTargets();
                restyle();
            }
        });
    // Connected ahead of the view's own handler (the false at the end), so returning true keeps
    // the release from it and returning false lets it through.
    signal_button_release_event().connect(
        [this](GdkEventButton* event) {
            if (event->button != 1)
                return false;
            // A release before the long-press time ends the wait, so a short tap shows no preview.
            holdTimer_.disconnect();
            if (heldForPreview_) {
                // The press that opened the preview opens nothing more.
                heldForPreview_ = false;
                heldChip_.reset();
                return true;
            }
            if (heldChip_) {
                // A tap on a chip opens it, though the press revealed the raw link meanwhile.
                const std::size_t start = *heldChip_;
                heldChip_.reset();
                // Up to 8 pixels on either axis still count as a tap: pressed at x 100 and
                // released at 108 opens the chip, at 109 it does not and the release is handled by
                // its own position instead.
                const bool still = std::abs(event->x - heldAt_.first) <= 8 &&
                                   std::abs(event->y - heldAt_.second) <= 8;
                if (const MdSegment* chip = still ? pressedChip(start) : nullptr)
                    return openChip(*chip);
            }
            return activateAt(offsetAt(event->x, event->y));
        },
        false);
    // A chip tells its address as a tooltip.
    set_has_tooltip(true);
    signal_query_tooltip().connect(
        [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // A tooltip asked for by keyboard has no pointer position to look up.
            if (keyboard)
                return false;
            const MdSegment* chip = chipAt(offsetAt(x, y));
            if (chip == nullptr)
                return false;
            tooltip->set_text(linkChipTooltip(chip->linkAddress));
            return true;
        });
    // A press held still on a chip for the desktop's long-press time shows its preview. The
    // view's own press handling claims every press for its selection, so this watches the
    // events instead of a gesture of its own.
    signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            // Clears what an earlier press left behind. The timer goes before heldChip_ is
            // emptied, here and on release, because its callback reads *heldChip_ without a check.
            holdTimer_.disconnect();
            heldForPreview_ = false;
            // A double click selects a word: its release opens nothing.
            heldChip_.reset();
            if (event->button != 1 || event->type != GDK_BUTTON_PRESS)
                return false;
            // Read before the view moves the caret into the link, which shows it raw.
            if (const MdSegment* chip = chipAt(offsetAt(event->x, event->y)))
                heldChip_ = chip->start;
            // Only a press on a chip starts the timer; other presses are left to the view and to
            // the release handler.
            if (!heldChip_)
                return false;
            heldAt_ = {event->x, event->y};
            int holdMs = 500;
            // Overwrites the 500 milliseconds with the desktop's own setting.
            g_object_get(gtk_widget_get_settings(GTK_WIDGET(gobj())), "gtk-long-press-time",
                         &holdMs, nullptr);
            holdTimer_ = Glib::signal_timeout().connect(
                [this] {
                    // The flag is set only if a preview really opened; otherwise the release still
                    // counts as a tap.
                    if (showLinkPreviewAt(*heldChip_, true))
                        heldForPreview_ = true;
                    // Returning false makes the timer fire once.
                    return false;
                },
                static_cast<unsigned>(holdMs));
            return false;
        },
        false);
    signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) {
            // A press that moves is a selection, not a hold.
            if (holdTimer_.connected() &&
                (std::abs(event->x - heldAt_.first) > 8 || std::abs(event->y - heldAt_.second) > 8))
                holdTimer_.disconnect();
            return false;
        },
        false);
}

// Replaces the callback for all fields at once; an empty function turns the feedback off.
void setLinkCopyFeedback(
    std::function<void(Gtk::Widget& source, const std::string& message)> show) {
    linkCopyFeedback() = std::move(show);
}

// Takes widget coordinates, as events and tooltips deliver them, and allows for scrolling by
// converting to buffer coordinates first. The bytes before the hit character are then counted and
// turned into UTF-16 units, the measure the segments use.
std::size_t MarkdownTextField::offsetAt(double x, double y) {
    int bx = 0;
    int by = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(x), static_cast<int>(y), bx,
                            by);
    Gtk::TextIter at;
    get_iter_at_location(at, bx, by);
    const std::string all = text();
    const auto bytes = get_buffer()->get_text(get_buffer()->begin(), at).bytes();
    return text::utf8ToUtf16Offset(all, bytes);
}

// The base is the fixed end and the extent the caret, so the base is the larger one after
// selecting backwards. Without a selection both are the caret's offset.
MdSelection MarkdownTextField::currentSelection() {
    auto buffer = get_buffer();
    const std::string all = buffer->get_text();
    const auto units = [&](const Gtk::TextIter& it) {
        const auto bytes = buffer->get_text(buffer->begin(), it).bytes();
        return static_cast<long>(text::utf8ToUtf16Offset(all, bytes));
    };
    return {units(buffer->get_iter_at_mark(buffer->get_selection_bound())),
            units(buffer->get_iter_at_mark(buffer->get_insert()))};
}

// Compares the caret's last known place with its new one and, if adjustMarkdownCaret() answers
// with another place, moves it there.
void MarkdownTextField::keepCaretOutOfTargets() {
    if (movingCaret_)
        return;
    const MdSelection next = currentSelection();
    const MdSelection kept = adjustMarkdownCaret(text(), caret_, next);
    // Stored before the move, so the next call compares with the place the caret ends up in.
    caret_ = kept;
    if (kept.base == next.base && kept.extent == next.extent)
        return;
    // place_cursor() sets the insertion mark and so re-enters this method through the mark-set
    // handler; the flag stops it there.
    movingCaret_ = true;
    // iterAt() converts through lastText_, which must match the buffer before it is used below.
    lastText_ = text();
    get_buffer()->place_cursor(iterAt(static_cast<std::size_t>(kept.extent)));
    movingCaret_ = false;
}

// Gives the chip that an offset belongs to, or null. The pointer leads into segments_, so it must
// not be kept across a restyle.
const MdSegment* MarkdownTextField::chipAt(std::size_t utf16Offset) const {
    const MdSegment* s = segmentAt(utf16Offset);
    if (s == nullptr)
        return nullptr;
    const MdSegment* chip = s;
    if (s->kind == MdPlaceholder::linkGhost) {
        // The rest of a collapsed link's label stands for its chip.
        for (const auto& seg : segments_) {
            // The loop runs on past a match, and segments are in text order, so the nearest chip
            // before the ghost wins: with chips at 0 and 40, a ghost at 45 belongs to the one at
            // 40.
            if (seg.kind == MdPlaceholder::linkChip && seg.start <= s->start)
                chip = &seg;
        }
    }
    if (chip->kind == MdPlaceholder::linkChip || chip->style.role == MdRole::linkChip)
        return chip;
    return nullptr;
}

bool MarkdownTextField::showLinkPreviewAt(std::size_t utf16Offset) {
    return showLinkPreviewAt(utf16Offset, false);
}

// For a held press the caret is already in the link and chipAt() may find only its raw form, so
// pressedChip() does the lookup. Returns true only when a preview was opened: not without a chip,
// with an empty address or while another preview shows.
bool MarkdownTextField::showLinkPreviewAt(std::size_t utf16Offset, bool held) {
    const MdSegment* chip = held ? pressedChip(utf16Offset) : chipAt(utf16Offset);
    if (chip == nullptr || linkPreview() != nullptr)
        return false;
    // An own copy, because the pill's click handler below outlives the chip pointer.
    const std::string address(text::trim(chip->linkAddress));
    if (address.empty())
        return false;
    Gdk::Rectangle place;
    // The location comes in buffer coordinates, but the popover points at a place in the widget,
    // hence the conversion.
    get_iter_location(iterAt(chip->start), place);
    int wx = 0;
    int wy = 0;
    buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, place.get_x(), place.get_y(), wx, wy);
    place.set_x(wx);
    place.set_y(wy);

    // Also frees an earlier popover that was hidden but not yet released.
    preview_ = std::make_unique<Gtk::Popover>(*this);
    preview_->set_name("link-preview");
    preview_->set_position(Gtk::POS_TOP);
    preview_->set_pointing_to(place);
    auto* pill = Gtk::make_managed<Gtk::Button>();
    pill->set_name("link-preview-pill");
    pill->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(10);
    row->set_margin_bottom(10);
    row->pack_start(*Gtk::make_managed<Gtk::Image>("insert-link-symbolic", Gtk::ICON_SIZE_MENU),
                    false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(linkPreviewLabel(address));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    row->pack_start(*label, false, false);
    row->pack_start(*Gtk::make_managed<Gtk::Image>("edit-copy-symbolic", Gtk::ICON_SIZE_MENU),
                    false, false);
    pill->add(*row);
    pill->signal_clicked().connect([this, address] {
        Gtk::Clipboard::get()->set_text(address);
        closeLinkPreview();
        if (linkCopyFeedback())
            linkCopyFeedback()(*this, kLinkCopied);
    });
    preview_->add(*pill);
    // A click outside closes it (the popover is modal); the idle hop lets the popover's own
    // handlers finish before it goes.
    preview_->signal_closed().connect([this, shown = preview_.get()] {
        // track_obj drops the callback if the field is destroyed before the idle runs.
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, shown] {
                // By now another preview may have taken its place. The pointers are compared
                // first, so shown is used only while preview_ still owns it.
                if (preview_.get() == shown && !shown->get_visible())
                    preview_.reset();
            },
            *this));
    });
    preview_->show_all();
    preview_->popup();
    return true;
}

// A popover that is hidden but not yet freed counts as no preview.
const Gtk::Popover* MarkdownTextField::linkPreview() const {
    return preview_ && preview_->get_visible() ? preview_.get() : nullptr;
}

// Only starts the closing; the object is released later by the closed handler. That lets the
// pill's click handler call this while the pill is still in use.
void MarkdownTextField::closeLinkPreview() {
    if (preview_ && preview_->get_visible())
        preview_->popdown();
}

// The theme runtime is a shared instance, so its connection is cut here. The popover and the
// overlay go while the view part of this object still exists: the overlay's destructor removes its
// buttons from it.
MarkdownTextField::~MarkdownTextField() {
    themeChanged_.disconnect();
    preview_.reset();    // attached to this view
    emailCopy_.reset();  // its buttons are children of this view
}

// Further calls change nothing. The first one schedules a placement for the text already there;
// later ones follow from restyle().
void MarkdownTextField::showEmailCopyButtons() {
    if (!emailCopy_) {
        emailCopy_ = std::make_unique<EmailCopyOverlay>(*this);
        emailCopy_->schedule();
    }
}

void MarkdownTextField::setStyler(const design::MarkdownTextStyler& styler) {
    styler_ = styler;
    // Makes the theme handler leave this styler in place.
    ownStyler_ = true;
    applyStyler();
}

// Recolours the tags themselves, so text that already carries them follows without a restyle.
// md-hidden is left out, since a colour would make the hidden markers visible.
void MarkdownTextField::applyStyler() {
    auto table = get_buffer()->get_tag_table();
    const auto colour = [&](const char* name, design::Argb c) {
        if (auto tag = table->lookup(name))
            tag->property_foreground_rgba() = rgba(c);
    };
    colour("md-syntax", styler_.syntaxMarker);
    colour("md-bold", styler_.bold);
    colour("md-italic", styler_.italic);
    colour("md-strike", styler_.struckThrough);
    colour("md-link", styler_.wikiLink);
    colour("md-task", styler_.todoOpenBox);
    colour("md-done", styler_.todoDoneStrike);
    colour("md-quote", styler_.quoteText);
    colour("md-math", styler_.inlineCodeText);
    if (auto math = table->lookup("md-math"))
        math->property_background_rgba() = rgba(styler_.inlineCodeBackground);
    for (int level : kHeadingTagLevels) {
        // A level without an entry keeps the colour its tag has. Level 5 text is drawn with level
        // 4's entry.
        const auto it = styler_.headingColors.find(level);
        if (it != styler_.headingColors.end())
            colour(("md-h" + std::to_string(level)).c_str(), it->second);
    }
}

std::string MarkdownTextField::text() const {
    return get_buffer()->get_text();
}

void MarkdownTextField::setText(const std::string& value) {
    // The buffer's changed signal does the restyling.
    get_buffer()->set_text(value);
}

// Goes from UTF-16 units to bytes to characters, since GTK counts whole characters. In "é😀x" the x
// is at UTF-16 offset 3 (1 + 2), byte 6 (2 + 4) and character 2. lastText_ must equal the buffer's
// text, or the iterator lands elsewhere.
Gtk::TextIter MarkdownTextField::iterAt(std::size_t utf16Offset) {
    const std::size_t byte = text::utf16ToUtf8Offset(lastText_, utf16Offset);
    const auto chars = g_utf8_pointer_to_offset(lastText_.data(), lastText_.data() + byte);
    return get_buffer()->get_iter_at_offset(static_cast<int>(chars));
}

// Rebuilds the segments and tags from scratch. A nested call returns at once, so segments_ is not
// replaced while the loop below walks it.
void MarkdownTextField::restyle() {
    if (restyling_)
        return;
    restyling_ = true;
    auto buffer = get_buffer();
    lastText_ = text();
    MdSelection selection;
    // With syntax hidden the selection stays unset, so the caret has no markers to reveal.
    if (!hideSyntax_) {
        Gtk::TextIter start;
        Gtk::TextIter end;
        buffer->get_selection_bounds(start, end);
        const auto toUnits = [&](const Gtk::TextIter& it) {
            const auto bytes = buffer->get_text(buffer->begin(), it).bytes();
            return static_cast<long>(text::utf8ToUtf16Offset(lastText_, bytes));
        };
        selection = {toUnits(start), toUnits(end)};
    }
    segments_ = buildMarkdownSpans(lastText_, selection, hideSyntax_);
    for (const char* name : kTagNames)
        buffer->remove_tag_by_name(name, buffer->begin(), buffer->end());
    for (const auto& s : segments_) {
        // An empty segment covers no text to tag.
        if (s.length == 0)
            continue;
        const auto from = iterAt(s.start);
        // Placeholders are tagged over their whole raw length, not one position, because the
        // buffer holds the raw text. Tagging leaves the text alone, so both iterators stay valid
        // for the loop below.
        const auto to = iterAt(s.start + s.length);
        for (const char* name : tagsFor(s))
            buffer->apply_tag_by_name(name, from, to);
    }
    restyling_ = false;
    // The styling moves the addresses (hidden markers shrink, headings grow).
    if (emailCopy_)
        emailCopy_->schedule();
}

// A segment at 5 of length 3 answers for offsets 5 to 7. An empty one answers for its own start,
// and the first match wins. Null when no segment covers the offset, as in an empty list.
const MdSegment* MarkdownTextField::segmentAt(std::size_t utf16Offset) const {
    for (const auto& s : segments_) {
        if (utf16Offset >= s.start && utf16Offset < s.start + std::max<std::size_t>(s.length, 1))
            return &s;
    }
    return nullptr;
}

std::vector<std::string> MarkdownTextField::tagsAt(std::size_t utf16Offset) const {
    std::vector<std::string> out;
    // iterAt() is not const, though the lookup changes nothing here.
    auto* self = const_cast<MarkdownTextField*>(this);
    for (const auto& tag : self->iterAt(utf16Offset).get_tags())
        out.push_back(tag->property_name().get_value());
    return out;
}

// Returns true when the click was used up, which keeps it from the view. Order decides: a task box
// first, then a link chip, then a wiki link.
bool MarkdownTextField::activateAt(std::size_t utf16Offset) {
    const MdSegment* s = segmentAt(utf16Offset);
    if (s == nullptr)
        return false;
    if (s->kind == MdPlaceholder::todoGlyph) {
        // lastText_ is the text segments_ was built from, so the glyph's start is valid in it.
        if (auto toggled = toggleTodoAt(lastText_, s->start, s->checked)) {
            const std::string next = *toggled;
            // After the click: the buffer must not change under the press that is running.
            Glib::signal_idle().connect_once(
                sigc::track_obj([this, next] { setText(next); }, *this));
            return true;
        }
        return false;
    }
    if (const MdSegment* chip = chipAt(utf16Offset))
        return openChip(*chip);
    // Without a target or a handler the click stays an ordinary one that places the caret.
    if ((s->kind == MdPlaceholder::wikiLinkChar || s->style.role == MdRole::wikiLink) &&
        !s->target.empty() && ports_.openWikiLink) {
        ports_.openWikiLink(s->target);
        return true;
    }
    return false;
}

// True means the tap was dealt with, even when a port is unset or the user declines; only an
// address with no action gives false.
bool MarkdownTextField::openChip(const MdSegment& chip) {
    if (linkPreview() != nullptr) {
        // A tap while its preview shows only closes the preview.
        closeLinkPreview();
        return true;
    }
    // Copied because a restyle during the calls below would replace the segment that chip refers
    // to.
    const std::string address = chip.linkAddress;
    switch (linkOpenAction(address)) {
        case LinkOpenAction::openNow:
            if (ports_.openAddress)
                ports_.openAddress(address);
            return true;
        case LinkOpenAction::askFirst:
            // The address opens only after a yes; with no confirmOpen port it does not open at
            // all.
            if (ports_.confirmOpen && ports_.confirmOpen(address) && ports_.openAddress)
                ports_.openAddress(address);
            return true;
        case LinkOpenAction::unableToOpen:
            if (ports_.showMessage)
                ports_.showMessage(kUnableToOpenLink);
            return true;
        case LinkOpenAction::nothing:
            return false;
    }
    return false;
}

// Expects the exact start offset of a chip, as the press handler stored it. If the link is now
// shown raw, the spans are built again with no selection, which draws it collapsed.
const MdSegment* MarkdownTextField::pressedChip(std::size_t start) {
    if (const MdSegment* chip = chipAt(start))
        return chip;
    // The press put the caret in the link, which shows it raw: its chip is the one drawn with
    // the caret away.
    for (const auto& s : buildMarkdownSpans(lastText_, {}, hideSyntax_)) {
        if (s.kind == MdPlaceholder::linkChip && s.start == start) {
            // The rebuilt list ends with the loop, so the match is copied into a member. The
            // returned pointer is good until the next such lookup overwrites it.
            heldSegment_ = s;
            return &*heldSegment_;
        }
    }
    return nullptr;
}

}  // namespace kestrova::home
