// The "Link to note" panel: while the caret stands after an unclosed "[[" in a text block, a card
// under (or over) the caret lists notes to link to: the recently edited ones for an empty query,
// search hits for a typed one, and a "Create new note" row for a title no note has. Choosing a row
// replaces "[[" and the query with a link to the note labelled with its title. It never takes the
// focus: the page routes the arrow keys, Enter and Escape to it.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/thought_editor/state/wiki_link_panel.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/wiki_link_inline_target.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor::view {

// One note a typed query found, with the title of the insight it is a source of.
struct WikiLinkSearchHit {
    db::Thought thought;
    std::optional<std::string> insightTitle;
};
using WikiLinkSearch = std::function<Task<std::vector<WikiLinkSearchHit>>(
    std::string query, bool includeSensitive, bool includeSources, std::int64_t excludedId)>;

using RecommendedLinks = std::function<Task<std::vector<db::Thought>>(
    std::set<std::int64_t> excluded, bool includeSensitive, bool includeSources)>;

struct WikiLinkPanelHost {
    notes::ThoughtsRepository* thoughts = nullptr;
    // The open note as the editor holds it (none while loading).
    std::function<std::optional<db::Thought>()> openNote;
    // False while sensitive notes are hidden.
    std::function<bool()> includeSensitive;
    // The note search for a typed query; without it the titles of the newest notes are matched.
    WikiLinkSearch search;
    // Notes worth linking for an empty query besides the recent ones; none when not given.
    RecommendedLinks recommended;
};

class WikiLinkPanel {
  public:
    static constexpr int kSearchDelayMs = 140;

    WikiLinkPanel(Gtk::Overlay& overlay, DocumentView& view, WikiLinkPanelHost host);
    ~WikiLinkPanel();
    WikiLinkPanel(const WikiLinkPanel&) = delete;
    WikiLinkPanel& operator=(const WikiLinkPanel&) = delete;

    bool isShown() const { return shown_; }
    const WikiLinkPanelModel& model() const { return model_; }
    bool includeSources() const { return includeSources_; }
    Gtk::ToggleButton& sourcesToggle() { return sourcesToggle_; }
    Gtk::Widget& card() { return card_; }
    std::optional<WikiLinkTrigger> trigger() const;

    // Looks at the caret: opens, follows or closes the panel (after every selection or document
    // change and focus move; the page schedules it once per idle).
    void check();
    // Arrow keys, Enter and Escape while shown and no modifier is held; true when used.
    bool handleKey(GdkEventKey* event);
    // Escape: closed, and kept closed until the trigger changes. True when it was shown.
    bool close();
    void acceptHighlighted();
    void setIncludeSources(bool value);
    // A cell's field that now has (or had) the caret; null: the note's text view again.
    void setInlineTarget(std::shared_ptr<WikiLinkInlineTarget> target);

  private:
    struct Current {
        std::string nodeId;
        std::u16string value;  // the block's text when the trigger was read
        WikiLinkTrigger trigger;
        friend bool operator==(const Current&, const Current&) = default;
    };
    std::optional<Current> triggerAtCaret() const;
    bool isInline(const Current& current) const { return current.nodeId.empty(); }
    void refocus();
    void dismiss();
    void scheduleSearch();
    void startSearch();
    Task<void> runSearch(Current current, std::shared_ptr<bool> alive);
    Task<void> createAndLink(std::string title, Current current, std::shared_ptr<bool> alive);
    void apply(const Current& current, std::vector<db::Thought> results,
               std::map<std::int64_t, WikiLinkSuggestionSource> sources,
               std::map<std::int64_t, std::string> insightTitles);
    bool isStale(const Current& current) const;
    // Enter: links the highlighted row, or the best one of the typed query once it is searched.
    // False when the caret has left the trigger (the panel closed).
    bool enter();
    void insertLink(const Current& current, const std::string& label,
                    const std::string& targetText);
    void rebuild();
    bool place();
    // The keys typed after an Enter that waits for its row (the search, a note being made) are
    // held by the window, and go on in the text once the link is in (or nothing is linked).
    void holdKeys();
    void releaseKeys();

    Gtk::Overlay& overlay_;
    DocumentView& view_;
    WikiLinkPanelHost host_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    Gtk::Frame card_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label heading_;
    Gtk::ToggleButton sourcesToggle_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    Gtk::Label empty_;
    WikiLinkPanelModel model_;
    bool shown_ = false;
    bool includeSources_ = false;
    bool settingToggle_ = false;
    std::optional<Current> current_;
    std::optional<Current> suppressed_;
    std::string lastQuerySeen_;
    std::optional<std::string> lastSearched_;
    // Enter came while the rows were still those of fewer letters: the best row of the typed
    // query is linked when its results arrive.
    bool acceptOnArrival_ = false;
    bool holdingKeys_ = false;
    double anchorX_ = 0;
    double anchorY_ = 0;
    sigc::connection debounce_;
    std::uint64_t searchGeneration_ = 0;
    // The search under way, for the trigger it was started for.
    struct Running {
        Current current;
        std::uint64_t generation = 0;
        bool includeSources = false;
    };
    std::optional<Running> running_;
    std::shared_ptr<WikiLinkInlineTarget> inline_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
