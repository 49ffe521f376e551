/*
 * Lists an insight's sources in a stack of four pages: loading, error, empty and list. The
 * constructor builds every page before it subscribes, because the callbacks touch those widgets.
 * Three subscriptions feed the screen: folders, the sensitive-notes lock and the sources. The
 * first two just store their value until sources have loaded, then redraw; showSources filters,
 * groups and counts, and makeRow builds each row. Navigation is left to the host's callbacks.
 */
#include "features/insights/widgets/insight_ingest_screen.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>

#include "features/insights/logic/insight_source_labels.h"
#include "features/insights/widgets/insights_styles.h"
#include "features/insights/widgets/source_row_parts.h"
#include "notes/providers/folder_providers.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::insights {

namespace {

// The label is managed, so the container it is packed into owns it. A null class adds no styling.
Gtk::Label* centredLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(48);
    if (cssClass != nullptr) {
        label->get_style_context()->add_class(cssClass);
    }
    return label;
}

}  // namespace

InsightIngestScreen::InsightIngestScreen(ProviderContainer& container, std::int64_t insightId,
                                         InsightsHost host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      insightId_(insightId),
      host_(std::move(host)) {
    installInsightsStyles();
    set_name("insight-ingest-screen");
    get_style_context()->add_class("app-gradient-background");
    bar_.set_border_width(8);
    back_.set_image_from_icon_name("go-previous-symbolic");
    back_.set_tooltip_text("Back");
    back_.set_relief(Gtk::RELIEF_NONE);
    back_.signal_clicked().connect([this] {
        // Host callbacks may be unset, and calling an empty std::function throws.
        if (host_.pop) {
            host_.pop();
        }
    });
    title_.set_xalign(0);
    title_.get_style_context()->add_class("insight-title");
    summary_.get_style_context()->add_class("insight-pill");
    // Keeps the constructor's show_all from revealing an empty pill; showSources shows it once
    // there is a count.
    summary_.set_no_show_all(true);
    bar_.pack_start(back_, false, false);
    bar_.pack_start(title_, true, true);
    bar_.pack_end(summary_, false, false);
    pack_start(bar_, false, false);

    // loading_ owns this widget while the stack displays it. The member is declared after body_,
    // so it is destroyed while the stack still exists.
    loading_ = makeInsightsLoader(host_.loader, 40);

    error_.pack_start(*centredLabel("Couldn't load sources"), false, false);
    retry_.set_halign(Gtk::ALIGN_CENTER);
    // Invalidates the same provider the sources subscription listens to, so the result of the
    // retry arrives through that callback.
    retry_.signal_clicked().connect(
        [this] { container_.invalidate(notes::insightSourcesProvider(insightId_)); });
    error_.pack_start(retry_, false, false);
    error_.set_valign(Gtk::ALIGN_CENTER);
    error_.set_halign(Gtk::ALIGN_CENTER);

    auto* bookIcon = Gtk::make_managed<Gtk::Image>();
    bookIcon->set_from_icon_name("accessories-dictionary-symbolic", Gtk::ICON_SIZE_DIALOG);
    bookIcon->set_pixel_size(48);
    empty_.pack_start(*bookIcon, false, false);
    empty_.pack_start(*centredLabel("Nothing to ingest yet", "insight-header"), false, false);
    empty_.pack_start(*centredLabel("Drag a note onto this one to attach it as a source, then "
                                    "come back here to pull cited content into the insight.",
                                    "insight-muted"),
                      false, false);
    empty_.set_margin_start(32);
    empty_.set_margin_end(32);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    empty_.set_halign(Gtk::ALIGN_CENTER);

    list_.set_border_width(8);
    list_.set_orientation(Gtk::ORIENTATION_VERTICAL);
    list_.set_halign(Gtk::ALIGN_CENTER);
    scroller_.add(list_);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // These names are what shownState() returns and what the set_visible_child calls use, so they
    // must change together.
    body_.add(*loading_, "loading");
    body_.add(error_, "error");
    body_.add(empty_, "empty");
    body_.add(scroller_, "list");
    pack_start(body_, true, true);
    // GtkStack switches to a child only if that child is visible, so everything is shown before
    // the page is chosen.
    show_all();
    body_.set_visible_child("loading");

    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this](const AsyncValue<std::vector<db::River>>& value) {
            if (const auto* rivers = value.valueOrNull()) {
                folders_ = liveFoldersById(*rivers);
                // Folder names are baked into the row subtitles, so a folder change needs a
                // rebuild. Before the sources arrive, storing the map is enough.
                if (loaded_) {
                    showSources(sources_);
                }
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        sensitive::vaultHidesThoughtProvider,
        [this](const AsyncValue<sensitive::ThoughtPredicate>& value) {
            // Tests the pointer and then the predicate itself: an empty one is ignored and the
            // previous one stays in force.
            if (const auto* hides = value.valueOrNull(); hides && *hides) {
                hides_ = *hides;
                if (loaded_) {
                    showSources(sources_);
                }
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::insightSourcesProvider(insightId_),
        [this](const AsyncValue<std::vector<db::Thought>>& value) {
            if (value.hasError() && !value.isLoading()) {
                // Clearing the flag keeps a later folder or lock change from drawing the list over
                // the error page, and lets a retry show the loading page.
                loaded_ = false;
                summary_.hide();
                body_.set_visible_child("error");
            } else if (const auto* sources = value.valueOrNull(); sources && !value.isLoading()) {
                loaded_ = true;
                showSources(*sources);
            } else if (value.isLoading() && !loaded_) {
                // Reached just while nothing is loaded; a reload after a success leaves the
                // current rows on screen.
                body_.set_visible_child("loading");
            }
        },
        true));
}

InsightIngestScreen::~InsightIngestScreen() {
    guard_.dispose();
}

void InsightIngestScreen::showSources(const std::vector<db::Thought>& all) {
    // Keeps the unfiltered list, so that a changed lock can be applied to it again. The folder and
    // lock callbacks pass sources_ itself, a self-assignment that leaves it unchanged.
    sources_ = all;
    // The empty page, the count and the groups all work from this filtered list, so hidden sources
    // do not show up in the total.
    const std::vector<db::Thought> sources = shownSources(all, hides_);
    clearRows(list_);
    // rows_ holds raw pointers to the tiles in list_, so both must be emptied together.
    rows_.clear();
    if (sources.empty()) {
        summary_.hide();
        body_.set_visible_child("empty");
        return;
    }
    const ProcessingSummary summary = processingSummary(sources);
    summary_.set_text(summary.text());
    if (summary.complete()) {
        summary_.get_style_context()->add_class("done");
    } else {
        // The pill outlives each redraw, so a "done" left from an earlier complete state has to be
        // taken off.
        summary_.get_style_context()->remove_class("done");
    }
    summary_.show();
    const SourceGroups groups = groupSources(sources);
    for (const auto& source : groups.cited) {
        list_.pack_start(*makeRow(source), false, false);
    }
    if (!groups.background.empty()) {
        auto* caption = Gtk::make_managed<Gtk::Label>("Background sources");
        caption->set_xalign(0);
        caption->get_style_context()->add_class("insight-caption");
        // 16 px set the heading apart from the cited rows above it; 4 px suffice when it comes
        // first.
        caption->set_margin_top(groups.cited.empty() ? 4 : 16);
        caption->set_margin_start(12);
        list_.pack_start(*caption, false, false);
        for (const auto& source : groups.background) {
            list_.pack_start(*makeRow(source), false, false);
        }
    }
    // These rows were created after the constructor's show_all and would stay invisible without
    // this call.
    list_.show_all();
    body_.set_visible_child("list");
}

Gtk::Widget* InsightIngestScreen::makeRow(const db::Thought& source) {
    // Boxes and labels have no input window of their own; the event box gives the whole row one to
    // receive clicks.
    auto* tile = Gtk::make_managed<Gtk::EventBox>();
    tile->set_name("insight-ingest-row-" + std::to_string(source.id));
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_border_width(8);
    auto* marker = Gtk::make_managed<Gtk::Label>(sourceMarker(source));
    // A common minimum width lines up the titles behind "[1]" and a bullet.
    marker->set_size_request(40, -1);
    marker->get_style_context()->add_class("insight-marker");
    row->pack_start(*marker, false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(sourceTitle(source));
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("insight-header");
    auto* subtitle = Gtk::make_managed<Gtk::Label>(
        sourceFolderLabel(source, folders_) + " \u00b7 " + ingestAbsorbedLabel(source.absorbedAt));
    subtitle->set_xalign(0);
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->get_style_context()->add_class("insight-caption");
    texts->pack_start(*title, false, false);
    texts->pack_start(*subtitle, false, false);
    row->pack_start(*texts, true, true);
    // The same test feeds the summary count, so the pills and the "2/3 processed" text agree.
    const bool processed = isProcessedSource(source);
    auto* pill = Gtk::make_managed<Gtk::Label>(processed ? "Processed" : "Unprocessed");
    pill->get_style_context()->add_class("insight-pill");
    if (processed) {
        pill->get_style_context()->add_class("done");
    }
    pill->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*pill, false, false);
    tile->add(*row);
    tile->add_events(Gdk::BUTTON_RELEASE_MASK);
    // The id is copied because the source belongs to a local group in showSources, gone by the
    // time of a click.
    const std::int64_t id = source.id;
    tile->signal_button_release_event().connect([this, id](GdkEventButton* e) {
        if (e->button == 1 && host_.openTwin) {
            host_.openTwin(insightId_, id);
        }
        // Reports the release as handled for every button, though just the primary one opens the
        // editor.
        return true;
    });
    // showSources packs each row as soon as it is made, so this order matches the screen.
    rows_.emplace_back(id, tile);
    return tile;
}

}  // namespace kestrova::insights
