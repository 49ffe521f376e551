// The route "/insight/:insightId/ingest", "Process sources": every live source of one insight
// with its Processed / Unprocessed pill, cited ones first; a tap opens the twin editor for it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "design/widgets/max_width_box.h"
#include "features/insights/widgets/insights_host.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::insights {

class InsightIngestScreen : public Gtk::Box {
  public:
    InsightIngestScreen(ProviderContainer& container, std::int64_t insightId, InsightsHost host);
    ~InsightIngestScreen() override;

    // "loading", "error", "empty" or "list".
    Glib::ustring shownState() const { return body_.get_visible_child_name(); }
    const Gtk::Label& summary() const { return summary_; }
    // The source rows in their order, as (source id, row) pairs.
    const std::vector<std::pair<std::int64_t, Gtk::Widget*>>& rows() const { return rows_; }
    Gtk::Button& retryButton() { return retry_; }

  private:
    void showSources(const std::vector<db::Thought>& sources);
    Gtk::Widget* makeRow(const db::Thought& source);

    ProviderContainer& container_;
    std::int64_t insightId_;
    InsightsHost host_;
    LifetimeGuard guard_;
    std::vector<ProviderSubscription> subscriptions_;
    std::map<std::int64_t, db::River> folders_;
    std::vector<db::Thought> sources_;
    // What the sensitive-notes lock hides now; until it is known, every flagged note.
    sensitive::ThoughtPredicate hides_ = [](const db::Thought& t) { return t.isSensitive; };
    bool loaded_ = false;
    std::vector<std::pair<std::int64_t, Gtk::Widget*>> rows_;

    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button back_;
    Gtk::Label title_{"Process sources"};
    Gtk::Label summary_;
    Gtk::Stack body_;
    std::unique_ptr<Gtk::Widget> loading_;
    Gtk::Box error_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Button retry_{"Try again"};
    Gtk::Box empty_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::ScrolledWindow scroller_;
    // Readable on a wide window: at most 760 px, centred.
    design::MaxWidthBox list_{760, 2};
};

}  // namespace kestrova::insights
