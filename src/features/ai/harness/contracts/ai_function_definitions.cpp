/*
 * Builds the definitions that tell the model what each function is for and which arguments it
 * takes. Every builder passes its texts through define, which parses the schema and the example,
 * and two of them then set a result limit of their own. No state is shared, so each call gives a
 * fresh object that the caller may move from. The name ties the parts together: turnFunctionSet
 * hands it to AiTurnToolHandlers::run and compares it with the tier lists, so a renamed function
 * has to be renamed in those places too.
 */
#include "core/json/json_reader.h"
#include "features/ai/harness/contracts/ai_function_contracts.h"

namespace kestrova::ai::AiFunctionContracts {
namespace {

// Schema and example are JSON text parsed on each call, so a slip in one of them shows up at run
// time, not when the code is built. The description is a std::string because search picks its text
// at run time; the rest pass literals.
AiFunctionDefinition define(const char* name, std::string description, const char* parameters,
                            const char* label, const char* example = nullptr) {
    AiFunctionDefinition d;
    d.name = name;
    d.description = std::move(description);
    d.parameters = readJson<Json>(parameters);
    d.activityLabel = label;
    // Without an example the field keeps its default, as it does for propose_note and skills_list.
    if (example)
        d.example = readJson<Json>(example);
    return d;
}

// Used by outline alone. read and summarize spell out their own path property, so a change made
// here to the accepted forms of a path does not reach them.
constexpr const char* kPathParameter =
    R"j({"type":"object","properties":{"path":{"type":"string","description":"Note path, unique title, or thought:id."}},"required":["path"],"additionalProperties":false})j";

}  // namespace

// Only the description depends on `focused`; name, schema and example stay the same.
// turnFunctionSet passes true for the standard tier. The handler is called with the name "search"
// in both cases, so the name alone does not tell it whether the model was promised three excerpts
// or folders plus up to 8 notes.
AiFunctionDefinition search(bool focused) {
    std::string description =
        focused
            ? "Find the most relevant notes anywhere in the library by title, words or meaning. "
              "Returns up to three bounded excerpts of the actual note text, with nearby context, "
              "line numbers and source markers for citing. Answer directly when these excerpts "
              "cover the request. Use short queries: key names and words, or a short phrase for "
              "the idea."
            : "Find notes anywhere in the library by title, words or meaning, and folders by name. "
              "Meaning matches too: \"tough questions\" finds hard questions in other words. "
              "Returns the matching folders, then up to 8 notes as path:line: text, with the best "
              "matching line. Use short queries: key names and words, or a short phrase for the "
              "idea.";
    return define(
        "search", std::move(description),
        R"j({"type":"object","properties":{"query":{"type":"string","description":"Key names and words, or a short phrase for the idea, in the language of the notes."}},"required":["query"],"additionalProperties":false})j",
        "Searching your notes…", R"j({"query":"<key words>"})j");
}

// Nothing is required, so an empty object fits the schema and the handler has to cope with a
// missing folder. since_days reaches into subfolders even when recursive is left out, as the
// description tells the model.
AiFunctionDefinition list() {
    return define(
        "list",
        "List a folder: subfolders with note counts, then notes, newest first. Go down one folder "
        "at a time. recursive: every note below it. since_days: only notes edited in the last "
        "days, below it too.",
        R"j({"type":"object","properties":{"folder":{"type":"string","description":"Path, or \"Home\"."},"recursive":{"type":"boolean"},"since_days":{"type":"integer","description":"Days back; 7 is a week."},"offset":{"type":"integer","description":"Skip this many, for the next page."}},"additionalProperties":false})j",
        "Looking through your folders…", R"j({"folder":"<folder path>"})j");
}

AiFunctionDefinition outline() {
    return define("outline",
                  "Show a note's headings and tasks with their line numbers, and its length. Use "
                  "it before reading a long note.",
                  kPathParameter, "Looking at a note…", R"j({"path":"<note path>"})j");
}

AiFunctionDefinition read() {
    return define(
        "read",
        "Read numbered lines of a note, up to 80 at a time. Give from_line and to_line to read "
        "only the part you need.",
        R"j({"type":"object","properties":{"path":{"type":"string","description":"Note path, unique title, or thought:id."},"from_line":{"type":"integer","description":"First line to read. Defaults to 1."},"to_line":{"type":"integer","description":"Last line to read."}},"required":["path"],"additionalProperties":false})j",
        "Reading a note…", R"j({"path":"<note path>","from_line":1,"to_line":40})j");
}

// The plan travels as one array in which each entry needs both its text and one of the three
// status words. The example puts a finished step beside the current one, so the model sees that
// done steps stay in the list.
AiFunctionDefinition updatePlan() {
    return define(
        "update_plan",
        "Write or update your plan for work with several steps. Mark each step pending, "
        "in_progress, or done. The user sees the plan.",
        R"j({"type":"object","properties":{"steps":{"type":"array","items":{"type":"object","properties":{"step":{"type":"string"},"status":{"type":"string","enum":["pending","in_progress","done"]}},"required":["step","status"],"additionalProperties":false}}},"required":["steps"],"additionalProperties":false})j",
        "Updating the plan…",
        R"j({"steps":[{"step":"<first step>","status":"done"},{"step":"<next step>","status":"in_progress"}]})j");
}

// The description presents this as a preview that the user reviews and saves. folder is optional,
// so the handler must be ready for a note without a place.
AiFunctionDefinition proposeNote() {
    return define(
        "propose_note",
        "Show the user a new note to review and save. Only when the user asks for a new note. "
        "Write tasks as - [ ], - [x], or - [-].",
        R"j({"type":"object","properties":{"title":{"type":"string"},"text":{"type":"string","description":"The note body in Markdown."},"folder":{"type":"string","description":"Folder path for the note."}},"required":["title","text"],"additionalProperties":false})j",
        "Preparing a note preview…");
}

// Only path is required because a rename needs just path and title, with no command. The schema
// therefore cannot express that insert_after and replace need a line; that rule reaches the model
// through the description, and a call with command "replace" and no line still fits the schema.
AiFunctionDefinition proposeEdit() {
    return define(
        "propose_edit",
        "Propose a change to a note; the user accepts it. append adds text at the end. "
        "insert_after and replace need line; a table row is one line. replace_table swaps the "
        "table that line is in. title renames the note.",
        R"j({"type":"object","properties":{"path":{"type":"string"},"command":{"type":"string","enum":["append","insert_after","replace","replace_table"]},"line":{"type":"integer"},"text":{"type":"string","description":"New Markdown."},"title":{"type":"string","description":"New title, plain text."}},"required":["path"],"additionalProperties":false})j",
        "Preparing a change…",
        R"j({"path":"<note path>","command":"replace","line":7,"text":"<the new line>"})j");
}

// path is required even for the whole library, where the model has to send "" explicitly.
// turnFunctionSet keeps this function in the separate model-backed list, apart from the plain
// ones.
AiFunctionDefinition summarize() {
    return define(
        "summarize",
        "Condense a long note or a folder in a separate pass and return only the result. With "
        "focus, return only what it says about the focus.",
        R"j({"type":"object","properties":{"path":{"type":"string","description":"A note path or a folder path (\"\" for all notes)."},"focus":{"type":"string","description":"What to pull out, such as \"prices\" or \"decisions\"."}},"required":["path"],"additionalProperties":false})j",
        "Summarizing…", R"j({"path":"<note or folder path>","focus":"<what to look for>"})j");
}

// One function with three uses, told apart by the arguments present: none lists recent chats,
// query searches them, and session_id reads one chat, from from_message if given. That is why the
// schema requires nothing. Messages count from 1, so starting at 35 in a chat of 40 leaves the
// last six.
AiFunctionDefinition sessionSearch() {
    auto d = define(
        "session_search",
        "Search your earlier chats with the user, not the notes. With no query it lists the most "
        "recent chats; with one it returns the matching chats, each with its best message and the "
        "messages around it. Every term must match: widen with OR (\"volvo OR car\"), quote a "
        "phrase, exclude with NOT. sort \"newest\" finds where something was left, \"oldest\" "
        "where it started. To read a chat, give its session_id and optionally from_message; the "
        "result says where to continue. Never conclude that something is not in the notes from "
        "chats alone.",
        R"j({"type":"object","properties":{"query":{"type":"string","description":"Key words. Leave out to list the most recent chats."},"limit":{"type":"integer","description":"How many chats to return. Default 3, at most 10."},"sort":{"type":"string","enum":["newest","oldest"],"description":"Order by time instead of by how well they match."},"session_id":{"type":"string","description":"A chat to read, from a list or search result."},"from_message":{"type":"integer","description":"With session_id: the message to start at, numbered from 1. For the end of a chat of 40 messages, start near 35."}},"additionalProperties":false})j",
        "Looking through earlier chats…", R"j({"query":"<key words> OR <other words>"})j");
    // Replaces the default limit of the definition. Spread evenly, 24000 characters give 8000 for
    // each of the default 3 chats and 2400 for each of the 10 allowed at most.
    d.maxResultCharacters = 24000;
    return d;
}

// With no properties and additionalProperties false, the only arguments that fit are an empty
// object, so there is nothing for an example to show.
AiFunctionDefinition skillsList() {
    return define(
        "skills_list",
        "List every skill with its one-line description. A skill is a written procedure for one "
        "kind of task.",
        R"j({"type":"object","properties":{},"additionalProperties":false})j",
        "Checking the skills…");
}

// Leaving out file_path loads the skill itself; giving it reads one of the support files that the
// first result listed. The model is thus expected to call twice when it needs such a file.
AiFunctionDefinition skillView() {
    auto d = define(
        "skill_view",
        "Load a skill: the full steps for one kind of task. The result lists the skill's support "
        "files; call again with file_path to read one.",
        R"j({"type":"object","properties":{"name":{"type":"string","description":"The skill name, as the skills index shows it."},"file_path":{"type":"string","description":"A support file of the skill, like references/format.md. Leave out to load the skill itself."}},"required":["name"],"additionalProperties":false})j",
        "Loading a skill…", R"j({"name":"<skill name>"})j");
    // Far above the 24000 of session_search, since the result is a whole procedure or file, not a
    // selection of excerpts.
    d.maxResultCharacters = 110000;
    return d;
}

// Seven actions share one flat schema, so only action and name can be required; which other fields
// an action uses is written into their descriptions. content changes meaning with the action: the
// whole file for create and edit, only the added text for append. The \n in the example sits in a
// raw string, so it is a JSON escape that becomes a line break when define parses it.
AiFunctionDefinition skillManage() {
    return define(
        "skill_manage",
        "Create, change, or delete a skill: a procedure for one kind of task. skill_view it "
        "before you change it. patch fixes a skill you wrote; a built-in skill only takes append, "
        "added under \"Learned here\". create and edit take a whole SKILL.md: frontmatter with "
        "name and a description starting \"Use when <situation>.\" (the index shows its first 160 "
        "characters), then When to Use, Procedure, Pitfalls, and Verification sections. "
        "write_file adds a support file.",
        R"j({"type":"object","properties":{"action":{"type":"string","enum":["create","append","patch","edit","delete","write_file","remove_file"]},"name":{"type":"string","description":"Lowercase letters, digits, and hyphens."},"content":{"type":"string","description":"create, edit: the whole SKILL.md. append: only the text to add."},"old_string":{"type":"string","description":"patch: the exact text to replace."},"new_string":{"type":"string","description":"patch: its replacement."},"replace_all":{"type":"boolean","description":"patch: every match, not just one."},"file_path":{"type":"string","description":"write_file, remove_file: under references/, templates/, scripts/, or assets/. patch: a support file, not SKILL.md."},"file_content":{"type":"string","description":"write_file: the file text."}},"required":["action","name"],"additionalProperties":false})j",
        "Updating a skill…",
        R"j({"action":"create","name":"example-skill","content":"---\nname: example-skill\ndescription: Use when <situation>. <What it does.>\n---\n# <Title>\n\n## When to Use\n<situation>\n\n## Procedure\n1. <step>\n\n## Pitfalls\n- <pitfall>\n\n## Verification\n- <check>"})j");
}

}  // namespace kestrova::ai::AiFunctionContracts
