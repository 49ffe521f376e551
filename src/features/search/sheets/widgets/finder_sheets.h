// The three sheets of finding things: the command palette (runs a command), quick open (opens a
// note or a folder, or picks a note in link mode) and the search sheet (full-text search with
// snippets, filters and a jump to the match).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/timer.h"
#include "core/state/provider_subscription.h"
#include "features/search/sheets/logic/palette_ranking.h"
#include "features/search/sheets/services/hybrid_search_controller.h"
#include "features/search/sheets/services/quick_open_search.h"
#include "features/search/sheets/widgets/palette_scaffold.h"

namespace kestrova::search {

// Where a chosen result goes: a note into the workspace (its focused pane, or a new tab there
// for Ctrl+Enter).
struct FinderNavigation {
    std::function<void(std::int64_t thoughtId, bool newTab)> openThought{};
    std::function<void(std::int64_t riverId)> openRiver{};
    std::function<Task<std::int64_t>(std::string text)> createThought{};
};

class CommandPaletteSheet : public Gtk::Box {
  public:
    CommandPaletteSheet(std::function<std::vector<AppCommand>()> commands,
                        std::shared_ptr<CommandRecency> recency, AppCommandContext context,
                        std::function<void()> close);
    PaletteScaffold& scaffold() { return *scaffold_; }

  private:
    void refresh();
    std::function<std::vector<AppCommand>()> commands_;
    std::shared_ptr<CommandRecency> recency_;
    AppCommandContext context_;
    std::function<void()> close_;
    std::string query_;
    PaletteListController controller_;
    std::unique_ptr<PaletteScaffold> scaffold_;
};

struct QuickOpenOptions {
    bool fullScreen = false;
    std::function<void(std::int64_t)> onPick{};  // link mode
    std::set<std::int64_t> excludeIds{};
    std::function<bool()> includeSensitive{};
    // Where the note rows' peek cards read their notes; none, no peek.
    ProviderContainer* peek = nullptr;
};

// The sources filter's face: a circled S, named "Include sources" for its tooltip and for
// assistive technologies.
void markSourcesFilter(Gtk::ToggleButton& sources);

class QuickOpenSheet : public Gtk::Box {
  public:
    static constexpr std::chrono::milliseconds kDebounce{120};

    QuickOpenSheet(std::shared_ptr<QuickOpenSearch> search, std::shared_ptr<SearchJumps> jumps,
                   FinderNavigation navigation, QuickOpenOptions options,
                   std::function<void()> close);
    ~QuickOpenSheet() override;
    PaletteScaffold& scaffold() { return *scaffold_; }
    // A control at the end of the filter row (the app's sensitive-notes eye).
    void addFilter(Gtk::Widget& widget);
    // Sensitive notes were shown or hidden: the list empties until the results under the new
    // visibility arrive.
    void visibilityChanged();
    // Held as long as the sheet (the app's watch of the visibility).
    void keep(ProviderSubscription subscription);

  private:
    void onQueryChanged(const std::string& text);
    void runQuery();
    bool sensitiveShown() const;
    void activate(const PaletteEntry& entry, bool alternate);
    // Enter while the list shown is not yet that of the typed text: searches it now and opens
    // its top row on arrival. False when the list is the typed text's.
    bool enterBeforeResults(bool alternate);

    std::shared_ptr<QuickOpenSearch> search_;
    std::shared_ptr<SearchJumps> jumps_;
    FinderNavigation navigation_;
    QuickOpenOptions options_;
    std::function<void()> close_;
    std::string query_;
    bool includeArchived_ = false;
    bool includeSources_ = true;
    bool shownSensitive_ = false;  // the visibility the running query was asked with
    Timer debounce_;
    std::optional<CancellationSource> running_;
    // The query whose search has answered in full; none while the first one runs.
    std::optional<std::string> answered_;
    // Enter came before the results (with Ctrl: a new tab): the top row opens on arrival.
    std::optional<bool> openOnArrival_;
    std::vector<QuickOpenResult> results_;
    PaletteListController controller_;
    std::unique_ptr<PaletteScaffold> scaffold_;
    Gtk::ToggleButton sources_;
    Gtk::ToggleButton archived_{"Archived"};
    Gtk::Box filters_{Gtk::ORIENTATION_HORIZONTAL, 6};
    std::vector<ProviderSubscription> kept_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PaletteHost;

// The note picker as a sheet (quick open in link mode, folders left out): `done` gets the picked
// note id after the sheet has closed, or nothing when it was dismissed. False when another sheet
// is open (then `done` is not called). `dress`, when given, adds the app's controls to the sheet.
bool pickThoughtToLink(PaletteHost& host, std::shared_ptr<QuickOpenSearch> search,
                       std::set<std::int64_t> excludeIds, std::function<bool()> includeSensitive,
                       std::function<void(std::optional<std::int64_t>)> done,
                       std::function<void(QuickOpenSheet&)> dress = {});

class SearchSheet : public Gtk::Box {
  public:
    static constexpr std::chrono::milliseconds kDebounce{220};

    SearchSheet(std::shared_ptr<HybridSearchController> controller,
                std::shared_ptr<SearchJumps> jumps, FinderNavigation navigation,
                std::function<void()> close);
    ~SearchSheet() override;

    Gtk::Entry& field() { return field_; }
    const Gtk::Label& status() const { return status_; }
    Gtk::ListBox& results() { return list_; }
    // The folder breadcrumb under each result follows the container's folders.
    void showFolders(ProviderContainer& container);
    // A control at the end of the filter row (the app's sensitive-notes eye).
    void addFilter(Gtk::Widget& widget);
    // The app's loader, shown in place of "Searching…" while a search with no hits yet runs.
    void setLoader(std::unique_ptr<Gtk::Widget> loader);
    // The breadcrumb shown under the result at `index`: its segments' texts, "" for none.
    std::string breadcrumbText(std::size_t index) const;
    // Opens the hit at `index` as a tap does (Ctrl held: in a new tab).
    void openHit(std::size_t index, bool newTab = false);
    // Enter in the field: the top hit of the typed query (searched first when the shown hits
    // are of an earlier one).
    void openTopHit(bool newTab);

  private:
    void render();
    std::unique_ptr<Gtk::Widget> makeResult(const HybridSearchHit& hit);
    Gtk::Widget* breadcrumbFor(const db::Thought& note);
    void openThought(std::int64_t id, const std::optional<SearchMatchTarget>& target,
                     bool newTab = false);

    std::shared_ptr<HybridSearchController> controller_;
    std::shared_ptr<SearchJumps> jumps_;
    FinderNavigation navigation_;
    std::function<void()> close_;
    Timer debounce_;
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Entry field_;
    Gtk::Box filters_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label status_;
    Gtk::ToggleButton sources_;
    Gtk::ToggleButton archived_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    Gtk::Box placeholder_{Gtk::ORIENTATION_VERTICAL, 6};
    std::unique_ptr<Gtk::Widget> loader_;
    Gtk::Label placeholderTitle_;
    Gtk::Label placeholderText_;
    Gtk::Button action_;
    // Set by Enter while a search for the typed query is still to come (true: a new tab).
    std::optional<bool> openOnArrival_;
    std::map<std::int64_t, db::River> folders_;
    ProviderSubscription foldersSub_;
    std::vector<std::string> breadcrumbs_;  // per shown result
    std::vector<std::string> shownLooks_;   // per shown result: what it shows
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::search
