/*
 * Turns the model's calls into skill library operations and the outcomes into JSON answers.
 * functions() pairs each definition, which tells the model the name and parameters, with a handler
 * that captures the library and the callbacks. A handler reads its arguments leniently, waits for
 * the library, and answers with "ok" and a "result" text, adding a "code" on failure. Bad
 * arguments, unknown skills and refused writes come back as such answers, so the model can read
 * the reason and call again.
 */
#include "features/ai/harness/skills/ai_skill_tools.h"

#include <algorithm>
#include <set>

#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

constexpr const char* kExampleSkill =
    "---\nname: example-skill\ndescription: Use when <situation>. <What it does.>\n---\n# "
    "<Title>\n\n## When to Use\n<situation>\n\n## Procedure\n1. <step>\n\n## Pitfalls\n- "
    "<pitfall>\n\n## Verification\n- <check>";

Json ok(std::string result) {
    Json out = Json::object();
    out["ok"] = true;
    out["result"] = std::move(result);
    return out;
}

// Every failure built here is marked recoverable. The code is a fixed word for programs, while the
// message is written for the model and should say what to do next.
Json failure(const std::string& code, const std::string& message) {
    Json out = Json::object();
    out["ok"] = false;
    out["code"] = code;
    out["recoverable"] = true;
    out["result"] = message;
    return out;
}

// Missing and null both count as not given. A value of another type is turned into its JSON text,
// so 5 becomes "5" and true becomes "true". An empty string still counts as given.
std::optional<std::string> stringArg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) {
        return std::nullopt;
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Splits at hyphens, dots and underscores: "pdf-export_v2" gives pdf, export and v2. The hyphen
// added to the end flushes the last word. Doubled separators leave empty words in the result,
// which similarSkillNames ignores through its length test.
std::vector<std::string> words(const std::string& name) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : name + "-") {
        if (c == '-' || c == '.' || c == '_') {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return out;
}

Json stringProperty(const char* description) {
    Json out = Json::object();
    out["type"] = "string";
    out["description"] = description;
    return out;
}

Json objectSchema(Json properties, Json required) {
    Json out = Json::object();
    out["type"] = "object";
    out["properties"] = std::move(properties);
    // The "required" key is left out when there is nothing to require, as for skills_list.
    if (!required.empty()) {
        out["required"] = std::move(required);
    }
    out["additionalProperties"] = false;
    return out;
}

AiFunctionDefinition listDefinition() {
    AiFunctionDefinition d;
    d.name = "skills_list";
    d.description =
        "List every skill with its one-line description. A skill is a written "
        "procedure for one kind of task.";
    d.parameters = objectSchema(Json::object(), Json::array());
    d.activityLabel = "Checking the skills…";
    return d;
}

AiFunctionDefinition viewDefinition() {
    AiFunctionDefinition d;
    d.name = "skill_view";
    d.description =
        "Load a skill: the full steps for one kind of task. The result lists the "
        "skill's support files; call again with file_path to read one.";
    Json properties = Json::object();
    properties["name"] = stringProperty("The skill name, as the skills index shows it.");
    properties["file_path"] = stringProperty(
        "A support file of the skill, like references/format.md. Leave out to load the skill "
        "itself.");
    // Only the name is required; without file_path the call returns the skill itself.
    d.parameters = objectSchema(std::move(properties), Json::array({"name"}));
    d.activityLabel = "Loading a skill…";
    d.maxResultCharacters = 110000;
    d.example = Json{{"name", "<skill name>"}};
    return d;
}

AiFunctionDefinition manageDefinition() {
    AiFunctionDefinition d;
    d.name = "skill_manage";
    d.description =
        "Create, change, or delete a skill: a procedure for one kind of task. skill_view it "
        "before you change it. patch fixes a skill you wrote; a built-in skill only takes append, "
        "added under \"Learned here\". create and edit take a whole SKILL.md: frontmatter with "
        "name and a description starting \"Use when <situation>.\" (the index shows its first 160 "
        "characters), then When to Use, Procedure, Pitfalls, and Verification sections. "
        "write_file adds a support file.";
    Json properties = Json::object();
    // These values must match the branches in manage(); an action added here alone would be
    // answered with "invalid_action".
    properties["action"] = Json{{"type", "string"},
                                {"enum", Json::array({"create", "append", "patch", "edit", "delete",
                                                      "write_file", "remove_file"})}};
    properties["name"] = stringProperty("Lowercase letters, digits, and hyphens.");
    properties["content"] =
        stringProperty("create, edit: the whole SKILL.md. append: only the text to add.");
    properties["old_string"] = stringProperty("patch: the exact text to replace.");
    properties["new_string"] = stringProperty("patch: its replacement.");
    properties["replace_all"] =
        Json{{"type", "boolean"}, {"description", "patch: every match, not just one."}};
    properties["file_path"] = stringProperty(
        "write_file, remove_file: under references/, templates/, scripts/, or assets/. patch: a "
        "support file, not SKILL.md.");
    properties["file_content"] = stringProperty("write_file: the file text.");
    // Only the two arguments common to all actions are required. What else is needed depends on
    // the action, so manage() checks that itself and names the missing argument.
    d.parameters = objectSchema(std::move(properties), Json::array({"action", "name"}));
    d.activityLabel = "Updating a skill…";
    d.example = Json{{"action", "create"}, {"name", "example-skill"}, {"content", kExampleSkill}};
    return d;
}

}  // namespace

// Scores each catalogue name by the words it shares with the wanted one. For "pdf-export",
// "export-pdf-report" scores 2 while "pdf-import" and "csv-export" score 1, so the result is those
// three in that order.
std::vector<std::string> similarSkillNames(const std::string& name,
                                           const std::vector<AiSkill>& catalogue) {
    std::set<std::string> wanted;
    for (auto& word : words(name)) {
        // Words of one or two characters would match too many unrelated skills, so they do not
        // count.
        if (word.size() > 2) {
            wanted.insert(word);
        }
    }
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const auto& skill : catalogue) {
        std::size_t shared = 0;
        for (const auto& part : words(skill.name)) {
            // Counts parts of the catalogue name, so a wanted word that occurs twice in it adds 2.
            shared += wanted.contains(part) ? 1 : 0;
        }
        // With no shared word, a name that contains the whole wanted text is still kept, with
        // score 0: "pd" has no word long enough to count, but finds "pdf-export". An empty name is
        // contained in every name, so it keeps the whole catalogue.
        if (shared == 0 && skill.name.find(name) == std::string::npos) {
            continue;
        }
        scored.emplace_back(shared, skill.name);
    }
    // A stable sort keeps names with equal scores in catalogue order, so the same request gives
    // the same suggestions.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && i < 3; ++i) {
        out.push_back(scored[i].second);
    }
    return out;
}

// The library is taken by value here and in the other handlers: a coroutine outlives the call that
// started it, and its own shared_ptr keeps the library alive across the waits.
Task<Json> AiSkillTools::list(std::shared_ptr<AiSkillLibrary> library) {
    const auto skills = co_await library->loadSkills();
    if (skills.empty()) {
        co_return ok("There are no skills.");
    }
    std::string lines;
    for (const auto& skill : skills) {
        lines += (lines.empty() ? "" : "\n") + skill.name + ": " + skill.description;
    }
    co_return ok(lines);
}

Task<Json> AiSkillTools::view(std::shared_ptr<AiSkillLibrary> library, Json args,
                              std::function<void(const std::string&)> onView) {
    // A missing name becomes empty and goes through the same lookup, so it ends in the not-found
    // answer unless the library finds something for it.
    const std::string name = normalizeSkillName(stringArg(args, "name").value_or(""));
    auto pending1 = library->find(name);
    const auto skill = co_await std::move(pending1);
    if (!skill) {
        std::string message = "There is no skill named \"" + name + "\".";
        // The full catalogue is loaded only after a failed lookup, to suggest close names.
        const std::vector<AiSkill> catalogue = co_await library->loadSkills();
        const auto similar = similarSkillNames(name, catalogue);
        if (!similar.empty()) {
            message += " Closest: ";
            for (std::size_t i = 0; i < similar.size(); ++i) {
                message += (i ? ", " : "") + similar[i];
            }
            message += ".";
        }
        co_return failure("skill_not_found", message + " Use skills_list to see the skills.");
    }
    const std::string path(text::trim(stringArg(args, "file_path").value_or("")));
    // An empty path and "SKILL.md" both mean the skill's own text, which is not kept among the
    // support files, so neither is looked up there. Other paths must match a stored path exactly,
    // apart from outer whitespace.
    if (!path.empty() && path != "SKILL.md") {
        const auto file = skill->files.find(path);
        if (file == skill->files.end()) {
            std::string message = "\"" + skill->name + "\" has no file \"" + path + "\".";
            if (skill->files.empty()) {
                message += " It has no support files.";
            } else {
                message += " Its files: ";
                bool first = true;
                for (const auto& [p, text] : skill->files) {
                    message += (first ? "" : ", ") + p;
                    first = false;
                }
                message += ".";
            }
            co_return failure("file_not_found", message);
        }
        Json out = Json::object();
        out["ok"] = true;
        out["name"] = skill->name;
        out["file_path"] = path;
        out["result"] = file->second;
        co_return out;
    }
    // Reached only when the skill's own text is returned; reading a support file has returned
    // above and does not count as a view.
    if (onView) {
        onView(skill->name);
    }
    Json out = Json::object();
    out["ok"] = true;
    out["name"] = skill->name;
    out["result"] = skill->content;
    // The paths tell the model what it can ask for next through file_path. The key is left out
    // when the skill has no files.
    if (!skill->files.empty()) {
        Json files = Json::array();
        for (const auto& [p, text] : skill->files) {
            files.push_back(p);
        }
        out["linked_files"] = std::move(files);
    }
    co_return out;
}

// Works in two stages: the action's branch either starts a library operation or records which
// argument is missing, and the shared end waits for the operation and turns its outcome into an
// answer. A new action needs just its own branch, as long as it sets one of the two.
Task<Json> AiSkillTools::manage(
    std::shared_ptr<AiSkillLibrary> library, Json args,
    std::function<void(const std::string&, const std::string&)> onManage) {
    const std::string name = stringArg(args, "name").value_or("");
    const auto content = stringArg(args, "content");
    const auto filePath = stringArg(args, "file_path");
    const std::string action = stringArg(args, "action").value_or("");
    Task<AiSkillChange> pending;
    std::optional<Json> missing;
    if (action == "create" || action == "edit" || action == "append") {
        // Tests for presence, not for text: an empty content is passed on, and the library decides
        // about it.
        if (!content) {
            missing =
                failure("missing_content",
                        action == "create" ? "create needs content: the whole SKILL.md text."
                        : action == "edit" ? "edit needs content: the whole new SKILL.md text."
                                           : "append needs content: the text to add.");
        } else if (action == "create") {
            // The argument order differs between the library calls: content comes first in create
            // and edit, but the name comes first in append. These are all strings, so a swap would
            // compile without complaint.
            pending = library->create(*content, name);
        } else if (action == "edit") {
            pending = library->edit(*content, name);
        } else {
            pending = library->append(name, *content);
        }
    } else if (action == "patch") {
        const auto oldString = stringArg(args, "old_string");
        const auto newString = stringArg(args, "new_string");
        if (!oldString || !newString) {
            missing = failure("missing_strings",
                              "patch needs old_string (the exact text to replace) and new_string "
                              "(the text to put there).");
        } else {
            // Only a real JSON true replaces every match. The string "true" counts as false,
            // unlike the text arguments, which accept other types.
            const bool all = args.contains("replace_all") && args["replace_all"].is_boolean() &&
                             args["replace_all"].get<bool>();
            // The file path is passed on even when absent, which means the patch is for the
            // skill's own text. The new string goes before the old one here.
            pending = library->patch(filePath, name, *newString, *oldString, all);
        }
    } else if (action == "delete") {
        pending = library->remove(name);
    } else if (action == "write_file") {
        const auto fileContent = stringArg(args, "file_content");
        if (!filePath || !fileContent) {
            missing = failure("missing_file",
                              "write_file needs file_path (under references/, templates/, "
                              "scripts/, assets/) and file_content.");
        } else {
            pending = library->writeFile(*fileContent, *filePath, name);
        }
    } else if (action == "remove_file") {
        if (!filePath) {
            missing = failure("missing_file", "remove_file needs file_path.");
        } else {
            pending = library->removeFile(*filePath, name);
        }
    } else {
        missing = failure("invalid_action",
                          "action must be create, append, patch, edit, delete, "
                          "write_file, or remove_file.");
    }
    // Must come before the wait: when an argument is missing, no operation was started and the
    // pending task is still empty.
    if (missing) {
        co_return *missing;
    }
    AiSkillChange change;
    try {
        // A write this chat is not allowed to make arrives as an exception, while an ordinary
        // rejection arrives as a change with ok set to false. They get different codes,
        // "read_only" and "skill_rejected". Other exceptions are not caught here and pass to the
        // caller.
        change = co_await std::move(pending);
    } catch (const SensitiveWriteRefused& refused) {
        co_return failure("read_only", refused.what());
    }
    if (!change.ok) {
        co_return failure("skill_rejected", change.message);
    }
    // Runs after both failure exits, so a listener hears of successful changes only.
    if (onManage) {
        onManage(action, normalizeSkillName(name));
    }
    co_return ok(change.message);
}

std::vector<AiFunctionEntry> AiSkillTools::functions(std::shared_ptr<AiSkillLibrary> library,
                                                     AiSkillToolOptions options) {
    std::vector<AiFunctionEntry> out;
    // The captured shared_ptr keeps the library alive for as long as the function entry exists.
    out.emplace_back(listDefinition(), [library](Json, AiCallContext) { return list(library); });
    auto onView = options.onView;
    out.emplace_back(viewDefinition(), [library, onView](Json args, AiCallContext) {
        return view(library, std::move(args), onView);
    });
    // With manage off, skill_manage is not offered at all, so the model gets just the two reading
    // functions.
    if (options.manage) {
        auto onManage = options.onManage;
        out.emplace_back(manageDefinition(), [library, onManage](Json args, AiCallContext) {
            return manage(library, std::move(args), onManage);
        });
    }
    return out;
}

}  // namespace kestrova::ai
