/*
 * Builds a fixed header once and refills the rows below it whenever the folders, the
 * sensitive-notes predicate or the insight's sources change. Each of the three listeners stores
 * its part and ends in showSources, which filters, counts and groups the sources and has makeRow
 * turn them into rows. The rows hold no logic for their actions: they call closures that go to the
 * host for navigation or start a task on a repository. A repository change comes back through the
 * sources listener, which rebuilds the rows.
 */
#include "features/insights/widgets/insight_sources_section.h"

#include <gtkmm/button.h>

#include <gtkmm/separator.h>
#include <algorithm>

#include "core/async/task.h"
#include "features/insights/logic/insight_source_labels.h"
#include "features/insights/widgets/insights_styles.h"
#include "features/insights/widgets/source_row.h"
#include "features/insights/widgets/source_row_parts.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/insights_repository.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::insights {

namespace {

// Takes the shared pointer by value, so the coroutine keeps the repository alive while it waits,
// whatever becomes of the row or section that started it.
Task<void> detach(std::shared_ptr<notes::InsightsRepository> insights, std::int64_t sourceId) {
    co_await insights->removeSource(sourceId);
}

// Owns its copy of `status` for the same reason: the row it came from may be rebuilt before the
// call ends.
Task<void> toggleTask(std::shared_ptr<notes::TaskMetadataRepository> tasks, std::int64_t id,
                      std::string status) {
    co_await tasks->toggleStatus(id, std::move(status));
}

}  // namespace

InsightSourcesSection::InsightSourcesSection(ProviderContainer& container, std::int64_t insightId,
                                             InsightsHost host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      insightId_(insightId),
      host_(std::move(host)) {
    installInsightsStyles();
    set_name("insight-sources-section");
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(32);
    set_margin_bottom(12);
    set_margin_start(12);
    set_margin_end(12);
    // Keeps a parent's show_all from revealing the section before showSources has rows for it.
    // show_all on the section itself does nothing either, so its children are shown one by one
    // below.
    set_no_show_all(true);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    auto* label = Gtk::make_managed<Gtk::Label>("Sources");
    label->set_xalign(0);
    label->get_style_context()->add_class("insight-header");
    header_.pack_start(*label, true, true);
    summary_.get_style_context()->add_class("insight-pill");
    header_.pack_start(summary_, false, false);
    auto* ingest = Gtk::make_managed<Gtk::Button>();
    ingest->set_image_from_icon_name("checkbox-checked-symbolic");
    ingest->set_tooltip_text("Process sources");
    ingest->set_name("insight-process-sources");
    ingest->signal_clicked().connect([this] {
        if (host_.openIngest) {
            host_.openIngest(insightId_);
        }
    });
    header_.pack_start(*ingest, false, false);
    header_.set_margin_top(8);
    header_.set_margin_bottom(4);
    pack_start(header_, false, false);
    pack_start(rows_, false, false);
    header_.show_all();
    rows_.show();
    // The front child is the separator packed first above.
    get_children().front()->show();

    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this](const AsyncValue<std::vector<db::River>>& value) {
            if (const auto* rivers = value.valueOrNull()) {
                folders_ = liveFoldersById(*rivers);
                // Runs again over the kept sources so that the rows get the new folder labels.
                // Before the first sources arrive the list is empty and the section stays hidden.
                showSources(sources_);
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        sensitive::vaultHidesThoughtProvider,
        [this](const AsyncValue<sensitive::ThoughtPredicate>& value) {
            // An empty predicate is passed over and the current one stays, because shownSources
            // calls it without testing it.
            if (const auto* hides = value.valueOrNull(); hides && *hides) {
                hides_ = *hides;
                showSources(sources_);
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::insightSourcesProvider(insightId_),
        [this](const AsyncValue<std::vector<db::Thought>>& value) {
            // An error empties the section. A value that is still loading is skipped even if it
            // carries a list, so the rows on show stay until the load ends.
            if (value.hasError()) {
                showSources({});
            } else if (const auto* sources = value.valueOrNull(); sources && !value.isLoading()) {
                showSources(*sources);
            }
        },
        true));
}

void InsightSourcesSection::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Centred, as wide as the page allows up to the cap.
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // The minimum may not exceed the natural width: children that ask for 700 are reported as 640.
    // With centre alignment the natural width is also the upper limit, so a page 1000 wide gives
    // the section 640.
    minimum = std::min(minimum, kMaxWidth);
    natural = kMaxWidth;
}

InsightSourcesSection::~InsightSourcesSection() {
    guard_.dispose();
}

// The rows and their ids are cleared before the test for an empty list, so a hidden section also
// reports no ids.
void InsightSourcesSection::showSources(const std::vector<db::Thought>& all) {
    // Two of the listeners pass sources_ itself. Assigning a vector to itself leaves it as it is.
    sources_ = all;
    const std::vector<db::Thought> sources = shownSources(all, hides_);
    clearRows(rows_);
    shownIds_.clear();
    if (sources.empty()) {
        hide();
        return;
    }
    // Counts the filtered list, so hidden sources do not show up in the summary.
    const ProcessingSummary summary = processingSummary(sources);
    summary_.set_text(summary.text());
    // The label outlives a refresh and keeps its classes, so "done" has to be taken off when a
    // source is unprocessed again.
    if (summary.complete()) {
        summary_.get_style_context()->add_class("done");
    } else {
        summary_.get_style_context()->remove_class("done");
    }
    const SourceGroups groups = groupSources(sources);
    for (const auto& source : groups.cited) {
        rows_.pack_start(*makeRow(source, false), false, false);
    }
    if (!groups.background.empty()) {
        auto* caption = Gtk::make_managed<Gtk::Label>("Background sources");
        caption->set_xalign(0);
        caption->get_style_context()->add_class("insight-caption");
        // The larger gap sets the caption apart from cited rows above it; as the first item it
        // needs just 4.
        caption->set_margin_top(groups.cited.empty() ? 4 : 14);
        caption->set_margin_bottom(2);
        rows_.pack_start(*caption, false, false);
        caption->show();
        for (const auto& source : groups.background) {
            rows_.pack_start(*makeRow(source, true), false, false);
        }
    }
    set_no_show_all(false);
    Gtk::Box::show();
}

// Records the id as it builds, so shownIds_ follows the order of the calls: cited, then
// background. `source` is valid just for the call, which is why the closures copy the id.
Gtk::Widget* InsightSourcesSection::makeRow(const db::Thought& source, bool background) {
    shownIds_.push_back(source.id);
    SourceRowActions actions;
    const std::int64_t id = source.id;
    actions.open = [this, id] {
        if (host_.openNote) {
            host_.openNote(id);
        }
    };
    actions.process = [this, id] {
        if (host_.openTwin) {
            host_.openTwin(insightId_, id);
        }
    };
    actions.detach = [this, id] {
        if (auto insights = container_.read(notes::insightsRepositoryProvider)) {
            spawn(detach(insights, id), "returning a source to its river");
        }
    };
    // Passes on the status the row was built with, the one the user saw when clicking.
    actions.toggleTask = [this, id, status = source.status] {
        if (auto tasks = container_.read(notes::taskMetadataRepositoryProvider)) {
            spawn(toggleTask(tasks, id, status), "toggling a source's task");
        }
    };
    home::ThoughtLinkTextPorts links;
    links.urls = host_.urls;
    // Copies the toast function instead of capturing the section, so the row's links do not depend
    // on it.
    links.showError = [toast = host_.toast](Gtk::Widget& context, const std::string& message) {
        if (toast) {
            toast(context, message, true);
        }
    };
    auto* row = Gtk::make_managed<SourceRow>(source, folders_, background, std::move(actions),
                                             std::move(links));
    row->show();
    return row;
}

}  // namespace kestrova::insights
