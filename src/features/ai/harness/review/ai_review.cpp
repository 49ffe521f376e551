/*
 * Collects what a background review saved and writes the text that asks the model to do that
 * review. The change log takes each reported skill or memory write through did(), which keeps
 * short names and one-line descriptions without repeats. On the prompt side, reviewMessage() puts
 * the numbered call summary first, then the instruction the plan calls for, then the tool names.
 * Lengths are counted in UTF-16 units throughout, and the instruction texts are built on first use
 * and handed out by reference.
 */
#include "features/ai/harness/review/ai_review.h"

#include <algorithm>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Turns every run of whitespace, line breaks included, into one space and trims the ends, so "a \n
// b " becomes "a b". Descriptions and tool results depend on this to stay on one line.
std::string squeeze(std::string_view value) {
    static const text::Regex space(R"(\s+)", {.syntax = text::RegexSyntax::EcmaScript});
    return std::string(text::jsTrim(space.replaceAll(value, " ")));
}

// Text within the limit comes back unchanged. Longer text keeps `limit` units and the ellipsis is
// added on top, so a limit of 300 can give 301 units.
std::string clip(const std::string& value, std::size_t limit) {
    if (text::utf16Length(value) <= limit)
        return value;
    return text::utf16Substring(value, 0, limit) + "…";
}

// Keeps the order of first appearance; a later duplicate is dropped without moving the earlier
// entry.
void addOnce(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
}

// Joins with line breaks and puts none before the first text. An empty part in the middle
// therefore makes a blank line: {"a", "", "b"} gives "a\n\nb", which is how the combined
// instruction separates its paragraphs.
std::string lines(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto p : parts)
        out += (out.empty() ? "" : "\n") + std::string(p);
    return out;
}

}  // namespace

// The name and the description are deduplicated separately, so the two lists need not have the
// same length or line up by index. Updating two skills gives one change, "Skill updated", and two
// details.
void AiReviewChangeLog::did(std::string_view name, std::string_view description) {
    addOnce(changes_, std::string(name));
    std::string d = squeeze(description);
    // The ellipsis counts here: 119 units plus "…" make at most 120, and trimming before it avoids
    // a space in front of the ellipsis. Squeezing has to come first, so that collapsed whitespace
    // does not use up the limit.
    if (text::utf16Length(d) > 120) {
        d = std::string(text::jsTrimRight(text::utf16Substring(d, 0, 119))) + "…";
    }
    // An empty description still leaves its name in changes_; just the detail is left out.
    if (!d.empty())
        addOnce(details_, std::move(d));
}

// Any action other than "create" or "delete" is reported as an update. For "create" and a skill
// called "trips" the change is "Skill created" and the detail "Skill created: trips".
void AiReviewChangeLog::skillChanged(std::string_view action, std::string_view skillName) {
    const std::string name = action == "create"   ? "Skill created"
                             : action == "delete" ? "Skill deleted"
                                                  : "Skill updated";
    did(name, name + ": " + std::string(skillName));
}

void AiReviewChangeLog::memoryWritten(std::string_view target,
                                      const std::vector<std::string>& entries) {
    // Any target other than "user" is reported as memory.
    const bool user = target == "user";
    for (const auto& entry : entries) {
        // A blank entry passes an empty description on purpose: the write is still listed as a
        // change, but no bare "Remembered: " appears among the details. An empty `entries` list
        // records nothing at all.
        const auto text = text::jsTrim(entry);
        did(user ? "User profile updated" : "Memory updated",
            text.empty()
                ? std::string()
                : std::string(user ? "About you" : "Remembered") + ": " + std::string(text));
    }
}

namespace AiReviewTexts {

// The text is assembled once, on the first call, and lives until the program ends, so callers may
// keep the reference.
const std::string& skillInstruction() {
    static const std::string text = lines({
        "Review the conversation above and decide whether a skill should be saved or updated. Be "
        "active: most tasks that took several tool calls teach something. A turn that only "
        "looked something up rarely does.",
        "Look for: a way of doing the task that took trial and error or a change of course; a "
        "correction from the user to how you did it or to how the result looked; a skill you "
        "loaded that was wrong, incomplete, or out of date.",
        "In this order of preference:",
        "1. Fix the skill you loaded for this task, if it was missing something: patch it if you "
        "wrote it, append to it if it is built in.",
        "2. Update another skill that already covers this kind of task.",
        "3. Add a support file to an existing skill (skill_manage write_file, under references/ "
        "or templates/).",
        "4. Create a new skill, named for the kind of task, not for this one conversation.",
        "Read before you write: load a skill with skill_view before you patch it.",
        "Write rules and steps, not a story of what happened. Do not record a failure that came "
        "from a passing problem, a claim that a tool cannot do something, or a dead end you did "
        "not resolve. Never put the content of the user's notes in a skill.",
        R"(If nothing is worth saving, reply "Nothing to save." and stop.)",
    });
    return text;
}

// Limits saving to the latest message, because earlier ones had their own review. The target names
// "user" and "memory" in the text are the ones memoryWritten() tells apart, so they have to change
// together.
const std::string& memoryInstruction() {
    static const std::string text = lines({
        "Review the user's latest message and decide whether anything in it should be saved to "
        "memory. The earlier messages were reviewed already: use them only to understand the "
        "latest one, and never save a fact from them again.",
        R"(1. Did the user reveal something lasting about themselves: who they are, what they want, what they prefer, a personal detail worth remembering? Save it with the memory tool, target "user".)",
        R"(2. Did the user say how they expect you to work: how they want answers, their way of working, a correction to what you did? Save it to target "user" too.)",
        R"(3. Did you learn a lasting fact about this library or about working here, like how the folders are organized or a convention the user keeps? Save it to target "memory".)",
        "Write each fact to one store only. Do not save task progress, what the task produced, or "
        "the content of notes.",
        R"(If nothing is worth saving, reply "Nothing to save." and stop.)",
    });
    return text;
}

// Covers both jobs in one prompt. The rules for memory and skills are restated here in shorter
// form rather than shared, so a change to either single instruction has to be made here as well.
const std::string& combinedInstruction() {
    static const std::string text = lines({
        "Review the conversation above for two things.",
        "",
        R"(Memory. Look only at the user's latest message; the earlier ones were reviewed already and are there only to make sense of it. Did the user reveal something lasting about themselves, or say how they expect you to work? Save it with the memory tool, target "user". Did you learn a lasting fact about this library or about working here? Save it to target "memory". Write each fact to one store only. Do not save task progress, what the task produced, or the content of notes.)",
        "",
        "Skills. Be active: most tasks that took several tool calls teach something; a turn that "
        "only looked something up rarely does. Look for a way of doing the task that took trial "
        "and error, a correction from the user, or a loaded skill that was wrong, incomplete, or "
        "out of date. In this order of preference: fix the skill you loaded (patch one you wrote, "
        "append to a built-in one); update another skill that covers this kind of task; add a "
        "support file to an existing skill; create a new skill named for the kind of task. Load a "
        "skill with skill_view before you patch it. Write rules and steps, not a story of what "
        "happened. Never put the content of the user's notes in a skill.",
        "",
        R"(Act on whichever of the two has something real. A preference about how one kind of task is done belongs in that task's skill, not in memory alone. If neither has anything worth saving, reply "Nothing to save." and stop.)",
    });
    return text;
}

// A plan with neither flag would get the memory instruction; runReview() returns before asking in
// that case.
const std::string& instructionFor(const AiReviewPlan& plan) {
    if (plan.memory && plan.skills)
        return combinedInstruction();
    return plan.skills ? skillInstruction() : memoryInstruction();
}

std::string compactArguments(const Json& arguments) {
    std::string encoded;
    // dump() throws on strings that are not valid UTF-8. A lone ellipsis then stands for the
    // arguments, so one odd call does not cost the whole summary.
    try {
        encoded = arguments.dump();
    } catch (const nlohmann::json::exception&) {
        return "…";
    }
    return clip(encoded, 300);
}

std::string callSummary(const AiTurnTrace& trace) {
    std::string out;
    for (std::size_t i = 0; i < trace.calls.size(); ++i) {
        const auto& c = trace.calls[i];
        // A call counts as failed when "ok" is present and exactly false; a result without "ok" is
        // shown as a success.
        const bool failed = c.result.contains("ok") && c.result["ok"] == false;
        // "result" wins over "error" when both are present. With neither, the text after the arrow
        // stays empty.
        const Json* value = c.result.contains("result")  ? &c.result["result"]
                            : c.result.contains("error") ? &c.result["error"]
                                                         : nullptr;
        std::string resultText;
        // Strings are taken without their JSON quotes and escapes; other values are written as
        // JSON.
        if (value)
            resultText = value->is_string() ? value->get<std::string>() : value->dump();
        const std::string line = std::to_string(i + 1) + ". " + c.name + "(" +
                                 compactArguments(c.arguments) + ") → " +
                                 (failed ? "failed: " : "") + clip(squeeze(resultText), 600) + "\n";
        // A line that would pass the budget is left out whole rather than cut, and the loop ends
        // there. The count includes the call that did not fit: with 10 calls and a stop at i = 6,
        // six lines are followed by "… 4 more calls."
        if (text::utf16Length(out) + text::utf16Length(line) > 12000) {
            out += "… " + std::to_string(trace.calls.size() - i) + " more calls.";
            break;
        }
        out += line;
    }
    // Removes the last line break, and leaves a trace without calls as an empty string, which
    // reviewMessage() uses to drop the heading.
    return std::string(text::jsTrimRight(out));
}

std::string reviewMessage(const AiTurnTrace& trace, const AiReviewPlan& plan,
                          const std::vector<std::string>& toolNames) {
    std::string out;
    if (const auto summary = callSummary(trace); !summary.empty()) {
        out += "What you did with your tools on the last request:\n" + summary + "\n\n";
    }
    // `toolNames` should be the names in the registry sent with the request, since the model is
    // told here that it can call nothing else.
    out += instructionFor(plan) + "\n\nIn this review you can only call these tools: ";
    for (std::size_t i = 0; i < toolNames.size(); ++i)
        out += (i ? ", " : "") + toolNames[i];
    return out + ". Your reply is not shown to the user.";
}

}  // namespace AiReviewTexts
}  // namespace kestrova::ai
