// The note actions menu's rules without a display: which buttons it offers for a note and how
// each reads, the backlinks summary, the panel's size inside the editor pane, the delete dialog's
// words, the dates footer and a backlink's subtitle.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thoughts.h"

namespace kestrova::thought_editor {

enum class NoteAction {
    process,
    pin,
    aiFormat,
    aiChat,
    sensitive,
    archive,
    removeSource,
    remove,
    share,
    starMap
};

// What the menu knows about the note and its editor when it is built.
struct NoteActionsFacts {
    bool isSourcePane = false;  // a source note shown beside its insight
    bool pinned = false;
    bool archived = false;
    bool flaggedSensitive = false;
    bool folderSensitive = false;  // the note's folder is sensitive (not in a source pane)
    bool isInsightSource = false;
    bool aiFormatAvailable = false;
    bool aiReviewActive = false;
    bool aiChatAvailable = false;  // the AI sheet can open over this editor
    bool showStarMap = false;
    bool effectivelySensitive() const { return flaggedSensitive || folderSensitive; }
};

NoteActionsFacts noteActionsFacts(const db::Thought& note,
                                  const std::set<std::int64_t>& sensitiveFolders,
                                  bool isSourcePane);

struct NoteActionButton {
    NoteAction action = NoteAction::share;
    std::string label;
    std::optional<std::string> tooltip;
    bool selected = false;
    bool enabled = true;
};

// The grid in its order; `wired` lists the actions this build can run (the others show
// disabled).
std::vector<NoteActionButton> noteActionButtons(const NoteActionsFacts& facts,
                                                const std::set<NoteAction>& wired);

// "Loading backlinks...", "No backlinks yet", "1 linking thought", "<n> linking thoughts".
std::string backlinksSummary(std::size_t count, bool loading);

struct ActionsPanelSize {
    double width = 360;
    double maxHeight = 420;
};
// `paneHeight` and `paneWidth` of the laid-out editor pane (none when not laid out); the room
// below the button is `paneBottom - buttonBottom - 12` when the button is laid out.
ActionsPanelSize thoughtActionsPanelSize(double preferredWidth, std::optional<double> paneWidth,
                                         std::optional<double> paneHeight,
                                         std::optional<double> roomBelowButton);

struct DeleteDialogText {
    std::string title;
    std::string body;
};
DeleteDialogText deleteDialogText(bool sourceCase, bool isInsight, std::size_t sourceCount);

// "MMM d, yyyy · HH:mm" in local time.
std::string formatNoteTimestamp(const DateTime& time);
// The trimmed preview, else the first line of the body with visible characters.
std::optional<std::string> backlinkSubtitle(const db::Thought& note);

// The message after marking a note sensitive.
std::string sensitiveMarkedMessage(bool hiddenWhenMarked);
std::string sensitiveUnmarkedMessage(bool inSensitiveFolder);

}  // namespace kestrova::thought_editor
