/*
 * Builds the search sheet: a text field, a row of filters, and below them either the list of hits
 * or a placeholder. Typing restarts a debounce timer, the timer asks the controller to search, and
 * the controller's listener calls render(), which redraws from the controller's state. render()
 * compares a text "look" of each hit with the looks already shown, so that only the rows from the
 * first difference on are rebuilt. Rows, the Enter key and the insight chips all end in
 * openThought(), which records the jump, closes the sheet and then opens the note. Work that
 * finishes later checks a shared alive flag before it touches the sheet, because the sheet may be
 * gone by then.
 */
#include "features/search/sheets/widgets/finder_sheets.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <glibmm/main.h>
#include <glibmm/markup.h>

#include <cmath>
#include <cstdio>

#include "core/text/search_text.h"
#include "core/text/whitespace.h"
#include "design/widgets/surfaces.h"
#include "design/widgets/theme_runtime.h"
#include "design/widgets/type_ahead.h"
#include "features/search/sheets/logic/search_breadcrumb.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::search {
namespace {

// The two filter markers: a circled S for the sources and the archive icon, each on a tinted
// circle at full opacity while on, at half opacity (the icon grey) while off. One provider for
// the screen, rewritten when the theme changes.
void styleFilterMarkers() {
    // Both statics outlive the sheet that first calls this, so later sheets find the provider in
    // place and add neither a second one nor a second theme handler.
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static sigc::connection themeChanged;
    const auto write = [] {
        const design::Argb p = design::ThemeRuntime::instance().target().scheme.primary;
        const std::string tint = "rgba(" + std::to_string(design::redOf(p)) + "," +
                                 std::to_string(design::greenOf(p)) + "," +
                                 std::to_string(design::blueOf(p)) + ",0.16)";
        provider->load_from_data(
            "button.kv-filter-marker { border-radius: 999px; min-width: 28px; min-height: 28px; "
            "padding: 0; background: none; border: none; box-shadow: none; opacity: 0.5; }\n"
            "button.kv-filter-marker:checked { background-color: " +
            tint +
            "; opacity: 1; }\n"
            "button.kv-filter-marker:checked image { color: #7fb8f0; }\n"
            "button.kv-filter-marker image { color: #8a8a8a; }");
    };
    if (!provider) {
        provider = Gtk::CssProvider::create();
        write();
        // One step above application priority, so these rules win over equally specific ones that
        // the app's own style sheet sets for buttons.
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        themeChanged = design::ThemeRuntime::instance().signalChanged().connect(write);
    }
}

// Turns the search markup of a title or snippet into Pango markup. Each run is escaped before its
// tags go around it; otherwise a "<" or "&" in a note would make the whole label's markup invalid.
// A run "a<b" that is bold and marked becomes "<span background='#f5c54a55'><b>a&lt;b</b></span>".
std::string markupOf(std::string_view text) {
    std::string out;
    for (const MarkupSpan& span : parseSearchMarkup(text)) {
        std::string run = Glib::Markup::escape_text(span.text);
        if (span.bold) {
            run = "<b>" + run + "</b>";
        }
        if (span.marked) {
            run = "<span background='#f5c54a55'>" + run + "</span>";
        }
        out += run;
    }
    return out;
}

// The label is managed, so the container it is packed into owns it and callers must not delete it.
Gtk::Label* pill(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_markup("<small>" + Glib::Markup::escape_text(text) + "</small>");
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

// The button must have no child yet, as a GTK button holds just one. The child is a bare glyph, so
// the tooltip and the accessible name are what put the filter into words.
void markSourcesFilter(Gtk::ToggleButton& sources) {
    auto* circledS = Gtk::make_managed<Gtk::Label>();
    circledS->set_markup("<span size='large' weight='bold'>\u24C8</span>");
    sources.add(*circledS);
    sources.set_tooltip_text("Include sources");
    sources.get_accessible()->set_name("Include sources");
}

SearchSheet::SearchSheet(std::shared_ptr<HybridSearchController> controller,
                         std::shared_ptr<SearchJumps> jumps, FinderNavigation navigation,
                         std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      controller_(std::move(controller)),
      jumps_(std::move(jumps)),
      navigation_(std::move(navigation)),
      close_(std::move(close)) {
    get_style_context()->add_class("kv-sheet");
    set_margin_start(12);
    set_margin_end(12);
    field_.set_placeholder_text("Search with hybrid text search");
    field_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    field_.signal_changed().connect([this] {
        field_.set_icon_from_icon_name(field_.get_text().empty() ? "" : "edit-clear-symbolic",
                                       Gtk::ENTRY_ICON_SECONDARY);
        // Each change drops the timer of the one before, so a search starts only after a pause of
        // kDebounce. The text is read when the timer fires, not when the key was pressed.
        debounce_.cancel();
        debounce_ = Timer::oneShot(
            kDebounce, [this] { spawn(controller_->search(field_.get_text()), "search sheet"); });
    });
    field_.signal_icon_release().connect(
        [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
            if (position == Gtk::ENTRY_ICON_SECONDARY) {
                // Setting the text runs the changed handler, which starts the debounce again. The
                // cancel therefore has to come after it; the other way round a search would still
                // start after the controller was cleared.
                field_.set_text("");
                debounce_.cancel();
                controller_->clear();
            }
        });
    // Connected ahead of the entry's default handler (the false at the end), so Escape, Enter and
    // Down are seen here first. Returning true keeps a key from the entry; all other keys fall
    // through and are typed as usual.
    field_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape) {
                close_();
                return true;
            }
            const bool enter = event->keyval == GDK_KEY_Return ||
                               event->keyval == GDK_KEY_KP_Enter ||
                               event->keyval == GDK_KEY_ISO_Enter;
            if (enter) {
                const bool ctrl = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
                openTopHit(ctrl);
                return true;
            }
            // Down goes straight to the first hit, past the filter buttons.
            if (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down) {
                // With no first row, or with the list hidden behind the placeholder, the key is
                // left to the entry.
                if (auto* first = list_.get_row_at_index(0);
                    first != nullptr && scroller_.get_visible()) {
                    first->grab_focus();
                    return true;
                }
            }
            return false;
        },
        false);
    top_.pack_start(field_, true, true);
    pack_start(top_, false, false);
    status_.set_xalign(0);
    status_.get_style_context()->add_class("dim-label");
    status_.set_ellipsize(Pango::ELLIPSIZE_END);
    filters_.pack_start(status_, true, true);
    styleFilterMarkers();
    markSourcesFilter(sources_);
    sources_.get_style_context()->add_class("kv-filter-marker");
    archived_.set_image_from_icon_name("package-x-generic-symbolic");
    archived_.set_tooltip_text("Include archived thoughts");
    archived_.get_style_context()->add_class("kv-filter-marker");
    sources_.signal_toggled().connect(
        [this] { controller_->setIncludeSources(sources_.get_active()); });
    archived_.signal_toggled().connect(
        [this] { controller_->setIncludeArchived(archived_.get_active()); });
    filters_.pack_start(sources_, false, false);
    filters_.pack_start(archived_, false, false);
    // In line with the hits below rather than against the sheet's edges.
    filters_.set_margin_start(12);
    filters_.set_margin_end(12);
    pack_start(filters_, false, false);
    list_.set_selection_mode(Gtk::SELECTION_NONE);
    list_.set_activate_on_single_click(true);
    // Enter on a focused hit opens it; with Ctrl in a new tab (the list's own key binding knows
    // Enter only without modifiers).
    list_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
            const bool ctrl = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
            // The list's focus child is the row even while a button inside the row has the focus,
            // so Ctrl+Enter on an insight chip opens the row's hit. Plain Enter returns false and
            // reaches the list's own binding, which ends in the row-activated handler below.
            auto* row = dynamic_cast<Gtk::ListBoxRow*>(list_.get_focus_child());
            if (!enter || !ctrl || row == nullptr) {
                return false;
            }
            openHit(static_cast<std::size_t>(row->get_index()), true);
            return true;
        },
        false);
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // The activation signal carries no event, so the modifiers are taken from the event GTK is
        // handling at the moment. Without such an event the hit opens as if no modifier were held.
        GdkModifierType state{};
        const bool ctrl = gtk_get_current_event_state(&state) != 0 &&
                          (state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
        openHit(static_cast<std::size_t>(row->get_index()), ctrl);
    });
    scroller_.add(list_);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_min_content_height(360);
    pack_start(scroller_, true, true);
    placeholderText_.get_style_context()->add_class("dim-label");
    placeholder_.pack_start(placeholderTitle_, false, false);
    placeholder_.pack_start(placeholderText_, false, false);
    action_.set_halign(Gtk::ALIGN_CENTER);
    placeholder_.pack_start(action_, false, false);
    placeholder_.set_valign(Gtk::ALIGN_CENTER);
    // The placeholder and the scroller take the same space in the sheet; render() shows one and
    // hides the other.
    pack_start(placeholder_, true, true);
    // One button does two jobs, chosen from the controller's state at the click: after an error it
    // repeats the search with the field's present text, otherwise it creates a thought from the
    // query that was searched.
    action_.signal_clicked().connect([this] {
        const HybridSearchState& state = controller_->state();
        if (state.errorMessage) {
            spawn(controller_->search(field_.get_text()), "search retry");
            return;
        }
        // An own copy of the trimmed query, since the state it comes from can change while the
        // thought is being made.
        const std::string query(text::trim(state.query));
        if (query.empty() || !navigation_.createThought) {
            return;
        }
        // The coroutine captures nothing and gets all it needs as parameters. Parameters are kept
        // in the coroutine's frame, while captures would live in this local lambda, which is gone
        // once the click handler returns at the first suspension.
        auto create = [](SearchSheet* self, std::shared_ptr<bool> alive,
                         std::function<Task<std::int64_t>(std::string)> make,
                         std::string text) -> Task<void> {
            auto making = make(std::move(text));
            const std::int64_t id = co_await std::move(making);
            // The sheet may have been closed during the wait. The thought is made all the same,
            // but `self` may be used only while the flag is still true.
            if (*alive) {
                self->openThought(id, std::nullopt);
            }
        };
        spawn(create(this, alive_, navigation_.createThought, query), "create from search");
    });
    // The toggled handlers are connected by now, so a filter that starts switched on passes the
    // controller the value it already holds. The listener is set afterwards, so these calls do not
    // reach render() through it.
    sources_.set_active(controller_->state().includeSources);
    archived_.set_active(controller_->state().includeArchived);
    controller_->setListener([this] { render(); });
    // Has to come before render(): it shows every child, and render() then hides those that do not
    // fit the state. In the reverse order the list, the placeholder and the action button would
    // all be visible at once.
    show_all();
    render();
    signal_map().connect([this] { field_.grab_focus(); });
}

// Builds the widget for one hit; the caller gets ownership and render() hands it to the list. It
// calls breadcrumbFor() exactly once, which adds one entry to breadcrumbs_, so rows have to be
// made in list order.
std::unique_ptr<Gtk::Widget> SearchSheet::makeResult(const HybridSearchHit& hit) {
    const db::Thought& n = hit.thought;
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->set_margin_start(10);
    box->set_margin_end(10);
    box->set_margin_top(6);
    box->set_margin_bottom(6);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<b>" + markupOf(n.title.value_or("")) + "</b>");
    title->set_xalign(0);
    title->set_lines(2);
    title->set_line_wrap(true);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* titleLine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // The insight or source marker before the title, its label as the tooltip.
    const bool isSource = n.insightId.has_value() || hit.insight.has_value();
    // The source marker wins when a note is both an insight and a source; the tooltip text is
    // chosen from both flags.
    if (n.isInsight || isSource) {
        auto* marker = Gtk::manage(new Gtk::Label(isSource ? "Ⓢ" : "✦"));
        marker->set_name("search-marker");
        marker->set_valign(Gtk::ALIGN_START);
        marker->set_tooltip_text(paletteMarkerLabel(
            {n.isInsight, isSource, hit.insight ? hit.insight->title : std::nullopt}));
        titleLine->pack_start(*marker, false, false);
    }
    titleLine->pack_start(*title, false, true);
    // The dot also appears on a note that is not sensitive itself but belongs to a sensitive
    // insight.
    if (n.isSensitive || (hit.insight && hit.insight->isSensitive)) {
        auto* dot = Gtk::manage(new Gtk::Label("•"));
        dot->set_name("search-sensitive-dot");
        dot->set_tooltip_text("Sensitive");
        dot->set_valign(Gtk::ALIGN_START);
        titleLine->pack_start(*dot, false, false);
    }
    column->pack_start(*titleLine, false, false);
    // The first text with something to read wins: the keyword snippet if there is a keyword match,
    // else the hit's own snippet, then the note's preview, then its body. Marks are stripped
    // before the test, so a snippet made of nothing but marks and blanks counts as empty. If the
    // body is blank too, the row has no snippet label.
    std::string snippet = hit.keyword ? hit.keyword->snippet : hit.snippet;
    if (text::trim(stripSearchMarkup(snippet)).empty()) {
        snippet = n.preview.value_or("");
    }
    if (text::trim(snippet).empty()) {
        snippet = n.bodyPlaintext;
    }
    if (!text::trim(stripSearchMarkup(snippet)).empty()) {
        auto* text = Gtk::manage(new Gtk::Label());
        // One paragraph: line breaks of the body would take the two lines by themselves.
        text->set_markup(markupOf(markSearchWords(collapseWhitespace(snippet), hit.markedWords)));
        text->set_name("search-snippet");
        text->set_xalign(0);
        text->set_lines(2);
        text->set_line_wrap(true);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        column->pack_start(*text, false, false);
    }
    if (Gtk::Widget* crumbs = breadcrumbFor(n)) {
        column->pack_start(*crumbs, false, false);
    }
    auto* labels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (hit.isFuzzyMatch()) {
        labels->pack_start(*pill("fuzzy"), false, false);
    }
    if (hit.isKeywordMatch()) {
        labels->pack_start(*pill("keyword"), false, false);
    }
    if (hit.insight) {
        // The insight's chip opens the insight itself.
        auto* chip = Gtk::manage(new Gtk::Button());
        chip->set_relief(Gtk::RELIEF_NONE);
        chip->set_name("search-insight-chip");
        chip->add(*pill("Source of " + hit.insight->title.value_or("Untitled insight")));
        // The id is copied into the handler because `hit` refers into the controller's state,
        // which can be replaced while this row stays on screen.
        chip->signal_clicked().connect(
            [this, id = hit.insight->id] { openThought(id, std::nullopt); });
        labels->pack_start(*chip, false, false);
    }
    column->pack_start(*labels, false, false);
    box->pack_start(*column, true, true);
    const auto age =
        std::chrono::microseconds(DateTime::now().epochMicros - n.updatedAt.epochMicros);
    auto* when =
        Gtk::manage(new Gtk::Label(formatRelativeAge(age) + (n.archived ? " · archived" : "")));
    when->set_valign(Gtk::ALIGN_START);
    when->get_style_context()->add_class("dim-label");
    box->pack_end(*when, false, false);
    if (n.archived) {
        title->set_opacity(0.65);
        when->set_opacity(0.65);
    }
    box->show_all();
    if (n.isInsight) {
        // An insight stands on the aurora card, fainter when archived.
        auto card = std::make_unique<design::AuroraCard>(n.archived ? 0.48 : 1.0, 18);
        card->set_name("insight-aurora-card-" + std::to_string(n.id));
        // release() gives up the box and manage() leaves it to the card, so it has one owner at a
        // time.
        card->add(*Gtk::manage(box.release()));
        card->show_all();
        return card;
    }
    return box;
}

// Keeps folders_ up to date and redraws on every new set of folders. A row's look holds the
// folder's id but not its name or colour, so a renamed folder would leave the looks equal;
// forgetting them all makes render() build the rows anew.
void SearchSheet::showFolders(ProviderContainer& container) {
    foldersSub_ = container.listen(
        notes::riversStreamProvider,
        [this](const AsyncValue<std::vector<db::River>>& value) {
            const auto* rows = value.valueOrNull();
            if (rows == nullptr) {
                return;  // while loading, and on a failure: the last folders stay
            }
            folders_.clear();
            for (const db::River& river : *rows) {
                folders_[river.id] = river;
            }
            shownLooks_.clear();  // the breadcrumbs name the folders
            render();
        },
        true);
}

void SearchSheet::addFilter(Gtk::Widget& widget) {
    filters_.pack_start(widget, false, false);  // the widget decides when it shows
}

// The path as plain text, shortened the way the row shows it. It is empty for a note without a
// folder and for an index past the last row.
std::string SearchSheet::breadcrumbText(std::size_t index) const {
    return index < breadcrumbs_.size() ? breadcrumbs_[index] : std::string();
}

// Builds the coloured folder path of a note, or returns null when it has none. An empty string is
// stored in that case too, because entry i of breadcrumbs_ must belong to row i. Markup and plain
// text grow side by side in the loop, so a change to one usually needs the same change in the
// other.
Gtk::Widget* SearchSheet::breadcrumbFor(const db::Thought& note) {
    const std::vector<db::River> path = riverPathFor(note.riverId, folders_);
    if (path.empty()) {
        breadcrumbs_.emplace_back();
        return nullptr;
    }
    std::vector<std::string> names;
    for (const auto& river : path) {
        names.push_back(river.name);
    }
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name("search-breadcrumb");
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // Measures a segment in the weight it is drawn with, since the bolder current folder takes
    // more room than the same word in 600.
    const auto measure = [label](const BreadcrumbSegment& segment) {
        auto layout = label->create_pango_layout("");
        layout->set_markup("<span weight='" + std::string(segment.isCurrent ? "700" : "600") +
                           "'>" + Glib::Markup::escape_text(segment.text) + "</span>");
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        return static_cast<double>(w);
    };
    auto separator = label->create_pango_layout("");
    separator->set_markup("<b>&gt;</b>");
    int sepWidth = 0;
    int sepHeight = 0;
    separator->get_pixel_size(sepWidth, sepHeight);
    // The row's width less its margins and the age on the right.
    const double width = get_allocated_width() > 1 ? get_allocated_width() - 140.0 : 0.0;
    const double fade = note.archived ? 0.8 : 1.0;
    // A guess from the theme, used unless the style context gives a nearly opaque background
    // below. A translucent colour is passed over, as it does not tell what the words really stand
    // on.
    design::Argb background =
        design::ThemeRuntime::instance().drawn().isDark() ? 0xFF1D1D1D : design::kWhite;
    GdkRGBA* sheet = nullptr;
    gtk_style_context_get(get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color",
                          &sheet, nullptr);
    if (sheet != nullptr) {
        if (sheet->alpha > 0.99) {
            background = design::fromArgb(255, static_cast<int>(std::lround(sheet->red * 255)),
                                          static_cast<int>(std::lround(sheet->green * 255)),
                                          static_cast<int>(std::lround(sheet->blue * 255)));
        }
        // gtk_style_context_get() hands out an allocated copy of the colour, which the caller has
        // to free.
        gdk_rgba_free(sheet);
    }
    std::string markup;
    std::string plain;
    // A sheet 600 pixels wide leaves 600 - 140 = 460 for the path. Before the first allocation GTK
    // reports a width of 1, and 0 is passed on instead.
    const auto segments = fitBreadcrumbSegments(names, width, sepWidth + 8.0, measure);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const BreadcrumbSegment& segment = segments[i];
        if (i > 0) {
            // Pango takes whole percentages, so the product is cut down: on an archived note 52 *
            // 0.8 = 41.6 becomes 41%.
            markup += "<span alpha='" + std::to_string(static_cast<int>(52 * fade)) +
                      "%' weight='bold'> &gt; </span>";
            plain += " > ";
        }
        plain += segment.text;
        // The ellipsis stands for no single folder, so it gets a plain faded style and skips the
        // folder lookup below, which needs a folder index.
        if (segment.isEllipsis) {
            markup +=
                "<span alpha='" + std::to_string(static_cast<int>(70 * fade)) + "%'>...</span>";
            continue;
        }
        const db::River& river = path[*segment.folderIndex];
        // The opacity is also given to the colour choice below, because a fainter word needs a
        // stronger colour to be readable on the same background.
        const int opacity =
            segment.isCurrent ? (note.archived ? 72 : 100) : (note.archived ? 58 : 90);
        // A pale folder colour on the light sheet (a dark one on the dark sheet) is moved until
        // its words read.
        const design::Argb color = readableBreadcrumbColor(
            home::riverDisplayColor(river.id, river.colorValue), background, opacity / 100.0);
        // Exactly enough for "#", six hex digits and the terminating null.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", design::redOf(color),
                      design::greenOf(color), design::blueOf(color));
        markup += "<span foreground='" + std::string(hex) + "' alpha='" + std::to_string(opacity) +
                  "%' weight='" + (segment.isCurrent ? "700" : "600") + "'>" +
                  Glib::Markup::escape_text(segment.text) + "</span>";
    }
    label->set_markup("<small>" + markup + "</small>");
    breadcrumbs_.push_back(plain);
    return label;
}

// Clearing the flag stops the pending idle callback and the create coroutine from using the sheet.
// The listener has to go as well: it captures this sheet, and the controller is shared and can
// live on.
SearchSheet::~SearchSheet() {
    *alive_ = false;
    controller_->setListener({});
}

namespace {

// What a result shows, as text: equal looks need no new row. The age is the note's time (a sheet
// open for long keeps the ages it was made with).
std::string resultLook(const HybridSearchHit& hit) {
    // Whatever makeResult() draws from the hit has to be part of this string; a field left out
    // could change without its row being redrawn. The control characters keep neighbouring texts
    // apart, so that title "ab" with snippet "c" does not equal title "a" with snippet "bc".
    const db::Thought& n = hit.thought;
    std::string look = std::to_string(n.id) + '\x1f' + n.title.value_or("") + '\x1f' +
                       (hit.keyword ? hit.keyword->snippet : hit.snippet) + '\x1f' +
                       n.preview.value_or("") + '\x1f' + n.bodyPlaintext.substr(0, 400) + '\x1f';
    // The words to highlight count too: the same snippet under another query is marked
    // differently.
    for (const std::string& word : hit.markedWords) {
        look += word + '\x1e';
    }
    look += '\x1f' + std::to_string(n.updatedAt.epochMicros) + (n.archived ? "a" : "") +
            (n.isInsight ? "i" : "") + (n.isSensitive ? "s" : "") +
            (n.insightId ? std::to_string(*n.insightId) : "") + (hit.isFuzzyMatch() ? "f" : "") +
            (hit.isKeywordMatch() ? "k" : "") + '\x1f' + std::to_string(n.riverId.value_or(-1));
    if (hit.insight) {
        look += '\x1f' + std::to_string(hit.insight->id) + hit.insight->title.value_or("") +
                (hit.insight->isSensitive ? "s" : "");
    }
    return look;
}

}  // namespace

// Brings the whole sheet in line with the controller's state. It runs on every controller change,
// and also after new folders or a new loader, so it must give the same result when nothing has
// changed.
void SearchSheet::render() {
    const HybridSearchState& state = controller_->state();
    // An Enter pressed before its results were there is settled here, once a finished search
    // matches the text in the field. An answer to an earlier text leaves the request waiting.
    if (openOnArrival_ && !state.isLoading && state.query == text::trim(field_.get_text().raw())) {
        // Taken and cleared in one step, so that one Enter opens one note even if render() runs
        // again before the idle callback.
        const bool newTab = *std::exchange(openOnArrival_, std::nullopt);
        if (!state.hits.empty()) {
            // Not from inside the controller's listener: opening closes this sheet.
            Glib::signal_idle().connect_once([this, alive = alive_, newTab] {
                if (*alive) {
                    openHit(0, newTab);
                }
            });
        } else {
            // Nothing opens: the keys typed after Enter go on in the field.
            design::TypeAhead::release(*this);
        }
    }
    // Set before the early return below, so the status line follows the search even while the old
    // rows stay.
    status_.set_text(searchStatusSummary(state));
    if (state.isLoading && state.hits.empty() && !state.query.empty() && !shownLooks_.empty()) {
        // A key's search under way: the results of the text before it stay until its own come.
        // Emptied for the while, the sheet shrank to its loader and grew back, drawn whole twice
        // for every key.
        return;
    }
    // The results up to the first that looks different stay: the later answers of a search (the
    // meaning matches after the keyword ones) and a key that keeps the top hits draw only the
    // rows that changed, not the sheet.
    std::vector<std::string> looks;
    looks.reserve(state.hits.size());
    for (const HybridSearchHit& hit : state.hits) {
        looks.push_back(resultLook(hit));
    }
    // `kept` is the number of leading rows left in place. If five rows are shown and the new hits
    // differ first at the fourth, it is 3, and rows are built from index 3 on.
    const std::size_t kept = keepRowsThatLookTheSame(list_, shownLooks_, std::move(looks));
    // Cut to the kept rows, so that the entries breadcrumbFor() adds next get the same indices as
    // their rows.
    breadcrumbs_.resize(std::min(kept, breadcrumbs_.size()));
    for (std::size_t i = kept; i < state.hits.size(); ++i) {
        list_.append(*Gtk::manage(makeResult(state.hits[i]).release()));
    }
    // The list wraps each appended widget in a row of its own, and those new rows start hidden.
    if (kept < state.hits.size()) {
        list_.show_all();
    }
    const bool hasHits = !state.hits.empty();
    scroller_.set_visible(hasHits);
    placeholder_.set_visible(!hasHits);
    // Hidden first, so that only the two branches below that give it a label bring it back.
    action_.set_visible(false);
    if (loader_) {
        loader_->set_visible(!state.query.empty() && state.isLoading && !hasHits);
    }
    // The order matters: an empty query comes before everything, and loading comes before an
    // error, so "Search failed" is not set while a search without hits is still running.
    if (state.query.empty()) {
        placeholderTitle_.set_text("Search your notes");
        placeholderText_.set_text(
            "Keyword and fuzzy matching across titles, previews, and bodies.");
    } else if (state.isLoading && !hasHits) {
        placeholderTitle_.set_text("");
        placeholderText_.set_text(loader_ ? "" : "Searching…");
    } else if (state.errorMessage) {
        placeholderTitle_.set_text("Search failed");
        placeholderText_.set_text(*state.errorMessage);
        action_.set_label("Retry");
        action_.set_visible(true);
    } else if (!hasHits) {
        placeholderTitle_.set_text("No strong matches");
        placeholderText_.set_text("Try broader keywords or loosen filters.");
        action_.set_label("Create a thought from this search");
        action_.set_visible(static_cast<bool>(navigation_.createThought));
    }
}

// The sheet owns the loader through loader_, so the old one leaves the placeholder before it is
// replaced. A null loader is allowed; render() then writes "Searching…" instead. The no-show-all
// flag leaves its visibility to render(), whatever show_all() is called on the sheet.
void SearchSheet::setLoader(std::unique_ptr<Gtk::Widget> loader) {
    if (loader_) {
        placeholder_.remove(*loader_);
    }
    loader_ = std::move(loader);
    if (loader_) {
        loader_->set_halign(Gtk::ALIGN_CENTER);
        loader_->set_no_show_all(true);
        placeholder_.pack_start(*loader_, false, false);
        placeholder_.reorder_child(*loader_, 0);
    }
    render();
}

// Opens the first hit at once only if the results belong to what is typed: no timer pending, no
// search running, and the same query. If Enter follows the last key before the debounce has fired,
// the request is stored for render() and the search starts now. Blank text does nothing.
void SearchSheet::openTopHit(bool newTab) {
    const std::string typed(text::trim(field_.get_text().raw()));
    if (typed.empty()) {
        return;
    }
    const HybridSearchState& state = controller_->state();
    if (!debounce_.isActive() && !state.isLoading && state.query == typed) {
        openHit(0, newTab);
        return;
    }
    // The hits shown are of an earlier query: search now and open the top hit on arrival. The
    // keys typed after Enter belong to that note (its text takes them once shown): in the field
    // they changed the query, and went with the sheet.
    openOnArrival_ = newTab;
    design::TypeAhead::holdFor(*this);
    // Without this the waiting timer would start the same search a second time.
    debounce_.cancel();
    spawn(controller_->search(field_.get_text()), "search sheet");
}

// Looks the hit up in the present state, as the results may have changed since the caller chose
// the index. An index past the end, such as 0 with no hits, opens nothing.
void SearchSheet::openHit(std::size_t index, bool newTab) {
    const auto& hits = controller_->state().hits;
    if (index < hits.size()) {
        openThought(hits[index].thought.id, hits[index].matchTarget, newTab);
    }
}

void SearchSheet::openThought(std::int64_t id, const std::optional<SearchMatchTarget>& target,
                              bool newTab) {
    // Recorded before the note opens, so the place of the match is already there for it, and
    // before close_(), since `target` may refer into the controller's hits.
    if (jumps_) {
        jumps_->recordJump(id, target);
    }
    // A copy, because closing can destroy this sheet and navigation_ with it. After close_() only
    // locals and parameters held by value may be used.
    const auto open = navigation_.openThought;
    close_();
    if (open) {
        open(id, newTab);
    }
}

}  // namespace kestrova::search
