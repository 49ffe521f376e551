// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised once the holder's value type is an aggregate; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/home_screen/widgets/context_card.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/festive_providers.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/widgets/thought_glyph_icon.h"
#include "notes/logic/thought_visual.h"

namespace kestrova::home {

namespace {

using design::withOpacity;

// Upper limit on the buttons in one list; fillList sums up the entries beyond it in a closing line
// of text.
constexpr std::size_t kListedNotes = 8;

// The children are managed: taking them out of the box destroys them.
void clear(Gtk::Box& box) {
    // get_children returns a vector of its own, so removing children does not disturb the loop.
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
    }
}

}  // namespace

// Builds the fixed widget tree once. After this, rebuild only changes texts, visibility and the
// entries of the two lists.
DesktopContextCard::DesktopContextCard(ProviderContainer& container,
                                       std::function<void(std::int64_t)> onOpen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), onOpen_(std::move(onOpen)) {
    set_name(kName);
    // Each listed note's glyph is given the festive event when it is created, so a change of
    // season has to build the entries anew.
    festive_ =
        container_.listen(festive::festiveProvider, [this](const festive::Festive&) { rebuild(); });
    set_valign(Gtk::ALIGN_START);
    frame_.set_name("desktop-context-card-frame");
    // Connected to run before the default handler, so the background lies under the children;
    // returning false lets the normal drawing go on. The half-pixel inset puts the one-pixel
    // border on whole pixels.
    frame_.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
            const double w = frame_.get_allocated_width();
            const double h = frame_.get_allocated_height();
            design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, minimized_ ? 9 : 16);
            design::cairo::setColor(cr, withOpacity(t.scheme.onSurface, 0.035));
            // Keeps the path, which the stroke below uses for the border.
            cr->fill_preserve();
            design::cairo::setColor(cr, withOpacity(t.scheme.onSurface, 0.07));
            cr->set_line_width(1);
            cr->stroke();
            return false;
        },
        false);
    header_.set_name("desktop-context-card-toggle");
    header_.set_relief(Gtk::RELIEF_NONE);
    title_.set_xalign(0);
    title_.set_opacity(0.6);
    headerBox_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    headerBox_.pack_start(unfold_, Gtk::PACK_SHRINK);
    header_.add(headerBox_);
    header_.signal_clicked().connect([this] { toggleMinimized(); });
    frame_.pack_start(header_, Gtk::PACK_SHRINK);
    setupRow(linkedRow_, linkedContent_, linkedLabel_, linkedCount_, linkedChevron_, "Linked notes",
             "insert-link-symbolic");
    setupRow(backlinksRow_, backlinksContent_, backlinksLabel_, backlinkCount_, backlinksChevron_,
             "Backlinks", "mail-reply-sender-symbolic");
    linkedRow_.set_name("context-card-linked");
    backlinksRow_.set_name("context-card-backlinks");
    linkedRow_.signal_clicked().connect([this] {
        // A list that has not loaded or is empty has nothing to open, so the click leaves the flag
        // alone.
        if (linked_ && !linked_->empty()) {
            linkedExpanded_ = !linkedExpanded_;
            rebuild();
        }
    });
    backlinksRow_.signal_clicked().connect([this] {
        if (backlinks_ && !backlinks_->empty()) {
            backlinksExpanded_ = !backlinksExpanded_;
            rebuild();
        }
    });
    linkedList_.set_margin_start(26);
    backlinksList_.set_margin_start(26);
    body_.pack_start(linkedRow_, Gtk::PACK_SHRINK);
    body_.pack_start(linkedList_, Gtk::PACK_SHRINK);
    body_.pack_start(backlinksRow_, Gtk::PACK_SHRINK);
    body_.pack_start(backlinksList_, Gtk::PACK_SHRINK);
    frame_.pack_start(body_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_SHRINK);
    // Has to come before the flags below: show_all passes over a widget marked no-show-all
    // together with its children, so the contents of frame_ would stay hidden.
    show_all();
    // Shown and hidden by the card alone, not by a show_all of the window around it.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&frame_, &body_, &linkedChevron_,
                                                              &backlinksChevron_}) {
        w->set_no_show_all(true);
    }
    // No note is set yet, so this first pass hides the frame.
    rebuild();
}

DesktopContextCard::~DesktopContextCard() {
    // The listeners write to the labels and lists, which are declared after subscriptions_ and
    // would be destroyed before it. Ending them here does it while those widgets still exist.
    subscriptions_.clear();
}

// Only the icon is created here, and the box manages it. The other widgets are members passed by
// reference, so rebuild can go on changing them.
void DesktopContextCard::setupRow(Gtk::Button& row, Gtk::Box& content, Gtk::Label& label,
                                  Gtk::Label& count, Gtk::Label& chevron, const char* text,
                                  const char* iconName) {
    row.set_relief(Gtk::RELIEF_NONE);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_MENU);
    icon->set_opacity(0.55);
    label.set_text(text);
    label.set_xalign(0);
    count.set_opacity(0.5);
    content.pack_start(*icon, Gtk::PACK_SHRINK);
    content.pack_start(label, Gtk::PACK_EXPAND_WIDGET);
    content.pack_start(count, Gtk::PACK_SHRINK);
    content.pack_start(chevron, Gtk::PACK_SHRINK);
    row.add(content);
}

// Setting the same id again is ignored, which keeps open lists open. For a new id the old data is
// dropped first, so the card cannot show one note's connections under another.
void DesktopContextCard::setThought(std::optional<std::int64_t> thoughtId) {
    if (thoughtId == thoughtId_) {
        return;
    }
    thoughtId_ = thoughtId;
    // Another note starts with both lists closed.
    linkedExpanded_ = backlinksExpanded_ = false;
    facts_.reset();
    linked_.reset();
    backlinks_.reset();
    // Comes after the resets, so that a value delivered during subscribing is not wiped out again.
    subscribe();
    rebuild();
}

void DesktopContextCard::setStartsMinimized(bool minimized) {
    // Compared with the last starting value and not with the present state: after true, a toggle
    // by the user and true again, the card stays as the user left it.
    if (minimized != startsMinimized_) {
        startsMinimized_ = minimized;
        minimized_ = minimized;
        rebuild();
    }
}

void DesktopContextCard::toggleMinimized() {
    minimized_ = !minimized_;
    rebuild();
}

void DesktopContextCard::subscribe() {
    // Ends the previous note's listeners before new ones start, as they write to the same members.
    // Without a note, no listener is left.
    subscriptions_.clear();
    if (!thoughtId_) {
        return;
    }
    const std::int64_t id = *thoughtId_;
    subscriptions_.push_back(container_.listen(
        notes::noteCardFactsProvider(id),
        [this](const AsyncValue<notes::NoteCardFacts>& value) {
            // With neither a value nor an error, facts_ keeps what it had, so a reload does not
            // make the card vanish. An error without a value clears it, and rebuild then hides the
            // card.
            if (const auto* facts = value.valueOrNull()) {
                facts_ = *facts;
            } else if (value.hasError()) {
                facts_.reset();
            }
            rebuild();
        },
        true));
    // Makes a listener that fills one of the two lists. The captured reference names the member
    // linked_ or backlinks_, so it stays valid after follow has gone out of scope.
    const auto follow = [this](std::optional<std::vector<notes::ConnectionEntry>>& target) {
        return [this, &target](const AsyncValue<std::vector<notes::ConnectionEntry>>& value) {
            if (value.hasError() || !value.hasValue()) {
                target.reset();  // "–" and no expanding while loading or after a failure
            } else {
                target = *value.valueOrNull();
            }
            rebuild();
        };
    };
    subscriptions_.push_back(
        container_.listen(notes::noteLinkedNotesProvider(id), follow(linked_), true));
    subscriptions_.push_back(
        container_.listen(notes::noteBacklinksProvider(id), follow(backlinks_), true));
}

// Brings all widgets in line with the state members, so callers change the state first and then
// call this. While the card is hidden it returns early and leaves the old texts and entries in
// place until the card is shown again.
void DesktopContextCard::rebuild() {
    const bool visible = thoughtId_ && facts_ && !facts_->isBlank;
    frame_.set_visible(visible);
    if (!visible) {
        return;
    }
    title_.set_hexpand(!minimized_);
    unfold_.set_text(minimized_ ? "⇕" : "⇳");
    header_.set_tooltip_text((minimized_ ? "Show " : "Minimize ") + std::string("Connections"));
    header_.get_accessible()->set_name((minimized_ ? "Show " : "Minimize ") +
                                       std::string("Connections"));
    frame_.set_halign(minimized_ ? Gtk::ALIGN_START : Gtk::ALIGN_FILL);
    frame_.set_border_width(minimized_ ? 0 : 6);
    body_.set_visible(!minimized_);
    const auto row = [](const std::optional<std::vector<notes::ConnectionEntry>>& list,
                        bool expanded, Gtk::Label& count, Gtk::Label& chevron,
                        Gtk::Button& button) {
        // A list that has not loaded shows "–" and a loaded empty one shows "0"; both hide the
        // chevron and disable the row.
        count.set_text(list ? std::to_string(list->size()) : "–");
        const bool canExpand = list && !list->empty();
        chevron.set_text(expanded ? "▾" : "▸");
        chevron.set_visible(canExpand);
        button.set_sensitive(canExpand);
    };
    row(linked_, linkedExpanded_, linkedCount_, linkedChevron_, linkedRow_);
    row(backlinks_, backlinksExpanded_, backlinkCount_, backlinksChevron_, backlinksRow_);
    // With a lasting empty vector both sides of the conditionals below are references, so no
    // entries are copied. Filling a closed list from it empties the list.
    static const std::vector<notes::ConnectionEntry> kNone;
    // The expanded flag outlives a reload: the entries vanish while linked_ is empty and return
    // once it has a value.
    fillList(linkedList_, linkedExpanded_ && linked_ ? *linked_ : kNone);
    fillList(backlinksList_, backlinksExpanded_ && backlinks_ ? *backlinks_ : kNone);
    // The corner radius depends on minimized_, so the frame has to be painted again.
    frame_.queue_draw();
}

// Replaces the whole content of the list. Ten entries give eight buttons and the text "and 2
// more"; eight entries give eight buttons and no text.
void DesktopContextCard::fillList(Gtk::Box& list,
                                  const std::vector<notes::ConnectionEntry>& entries) {
    clear(list);
    const festive::Festive& season = container_.read(festive::festiveProvider);
    const std::optional<std::string> event = season.enabled ? season.eventId : std::nullopt;
    for (std::size_t i = 0; i < entries.size() && i < kListedNotes; ++i) {
        const notes::ConnectionEntry& entry = entries[i];
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* glyph = Gtk::make_managed<ThoughtGlyphIcon>(14);
        glyph->setTraits(entry.label.traits);
        glyph->setFestiveEvent(event);
        box->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(entry.label.title);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_lines(2);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_opacity(0.85);
        // The label has to remain the last child of the box, because listedLabels finds the title
        // there.
        box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        button->add(*box);
        // The id is copied because the entry belongs to a vector that the next provider value
        // replaces.
        const std::int64_t id = entry.id;
        button->signal_clicked().connect([this, id] {
            if (onOpen_) {
                onOpen_(id);
            }
        });
        list.pack_start(*button, Gtk::PACK_SHRINK);
    }
    if (entries.size() > kListedNotes) {
        auto* more = Gtk::make_managed<Gtk::Label>(
            "and " + std::to_string(entries.size() - kListedNotes) + " more");
        more->set_xalign(0);
        more->set_opacity(0.5);
        list.pack_start(*more, Gtk::PACK_SHRINK);
    }
    // The constructor's show_all ran before these children existed, so they need their own.
    list.show_all();
}

// Reads the titles back from the widgets and relies on the structure fillList builds: a button
// holding a box whose last child is the label. The "more" text is included, so ten entries with
// the list open give nine strings.
std::vector<std::string> DesktopContextCard::listedLabels(bool backlinks) const {
    std::vector<std::string> labels;
    const Gtk::Box& list = backlinks ? backlinksList_ : linkedList_;
    for (const Gtk::Widget* child : list.get_children()) {
        if (const auto* button = dynamic_cast<const Gtk::Button*>(child)) {
            const auto* box = static_cast<const Gtk::Box*>(button->get_child());
            labels.push_back(
                static_cast<const Gtk::Label*>(box->get_children().back())->get_text());
        } else if (const auto* label = dynamic_cast<const Gtk::Label*>(child)) {
            labels.push_back(label->get_text());
        }
    }
    return labels;
}

void DesktopContextCard::activateListed(bool backlinks, std::size_t n) {
    Gtk::Box& list = backlinks ? backlinksList_ : linkedList_;
    const auto children = list.get_children();
    // An index past the end does nothing, and neither does that of the "more" text, which is not a
    // button.
    if (n < children.size()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(children[n])) {
            button->clicked();
        }
    }
}

}  // namespace kestrova::home
