/*
 * Draws a palette sheet: a search field, a filter row, a list of entries and a footer of key
 * hints. The entries and the selection live in the controller; keys and pointer moves only ask it
 * to change them, and its listener, rebuild(), then brings the rows in line. Rows are reused as
 * long as they look the same, which keeps hover and scroll place steady while typing. Scrolling to
 * a new row has to wait until GTK has placed it, so rebuild() leaves a request that the next
 * allocation carries out through applyScroll(). Choices go out through the owner's callbacks.
 */
#include "features/search/sheets/widgets/palette_scaffold.h"

#include <fmt/format.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <glibmm/markup.h>

#include <algorithm>
#include <utility>

#include "core/text/case.h"
#include "design/widgets/theme_runtime.h"
#include "features/hover_peek/widgets/peekable_thought.h"

namespace kestrova::search {

// Keeps the common beginning of the old and new lists and removes the rows after it. With a, b, c
// shown and a, b, d, e wanted, it removes c, returns 2, and the caller appends from index 2. The
// list must hold one row per entry of shown, in the same order, and shown already describes the
// new list on return.
std::size_t keepRowsThatLookTheSame(Gtk::ListBox& list, std::vector<std::string>& shown,
                                    std::vector<std::string> looks) {
    std::size_t kept = 0;
    while (kept < looks.size() && kept < shown.size() && looks[kept] == shown[kept]) {
        ++kept;
    }
    shown = std::move(looks);
    const auto rows = list.get_children();
    // From the last row back to the first that differs; when the new list is just longer, nothing
    // is removed.
    for (std::size_t i = rows.size(); i > kept; --i) {
        list.remove(*rows[i - 1]);  // the list's rows are its own: removing one destroys it
    }
    return kept;
}
namespace {

// In pixels, and for the floating sheet alone; a full-screen list takes the height that is left.
constexpr int kListMaxHeight = 380;

// The selected row: the primary colour at 12 % behind it, rounded by 8, in place of the desktop
// theme's full selection colour. One provider for the screen, rewritten when the theme changes.
// The rows change at once: the desktop theme's fade of a row's background ran for ten frames
// after every key that moved the selection or brought new rows.
void stylePaletteRows() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static sigc::connection themeChanged;
    const auto write = [] {
        const design::Argb p = design::ThemeRuntime::instance().target().scheme.primary;
        // The doubled braces are fmt's way of writing one literal brace.
        provider->load_from_data(fmt::format(
            "list.kv-palette-list row {{ border-radius: 8px; transition: none; }}\n"
            "list.kv-palette-list row.kv-selected, list.kv-palette-list row.kv-selected:selected "
            "{{ background-color: rgba({},{},{},0.12); background-image: none; color: inherit; }}",
            design::redOf(p), design::greenOf(p), design::blueOf(p)));
    };
    if (!provider) {
        provider = Gtk::CssProvider::create();
        write();
        // One step above the application priority, so these rules win over style sheets added at
        // that priority.
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        // The connection is never cut: write captures nothing and uses only the static provider,
        // so it stays valid after the scaffold that set it up is gone.
        themeChanged = design::ThemeRuntime::instance().signalChanged().connect(write);
    }
}

// Builds the content of one row, with the section header above it when the entry starts a section.
// The caller owns the returned box; the widgets inside are managed and go with it.
std::unique_ptr<Gtk::Widget> makeRow(const PaletteEntry& entry, bool header, bool selected,
                                     ProviderContainer* peek, Gtk::Widget* keepClear,
                                     std::function<void()> onTap) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    if (header) {
        auto* label = Gtk::manage(new Gtk::Label());
        // Group and title are free text, so they are escaped before they enter markup; an "&" or
        // "<" would otherwise make it invalid and lose the label.
        label->set_markup("<span size='small' weight='600'>" +
                          Glib::Markup::escape_text(text::toUpper(entry.group)) + "</span>");
        label->set_xalign(0);
        label->get_style_context()->add_class("dim-label");
        label->set_margin_top(8);
        label->set_margin_start(12);
        label->set_name("palette-header");
        box->pack_start(*label, false, false);
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    row->set_size_request(-1, entry.subtitle ? 50 : 40);
    row->set_margin_start(8);
    row->set_margin_end(8);
    // One mark at most stands before the title: the marker wins over the swatch, and the swatch
    // over the icon. A marker that is neither source nor insight still takes its 18 pixels, so the
    // titles stay aligned.
    if (entry.leading) {
        const std::string label = paletteMarkerLabel(*entry.leading);
        auto* marker = Gtk::manage(new Gtk::Label(entry.leading->isSource    ? "Ⓢ"
                                                  : entry.leading->isInsight ? "✦"
                                                                             : ""));
        marker->set_size_request(18, -1);
        if (!label.empty()) {
            marker->set_tooltip_text(label);
        }
        row->pack_start(*marker, false, false);
    } else if (entry.swatch) {
        auto* bar = Gtk::manage(new Gtk::Box());
        bar->set_size_request(3, 18);
        bar->set_valign(Gtk::ALIGN_CENTER);
        const auto c = *entry.swatch;
        // The low 24 bits are read as red, green and blue and higher bits are ignored: 0xFF3366CC
        // becomes rgb(51,102,204).
        bar->override_background_color(Gdk::RGBA(
            Glib::ustring::compose("rgb(%1,%2,%3)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
        row->pack_start(*bar, false, false);
    } else if (entry.icon) {
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name(*entry.icon, Gtk::ICON_SIZE_MENU);
        icon->set_opacity(entry.enabled ? 0.8 : 0.38);
        row->pack_start(*icon, false, false);
    }
    auto* middle = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    middle->set_valign(Gtk::ALIGN_CENTER);
    auto* titleLine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* title = Gtk::manage(new Gtk::Label(entry.title));
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_name("palette-title");
    // The label was made with plain text, so it needs escaping only here, where the bold version
    // is markup.
    if (selected) {
        title->set_markup("<b>" + Glib::Markup::escape_text(entry.title) + "</b>");
    }
    title->set_opacity(entry.enabled ? 1.0 : 0.38);
    titleLine->pack_start(*title, false, true);
    if (entry.sensitiveMark) {
        auto* dot = Gtk::manage(new Gtk::Label("•"));
        dot->set_tooltip_text("Sensitive");
        titleLine->pack_start(*dot, false, false);
    }
    middle->pack_start(*titleLine, false, false);
    if (entry.subtitle) {
        auto* subtitle = Gtk::manage(new Gtk::Label(*entry.subtitle));
        subtitle->set_xalign(0);
        subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle->get_style_context()->add_class("dim-label");
        middle->pack_start(*subtitle, false, false);
    }
    row->pack_start(*middle, true, true);
    if (entry.trailingLabel) {
        auto* trailing = Gtk::manage(new Gtk::Label(*entry.trailingLabel));
        trailing->get_style_context()->add_class("dim-label");
        row->pack_end(*trailing, false, false);
    }
    // All four are needed for a peek card. Without them the row is packed bare, and a click on it
    // is answered by the list's row-activated handler.
    if (peek != nullptr && entry.peekId && entry.enabled && onTap) {
        // Holding Ctrl over a note's row shows that note's card; a plain click still opens it.
        auto* peekable = Gtk::make_managed<peek::PeekableThought>(
            *peek, *entry.peekId, std::move(onTap), *row, entry.title);
        peekable->setKeepClear(keepClear);  // the card never covers the search field
        box->pack_start(*peekable, false, false);
    } else {
        box->pack_start(*row, false, false);
    }
    box->show_all();
    return box;
}

}  // namespace

// Lays out the parts from top to bottom, connects the input, then draws what the controller holds
// already. The listener is set before the first rebuild(), and the destructor takes it off again.
PaletteScaffold::PaletteScaffold(PaletteListController& controller, PaletteScaffoldOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      controller_(controller),
      options_(std::move(options)) {
    get_style_context()->add_class("kv-sheet");
    get_style_context()->add_class("kv-elevated");
    stylePaletteRows();
    list_.get_style_context()->add_class("kv-palette-list");
    if (options_.fullScreen) {
        auto* title = Gtk::manage(new Gtk::Label());
        title->set_markup("<b>Search</b>");
        title->set_xalign(0);
        titleLine_.pack_start(*title, true, true);
        auto* close = Gtk::manage(new Gtk::Button());
        close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
        close->set_relief(Gtk::RELIEF_NONE);
        close->set_tooltip_text("Close search");
        close->set_name("palette-close");
        close->signal_clicked().connect([this] {
            if (options_.onClose) {
                options_.onClose();
            }
        });
        titleLine_.pack_end(*close, false, false);
        titleLine_.set_margin_start(12);
        titleLine_.set_margin_end(6);
        titleLine_.set_margin_top(6);
        pack_start(titleLine_, false, false);
    }
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_MENU);
    header_.pack_start(*icon, false, false);
    field_.set_placeholder_text(options_.hintText);
    field_.set_has_frame(false);
    // Enter belongs to the list, so it must not press the window's default button.
    field_.set_activates_default(false);
    header_.pack_start(field_, true, true);
    header_.set_margin_start(12);
    header_.set_margin_end(12);
    header_.set_margin_top(8);
    header_.set_margin_bottom(8);
    pack_start(header_, false, false);
    filters_.set_margin_start(12);
    filters_.set_margin_bottom(6);
    pack_start(filters_, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    // The controller holds the selection and the kv-selected class shows it; GTK's own selection
    // would be a second one that could disagree.
    list_.set_selection_mode(Gtk::SELECTION_NONE);
    list_.set_activate_on_single_click(true);
    scroller_.add(list_);
    // No sideways scrolling: a long title is cut with an ellipsis instead of widening the list.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    if (options_.fullScreen) {
        pack_start(scroller_, true, true);
    } else {
        // The floating list is as tall as its rows up to the maximum: five rows of 40 pixels take
        // about 200, and twenty scroll within 380.
        scroller_.set_propagate_natural_height(true);
        scroller_.set_max_content_height(kListMaxHeight);
        pack_start(scroller_, false, false);
    }
    // Which of the two shows is rebuild()'s choice alone: an owner's show_all() must not bring the
    // empty text back under a list.
    scroller_.set_no_show_all(true);
    empty_.set_no_show_all(true);
    empty_.set_text(options_.emptyText);
    empty_.get_style_context()->add_class("dim-label");
    empty_.set_margin_top(16);
    empty_.set_margin_bottom(16);
    pack_start(empty_, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    std::string footer;
    for (const auto& hint : options_.footer) {
        footer += (footer.empty() ? "" : "    ") + hint;
    }
    footer_.set_text(footer);
    footer_.set_line_wrap(true);
    footer_.get_style_context()->add_class("dim-label");
    footer_.set_margin_top(6);
    footer_.set_margin_bottom(6);
    pack_start(footer_, false, false);

    // Connected ahead of the entry's own handler, so that Up, Down, Home and End move the list's
    // selection and not the text cursor.
    field_.signal_key_press_event().connect(sigc::mem_fun(*this, &PaletteScaffold::onKey), false);
    field_.signal_changed().connect([this] {
        if (options_.onQueryChanged) {
            options_.onQueryChanged(field_.get_text());
        }
    });
    // onKey() takes Return and keypad Enter before the entry sees them, so this answers an
    // activation that comes another way.
    field_.signal_activate().connect([this] { activateSelected(false); });
    // A row's index is also its entry's index, which rebuild() keeps true by appending rows in
    // entry order.
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const auto index = static_cast<std::size_t>(row->get_index());
        if (index < controller_.entries().size() && controller_.entries()[index].enabled &&
            options_.onActivate) {
            options_.onActivate(controller_.entries()[index], false);
        }
    });
    // The pointer: a row it enters or moves over takes the selection, except after a keyboard
    // move, until the pointer really moves (two pixels): the rows rebuilt under a resting pointer
    // must not steal the keyboard's selection.
    list_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK);
    list_.signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) {
            // Screen coordinates, so that positions from enter and motion events can be compared
            // although they may come from different windows.
            onPointer(event->x_root, event->y_root);
            return false;
        },
        false);
    list_.signal_enter_notify_event().connect(
        [this](GdkEventCrossing* event) {
            onPointer(event->x_root, event->y_root);
            return false;
        },
        false);
    controller_.setListener([this] { rebuild(); });
    // Rows have their places once the list is allocated, so a waiting scroll is done here. With
    // none waiting the position is left alone, or a resize would undo the user's own scrolling.
    list_.signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (scroll_ != Scroll::none) {
            applyScroll();
        }
    });
    show_all();
    // Needed even with no entries: the scroller and the empty text were skipped by show_all(), and
    // rebuild() decides which of them appears.
    rebuild();
    // The field can take the keyboard only when it is on screen, so this waits for the map, and it
    // happens again each time the sheet is mapped.
    signal_map().connect([this] { field_.grab_focus(); });
}

PaletteScaffold::~PaletteScaffold() {
    // The listener captures this, so a later change in the controller would otherwise call into a
    // destroyed scaffold.
    controller_.setListener({});
}

// Adds to the filter row without clearing it: a second call puts its widget after the first.
void PaletteScaffold::setFilters(Gtk::Widget& filters) {
    filters_.pack_start(filters, false, false);
    filters_.show_all();
}

void PaletteScaffold::setEmptyText(const std::string& text) {
    options_.emptyText = text;
    empty_.set_text(text);
}

// Returning true keeps the key from the entry; all keys not named here go on to it as typing.
// Ctrl, Meta and Super count alike as the alternate way to activate.
bool PaletteScaffold::onKey(GdkEventKey* event) {
    const auto n = controller_.entries().size();
    const bool ctrl = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0;
    switch (event->keyval) {
        case GDK_KEY_Down:
            controller_.moveSelection(1);
            return true;
        case GDK_KEY_Up:
            controller_.moveSelection(-1);
            return true;
        case GDK_KEY_Page_Down:
            controller_.moveSelection(8);
            return true;
        case GDK_KEY_Page_Up:
            controller_.moveSelection(-8);
            return true;
        case GDK_KEY_Home:
            controller_.selectIndex(0);
            return true;
        case GDK_KEY_End:
            // With no entries n - 1 would wrap round to the largest size, hence the separate case
            // for 0.
            controller_.selectIndex(n == 0 ? 0 : n - 1);
            return true;
        case GDK_KEY_Escape:
            if (options_.onClose) {
                options_.onClose();
            }
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            // An owner whose onEnter returns true has dealt with the key, and the selected row is
            // then not activated as well.
            if (!options_.onEnter || !options_.onEnter(ctrl)) {
                activateSelected(ctrl);
            }
            return true;
        default:
            return false;
    }
}

// Does nothing without a selection or on a disabled entry.
void PaletteScaffold::activateSelected(bool alternate) {
    const PaletteEntry* entry = controller_.selected();
    if (entry == nullptr || !entry->enabled || !options_.onActivate) {
        return;
    }
    // The owner may close the sheet (and this scaffold) from the callback: act on a copy.
    const PaletteEntry chosen = *entry;
    options_.onActivate(chosen, alternate);
}

// Turns a pointer position into a hover selection. The real-move check comes first, so the event
// that ends keyboard navigation can already select the row under it.
void PaletteScaffold::onPointer(double rootX, double rootY) {
    if (lastPointer_) {
        const double dx = rootX - lastPointer_->first;
        const double dy = rootY - lastPointer_->second;
        // Squared distance from the previous event, which spares a square root: a step of (1,1)
        // gives 2 and does not count, (2,0) gives 4 and does. The first event has nothing to
        // compare with and just records its position.
        if (dx * dx + dy * dy >= 4) {
            controller_.pointerMoved();
        }
    }
    lastPointer_ = std::pair{rootX, rootY};
    // From the screen position: an event that bubbled up from a row's own window carries that
    // window's coordinates.
    auto window = list_.get_window();
    // There is no window until the list is realized.
    if (!window) {
        return;
    }
    int originX = 0;
    int originY = 0;
    window->get_origin(originX, originY);
    // The window's origin moves with the scrolling, so no offset is added: a viewport at 300
    // scrolled by 80 gives origin 220, and a pointer at 345 is at 125 in the list. Below the last
    // row there is no row, and the selection stays.
    if (auto* row = list_.get_row_at_y(static_cast<int>(rootY) - originY)) {
        controller_.hoverSelect(static_cast<std::size_t>(row->get_index()));
    }
}

namespace {

// What a row shows, the selection aside: equal looks need no new rows.
std::vector<std::string> looksOf(const std::vector<PaletteEntry>& entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        // The separator keeps neighbouring texts apart: title "ab" with subtitle "c" must not
        // equal "a" with "bc". Anything new that makeRow() draws has to be added here, or a row
        // would keep its old face when just that changes. The payload is left out, which is why a
        // tap reads the entry from the controller.
        out.push_back(e.id + '\x1f' + e.title + '\x1f' + e.subtitle.value_or("") + '\x1f' +
                      e.trailingLabel.value_or("") + '\x1f' + e.icon.value_or("") + '\x1f' +
                      e.group + '\x1f' + (e.enabled ? "1" : "0") + (e.sensitiveMark ? "1" : "0") +
                      (e.leading ? paletteMarkerLabel(*e.leading) : "") +
                      (e.swatch ? std::to_string(*e.swatch) : "") + e.peekId.value_or(""));
    }
    return out;
}

// Searches depth first by widget name, because the title sits deeper in a row wrapped for a peek
// card than in a bare one. Null when there is none.
Gtk::Label* titleLabelIn(Gtk::Widget& widget) {
    if (widget.get_name() == "palette-title") {
        return dynamic_cast<Gtk::Label*>(&widget);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Label* found = titleLabelIn(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Switches a standing row to the look a new row gets in makeRow() and rebuild(): style class,
// state flag and bold title. The three must change together, since rebuild() reads the class alone
// to tell whether a row is marked.
void markSelected(Gtk::ListBoxRow& row, const PaletteEntry& entry, bool selected) {
    if (selected) {
        row.get_style_context()->add_class("kv-selected");
        row.set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    } else {
        row.get_style_context()->remove_class("kv-selected");
        row.unset_state_flags(Gtk::STATE_FLAG_SELECTED);
    }
    if (Gtk::Label* title = titleLabelIn(row)) {
        const std::string text = Glib::Markup::escape_text(entry.title);
        title->set_markup(selected ? "<b>" + text + "</b>" : text);
    }
}

}  // namespace

// Brings the rows in line with the controller. If nothing but the selection differs, marks are
// switched and no row is made; otherwise the unchanged rows at the top stay and the rest are built
// anew. Afterwards it picks the list or the empty text and decides where to scroll.
void PaletteScaffold::rebuild() {
    const auto& current = controller_.entries();
    std::vector<std::string> looks = looksOf(current);
    // Two empty lists are equal too, but must go on to the part that shows the empty text, as on
    // the first call with no entries.
    if (looks == shownLooks_ && !looks.empty()) {
        // Only the selection moved: the rows stay (one under the pointer keeps its hover and its
        // peek card), and only the two rows' marks change.
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (auto* row = list_.get_row_at_index(static_cast<int>(i))) {
                const bool selected = i == controller_.selectedIndex();
                // Only rows whose mark is out of date are touched: a move from row 2 to row 3
                // restyles those two.
                if (selected != row->get_style_context()->has_class("kv-selected")) {
                    markSelected(*row, current[i], selected);
                }
            }
        }
        // A selection made by hovering must not scroll, or the rows would slide away under the
        // pointer.
        if (controller_.keyboardNavigating()) {
            scroll_ = Scroll::toSelection;
            applyScroll();
        }
        return;
    }
    // The rows up to the first that looks different stay (a key that narrows the list keeps
    // the rows it still shows at the top): the rows after it are made again, and only the part of
    // the list that changed is drawn again.
    const std::size_t kept = keepRowsThatLookTheSame(list_, shownLooks_, std::move(looks));
    const auto& entries = controller_.entries();
    // Looks leave the selection out, so a kept row may still carry the mark of the earlier
    // selection.
    for (std::size_t i = 0; i < kept; ++i) {
        if (auto* row = list_.get_row_at_index(static_cast<int>(i))) {
            const bool selected = i == controller_.selectedIndex();
            if (selected != row->get_style_context()->has_class("kv-selected")) {
                markSelected(*row, entries[i], selected);
            }
        }
    }
    for (std::size_t i = kept; i < entries.size(); ++i) {
        // The entry as it is when tapped: a refresh with the same looks keeps this row.
        auto onTap = [this, i] {
            if (options_.onActivate && i < controller_.entries().size()) {
                // A copy, since the callback may close the sheet and change or destroy the entries
                // while it runs.
                const PaletteEntry chosen = controller_.entries()[i];
                options_.onActivate(chosen, false);
            }
        };
        // release() gives up the unique_ptr's hold and manage() passes the box to the list, which
        // wraps it in a row of its own.
        list_.append(*Gtk::manage(makeRow(entries[i], startsPaletteSection(entries, i),
                                          i == controller_.selectedIndex(), options_.peek, &header_,
                                          std::move(onTap))
                                      .release()));
        // The wrapping row the list has just made, found by the index it was appended at.
        if (auto* row = list_.get_row_at_index(static_cast<int>(i))) {
            row->set_sensitive(entries[i].enabled);
            if (i == controller_.selectedIndex()) {
                row->get_style_context()->add_class("kv-selected");
                row->set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
            }
        }
    }
    // The scroller is left out of show_all() along with all it holds, so the list and its new rows
    // are shown from here.
    list_.show_all();
    scroller_.set_visible(!entries.empty());
    empty_.set_visible(entries.empty());
    // Other rows (a new query): the top match shows. The keyboard moved the selection: it
    // shows. The rows have no places yet; the list's next allocation gives them.
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const auto& entry : entries) {
        ids.push_back(entry.id);
    }
    // Ids and not looks: when the same entries come back with, say, a new trailing label, the
    // scroll place is kept. Another set or another order starts again at the top.
    if (ids != shownIds_) {
        shownIds_ = std::move(ids);
        scroll_ = Scroll::toTop;
        // Set at once, and again by the waiting toTop when the new rows have been placed.
        scroller_.get_vadjustment()->set_value(0);
    } else if (controller_.keyboardNavigating()) {
        scroll_ = Scroll::toSelection;
    }
    if (scroll_ == Scroll::toSelection) {
        applyScroll();  // the rows of the same list keep their places
    }
}

void PaletteScaffold::applyScroll() {
    // Taken out before it is carried out, so a request is served once and later allocations find
    // none.
    const Scroll wanted = std::exchange(scroll_, Scroll::none);
    auto adjustment = scroller_.get_vadjustment();
    if (wanted == Scroll::toTop) {
        adjustment->set_value(0);
        return;
    }
    if (wanted != Scroll::toSelection) {
        return;
    }
    auto* row = list_.get_row_at_index(static_cast<int>(controller_.selectedIndex()));
    if (row == nullptr) {
        return;
    }
    const Gtk::Allocation a = row->get_allocation();
    // GTK gives a widget a size of 1 by 1 until its first allocation, so such a height means the
    // row has no position to scroll to.
    if (a.get_height() <= 1) {
        scroll_ = Scroll::toSelection;  // not placed yet: at the next allocation
        return;
    }
    // The row stands a tenth of the viewport from the top, also when it was in view already.
    const double page = adjustment->get_page_size();
    // Never below zero, as it is when the content is shorter than the page: std::clamp needs an
    // upper bound that is not under the lower one.
    const double largest = std::max(0.0, adjustment->get_upper() - page);
    // With a page of 380 and content of 1000, a row at 400 scrolls to 362. A row at 0 would give
    // -38 and stays at 0, and one at 960 would give 922 and stops at 620.
    adjustment->set_value(std::clamp(a.get_y() - 0.1 * page, 0.0, largest));
}

// Reads the headers from the widgets themselves, so it reports what was drawn. is_visible() asks
// the parents too, so a hidden sheet or list yields none.
std::vector<std::string> PaletteScaffold::shownHeaders() const {
    std::vector<std::string> out;
    for (auto* row : const_cast<Gtk::ListBox&>(list_).get_children()) {
        auto* item = dynamic_cast<Gtk::Bin*>(row);
        auto* box = item ? dynamic_cast<Gtk::Box*>(item->get_child()) : nullptr;
        if (box == nullptr) {
            continue;
        }
        for (auto* child : box->get_children()) {
            if (child->get_name() == "palette-header" && child->is_visible()) {
                // The cast is used unchecked, which relies on makeRow() giving this name to labels
                // alone.
                out.push_back(dynamic_cast<Gtk::Label*>(child)->get_text());
            }
        }
    }
    return out;
}

// Reads the controller and not the rows; the two agree because rebuild() runs as its listener.
std::vector<std::string> PaletteScaffold::shownTitles() const {
    std::vector<std::string> out;
    for (const auto& entry : controller_.entries()) {
        out.push_back(entry.title);
    }
    return out;
}

}  // namespace kestrova::search
