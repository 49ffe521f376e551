/*
 * Builds the activity record shown for a tool call when it starts, reports progress and finishes.
 * Each of the three phases copies the caller's id into its record and gets its short line from
 * lineFor, which takes a verb and preview from verbAndPreview according to the tool's name. The
 * longer details begin with the tool's name, and at the start and end argumentLines adds the
 * arguments and their conversions. The describer's methods here store nothing between calls, so a
 * phase depends just on what it is passed.
 */
#include "features/ai/harness/services/ai_tool_activity_describer.h"

#include <unordered_map>

#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_text_format.h"

namespace kestrova::ai {
namespace {

// A key that holds JSON null is still found and gives a non-null pointer, so callers that need a
// certain type must check it themselves.
const Json* entry(const Json& map, const char* key) {
    if (!map.is_object()) {
        return nullptr;
    }
    const auto found = map.find(key);
    return found != map.end() ? &*found : nullptr;
}

// An argument as text: its plain text trimmed; empty when absent.
std::string argText(const Json& arguments, const char* key) {
    const Json* value = entry(arguments, key);
    return value ? std::string(text::trim(plainText(*value))) : std::string();
}

// Marks the kind of change with a sign: "+" adds, "~" replaces, "-" removes. Removing "tea" from
// target "user" gives -user: "tea".
std::string memoryPreview(const Json& arguments) {
    std::string target = argText(arguments, "target");
    // The default applies when the key is missing, not when its text is blank.
    if (!entry(arguments, "target")) {
        target = "memory";
    }
    // A batch is shown by its size and hides any single action given beside it; an empty array
    // falls through to that action.
    if (const Json* operations = entry(arguments, "operations");
        operations && operations->is_array() && !operations->empty()) {
        return target + ": " + std::to_string(operations->size()) + " changes";
    }
    const Json* action = entry(arguments, "action");
    const std::string actionText = action && action->is_string() ? action->get<std::string>() : "";
    if (actionText == "replace") {
        return "~" + target + ": " + quotedText(argText(arguments, "old_text"));
    }
    if (actionText == "remove") {
        return "-" + target + ": " + quotedText(argText(arguments, "old_text"));
    }
    // A missing or unknown action also ends here and is shown as an addition.
    return "+" + target + ": " + quotedText(argText(arguments, "content"));
}

// A session id outranks a query. Starting at message 1 means the whole chat, so that number is
// left out, while from_message 20 gives "an earlier chat from message 20".
std::string sessionPreview(const Json& arguments) {
    if (!argText(arguments, "session_id").empty()) {
        const std::string from = argText(arguments, "from_message");
        return from.empty() || from == "1" ? "an earlier chat"
                                           : "an earlier chat from message " + from;
    }
    const std::string query = argText(arguments, "query");
    return query.empty() ? "recent chats" : quotedText(query);
}

// Decides whether "list" is shown as a list of notes or as a plain folder. The types are strict: a
// string "true" or a fractional number of days does not count.
bool listsNotes(const Json& arguments) {
    const Json* recursive = entry(arguments, "recursive");
    const Json* since = entry(arguments, "since_days");
    return (recursive && recursive->is_boolean() && recursive->get<bool>()) ||
           (since && since->is_number_integer());
}

// Picks the verb and preview by going down the names until one matches. Arguments may be missing
// or of the wrong type, since a call can be described before anything has checked them, so each
// branch must cope with empty text.
std::pair<std::string, std::string> verbAndPreview(const std::string& name, const Json& arguments) {
    if (name == "search") {
        return {"search", quotedText(argText(arguments, "query"))};
    }
    // This test must stay ahead of the plain "list" branch below, which would otherwise catch
    // recursive and recent listings and show them as a folder.
    if ((name == "list" && listsNotes(arguments)) || name == "list_notes") {
        std::string folder = argText(arguments, "folder");
        std::string preview = folder.empty() ? "all notes" : folder;
        if (const Json* since = entry(arguments, "since_days");
            since && since->is_number_integer()) {
            preview += " · last " + plainText(*since) + " days";
        }
        return {"list", preview};
    }
    if (name == "list") {
        const std::string folder = argText(arguments, "folder");
        return {"list", folder.empty() ? "Home" : folder};
    }
    if (name == "outline") {
        return {"outline", argText(arguments, "path")};
    }
    if (name == "read") {
        std::string preview = argText(arguments, "path");
        const Json* from = entry(arguments, "from_line");
        const Json* to = entry(arguments, "to_line");
        if (from || to) {
            preview += " L" + (from ? argText(arguments, "from_line") : std::string("1")) +
                       (to ? "-" + argText(arguments, "to_line") : std::string("+"));
        }
        return {"read", preview};
    }
    if (name == "summarize") {
        const std::string path = argText(arguments, "path");
        std::string preview = path.empty() ? "all notes" : path;
        const std::string focus = argText(arguments, "focus");
        if (!focus.empty()) {
            preview += " · " + quotedText(focus, 32);
        }
        return {"summarize", preview};
    }
    if (name == "update_plan") {
        const Json* steps = entry(arguments, "steps");
        if (steps && steps->is_array()) {
            const auto n = steps->size();
            return {"plan", std::to_string(n) + (n == 1 ? " step" : " steps")};
        }
        return {"plan", ""};
    }
    if (name == "propose_note") {
        return {"draft", quotedText(argText(arguments, "title"))};
    }
    if (name == "propose_edit") {
        std::vector<std::string> parts = {argText(arguments, "path"),
                                          argText(arguments, "command")};
        if (entry(arguments, "line")) {
            parts.push_back("L" + argText(arguments, "line"));
        }
        const std::string title = argText(arguments, "title");
        if (!title.empty()) {
            parts.push_back("title " + quotedText(title));
        }
        std::string preview;
        for (const auto& part : parts) {
            if (!part.empty()) {
                preview += (preview.empty() ? "" : " ") + part;
            }
        }
        return {"edit", preview};
    }
    if (name == "memory") {
        return {"memory", memoryPreview(arguments)};
    }
    if (name == "calculate") {
        return {"calculate", quotedText(argText(arguments, "expression"))};
    }
    if (name == "food_search") {
        return {"food", quotedText(argText(arguments, "query"))};
    }
    if (name == "food_nutrition") {
        // An items value that is not an array leaves the preview empty instead of claiming "0
        // foods".
        const Json* items = entry(arguments, "items");
        return {"nutrition", items && items->is_array()
                                 ? pluralize(static_cast<std::int64_t>(items->size()), "food")
                                 : ""};
    }
    if (name == "skill_view") {
        const std::string file = argText(arguments, "file_path");
        const std::string skill = argText(arguments, "name");
        return {"skill", file.empty() ? skill : skill + " → " + file};
    }
    if (name == "skills_list") {
        return {"skills", "all"};
    }
    if (name == "skill_manage") {
        const std::string file = argText(arguments, "file_path");
        const std::string base = argText(arguments, "action") + " " + argText(arguments, "name");
        return {"skill", file.empty() ? base : base + " → " + file};
    }
    if (name == "session_search") {
        return {"recall", sessionPreview(arguments)};
    }
    // Other tools show their raw name as the verb. argumentsSummary clips strings one by one, so
    // the whole summary is clipped again to keep the line short.
    return {name, clipText(AiToolActivityDescriber::argumentsSummary(arguments), 60)};
}

// The prepared pointer may be null; the conversions are then left out. The arguments are passed
// separately, so the caller chooses which values are displayed.
std::string argumentLines(const std::string& name, const Json& arguments,
                          const AiPreparedArguments* prepared) {
    std::string details =
        "Tool: " + name + "\nArguments: " + AiToolActivityDescriber::argumentsSummary(arguments);
    if (prepared && !prepared->conversions.empty()) {
        std::string joined;
        for (const auto& conversion : prepared->conversions) {
            joined += (joined.empty() ? "" : "; ") + conversion;
        }
        details += "\nConverted: " + joined;
    }
    return details;
}

}  // namespace

// Names without an entry, such as "memory", are returned unchanged. The table is separate from the
// branches in verbAndPreview: "search_thoughts" has a label here but gets the fallback line there,
// so a new tool may need adding in both places. The static map is built once, on the first call.
std::string AiToolActivityDescriber::label(const std::string& name) {
    static const std::unordered_map<std::string, std::string> kLabels = {
        {"search", "Search notes"},
        {"list", "List a folder"},
        {"list_notes", "List notes in a folder"},
        {"outline", "Outline a note"},
        {"read", "Read a note"},
        {"summarize", "Summarize"},
        {"update_plan", "Update the plan"},
        {"propose_note", "Draft a note"},
        {"propose_edit", "Propose an edit"},
        {"calculate", "Calculate"},
        {"food_search", "Search foods"},
        {"food_nutrition", "Look up nutrition"},
        {"search_thoughts", "Search notes"},
        {"read_thought_sections", "Read note sections"},
        {"list_rivers", "List folders"},
        {"list_recent_thoughts", "List recent notes"},
        {"browse_river_thought_titles", "List notes in a folder"},
        {"digest_thoughts", "Condense notes"},
        {"propose_thought", "Draft a note"},
        {"propose_thought_edit", "Propose an edit"},
    };
    const auto found = kLabels.find(name);
    return found != kLabels.end() ? found->second : name;
}

// Writes each argument as its key and value, so limit 5 with query "tea" becomes: limit 5, query
// “tea”. The 60-unit limit applies to each top-level string; array items and other values are
// written at full length. Anything but a non-empty object gives "none".
std::string AiToolActivityDescriber::argumentsSummary(const Json& arguments) {
    if (!arguments.is_object() || arguments.empty()) {
        return "none";
    }
    std::string out;
    for (const auto& [key, value] : arguments.items()) {
        out += out.empty() ? "" : ", ";
        out += key + " ";
        if (value.is_string()) {
            out += "“" + clipText(value.get_ref<const std::string&>(), 60) + "”";
        } else if (value.is_array()) {
            std::string items;
            for (const auto& item : value) {
                items += (items.empty() ? "" : ", ") + plainText(item);
            }
            out += "[" + items + "]";
        } else {
            out += plainText(value);
        }
    }
    return out;
}

// Serves running, finished and skipped calls alike: the elapsed time and error stay empty when the
// caller has none. The preview is trimmed because joined parts can leave a space at an end, as
// when a read has lines but no path.
AiActivityLine AiToolActivityDescriber::lineFor(const std::string& name, const Json& arguments,
                                                std::optional<std::int64_t> elapsedMs,
                                                std::optional<std::string> error) {
    auto [verb, preview] = verbAndPreview(name, arguments);
    return AiActivityLine{name,      std::move(verb),  std::string(text::trim(preview)),
                          elapsedMs, std::move(error), {}};
}

// Gives the state of the turn in one line, such as "Turn so far: call 3 · context ~12,000 of
// 128,000 tokens, compacts at 96,000 · 42 s elapsed". The compaction point is named only when the
// window is known as well, since it would mean little without it.
std::string AiToolActivityDescriber::turnLine(const AiToolBudgetSnapshot& snapshot) {
    std::string context;
    if (!snapshot.contextWindowTokens) {
        context = "context ~" + formatThousands(snapshot.usedTokens) + " tokens";
    } else {
        context = "context ~" + formatThousands(snapshot.usedTokens) + " of " +
                  formatThousands(*snapshot.contextWindowTokens) + " tokens";
        if (snapshot.compactAtTokens) {
            context += ", compacts at " + formatThousands(*snapshot.compactAtTokens);
        }
    }
    return "Turn so far: call " + std::to_string(snapshot.toolCalls) + " · " + context + " · " +
           formatDuration(snapshot.activeElapsed) + " elapsed";
}

AiToolActivity AiToolActivityDescriber::started(const AiFunctionCall& call, const std::string& id,
                                                const std::optional<std::string>& activityLabel,
                                                const AiPreparedArguments* prepared) const {
    // Prepared values take precedence, so the details and the line agree with the conversions
    // listed. Without them the call's raw arguments are shown.
    const Json& arguments = prepared ? prepared->values : call.arguments;
    AiToolActivity activity;
    activity.id = id;
    // A supplied label replaces the whole message, and no "…" is added to it.
    activity.message = activityLabel ? *activityLabel : label(call.name) + "…";
    activity.state = AiToolActivityState::running;
    activity.details = argumentLines(call.name, arguments, prepared);
    activity.line = lineFor(call.name, arguments);
    return activity;
}

// Takes its message from the tool's own report. The details hold just the tool's name, and the
// line is built from the call's raw arguments, which can differ from the prepared ones used in
// started.
AiToolActivity AiToolActivityDescriber::progress(const AiFunctionCall& call, const std::string& id,
                                                 const AiFunctionProgress& progress) const {
    AiToolActivity activity;
    activity.id = id;
    activity.message = progress.message;
    activity.state = AiToolActivityState::running;
    activity.details = "Tool: " + call.name;
    activity.line = lineFor(call.name, call.arguments);
    return activity;
}

// One success flag steers the message, state, detail lines and error together, so they cannot
// contradict each other. The arguments come from the outcome, which also carries the conversions.
AiToolActivity AiToolActivityDescriber::finished(const AiToolBudgetSnapshot& snapshot,
                                                 const AiFunctionCall& call, const std::string& id,
                                                 const AiFunctionCallOutcome& outcome) const {
    const Json& result = outcome.result;
    const Json& arguments = outcome.arguments.values;
    const bool ok = !isFailedResult(result);
    std::string details = argumentLines(call.name, arguments, &outcome.arguments);
    for (const auto& line : ok ? doneDetails(call.name, result) : failedDetails(result)) {
        details += "\n" + line;
    }
    // Estimates three characters to a token and rounds up: 100 characters give (100 + 2) / 3 = 34
    // tokens.
    details += "\nSize: ~" + formatThousands((outcome.resultCharacters + 2) / 3) + " tokens · " +
               formatDuration(outcome.elapsed);
    details += "\n" + turnLine(snapshot);
    AiToolActivity activity;
    activity.id = id;
    activity.message =
        ok ? doneMessage(call.name, result, arguments) : label(call.name) + " failed";
    activity.state = ok ? AiToolActivityState::done : AiToolActivityState::failed;
    activity.details = std::move(details);
    // The time is passed for failures too. The error is set only on failure, so its presence marks
    // the line as failed.
    activity.line = lineFor(call.name, arguments, outcome.elapsed.count(),
                            ok ? std::nullopt : std::optional<std::string>(errorPreview(result)));
    return activity;
}

}  // namespace kestrova::ai
