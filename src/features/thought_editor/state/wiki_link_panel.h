// The "Link to note" panel's rules without a display: its rows (an optional "Create new note"
// row, then the suggested notes), the highlight, when a create row is offered, what a note row
// shows, where the panel goes around the caret, and the text a chosen row writes into the block.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/gen/thoughts.h"
#include "document/attributed_text.h"
#include "features/thought_editor/state/wiki_link_trigger.h"

namespace kestrova::thought_editor {

// Why a note of the empty-query list is shown.
enum class WikiLinkSuggestionSource { recent, recommended };

struct WikiLinkPanelModel {
    static constexpr std::size_t kMaxResults = 8;

    std::vector<db::Thought> results;
    std::map<std::int64_t, WikiLinkSuggestionSource> sources;
    std::map<std::int64_t, std::string> insightTitles;
    std::optional<std::string> createTitle;
    int highlight = 0;
    // Set once the user moved the highlight for the current query: new results then leave it.
    bool highlightMoved = false;

    int rowCount() const;
    // Row `index` as a note, or null for the create row or an index out of range.
    const db::Thought* noteAt(int index) const;
    bool isCreateRow(int index) const { return createTitle && index == 0; }
    // Arrow keys: wraps around the rows; nothing without rows.
    void moveHighlight(int step);
    // Inside the rows (0 when there are none).
    void clampHighlight();
    // New results for the query: unless the user moved the highlight, it goes to the best
    // existing note, so Enter links it; "Create new note" only when no note is listed.
    void highlightBestRow();
    // Another query: the highlight starts over.
    void resetHighlight();
    // Include-sources turned off: notes that are a source of an insight leave, the highlight
    // goes back to the first row.
    void dropSourceNotes();
    void clear();
};

// The create title for a typed query: the trimmed query unless it is empty or equals, ignoring
// case, the trimmed title of a result or of the open note (blank titles never count).
std::optional<std::string> wikiLinkCreateTitle(const std::string& query,
                                               const std::vector<db::Thought>& results,
                                               const std::string& openNoteTitle);

// The empty-query list: the recent notes first, then the recommended ones not already listed,
// at most kMaxResults, each with its source.
void setRecentAndRecommended(WikiLinkPanelModel& model, const std::vector<db::Thought>& recent,
                             const std::vector<db::Thought>& recommended);

// What a note row shows.
std::string wikiLinkRowTitle(const db::Thought& note);  // trimmed title or "Untitled"
// "Source of <insight title>" (or "Untitled insight") for a source note, else none.
std::optional<std::string> wikiLinkSourceLine(const db::Thought& note,
                                              const std::map<std::int64_t, std::string>& titles);
// The trimmed preview (the body without one), or none when blank.
std::optional<std::string> wikiLinkPreviewLine(const db::Thought& note);
std::string wikiLinkSourceBadge(WikiLinkSuggestionSource source);
// The link's target text: the trimmed sync id, else the numeric id.
std::string wikiLinkTargetText(const db::Thought& note);
// "kestrova://thought/<target>".
std::string wikiLinkAddress(const std::string& targetText);

struct WikiLinkPanelPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool above = false;
};

// The panel around the caret anchor (x, y) in an overlay of `width` × `height`; `bottomLimit`
// is where the visible area ends (the overlay's height on a desktop). None when less than 48
// pixels of room are left on the chosen side.
std::optional<WikiLinkPanelPlacement> placeWikiLinkPanel(double x, double y, double width,
                                                         double height, int rows,
                                                         double topInset = 0);

// The block text after choosing a row: "[[" and the query (plus a "]]" right after the caret)
// replaced by `label` linked to `address`, keeping the non-link styles that covered every
// character of "[[query". None for an empty label or a trigger that no longer fits the text.
struct WikiLinkReplacement {
    AttributedText text;
    std::size_t caret = 0;  // right after the label
};
std::optional<WikiLinkReplacement> replaceWikiLinkTrigger(const AttributedText& text,
                                                          std::size_t caret,
                                                          const WikiLinkTrigger& trigger,
                                                          const std::string& label,
                                                          const std::string& address);

}  // namespace kestrova::thought_editor
