/*
 * Turns a stored note into the text of its exported Markdown file, and also produces the export's
 * readme and folder paths. noteExportMarkdown lays out header, title, body and task section in
 * that order; the body comes from noteExportBody and passes through tidyExportChecklists and then
 * exportCommonMark. resolveExportNoteLinks is a separate pass, as it needs the file's place in the
 * archive and a lookup from link target to entry name. These three passes each track fenced code
 * for themselves and leave what is inside it as written.
 */
#include "features/settings_screen/data_hub/services/export_markdown.h"

#include <functional>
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
    // The fixed layout below has room for four year digits, and two() gives digits only for values
    // from 0 to 99, so other years go through the general formatter.
    if (p.year < 0 || p.year > 9999) {
        out += formatPattern(time.toLocal(), "yyyy-MM-dd HH:mm:ss");
        return;
    }
    // Exactly the length of "yyyy-MM-dd HH:mm:ss", with no terminator, so the append must pass the
    // size. The year 2024 is written as 20 and 24, the month March as 03.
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

std::string_view firstLine(std::string_view text) {
    const auto end = text.find('\n');
    return text::trim(end == std::string_view::npos ? text : text.substr(0, end));
}

// A checklist line: "- [ ] ...", "* [x] ...", indented or not.
bool isChecklistLine(std::string_view line) {
    const std::string_view t = text::trimLeft(line);
    // The shortest match is "- [ ] " with its six characters, so the size test has to come first
    // to keep the index reads in range. The space after the bracket is required: "- [x]" alone
    // does not count.
    return t.size() >= 6 && (t[0] == '-' || t[0] == '*') && t[1] == ' ' && t[2] == '[' &&
           (t[3] == ' ' || t[3] == 'x' || t[3] == 'X') && t[4] == ']' && t[5] == ' ';
}

// The editor writes a bullet or numbered item one level deeper than a checklist item of the
// same level ("  * a" beside "- [ ] b"): after a checklist, the item's spaces reach its content
// and CommonMark readers nest it there.
bool isIndentedListLine(std::string_view line) {
    const std::string_view t = text::trimLeft(line);
    const std::size_t indent = line.size() - t.size();
    // exportCommonMark cuts two characters off the front of a matching line, so the indent must
    // have at least two. A tab rules the line out, because one tab can stand for several columns.
    if (indent < 2 || line.substr(0, indent).find('\t') != std::string_view::npos) {
        return false;
    }
    if (t.starts_with("* ") || t.starts_with("+ ")) {
        return true;
    }
    // A numbered item needs at least one digit and then ". ": "  12. a" matches, "  12) a" and "
    // . a" do not.
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') {
        ++digits;
    }
    return digits > 0 && t.substr(digits).starts_with(". ");
}

// One line outside fenced code, with the editor's character references for literal brackets
// written as CommonMark escapes ("\[") and, inside code spans, as the brackets themselves.
void appendExportBrackets(std::string& out, std::string_view line) {
    std::size_t codeRun = 0;  // the length of the open code span's backtick run, 0 outside
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // Inside a code span a backslash is an ordinary character, so only outside one does it
        // protect the character after it.
        if (c == '\\' && codeRun == 0 && i + 1 < line.size()) {
            out.append(line.substr(i, 2));  // an escape stays as written ("\&#91;" is text)
            i += 2;
            continue;
        }
        if (c == '`') {
            std::size_t run = 0;
            while (i + run < line.size() && line[i + run] == '`') {
                ++run;
            }
            // A run opens a span only if as many backticks in a row occur later on the line;
            // without that test a stray backtick would make the rest of the line count as code.
            // Inside a span a run of another length is content: in "``a ` b``" the single backtick
            // closes nothing.
            if (codeRun == 0) {
                if (line.find(std::string(run, '`'), i + run) != std::string_view::npos) {
                    codeRun = run;
                }
            } else if (run == codeRun) {
                codeRun = 0;
            }
            out.append(line.substr(i, run));
            i += run;
            continue;
        }
        const std::string_view rest = line.substr(i);
        if (rest.starts_with("&#91;") || rest.starts_with("&#93;")) {
            if (codeRun == 0) {
                out += '\\';
            }
            // The fourth character is the only one that differs between the two references.
            // Outside code "a&#91;b" becomes "a\[b", inside a code span "a[b".
            out += rest[3] == '1' ? '[' : ']';
            i += 5;
            continue;
        }
        out += c;
        ++i;
    }
}

}  // namespace

std::string exportCommonMark(std::string_view markdown) {
    std::string out;
    out.reserve(markdown.size());
    bool fenced = false;
    // The last line that was not blank is a checklist's or follows one.
    bool afterChecklist = false;
    std::size_t at = 0;
    // The test is <= so that text ending in a newline yields one last empty line: "a\n" gives "a",
    // the newline, then an empty line that leaves through the break. The output thus ends as the
    // input did, and empty input gives empty output.
    while (at <= markdown.size()) {
        const auto end = markdown.find('\n', at);
        const std::string_view line =
            markdown.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (text::trimLeft(line).starts_with("```")) {
            fenced = !fenced;
            // A code block ends the stretch after a checklist, so list items below the block keep
            // their indent.
            afterChecklist = false;
            out.append(line);
        } else if (fenced) {
            out.append(line);
        } else if (isChecklistLine(line)) {
            afterChecklist = true;
            appendExportBrackets(out, line);
        } else if (afterChecklist && isIndentedListLine(line)) {
            // The flag stays set, so a whole run of items moves left together and keeps its
            // nesting: after "- [ ] a", "  * b" becomes "* b" and "    * c" becomes "  * c".
            appendExportBrackets(out, line.substr(2));
        } else {
            // Blank lines leave the flag alone, so an item separated from the checklist by an
            // empty line is still moved; any other text clears it.
            if (!text::trim(line).empty()) {
                afterChecklist = false;
            }
            appendExportBrackets(out, line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        out += '\n';
        at = end + 1;
    }
    return out;
}

// Drops only blank lines that lie between two checklist items outside fenced code; all other lines
// come back unchanged and in order.
std::string tidyExportChecklists(std::string_view markdown) {
    // Every line that isChecklistLine accepts contains one of these two strings, so text with
    // neither has nothing to tidy and skips the split into lines.
    if (markdown.find("- [") == std::string_view::npos &&
        markdown.find("* [") == std::string_view::npos) {
        return std::string(markdown);
    }
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at <= markdown.size()) {
        const auto end = markdown.find('\n', at);
        lines.push_back(markdown.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    std::string out;
    out.reserve(markdown.size());
    bool fenced = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (text::trimLeft(line).starts_with("```")) {
            fenced = !fenced;
        }
        // Blank lines between two checklist items make every item its own list elsewhere.
        if (!fenced && text::trim(line).empty() && i > 0 && isChecklistLine(lines[i - 1])) {
            // Stops at the next line with text, or at the end. If that line is no checklist item,
            // or there is none, the blank lines are kept.
            std::size_t next = i;
            while (next < lines.size() && text::trim(lines[next]).empty()) {
                ++next;
            }
            if (next < lines.size() && isChecklistLine(lines[next])) {
                // The loop's own ++i then lands on the item. With items at 0 and 3 and blanks at 1
                // and 2, i goes from 1 to 2 and then to 3, and neither blank is written.
                i = next - 1;
                continue;
            }
        }
        out.append(line);
        // Newlines go between lines only. Text that ended in a newline has an empty last line, so
        // its final newline is already written by the line before.
        if (i + 1 < lines.size()) {
            out += '\n';
        }
    }
    return out;
}

namespace {

// "Work/Plans/a.md" gives "Work" and "Plans"; a name without a slash gives an empty list.
std::vector<std::string_view> folderSegments(std::string_view entry) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (auto slash = entry.find('/'); slash != std::string_view::npos;
         slash = entry.find('/', at)) {
        out.push_back(entry.substr(at, slash - at));
        at = slash + 1;
    }
    return out;  // the file's own name left out
}

// The path from one file of the archive to another, as a link target other programs open.
std::string relativeExportPath(std::string_view from, std::string_view to) {
    const auto a = folderSegments(from);
    const auto b = folderSegments(to);
    // From "Work/Plans/a.md" to "Work/Old/b c.md" one segment is shared, so one "../" leaves Plans
    // and the result is "../Old/b%20c.md".
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) {
        ++common;
    }
    std::string path;
    for (std::size_t i = common; i < a.size(); ++i) {
        path += "../";
    }
    for (std::size_t i = common; i < b.size(); ++i) {
        path.append(b[i]).append("/");
    }
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is taken.
    path.append(to.substr(to.rfind('/') + 1));
    std::string encoded;
    for (const char c : path) {
        // These characters could end the link target or change its meaning. "%" is among them so
        // that a file name holding "%20" is not read as a space; slashes and UTF-8 bytes pass
        // through as they are.
        if (c == ' ' || c == '(' || c == ')' || c == '<' || c == '>' || c == '%' || c == '#' ||
            c == '?') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            encoded += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string escapedLabel(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        // A bracket that already has its backslash must not get a second, which would undo the
        // escape: "a\[b]" becomes "a\[b\]". A backslash before anything else is doubled.
        if (c == '\\' && i + 1 < label.size() && (label[i + 1] == '[' || label[i + 1] == ']')) {
            out.append(label.substr(i, 2));  // already escaped
            ++i;
            continue;
        }
        if (c == '[' || c == ']' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

// `entryOf` gives the archive entry for a link target, or none. In "Work/a.md", "[[Plan|7]]"
// becomes "[Plan](../Home/Plan.md)" when 7 resolves to "Home/Plan.md".
std::string resolveExportNoteLinks(
    std::string_view markdown, std::string_view fromEntry,
    const std::function<std::optional<std::string>(std::string_view target)>& entryOf) {
    std::string out;
    out.reserve(markdown.size());
    bool fenced = false;
    std::size_t lineStart = 0;  // where the line after the current one starts
    std::size_t at = 0;
    while (at < markdown.size()) {
        // Holds once per line: `at` moves by one character or to just past a link that closed
        // before lineStart, so it can't jump over a line's start and miss a fence.
        if (at == lineStart) {
            const auto end = markdown.find('\n', at);
            if (text::trimLeft(markdown.substr(at, end == std::string_view::npos ? end : end - at))
                    .starts_with("```")) {
                fenced = !fenced;
            }
            lineStart = end == std::string_view::npos ? markdown.size() : end + 1;
        }
        const bool opens = !fenced && markdown.compare(at, 2, "[[") == 0;
        const auto close = opens ? markdown.find("]]", at + 2) : std::string_view::npos;
        const auto inner = close == std::string_view::npos
                               ? std::string_view()
                               : markdown.substr(at + 2, close - at - 2);
        // The last bar is the separator, so a label may contain bars itself: "[[a|b|7]]" has the
        // label "a|b" and the target "7".
        const auto bar = inner.rfind('|');
        // A link needs a bar and must close on its own line. Otherwise a single character is
        // copied and the scan resumes at the next one, so no text is lost.
        if (!opens || close == std::string_view::npos || close >= lineStart ||
            bar == std::string_view::npos) {
            out += markdown[at];
            ++at;
            continue;
        }
        const std::string_view label = text::trim(inner.substr(0, bar));
        const std::string_view target = text::trim(inner.substr(bar + 1));
        if (const auto entry = entryOf(target)) {
            out.append("[").append(escapedLabel(label)).append("](");
            out.append(relativeExportPath(fromEntry, *entry)).append(")");
        } else {
            // A note outside the export (hidden, deleted): its name stays, as plain text.
            out.append(label);
        }
        at = close + 2;
    }
    return out;
}

std::string formatExportTime(const DateTime& time) {
    std::string out;
    appendExportTime(out, time);
    return out;
}

std::string noteExportBody(const db::Thought& note) {
    // The Markdown text wins over the structured body, which is converted only when the text is
    // empty, the JSON is not blank and the format is "superdoc". In the remaining cases the body
    // is empty.
    if (!note.body.empty()) {
        return note.body;
    }
    if (note.bodyJson && !text::trim(*note.bodyJson).empty() && note.bodyFormat == "superdoc") {
        return thought_editor::documentToMarkdown(thought_editor::documentFromJson(*note.bodyJson));
    }
    return {};
}

// `includeMetadata` governs only the header; the task section is written either way. Without
// metadata, a note that has no title, text, dates or reminder gives an empty string.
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
    // A title made only of whitespace counts as none, so it gets neither a Title line nor a
    // heading.
    const std::string title(note.title ? text::trim(*note.title) : std::string_view());
    if (includeMetadata) {
        // Front matter as YAML readers take it, and for CommonMark readers a paragraph between
        // two rules: each line ends in a hard break ("  "), and the empty line before the
        // closing "---" keeps it from underlining the lines into a heading.
        out += "---\n";
        if (!title.empty()) {
            out.append("Title: ").append(title).append("  \n");
        }
        const auto timeLineBreak = [&](std::string_view label, const DateTime& time) {
            out += label;
            appendExportTime(out, time);
            out += "  \n";
        };
        timeLineBreak("Created: ", note.createdAt);
        timeLineBreak("Updated: ", note.updatedAt);
        out.append("Folder: ").append(folderLabel).append("  \n");
        out += note.archived ? "Status: Archived" : "Status: Active";
        // The status line gets its hard break only when an Archived line follows, as the last line
        // of the paragraph needs none.
        if (note.archived && note.archivedAt) {
            out += "  \n";
            appendExportTime(out.append("Archived: "), *note.archivedAt);
        }
        out += "\n\n---\n\n";
    }
    const std::string body = exportCommonMark(tidyExportChecklists(noteExportBody(note)));
    // The title heads the file, unless the text already opens with it.
    if (!title.empty()) {
        std::string_view opening = firstLine(body);
        // Leading "#" signs and the space after them are ignored in the comparison, so with the
        // title "Plan" a body opening with "## Plan" or plain "Plan" gets no second heading, while
        // "Plan B" does.
        while (opening.starts_with('#')) {
            opening.remove_prefix(1);
        }
        if (text::trim(opening) != title) {
            out.append("# ").append(title).append("\n\n");
        }
    }
    if (!body.empty()) {
        out.append(body).append("\n\n");
    }
    // isTask is not in this list: a note marked as a task but without dates or reminder gets no
    // section.
    const bool hasTask = note.dueDate || note.startDate || note.endDate || note.completedAt ||
                         note.reminderAt || note.reminderContext;
    // Only a task has a status; an event or a reminder is called what it is.
    const bool task = note.isTask || note.dueDate || note.completedAt;
    // A due date beside a start date still makes a task; a start or end date alone makes an event,
    // even with a reminder, which then shows as a line under "## Event".
    const bool event = !task && (note.startDate || note.endDate);
    // A reminder context alone gives no section unless the note is a task: the context line
    // further down needs reminderAt, so the heading would stand over nothing.
    if (hasTask && (task || event || note.reminderAt)) {
        if (task) {
            out.append("## Task\n\n- **Status**: ").append(note.status).append("\n");
        } else {
            out.append(event ? "## Event\n\n" : "## Reminder\n\n");
        }
        // Pointers to the note's own fields avoid copying them; the order here is the order of the
        // lines in the file.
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
    // The flag picks one of two texts: the warning here, or the line under "What it leaves out"
    // that says how to include sensitive notes.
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
    // `seen` ends the walk if parents form a loop: with 1 inside 2 and 2 inside 1, starting at 1
    // collects both names and stops when 1 comes round again.
    while (current != nullptr && seen.insert(current->id).second) {
        std::string name = sanitizeExportName(current->name);
        // A name of which nothing is left after sanitizing still needs a path segment, so folder
        // 12 becomes "Folder-12".
        names.push_back(name.empty() ? "Folder-" + std::to_string(current->id) : name);
        // A parent outside `selected` ends the path: for Plans inside Work, with Work not
        // selected, the result is "Plans" and not "Work/Plans".
        const auto parent =
            current->parentRiverId ? selected.find(*current->parentRiverId) : selected.end();
        current = parent == selected.end() ? nullptr : &parent->second;
    }
    std::string path;
    // The names were gathered from the folder upwards, so they are joined in reverse: "Plans",
    // "Work" becomes "Work/Plans".
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += (path.empty() ? "" : "/") + *it;
    }
    return path;
}

}  // namespace kestrova::settings_data
