/*
 * Text and list work around the model calls of a turn. Before generation, a prompt can be tested
 * for arithmetic, a slash command replaced by its skill's steps, and the offered tools written
 * down so that a resumed turn can be compared with them. Afterwards the finished reply is cleaned
 * and its note links rewritten. The functions share only constant patterns and text.
 */
#include "features/ai/harness/run/ai_harness_steps.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_model_output_filter.h"

namespace kestrova::ai::AiHarnessSteps {
namespace {

using text::Regex;
constexpr text::RegexOptions kAscii{.syntax = text::RegexSyntax::EcmaScript};
constexpr text::RegexOptions kAsciiNoCase{.caseInsensitive = true,
                                          .syntax = text::RegexSyntax::EcmaScript};

// Continues after the inserted text, so a replacement that contains `from` is not replaced again.
// `from` must not be empty: an empty one matches at every position and the loop would not end.
std::string replaceAllOf(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// Whitespace runs, line breaks included, collapse before the length is measured, so the value
// stays on one prompt line and padding does not use up the 160 UTF-16 units. The ellipsis comes on
// top of that limit.
std::string clipLine(std::string_view value) {
    static const Regex space(R"(\s+)", kAscii);
    const std::string collapsed(text::jsTrim(space.replaceAll(text::jsTrim(value), " ")));
    if (text::utf16Length(collapsed) <= 160)
        return collapsed;
    return text::utf16Substring(collapsed, 0, 160) + "…";
}

}  // namespace

// Strips the question wording, then one closing "?" or "=". For example, "How much is 8 × 7 ="
// becomes "8 × 7 =", then "8 × 7", and is returned as "8 * 7".
std::optional<std::string> directExpression(std::string_view prompt) {
    static const Regex lead(R"(^(?:what(?:['’]s| is)|how much is|calculate|compute|evaluate)\s+)",
                            kAsciiNoCase);
    static const Regex trail(R"([?=]\s*$)", kAscii);
    static const Regex shape(R"(^[\d\s.+*/()%\-]+$)", kAscii);
    std::string e = lead.replaceFirst(text::jsTrim(prompt), "");
    e = std::string(text::jsTrim(trail.replaceFirst(e, "")));
    // Typographic signs must become ASCII before the shape test, which accepts only ASCII
    // operators.
    e = replaceAllOf(replaceAllOf(replaceAllOf(e, "×", "*"), "÷", "/"), "−", "-");
    const bool digit = std::any_of(e.begin(), e.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Without an operator, a lone number such as "42" is not taken as arithmetic.
    const bool op = e.find_first_of("+*/%-") != std::string::npos;
    if (!shape.contains(e) || !digit || !op)
        return std::nullopt;
    return e;
}

const std::string& needsNotesSystem() {
    static const std::string text =
        "Task: decide whether answering a message needs the user's own notes.\nReply with one "
        "word: yes or no.\nyes: it asks about the user, their notes, plans, records, or anything "
        "they wrote down.\nno: a greeting, small talk, or a general question anyone could answer.";
    return text;
}

std::string needsNotesPrompt(std::string_view lastUser, std::string_view lastAssistant,
                             std::string_view prompt) {
    std::string out;
    if (!text::jsTrim(lastUser).empty())
        out += "Earlier message: " + clipLine(lastUser) + "\n";
    if (!text::jsTrim(lastAssistant).empty()) {
        out += "Earlier reply: " + clipLine(lastAssistant) + "\n";
    }
    // Only the earlier messages are clipped; the current one goes in whole. The text ends on an
    // open label for the model to complete with its one word.
    return out + "Message: " + std::string(text::jsTrim(prompt)) + "\nNeeds the notes:";
}

bool notesNeeded(std::string_view answer) {
    static const Regex word("[a-z]+", kAscii);
    const auto lowered = text::toLower(answer);
    // Compares the whole first run of letters: "No." gives "no" and spares the notes, while "Not
    // sure" gives "not" and counts as needing them.
    const auto m = word.search(lowered);
    return !(m && m->group() == "no");
}

SlashExpansion expandSlashCommand(std::string_view request,
                                  const std::vector<AiPromptSkill>& skills) {
    // The name must be followed by whitespace or the end, so a path such as "/usr/bin" is not read
    // as the command "usr".
    static const Regex command(R"(^\s*/([a-z0-9][a-z0-9._-]*)(?:\s+|$))", kAscii);
    const auto m = command.search(request);
    if (!m)
        return {std::string(request), std::nullopt};
    const auto skill = std::find_if(skills.begin(), skills.end(),
                                    [&](const auto& s) { return s.name == m->group(1); });
    if (skill == skills.end())
        return {std::string(request), std::nullopt};
    // The match includes the whitespace after the name, so what follows its end is the user's own
    // request.
    const auto rest = text::jsTrim(request.substr(m->end()));
    return {"The user ran the skill \"" + skill->name +
                "\". Its steps follow. Carry them out; you do not need to load the skill "
                "again.\n\n" +
                skill->content + "\n\n" +
                (rest.empty() ? std::string("The user gave no further instruction.")
                              : "The user's request: " + std::string(rest)),
            skill->name};
}

ToolContract toolContract(const AiFunctionRegistry& registry) {
    ToolContract contract;
    Json list = Json::array();
    // The registry's order is kept and counts in the comparison, so the same tools in another
    // order are a different contract.
    for (const auto& d : registry.definitions()) {
        contract.names.push_back(d.name);
        list.push_back(Json{{"name", d.name},
                            {"description", d.description},
                            {"parameters", d.parameters},
                            {"modelBacked", registry.isModelBacked(d.name)}});
    }
    contract.text = list.dump();
    return contract;
}

void checkToolsUnchanged(const ToolContract& saved, const ToolContract& current) {
    // A reworded description or changed parameter is enough to refuse the resume, even when the
    // names agree.
    if (saved.names != current.names || saved.text != current.text) {
        throw AiRecoveryFormatError("The tools for this AI recovery record have changed.");
    }
}

bool nutritionDomainEnabled(bool foodNutrition, std::string_view modelId) {
    return foodNutrition && modelId == "sarvo-cloud";
}

std::vector<AiPromptSkill> skillsForDomains(const std::vector<CatalogueSkill>& catalogue,
                                            bool nutritionEnabled) {
    std::vector<AiPromptSkill> out;
    for (const auto& entry : catalogue) {
        if (!nutritionEnabled && entry.builtIn && entry.skill.name == "food-nutrition")
            continue;
        out.push_back(entry.skill);
    }
    return out;
}

std::string finishText(std::string_view rawReply, std::string_view prompt,
                       const std::function<std::optional<std::string>(std::int64_t)>& keyFor) {
    static const Regex decisionLine(R"([ \t]*<decide>[^<]*</decide>[ \t]*\n?)", kAsciiNoCase);
    // The prefix is captured apart from the number so that it survives the rewrite: "thought:12"
    // with the key "abc" becomes "thought:abc". An id without a key keeps its digits.
    static const Regex thoughtLink(R"((thought:|kestrova://thought/)([0-9]+)\b)", kAscii);
    const std::string filtered = filterText(decisionLine.replaceAll(rawReply, ""));
    std::string text = cleanAnswer(filtered, prompt);
    if (!keyFor)
        return text;
    return thoughtLink.replaceAllWith(text, [&](const text::RegexMatch& m) {
        std::optional<std::string> key;
        // A digit run too large for 64 bits makes std::stoll throw; the key then stays unset and
        // the link is written back unchanged.
        try {
            key = keyFor(std::stoll(std::string(m.group(2))));
        } catch (const std::out_of_range&) {
            // Not a note id: keep the link as written.
        }
        return std::string(m.group(1)) + key.value_or(std::string(m.group(2)));
    });
}

}  // namespace kestrova::ai::AiHarnessSteps
