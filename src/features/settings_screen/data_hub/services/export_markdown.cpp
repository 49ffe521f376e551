#include "features/settings_screen/data_hub/services/export_markdown.h"

#include <set>
#include <vector>

#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/settings_screen/data_hub/services/export_names.h"

namespace kestrova::settings_data {

namespace {

// formatExportTime appended in place: a note's header has two or three of them, for every note.
void appendExportTime(std::string& out, const DateTime& time) {
    const DateTimeParts p = time.toLocal().parts();
    if (p.year < 0 || p.year > 9999) {
        out += formatPattern(time.toLocal(), "yyyy-MM-dd HH:mm:ss");
        return;
    }
    char buffer[19];
    const auto two = [&buffer](int at, int value) {
        buffer[at] = static_cast<char>('0' + value / 10);
        buffer[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, p.year / 100);
    two(2, p.year % 100);
    buffer[4] = '-';
    two(5, p.month);
    buffer[7] = '-';
    two(8, p.day);
    buffer[10] = ' ';
    two(11, p.hour);
    buffer[13] = ':';
    two(14, p.minute);
    buffer[16] = ':';
    two(17, p.second);
    out.append(buffer, sizeof buffer);
}

}  // namespace

std::string formatExportTime(const DateTime& time) {
    std::string out;
    appendExportTime(out, time);
    return out;
}

std::string noteExportBody(const db::Thought& note) {
    if (!note.body.empty()) {
        return note.body;
    }
    if (note.bodyJson && !text::trim(*note.bodyJson).empty() && note.bodyFormat == "superdoc") {
        return thought_editor::documentToMarkdown(thought_editor::documentFromJson(*note.bodyJson));
    }
    return {};
}

std::string noteExportMarkdown(const db::Thought& note, const std::string& folderLabel,
                               bool includeMetadata) {
    std::string out;
    // The header and task lines are short: one allocation for most notes.
    out.reserve(note.body.size() + folderLabel.size() + 256);
    const auto timeLine = [&out](std::string_view label, const DateTime& time) {
        out += label;
        appendExportTime(out, time);
        out += '\n';
    };
    if (includeMetadata) {
        out += "---\n";
        timeLine("Created: ", note.createdAt);
        timeLine("Updated: ", note.updatedAt);
        out.append("Folder: ").append(folderLabel).append("\n");
        out += note.archived ? "Status: Archived\n" : "Status: Active\n";
        if (note.archived && note.archivedAt) {
            timeLine("Archived: ", *note.archivedAt);
        }
        out += "---\n\n";
    }
    if (!note.body.empty()) {
        out.append(note.body).append("\n\n");
    } else if (const std::string body = noteExportBody(note); !body.empty()) {
        out.append(body).append("\n\n");
    }
    const bool hasTask = note.dueDate || note.startDate || note.endDate || note.completedAt ||
                         note.reminderAt || note.reminderContext;
    if (hasTask) {
        out.append("## Task\n\n- **Status**: ").append(note.status).append("\n");
        const std::pair<std::string_view, const std::optional<DateTime>*> times[] = {
            {"- **Due**: ", &note.dueDate},
            {"- **Start**: ", &note.startDate},
            {"- **End**: ", &note.endDate},
            {"- **Completed**: ", &note.completedAt},
            {"- **Reminder**: ", &note.reminderAt}};
        for (const auto& [label, value] : times) {
            if (*value) {
                timeLine(label, **value);
            }
        }
        if (note.reminderAt && note.reminderContext && !text::trim(*note.reminderContext).empty()) {
            out.append("- **Reminder context**: ")
                .append(text::trim(*note.reminderContext))
                .append("\n");
        }
        out += '\n';
    }
    return out;
}

std::string buildExportReadme(const DateTime& exportedAt, std::size_t noteCount,
                              std::size_t folderCount, bool sensitiveIncluded) {
    std::vector<std::string> lines = {
        "# Kestrova notes export",
        "",
        "Exported: " + formatExportTime(exportedAt),
        "",
        "- Notes: " + std::to_string(noteCount),
        "- Folders: " + std::to_string(folderCount),
        "",
        "## What this export holds",
        "",
        "Your notes as Markdown files, in the same folders as in Kestrova. Notes that",
        "aren't in a folder are in Home/. Archived notes are included.",
    };
    if (sensitiveIncluded) {
        lines.insert(lines.end(), {"",
                                   "This export includes sensitive notes and folders. The ZIP "
                                   "isn't encrypted, so anyone who has it can read them."});
    }
    lines.insert(lines.end(),
                 {"", "## What it leaves out", "",
                  "- Attachments: images, PDFs, audio and other files. An image on a line of",
                  "  its own leaves a link in the note that only Kestrova can open. Any other",
                  "  attachment, images side by side included, leaves no trace, so a note that",
                  "  holds nothing but a PDF exports empty.",
                  "- AI chats, and the assistant's memory and skills.", "- Settings and themes."});
    if (!sensitiveIncluded) {
        lines.push_back(
            "- Sensitive notes and folders. To include them, show sensitive notes, then tick "
            "\"Include sensitive notes\" when you export.");
    }
    lines.insert(
        lines.end(),
        {"", "## Each note", "",
         "- A header, if you chose to include metadata: when the note was created and",
         "  last changed, its folder, and whether it is archived.",
         "- The note's text as Markdown.",
         "- Task details such as a due date or a reminder, if the note has any.", "", "## Using it",
         "", "Open the files in any Markdown or text editor, search them with any text",
         "search tool, keep them in Git, or import them into another app that reads", "Markdown.",
         "", "---", "", std::string("Exported from Kestrova - ") + kExportSiteAddress});
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

std::string exportFolderPath(const db::River& folder,
                             const std::map<std::int64_t, db::River>& selected) {
    std::vector<std::string> names;
    std::set<std::int64_t> seen;
    const db::River* current = &folder;
    while (current != nullptr && seen.insert(current->id).second) {
        std::string name = sanitizeExportName(current->name);
        names.push_back(name.empty() ? "Folder-" + std::to_string(current->id) : name);
        const auto parent =
            current->parentRiverId ? selected.find(*current->parentRiverId) : selected.end();
        current = parent == selected.end() ? nullptr : &parent->second;
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += (path.empty() ? "" : "/") + *it;
    }
    return path;
}

}  // namespace kestrova::settings_data
