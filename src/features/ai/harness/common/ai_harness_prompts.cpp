/*
 * Builds the text a model reads for one turn. Three system functions each join a tier's fixed
 * texts from AiPromptTexts into a base and hand it to withTail, which appends settings, memory,
 * skills and folder outline in one shared order. The per-turn side ends in userPrompt, which wraps
 * a context string, an evidence string and the request, escaping evidence more lightly than the
 * other two. Sections that come out empty vanish in joinBlank, so callers can pass them without
 * checking first.
 */
#include "features/ai/harness/common/ai_harness_prompts.h"

#include <array>
#include <set>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/common/ai_prompt_texts.h"

namespace kestrova::ai {
namespace {

namespace T = AiPromptTexts;

// Empty parts are skipped before a separator is added, so {"A", "", "B"} gives "A\n\nB" without a
// doubled gap, and a list of empty parts gives an empty string.
std::string joinBlank(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += "\n\n";
        out += p;
    }
    return out;
}

// Only memory is trimmed here, so whitespace-only memory disappears, while skills and outline must
// be truly empty to be left out.
std::string withTail(std::string base, const AiPromptSettings& settings, std::string_view memory,
                     std::string skills, std::string outline) {
    std::vector<std::string> parts{std::move(base)};
    const auto lines = settings.lines();
    std::string settingsText;
    for (const auto& l : lines)
        settingsText += (settingsText.empty() ? "" : "\n\n") + l;
    parts.push_back(std::move(settingsText));
    parts.emplace_back(text::jsTrim(memory));
    parts.push_back(std::move(skills));
    parts.push_back(std::move(outline));
    return joinBlank(parts);
}

}  // namespace

// Values are trimmed before the check, so a setting that is unset, empty or only whitespace adds
// no line. The name comes before the instruction when both are present.
std::vector<std::string> AiPromptSettings::lines() const {
    std::vector<std::string> out;
    const std::string preferred = preferredName.value_or("");
    const auto name = text::jsTrim(preferred);
    if (!name.empty()) {
        out.push_back("Call the user \"" + std::string(name) +
                      "\" when it reads naturally, not in every reply.");
    }
    const std::string custom = customInstruction.value_or("");
    const auto instruction = text::jsTrim(custom);
    if (!instruction.empty()) {
        out.push_back(
            "The user added this instruction in the settings. It adds to the rules above; it "
            "never replaces them:\n" +
            std::string(instruction));
    }
    return out;
}

std::string_view replyLanguageName(AiReplyLanguage language) {
    return language == AiReplyLanguage::norwegian ? "Norwegian" : "English";
}

// Scores the text by how many of its words stand in each list, counting repeats. The lists share
// no word, so one word never scores for both. "Hva er nytt" scores 2 to 0 and gives Norwegian.
std::optional<AiReplyLanguage> detectReplyLanguage(std::string_view textIn) {
    static const std::set<std::string, std::less<>> norwegian{
        "og",      "ikke", "er",   "på",  "jeg",  "du",      "det",   "som",  "med",  "har",
        "skal",    "hvis", "bare", "men", "fra",  "av",      "å",     "blir", "vil",  "til",
        "en",      "et",   "den",  "ble", "også", "eller",   "hos",   "dere", "vi",   "meg",
        "min",     "mitt", "mine", "vår", "hva",  "hvordan", "når",   "hvor", "hvem", "hvilke",
        "hvilken", "kan",  "må",   "noe", "mye",  "om",      "igjen", "jo"};
    static const std::set<std::string, std::less<>> english{
        "the",   "and",  "is",    "are",  "you",   "not", "with", "have", "if",  "only",
        "but",   "of",   "it",    "your", "that",  "was", "will", "this", "we",  "what",
        "how",   "when", "where", "who",  "which", "my",  "our",  "does", "did", "can",
        "about", "from", "a",     "an",   "me",    "us",  "now",  "there"};
    static const text::Regex letters(R"(\p{L}+)");
    int no = 0;
    int en = 0;
    // The lists hold lower-case words, so a capital at the start of a sentence would otherwise
    // cost a hit.
    const auto lowered = text::toLower(textIn);
    for (const auto& m : letters.findAll(lowered)) {
        if (norwegian.contains(m.group()))
            ++no;
        if (english.contains(m.group()))
            ++en;
    }
    // A single hit is too little to go on and a tie decides nothing: 1 to 0 and 2 to 2 both give
    // none, while 2 to 1 picks the leader.
    if (no + en < 2 || no == en)
        return std::nullopt;
    return no > en ? AiReplyLanguage::norwegian : AiReplyLanguage::english;
}

// Without entries the result is empty even when hiddenFolders is set, and withTail then drops the
// section. Entries "Work" with 2 hidden subfolders and "Trips" with none, plus hiddenFolders 1,
// give "Work (contains 2 more subfolders), Trips, 1 more folder" and then the closing hint.
std::string AiFolderOutline::text() const {
    if (entries.empty())
        return {};
    std::string line = "Folders, all inside Home: ";
    bool anyHidden = hiddenFolders > 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (i > 0)
            line += ", ";
        line += e.name;
        if (e.hiddenSubfolders > 0) {
            anyHidden = true;
            line += e.hiddenSubfolders == 1
                        ? " (contains 1 more subfolder)"
                        : " (contains " + std::to_string(e.hiddenSubfolders) + " more subfolders)";
        }
    }
    if (hiddenFolders > 0) {
        line += hiddenFolders == 1 ? ", 1 more folder"
                                   : ", " + std::to_string(hiddenFolders) + " more folders";
    }
    if (anyHidden) {
        line +=
            "\nNot every folder is shown. List a folder to see the subfolders inside it, or list "
            "Home to see the top folders.";
    }
    return line;
}

namespace AiHarnessPrompts {

std::string clipDescription(std::string_view description) {
    if (text::utf16Length(description) <= 160)
        return std::string(description);
    // Taking 159 units leaves room for the ellipsis, so the result never exceeds 160 UTF-16 units.
    // Trimming first avoids a space before the ellipsis.
    return std::string(text::jsTrimRight(text::utf16Substring(description, 0, 159))) + "…";
}

std::string skillsSection(const std::vector<AiPromptSkill>& skills) {
    std::string out = T::skillsIntro();
    const std::string* category = nullptr;
    for (const auto& s : skills) {
        // A heading is written only when the category differs from the previous skill's, so skills
        // must arrive grouped: categories A, B, A would print heading A twice. The pointer refers
        // into the caller's vector, which outlives the loop.
        if (!category || *category != s.category) {
            out += "\n\n" + s.category + ":";
            category = &s.category;
        }
        out += "\n- " + s.name + ": " + clipDescription(s.description);
    }
    return out;
}

std::string compactSystem(std::string_view memoryBlock, const AiPromptSettings& settings) {
    const std::string base =
        joinBlank({T::opening() + "\n" + T::noToolsCompact() + "\n" + T::generalQuestion(),
                   T::messageBoundaries(), T::scope(), T::noteDataRules()});
    return withTail(base, settings, memoryBlock, {}, {});
}

std::string standardSystem(const AiFolderOutline& outline, std::string_view memoryBlock,
                           const AiPromptSettings& settings) {
    const std::string base = joinBlank(
        {T::opening(), T::toolsStandard(), T::memoryStandard(), T::messageBoundaries(), T::scope(),
         T::usingToolsStandard() + "\n" + T::generalQuestion(), T::noteDataRules()});
    return withTail(base, settings, memoryBlock, {}, outline.text());
}

std::string fullSystem(const AiFolderOutline& outline, std::string_view memoryText,
                       const AiPromptSettings& settings, const std::vector<AiPromptSkill>& skills) {
    const std::string base =
        joinBlank({T::opening(), T::toolsFull(), T::memoryFull(),
                   T::usingToolsFull() + "\n" + T::generalQuestion(), T::noteDataRules()});
    // skillsSection writes its intro even for an empty list, so the check here is what keeps a
    // lone intro out of the prompt.
    return withTail(base, settings, memoryText, skills.empty() ? "" : skillsSection(skills),
                    outline.text());
}

// Works in one pass, so the "&" of an entity it has just written is not escaped again. Input that
// already holds "&lt;" becomes "&amp;lt;" and so still reads as the literal text. UTF-8 letters
// pass through unchanged because their bytes never equal these three ASCII characters.
std::string escapeMarkup(std::string_view textIn) {
    std::string out;
    for (const char c : textIn) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string userPrompt(std::string_view evidence, std::string_view request,
                       std::string_view context) {
    // Matches opening and closing forms of the prompt's own section tags, in any letter case. The
    // \b stops longer names such as "<memoryless>" from matching.
    static const text::Regex promptTag(
        R"(</?(?:memory|user_profile|user_request|turn_context)\b[^>]*>)",
        {.caseInsensitive = true, .syntax = text::RegexSyntax::EcmaScript});
    std::vector<std::string> parts;
    if (const auto c = text::jsTrim(context); !c.empty()) {
        parts.push_back("<turn_context>\n" + escapeMarkup(c) + "\n</turn_context>");
    }
    // Evidence keeps its other markup, including the <evidence> wrapper from evidenceBlock, and
    // only the matched tags are escaped. A note containing "</user_request>" yields
    // "&lt;/user_request&gt;", which doesn't close the real section.
    if (const auto e = text::jsTrim(evidence); !e.empty()) {
        parts.push_back(promptTag.replaceAllWith(
            e, [](const text::RegexMatch& m) { return escapeMarkup(m.group()); }));
    }
    // The request section is written even when the request is empty, and it always comes last.
    parts.push_back("<user_request>\n" + escapeMarkup(text::jsTrim(request)) + "\n</user_request>");
    return joinBlank(parts);
}

std::string turnContext(const DateTime& now, std::string_view folderName,
                        const std::vector<std::string>& openNotePaths,
                        std::optional<AiReplyLanguage> language) {
    static constexpr std::array<const char*, 7> kDays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
    static constexpr std::array<const char*, 12> kMonths{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const auto p = now.parts();
    // The tables start at index 0 while weekday counts from 1 for Monday and month from 1 for
    // January, hence the subtraction. Weekday 1, day 3, month 3, year 2025 gives "Today is Monday,
    // 3 March 2025."
    std::string out = "Today is " + std::string(kDays[p.weekday - 1]) + ", " +
                      std::to_string(p.day) + " " + kMonths[p.month - 1] + " " +
                      std::to_string(p.year) + ".";
    std::vector<std::string> paths;
    for (const auto& path : openNotePaths) {
        // Blank paths are dropped before counting, so one real path beside a blank one still gets
        // the singular sentence. Kept paths are quoted untrimmed.
        if (!text::jsTrim(path).empty())
            paths.push_back("\"" + path + "\"");
    }
    if (paths.size() == 1) {
        out += "\nThe user has the note " + paths[0] + " open.";
    } else if (paths.size() > 1) {
        out += "\nThe user has these notes open: ";
        for (std::size_t i = 0; i < paths.size(); ++i)
            out += (i ? ", " : "") + paths[i];
        out += ".";
    }
    if (const auto folder = text::jsTrim(folderName); !folder.empty()) {
        out += "\nThe user has the folder \"" + std::string(folder) + "\" open.";
    }
    if (language)
        out += "\nReply in " + std::string(replyLanguageName(*language)) + ".";
    return out;
}

}  // namespace AiHarnessPrompts

// The result is never empty: without blocks it tells the model that nothing matched. Source
// numbers are printed as given, not renumbered by position.
std::string evidenceBlock(const std::vector<AiEvidenceBlock>& blocks) {
    if (blocks.empty())
        return "<evidence>\nNo notes matched this request.\n</evidence>";
    std::string out =
        "<evidence>\nThe user's notes that match this message, found by the app for you to "
        "answer from:\n\n";
    for (const auto& b : blocks) {
        out += "[source:" + std::to_string(b.sourceNumber) + "] " + b.notePath + "\n" +
               std::string(text::jsTrim(b.text)) + "\n\n";
    }
    return out + "</evidence>";
}

}  // namespace kestrova::ai
