/*
 * Turns a note and its editor's state into the words, order and enabled state of the actions menu,
 * without side effects. noteActionsFacts reads what the note row can tell; the AI and star map
 * fields keep their false defaults there, so the caller must set them before noteActionButtons for
 * those buttons to appear. The remaining functions stand alone: each works from its arguments and
 * returns text or a size.
 */
#include "features/thought_editor/state/note_actions.h"

#include <algorithm>
#include <sstream>

#include "core/text/whitespace.h"

namespace kestrova::thought_editor {

NoteActionsFacts noteActionsFacts(const db::Thought& note,
                                  const std::set<std::int64_t>& sensitiveFolders,
                                  bool isSourcePane) {
    NoteActionsFacts facts;
    facts.isSourcePane = isSourcePane;
    facts.pinned = note.pinnedAt.has_value();
    facts.archived = note.archived;
    facts.flaggedSensitive = note.isSensitive;
    // Set only when the folder alone makes the note sensitive: a flagged note in a sensitive
    // folder has flaggedSensitive true and this false. Either one counts in effectivelySensitive.
    facts.folderSensitive = !isSourcePane && !note.isSensitive && note.riverId &&
                            sensitiveFolders.contains(*note.riverId);
    facts.isInsightSource = note.insightId.has_value();
    return facts;
}

std::vector<NoteActionButton> noteActionButtons(const NoteActionsFacts& f,
                                                const std::set<NoteAction>& wired) {
    std::vector<NoteActionButton> out;
    auto add = [&](NoteAction action, std::string label, std::optional<std::string> tooltip,
                   bool selected) {
        out.push_back(
            {action, std::move(label), std::move(tooltip), selected, wired.contains(action)});
    };
    if (!f.isSourcePane) {
        add(NoteAction::process, "Process", "Move or commit this note", false);
        add(NoteAction::pin, f.pinned ? "Unpin" : "Pin",
            f.pinned ? "Unpin this note" : "Pin this note to the top", f.pinned);
    }
    if (f.aiFormatAvailable) {
        add(NoteAction::aiFormat, "AI-format",
            "Use your chosen AI model to suggest richer markdown structure.", f.aiReviewActive);
    }
    if (f.aiChatAvailable) {
        add(NoteAction::aiChat, "AI chat", "Ask the AI about this thought (Ctrl+J)", false);
    }
    if (!f.isSourcePane) {
        // The label follows the note's own flag, the highlight the effective state: an unflagged
        // note in a sensitive folder reads "Sensitive", is shown selected and gets the folder
        // tooltip.
        add(NoteAction::sensitive, f.flaggedSensitive ? "Sensitive off" : "Sensitive",
            f.folderSensitive ? "Already sensitive: its folder is sensitive."
                              : "Sensitive notes stay hidden everywhere until you show them.",
            f.effectivelySensitive());
        add(NoteAction::archive, f.archived ? "Restore" : "Archive", std::nullopt, f.archived);
    } else {
        add(NoteAction::removeSource, "Remove", "Remove as source", false);
    }
    add(NoteAction::remove, "Delete", std::nullopt, false);
    add(NoteAction::share, "Share", std::nullopt, false);
    if (f.showStarMap && !f.isSourcePane && !f.isInsightSource) {
        std::optional<std::string> refusal;
        // Archived is tested first, so a note that is both archived and sensitive gives the
        // archived reason.
        if (f.archived) {
            refusal = "Archived thoughts are not on the star map";
        } else if (f.effectivelySensitive()) {
            refusal = "Sensitive thoughts are hidden from the star map";
        }
        add(NoteAction::starMap, "Star map", refusal.value_or("Focus this thought in the star map"),
            false);
        // add() has already set enabled from `wired`; the AND keeps an unwired action disabled
        // even when nothing refuses it.
        out.back().enabled = out.back().enabled && !refusal;
    }
    return out;
}

std::string backlinksSummary(std::size_t count, bool loading) {
    if (loading) {
        return "Loading backlinks...";
    }
    if (count == 0) {
        return "No backlinks yet";
    }
    return std::to_string(count) + " linking thought" + (count == 1 ? "" : "s");
}

ActionsPanelSize thoughtActionsPanelSize(double preferredWidth, std::optional<double> paneWidth,
                                         std::optional<double> paneHeight,
                                         std::optional<double> roomBelowButton) {
    // Without a laid-out pane the default 360 by 420 applies and preferredWidth is not used.
    if (!paneWidth || !paneHeight) {
        return {};
    }
    ActionsPanelSize size;
    // preferredWidth is the floor and 380 caps only the pane's side: with a preferred 360, a pane
    // 390 wide gives 366 and one 600 wide gives 380.
    size.width = std::max(preferredWidth, std::min(*paneWidth - 24, 380.0));
    double room = roomBelowButton ? *roomBelowButton : *paneHeight - 24;
    // Too little room below the button falls back to the pane's height less 24. In a pane 700
    // high, room 150 becomes 676, while room 161 is kept and then raised to the 220 minimum.
    if (room <= 160) {
        room = *paneHeight - 24;
    }
    size.maxHeight = std::max(220.0, room);
    return size;
}

// sourceCase wins over isInsight, and sourceCount matters only for an insight when sourceCase is
// false.
DeleteDialogText deleteDialogText(bool sourceCase, bool isInsight, std::size_t sourceCount) {
    const std::string kind = sourceCase ? "source" : isInsight ? "insight" : "thought";
    std::string body;
    if (sourceCase) {
        body = "This will remove this thought as a source, and delete it.";
    } else if (isInsight && sourceCount == 0) {
        body = "Delete permanently. Archive the insight if you might want it later.";
    } else if (isInsight) {
        body = "This will delete all sources too. The insight has " + std::to_string(sourceCount) +
               (sourceCount == 1 ? " source" : " sources") +
               ". Archive the insight if you might want it later.";
    } else {
        body = "Delete permanently. Archive the thought if you might want it later.";
    }
    return {"Delete this " + kind + "?", body};
}

std::string formatNoteTimestamp(const DateTime& time) {
    return formatPattern(time.toLocal(), "MMM d, yyyy · HH:mm");
}

std::optional<std::string> backlinkSubtitle(const db::Thought& note) {
    const std::string preview(text::trim(note.preview.value_or("")));
    if (!preview.empty()) {
        return preview;
    }
    std::istringstream lines(note.body);
    for (std::string line; std::getline(lines, line);) {
        if (!text::trim(line).empty()) {
            // Returned as it stands, indentation included; the trim only tests for visible
            // characters.
            return line;
        }
    }
    return std::nullopt;
}

std::string sensitiveMarkedMessage(bool hiddenWhenMarked) {
    return hiddenWhenMarked ? "Marked sensitive. It's hidden until you show sensitive notes."
                            : "Marked sensitive.";
}

std::string sensitiveUnmarkedMessage(bool inSensitiveFolder) {
    return inSensitiveFolder ? "Unmarked. Its folder is sensitive, so the note still is."
                             : "No longer sensitive.";
}

}  // namespace kestrova::thought_editor
