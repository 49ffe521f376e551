#include "features/settings_screen/data_hub/services/export_markdown.h"

#include <set>
#include <vector>

#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/settings_screen/data_hub/services/export_names.h"

namespace kestrova::settings_data {

std::string formatExportTime(const DateTime& time) {
    return formatPattern(time.toLocal(), "yyyy-MM-dd HH:mm:ss");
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
    const auto line = [&out](const std::string& text) {
        out += text;
        out += '\n';
    };
    if (includeMetadata) {
        line("---");
        line("Created: " + formatExportTime(note.createdAt));
        line("Updated: " + formatExportTime(note.updatedAt));
        line("Folder: " + folderLabel);
        line(std::string("Status: ") + (note.archived ? "Archived" : "Active"));
        if (note.archived && note.archivedAt) {
            line("Archived: " + formatExportTime(*note.archivedAt));
        }
        line("---");
        line("");
    }
    const std::string body = noteExportBody(note);
    if (!body.empty()) {
        line(body);
        line("");
    }
    const bool hasTask = note.dueDate || note.startDate || note.endDate || note.completedAt ||
                         note.reminderAt || note.reminderContext;
    if (hasTask) {
        line("## Task");
        line("");
        line("- **Status**: " + note.status);
        const std::pair<const char*, const std::optional<DateTime>*> times[] = {
            {"Due", &note.dueDate},
            {"Start", &note.startDate},
            {"End", &note.endDate},
            {"Completed", &note.completedAt},
            {"Reminder", &note.reminderAt}};
        for (const auto& [label, value] : times) {
            if (*value) {
                line(std::string("- **") + label + "**: " + formatExportTime(**value));
            }
        }
        if (note.reminderAt && note.reminderContext && !text::trim(*note.reminderContext).empty()) {
            line("- **Reminder context**: " + std::string(text::trim(*note.reminderContext)));
        }
        line("");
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
