// The sources of an insight under its document in the note editor: a header with the
// processing summary and the way to the ingest screen, the cited rows by number, then the
// background sources. Each row drags into a note (copied there with its citation), opens the
// source, leads to the twin editor or returns the source to its folder. Hidden while loading,
// after an error and without sources.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <map>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "features/insights/widgets/insights_host.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::insights {

class InsightSourcesSection : public Gtk::Box {
  public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kRowHeight = 40;
    // Rows this wide or narrower leave out the folder and date column.
    static constexpr int kDetailsMinRowWidth = 360;

    InsightSourcesSection(ProviderContainer& container, std::int64_t insightId, InsightsHost host);
    ~InsightSourcesSection() override;

    const Gtk::Label& summary() const { return summary_; }
    // The rows in their shown order (cited first), by source id.
    const std::vector<std::int64_t>& shownIds() const { return shownIds_; }

  private:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void showSources(const std::vector<db::Thought>& sources);
    Gtk::Widget* makeRow(const db::Thought& source, bool background);

    ProviderContainer& container_;
    std::int64_t insightId_;
    InsightsHost host_;
    LifetimeGuard guard_;
    std::vector<ProviderSubscription> subscriptions_;
    std::map<std::int64_t, db::River> folders_;
    std::vector<db::Thought> sources_;
    // What the sensitive-notes lock hides now; until it is known, every flagged note.
    sensitive::ThoughtPredicate hides_ = [](const db::Thought& t) { return t.isSensitive; };
    std::vector<std::int64_t> shownIds_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label summary_;
    Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace kestrova::insights
