/*
 * Checks what the model proposes for the notes and passes it to the handlers that show it to the
 * user; no note is written here. Both proposals take the same path: refuse when their handler is
 * absent, validate the arguments, check the tables in new body text, resolve its citations, then
 * wait for the handler. Refusals return as recoverable tool errors, each with a message for the
 * model. An edit can join a rename and a body change in one proposal.
 */
#include "features/ai/harness/tools/ai_note_proposals.h"

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/tables/ai_markdown_tables.h"
#include "features/ai/harness/tools/ai_library_result.h"

namespace kestrova::ai {

namespace {

// A missing key and a value of another type both give an empty string, so callers need only one
// check for absent input.
std::string stringArg(const Json& values, const char* key) {
    const auto it = values.find(key);
    return it != values.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json success(std::string message) {
    Json j = Json::object();
    j["ok"] = true;
    j["result"] = std::move(message);
    return j;
}

}  // namespace

std::optional<std::string> cleanProposedTitle(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    // Matches one to six # signs followed by white space: "## Plan" becomes "Plan", while "#Plan"
    // and a run of seven stay. Only the first marker goes, so "# # A" becomes "# A".
    static const text::Regex heading(R"(^#{1,6}\s)", {.syntax = text::RegexSyntax::EcmaScript});
    std::string title = value.get<std::string>();
    // The marker counts only at the very start, before white space is squeezed.
    if (const auto m = heading.search(title))
        title.erase(0, m->end());
    title = squeezeWhitespace(title);
    // A title of nothing but a marker, such as "## ", ends up here and counts as no title given.
    if (title.empty())
        return std::nullopt;
    return title;
}

std::string AiNoteProposals::resolve(const std::string& text) const {
    const auto& registry = library_->registry();
    return registry ? registry->resolveCitations(text) : text;
}

Task<Json> AiNoteProposals::proposeNote(Json arguments) {
    if (!onDraft_)
        co_return recoverableToolError("unavailable", "Drafting notes is off on this turn.");
    const std::string title(text::trim(stringArg(arguments, "title")));
    const std::string body(text::trim(stringArg(arguments, "text")));
    if (title.empty() || body.empty())
        co_return recoverableToolError("invalid_draft", "Give a title and the note text.");
    // The tables are checked before citations are resolved, so problems are found in the text as
    // the model sent it.
    const auto check = checkTables(body);
    if (!check.problems.empty())
        co_return tableCheckError(check);
    AiProposedNote note{title, resolve(body)};
    auto showing = onDraft_(std::move(note));
    co_await std::move(showing);
    co_return success(withTableNotes(
        "The draft is shown to the user for review. It is not saved until the user saves it.",
        check));
}

// Members are read after the first wait, so the caller must keep this object alive until the task
// ends; AiNoteToolHandlers::runCall holds a shared_ptr to it for that.
Task<Json> AiNoteProposals::proposeEdit(Json arguments) {
    if (!onEdit_)
        co_return recoverableToolError("unavailable", "Editing notes is off on this turn.");
    const auto library = library_;
    auto load = library->loadIndex();
    const auto index = co_await std::move(load);
    const std::string path = stringArg(arguments, "path");
    const auto* note = index->findNote(path);
    if (!note)
        co_return recoverableToolError(
            "note_not_found", "No note at \"" + path + "\". Take the path from search or list.");
    const auto title =
        cleanProposedTitle(arguments.contains("title") ? arguments["title"] : Json());
    const std::string command(text::trim(stringArg(arguments, "command")));
    const std::string newText = stringArg(arguments, "text");
    if (!title && command.empty())
        co_return recoverableToolError(
            "invalid_edit",
            "Give a title to rename the note, or a command and text to change its body, or both.");
    // An unchanged title is refused even when a valid command comes with it, so the whole edit has
    // to be sent again.
    if (title && *title == text::trim(note->title))
        co_return recoverableToolError(
            "invalid_edit",
            "That is already the note's title. Give a different title, or leave title out.");
    AiProposedEdit edit;
    edit.thoughtId = note->id;
    edit.title = title;
    std::vector<std::string> summary;
    if (title)
        summary.emplace_back("Rename the note.");
    AiTableCheck check;
    // Text without a command also enters here and ends as invalid_command. Otherwise a rename sent
    // with stray text would succeed while the text was silently dropped.
    if (!command.empty() || !text::trim(newText).empty()) {
        std::string line;
        // A line that is missing or not a number stays empty, and the command is then built
        // without one, as in "REPLACE ", for parseEditCommand to judge.
        if (const auto it = arguments.find("line"); it != arguments.end() && it->is_number())
            line = std::to_string(it->get<long long>());
        std::string commandLine;
        if (command == "append")
            commandLine = "APPEND";
        else if (command == "insert_after")
            commandLine = "INSERT AFTER " + line;
        else if (command == "replace")
            commandLine = "REPLACE " + line;
        else if (command == "replace_table")
            commandLine = "REPLACE TABLE " + line;
        else
            co_return recoverableToolError(
                "invalid_command",
                "command must be append, insert_after, replace, or replace_table.");
        auto reading = library->noteLines(note->id, true);
        const auto lines = co_await std::move(reading);
        const auto parsed = parseEditCommand(commandLine + "\n" + newText, *lines);
        if (!parsed.command)
            co_return recoverableToolError("invalid_edit", parsed.error);
        check = checkTables(parsed.command->text);
        if (!check.problems.empty())
            co_return tableCheckError(check);
        // Kind is set only on this path. A rename alone leaves it empty, which tells the receiver
        // that there is no body change.
        edit.kind = parsed.command->kind;
        edit.anchor = parsed.command->anchor;
        edit.text = resolve(parsed.command->text);
        summary.push_back(describeEditCommand(*parsed.command));
    }
    for (std::size_t i = 0; i < summary.size(); ++i)
        edit.summary += (i > 0 ? " " : "") + summary[i];
    auto showing = onEdit_(std::move(edit));
    // A returned value is the reason for a refusal and goes back to the model; an empty one means
    // that the edit is on show.
    const auto refused = co_await std::move(showing);
    if (refused)
        co_return recoverableToolError("edit_rejected", *refused);
    co_return success(withTableNotes(
        "The change is shown to the user in the note. It is not applied until the user accepts it.",
        check));
}

}  // namespace kestrova::ai
