/*
 * Answers a model's note requests by turning loosely typed JSON arguments into typed calls and the
 * results back into JSON. The Json handlers treat an argument of the wrong type as absent, await a
 * typed method and convert its AiLibraryResult with toJson. The typed methods here load the index
 * through the shared library_, resolve the query or path against it, and build the reply as text
 * lines plus JSON entries for the notes it names. Outline and read send an unresolved path through
 * missingNote, so they fail alike. Plan updates stand apart: they use no library and go from
 * parsePlanSteps to planText.
 */
#include "features/ai/harness/tools/ai_note_tools.h"

#include <algorithm>

#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/harness/tools/ai_note_text.h"

namespace kestrova::ai {

using namespace note_text;

namespace {

// Shared by outlineNote and readNote, so an empty note leads to the same next step from both.
constexpr std::string_view kEmptyNote =
    "The note has 0 lines: no text, only its title. To add text, use propose_edit with command "
    "append.";

// Gives "path:12: snippet [label]". Without a line number the snippet is left out as well, which
// leaves "path [label]".
std::string describeMatch(const AiSearchMatch& m) {
    std::string out = m.path;
    if (m.line)
        out += ":" + std::to_string(*m.line) + ": " + m.snippet;
    if (m.label)
        out += " [" + *m.label + "]";
    return out;
}

// A missing key and a value of another type both give nothing, so the caller sets one default for
// both with value_or.
std::optional<std::string> stringArg(const Json& values, const char* key) {
    const auto it = values.find(key);
    if (it == values.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<int> intArg(const Json& values, const char* key) {
    const auto it = values.find(key);
    if (it == values.end() || !it->is_number())
        return std::nullopt;
    const double v = it->get<double>();
    // The clamp must come before the cast, because converting a double outside the range of int is
    // undefined behaviour. An argument of 1e12 becomes 1000000000, and a fraction is cut towards
    // zero, so 2.9 gives 2.
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

std::string dayText(const DateTime& time) {
    return formatPattern(time.toLocal(), "yyyy-MM-dd");
}

DateTime startOfToday(const DateTime& now) {
    // The date parts are taken after the change to local time; near midnight the UTC date can be a
    // different day.
    const auto p = now.toLocal().parts();
    return DateTime::localFrom(p.year, p.month, p.day);
}

AiLibraryResult missingNote(const AiNoteIndex& index, const std::string& path) {
    // Folders are checked first, because a path that names a folder needs other advice than one
    // that names nothing.
    if (index.folderAt(path))
        return AiLibraryResult::failure("is_folder",
                                        inQuotes(path) + " is a folder. List it to see its notes.");
    const auto closest = index.closestPaths(path);
    if (closest.empty())
        return AiLibraryResult::failure("note_not_found", "No note at " + inQuotes(path) +
                                                              ". Search for it, or list a folder.");
    std::string names;
    for (const auto& p : closest)
        names += (names.empty() ? "" : "; ") + p;
    return AiLibraryResult::failure("note_not_found",
                                    "No note at " + inQuotes(path) + ". Closest: " + names + ".");
}

Task<AiLibraryResult> AiNoteTools::searchNotes(std::string query) {
    // The trimmed copy is used from here on, so a query of blanks is refused before the index is
    // loaded.
    const std::string q(text::trim(query));
    if (q.empty())
        co_return AiLibraryResult::failure(
            "invalid_query", "Give a short query with the names or words to look for.");
    auto load = library_->loadIndex();
    const auto index = co_await std::move(load);
    // Folders are matched by name in the index, notes by the library's search. Either list may be
    // empty without the other being so.
    const auto folders = index->foldersNamed(q);
    auto searching = library_->search(q, AiNoteLibrary::kMaxSearchLimit);
    const auto matches = co_await std::move(searching);
    AiLibraryResult r;
    // Finding nothing is an ordinary result with advice on what to try next, not a failure.
    if (folders.empty() && matches.empty()) {
        r.result = "No notes match " + inQuotes(q) +
                   ". Try other words, a related name, or list a folder.";
        co_return r;
    }
    std::vector<std::string> lines;
    if (!folders.empty()) {
        lines.push_back(std::to_string(folders.size()) +
                        (folders.size() == 1 ? " folder matches " : " folders match ") +
                        inQuotes(q) + " by name:");
        for (const auto id : folders)
            lines.push_back(folderRow(*index, id));
        lines.emplace_back("List a folder to see what is inside it.");
    }
    // Reached only when a folder matched, since the case of two empty lists has already returned.
    if (matches.empty()) {
        lines.push_back("No note text matches " + inQuotes(q) + ".");
    } else {
        lines.push_back(std::to_string(matches.size()) +
                        (matches.size() == 1 ? " note matches " : " notes match ") + inQuotes(q) +
                        ":");
        for (const auto& m : matches) {
            lines.push_back(library_->sourcePrefix(m.noteId) + describeMatch(m));
            // One entry per match, in the order of the rows, so the entries line up with the text.
            r.notes.push_back(index->noteJson(m.noteId));
        }
        lines.emplace_back(
            "Each line is one line of a note. Read a note before answering from it.");
    }
    r.result = join(lines);
    co_return r;
}

Task<AiLibraryResult> AiNoteTools::outlineNote(std::string path) {
    auto load = library_->loadIndex();
    const auto index = co_await std::move(load);
    const auto [_, note] = index->resolveWithLine(path);
    if (!note)
        co_return missingNote(*index, path);
    const auto id = note->id;
    auto reading = library_->noteLines(id, true);
    const auto lines = co_await std::move(reading);
    // The reply names the note by the index's own path, which may differ from the reference that
    // was passed in; that reference is just the fallback.
    const std::string notePath = index->pathOf(id).value_or(path);
    std::vector<std::string> out;
    out.push_back(notePath + ": " + std::to_string(lines->count()) + " lines, created " +
                  dayText(note->createdAt) + ", edited " + dayText(note->updatedAt));
    if (const auto label = index->labelOf(id))
        out.push_back("Kind: " + *label);
    const auto headings = lines->headings();
    if (!headings.empty()) {
        // Headings past the 40th are left out, while the line count in the first row still gives
        // the note's full length.
        for (std::size_t i = 0; i < headings.size() && i < kOutlineHeadings; ++i)
            out.push_back(std::to_string(headings[i].number) + ": " +
                          lineSnippet(headings[i].text));
    } else if (!lines->empty()) {
        out.push_back("No headings. Line 1: " + lineSnippet(lines->line(1)));
    } else {
        out.emplace_back(kEmptyNote);
    }
    const auto tasks = lines->taskCounts();
    if (tasks.total() > 0) {
        out.push_back("Tasks: " + std::to_string(tasks.total()) + " (" +
                      std::to_string(tasks.open) + " open, " + std::to_string(tasks.done) +
                      " done, " + std::to_string(tasks.dropped) + " dropped)");
    }
    AiLibraryResult r;
    r.result = trimEnd(join(out));
    r.notes.push_back(index->noteJson(id));
    co_return r;
}

Task<AiLibraryResult> AiNoteTools::readNote(std::string path, std::optional<int> fromLine,
                                            std::optional<int> toLine) {
    auto load = library_->loadIndex();
    const auto index = co_await std::move(load);
    const auto [refLine, note] = index->resolveWithLine(path);
    if (!note)
        co_return missingNote(*index, path);
    const auto id = note->id;
    // An explicit start line wins; a line number carried by the path itself is used only when none
    // was given.
    if (!fromLine)
        fromLine = refLine;
    auto reading = library_->noteLines(id, true);
    const auto lines = co_await std::move(reading);
    const int n = lines->count();
    // The mark is set before the return for an empty note, so a note without text counts as read
    // too.
    library_->markReadWithFunction(id);
    const std::string notePath = index->pathOf(id).value_or(path);
    AiLibraryResult r;
    if (n == 0) {
        r.result = library_->sourcePrefix(id) + notePath + index->labelSuffix(id) + ": " +
                   std::string(kEmptyNote);
        r.notes.push_back(index->noteJson(id));
        co_return r;
    }
    const auto w = lines->window(fromLine.value_or(1), kReadCharacters, kReadLines, toLine);
    if (!w) {
        co_return AiLibraryResult::failure("invalid_range", notePath + " has " + std::to_string(n) +
                                                                " lines. Read from line 1 to " +
                                                                std::to_string(n) + ".");
    }
    std::vector<std::string> out;
    out.push_back(library_->sourcePrefix(id) + notePath + " (lines " + std::to_string(w->start) +
                  "-" + std::to_string(w->end) + " of " + std::to_string(n) + ")");
    if (const auto label = index->labelOf(id))
        out.push_back("Kind: " + *label);
    // Keeps the raw text of the shown lines, without the number prefix used in the reply. The
    // leads are collected from these lines, not from the whole note.
    std::vector<std::pair<int, std::string>> shown;
    for (int i = w->start; i <= w->end; ++i) {
        out.push_back(std::to_string(i) + ": " + lines->line(i));
        shown.emplace_back(i, lines->line(i));
    }
    if (w->end < n) {
        out.push_back(std::to_string(n - w->end) + " more lines. Read from line " +
                      std::to_string(w->end + 1) + " to continue.");
        r.nextFromLine = w->end + 1;
    }
    const auto leads = library_->collectLeads(*index, id, shown);
    // When there is no text about leads, trimEnd takes off the newline added before it.
    r.result = trimEnd(join(out) + "\n" + library_->describeLeads(leads));
    r.notes.push_back(index->noteJson(id));
    co_return r;
}

Task<Json> AiNoteTools::search(Json values) {
    // A missing query becomes the empty text, which searchNotes answers with invalid_query.
    auto run = searchNotes(stringArg(values, "query").value_or(""));
    co_return (co_await std::move(run)).toJson();
}

Task<Json> AiNoteTools::focusedSearch(Json values, int allowance) {
    // The std::string argument selects the overload that does the search; this one only unpacks
    // the JSON.
    auto run = focusedSearch(stringArg(values, "query").value_or(""), allowance);
    co_return (co_await std::move(run)).toJson();
}

Task<Json> AiNoteTools::list(Json values) {
    std::optional<DateTime> since;
    // Counts back in steps of 24 hours from today's local midnight, so 7 means 168 hours before
    // it. An absent, zero or negative number sets no time limit.
    if (const auto days = intArg(values, "since_days"); days && *days >= 1)
        since = startOfToday(now_).subtract(std::chrono::hours(24) * *days);
    // Only a real JSON boolean counts: the text "true" reads as false. The type test must precede
    // get<bool>, which throws for other types.
    const auto recursive = values.find("recursive");
    auto run = listFolder(
        since, stringArg(values, "folder").value_or(""), intArg(values, "offset").value_or(0),
        recursive != values.end() && recursive->is_boolean() && recursive->get<bool>());
    co_return (co_await std::move(run)).toJson();
}

Task<Json> AiNoteTools::outline(Json values) {
    auto run = outlineNote(stringArg(values, "path").value_or(""));
    co_return (co_await std::move(run)).toJson();
}

Task<Json> AiNoteTools::read(Json values) {
    // The line numbers stay optional here, so readNote can tell an omitted start from a given one
    // and fall back to the line in the path.
    auto run = readNote(stringArg(values, "path").value_or(""), intArg(values, "from_line"),
                        intArg(values, "to_line"));
    co_return (co_await std::move(run)).toJson();
}

std::vector<AiPlanStep> parsePlanSteps(const Json& value) {
    std::vector<AiPlanStep> steps;
    if (!value.is_array())
        return steps;
    for (const auto& item : value) {
        if (!item.is_object())
            continue;
        // Held in a named variable because trim gives a view into it, which is still needed when
        // the step is stored below.
        const auto step = stringArg(item, "step").value_or("");
        const auto trimmed = text::trim(step);
        if (trimmed.empty())
            continue;
        // Here the trimmed text is copied into a string at once, before the temporary it points
        // into is destroyed. An unknown status such as "completed" then becomes "pending".
        std::string status(text::trim(stringArg(item, "status").value_or("pending")));
        if (status != "pending" && status != "in_progress" && status != "done")
            status = "pending";
        steps.push_back({std::string(trimmed), status});
        // The limit counts kept steps, not items read, so blank or malformed items do not use up
        // places.
        if (static_cast<int>(steps.size()) == AiNoteTools::kPlanSteps)
            break;
    }
    return steps;
}

// Numbers the steps from 1, one to a row, as in "1. [done] Read the notes".
std::string planText(const std::vector<AiPlanStep>& steps) {
    std::string out = "Plan:";
    for (std::size_t i = 0; i < steps.size(); ++i)
        out += "\n" + std::to_string(i + 1) + ". [" + steps[i].status + "] " + steps[i].step;
    return out;
}

Json updatePlan(const Json& arguments, const std::function<void(std::vector<AiPlanStep>)>& onPlan) {
    const auto it = arguments.find("steps");
    // Missing steps are passed on as JSON null, which parses to an empty list, so they end in the
    // same invalid_plan error as a list with no usable step.
    auto steps = parsePlanSteps(it == arguments.end() ? Json() : *it);
    if (steps.empty())
        return recoverableToolError(
            "invalid_plan",
            "Give steps as a list of {step, status}, status pending, in_progress, or done.");
    // An empty std::function throws when called, hence the test. The callback takes its own copy
    // of the steps, which leaves this list intact for planText.
    if (onPlan)
        onPlan(steps);
    Json j = Json::object();
    j["ok"] = true;
    j["result"] = planText(steps);
    return j;
}

}  // namespace kestrova::ai
