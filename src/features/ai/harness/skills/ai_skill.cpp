/*
 * Reads, checks and rewrites skill texts, which consist of a frontmatter block between two "---"
 * lines and a body below it. Parsing runs its checks in a fixed order and returns either the first
 * problem as a message or a finished skill. The version functions read up to three numbers, pick a
 * version above the current one and write it into the frontmatter. Parsing and rewriting share the
 * line splitter, while names and support file paths have their own checks.
 */
#include "features/ai/harness/skills/ai_skill.h"

#include <algorithm>
#include <vector>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

// The views point into text, which has to outlive them. There is at least one line even for empty
// text, so lines[0] is valid, and a final newline gives an empty last line, so joining with
// newlines restores the text exactly.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// "^\s*([A-Za-z_]+)\s*:\s*(.*)$" with the value trimmed and unquoted.
std::optional<std::pair<std::string, std::string>> frontmatterPair(std::string_view line) {
    const std::string_view rest = text::trimLeft(line);
    std::size_t i = 0;
    while (i < rest.size() && isKeyChar(rest[i])) {
        ++i;
    }
    if (i == 0) {
        return std::nullopt;
    }
    // Keys are lowercased, so "Name:" and "name:" are the same field. Only letters and underscores
    // form a key: "file-path: x" stops at the hyphen, finds no colon there and is no pair.
    const std::string key = text::toLower(rest.substr(0, i));
    const std::string_view afterKey = text::trimLeft(rest.substr(i));
    if (afterKey.empty() || afterKey.front() != ':') {
        return std::nullopt;
    }
    std::string_view value = text::trim(afterKey.substr(1));
    // The length test keeps a single quote character from serving as both its own opening and
    // closing quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = text::trim(value.substr(1, value.size() - 2));
    }
    return std::pair{key, std::string(value)};
}

std::size_t units(std::string_view text) {
    return text::utf16Length(text);
}

// Only the line is lowercased, so key must be given in lowercase. The colon has to follow the key,
// so "versions: 2" is not a version line.
bool startsWithKey(std::string_view line, std::string_view key) {
    const std::string_view rest = text::trimLeft(line);
    if (rest.size() < key.size() || text::toLower(rest.substr(0, key.size())) != key) {
        return false;
    }
    const std::string_view after = text::trimLeft(rest.substr(key.size()));
    return !after.empty() && after.front() == ':';
}

}  // namespace

// The first character must be a lowercase ASCII letter or digit; dots, underscores and hyphens may
// follow. Accepted names are pure ASCII, so the byte count equals the character count.
bool AiSkill::matchesNamePattern(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain && (i == 0 || (c != '.' && c != '_' && c != '-'))) {
            return false;
        }
    }
    return true;
}

// Callers get exactly one of skill or error filled in. The expected name, when given, must match
// the frontmatter exactly.
AiSkillParse AiSkillParse::parse(std::string_view raw, std::optional<std::string_view> expected,
                                 bool builtIn) {
    const std::string_view text = text::trim(raw);
    auto fail = [](std::string message) {
        AiSkillParse out;
        out.error = std::move(message);
        return out;
    };
    if (text.empty()) {
        return fail("The skill content is empty.");
    }
    if (units(text) > kSkillTextLimit) {
        return fail("The skill is " + std::to_string(units(text)) +
                    " characters. The limit is 100000. Keep the steps and cut the rest.");
    }
    const auto lines = splitLines(text);
    if (text::trim(lines[0]) != "---") {
        return fail(
            "The skill must start with frontmatter: a line \"---\", then \"name: ...\" "
            "and \"description: ...\", then a line \"---\".");
    }
    std::size_t close = 1;
    while (close < lines.size() && text::trim(lines[close]) != "---") {
        ++close;
    }
    if (close >= lines.size()) {
        return fail("The frontmatter is not closed. Add a line \"---\" after the description.");
    }
    std::map<std::string, std::string> fields;
    for (std::size_t i = 1; i < close; ++i) {
        // A key without a value is not stored, so a bare "description:" counts as absent. When a
        // key repeats, its last non-empty value wins.
        if (auto pair = frontmatterPair(lines[i]); pair && !pair->second.empty()) {
            fields[pair->first] = pair->second;
        }
    }
    const std::string name = fields.contains("name") ? fields["name"] : "";
    if (!AiSkill::matchesNamePattern(name)) {
        return fail(
            "The frontmatter needs \"name:\" in lowercase letters, digits, and hyphens, "
            "like \"weekly-review\".");
    }
    if (expected && name != *expected) {
        return fail("The frontmatter name \"" + name + "\" must be the same as the skill name \"" +
                    std::string(*expected) + "\".");
    }
    if (!fields.contains("description")) {
        return fail(
            "The frontmatter needs \"description:\", one line that says when to use the "
            "skill.");
    }
    if (units(fields["description"]) > 1024) {
        return fail("The description is " + std::to_string(units(fields["description"])) +
                    " characters. The limit is 1024.");
    }
    // The body is put together only to check that it is not blank.
    std::string body;
    for (std::size_t i = close + 1; i < lines.size(); ++i) {
        body += std::string(lines[i]) + (i + 1 < lines.size() ? "\n" : "");
    }
    if (text::trim(body).empty()) {
        return fail("The skill has no body. Write the steps below the frontmatter.");
    }
    AiSkill skill;
    skill.name = name;
    skill.description = fields["description"];
    // Keeps the whole trimmed text, frontmatter included, not just the body.
    skill.content = std::string(text);
    // The category is optional, so one that does not fit the name pattern is dropped without an
    // error. The version below is kept as written, even if readSkillVersion could not read it.
    if (fields.contains("category") && AiSkill::matchesNamePattern(fields["category"])) {
        skill.category = fields["category"];
    }
    if (fields.contains("version")) {
        skill.version = fields["version"];
    }
    skill.builtIn = builtIn;
    AiSkillParse out;
    out.skill = std::move(skill);
    return out;
}

// Turns " /Weekly-Review" into "weekly-review". One leading slash goes, and the result is not
// checked against the name pattern.
std::string normalizeSkillName(std::string_view name) {
    std::string out = text::toLower(text::trim(name));
    if (!out.empty() && out.front() == '/') {
        out.erase(0, 1);
    }
    return out;
}

// Parts not given count as 0, so "v2.1" reads as 2, 1, 0, while "2.1-beta" gives nullopt. At most
// nine digits per part keep stoll within range.
std::optional<std::array<std::int64_t, 3>> readSkillVersion(std::string_view raw) {
    static const text::Regex pattern(R"(^v?(\d{1,9})(?:\.(\d{1,9}))?(?:\.(\d{1,9}))?$)");
    const std::string trimmed(text::trim(raw));
    const auto match = pattern.search(trimmed);
    if (!match) {
        return std::nullopt;
    }
    std::array<std::int64_t, 3> parts{0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        if (match->matched(i + 1)) {
            const std::string digits(match->group(i + 1));
            // Should \d accept digits beyond 0 to 9, they are refused here before stoll sees them.
            bool ascii = true;
            for (const char c : digits) {
                ascii = ascii && c >= '0' && c <= '9';
            }
            if (!ascii) {
                return std::nullopt;
            }
            parts[i] = std::stoll(digits);
        }
    }
    return parts;
}

std::string skillVersionText(const std::array<std::int64_t, 3>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
}

// A proposal counts only when it is higher than the current version; otherwise the last number
// goes up by one. From 1.2.3, proposing "1.3" gives 1.3.0, but "1.2" gives 1.2.4. An absent or
// unreadable current version counts as 1.0.0, so the plain step gives 1.0.1.
std::string nextSkillVersion(const std::optional<std::string>& current,
                             const std::optional<std::string>& proposed) {
    auto base = current ? readSkillVersion(*current) : std::nullopt;
    const auto now = base.value_or(std::array<std::int64_t, 3>{1, 0, 0});
    if (proposed) {
        // Arrays compare number by number from the left, so 1.10.0 ranks above 1.9.0, unlike in a
        // text comparison.
        if (const auto wanted = readSkillVersion(*proposed); wanted && *wanted > now) {
            return skillVersionText(*wanted);
        }
    }
    return skillVersionText({now[0], now[1], now[2] + 1});
}

std::string withSkillVersion(std::string_view content, std::string_view version) {
    auto lines = splitLines(content);
    std::vector<std::string> out(lines.begin(), lines.end());
    std::size_t close = 1;
    while (close < out.size() && text::trim(out[close]) != "---") {
        ++close;
    }
    const std::string line = "version: " + std::string(version);
    std::optional<std::size_t> first;
    for (std::size_t i = 1; i < close;) {
        if (startsWithKey(out[i], "version")) {
            if (!first) {
                first = i;
                out[i] = line;
                ++i;
            } else {
                // Erasing moves the later lines up, the closing marker included, so close drops by
                // one and i stays to look at the line that moved in.
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                --close;
            }
        } else {
            ++i;
        }
    }
    if (!first) {
        // Without a description line the version goes directly above the closing marker.
        std::size_t at = close;
        for (std::size_t i = 1; i < close; ++i) {
            if (startsWithKey(out[i], "description")) {
                at = i + 1;
                break;
            }
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
    std::string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        joined += out[i] + (i + 1 < out.size() ? "\n" : "");
    }
    return joined;
}

// nullopt means the path is acceptable; otherwise the text says what is wrong.
std::optional<std::string> supportFilePathError(std::string_view path) {
    const std::string bad = "file_path must be a relative path inside the skill, without \"..\".";
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) {
        return bad;
    }
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        segments.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    for (const auto segment : segments) {
        // An empty segment comes from a doubled or trailing slash, as in "references//a.md" or
        // "references/".
        if (segment.empty() || segment == "." || segment == "..") {
            return bad;
        }
    }
    static constexpr std::string_view kRoots[] = {"references", "templates", "scripts", "assets"};
    // The path needs a known folder and something below it: "references/guide.md" passes, while
    // "notes/guide.md" and a bare "references" do not.
    if (segments.size() < 2 ||
        std::find(std::begin(kRoots), std::end(kRoots), segments[0]) == std::end(kRoots)) {
        return "file_path must be under references/, templates/, scripts/, assets/.";
    }
    return std::nullopt;
}

// Trimming the end of the shipped text leaves exactly one blank line before the heading, however
// many newlines it ended with. The learned text is added unchanged.
std::string withLearnedSection(std::string_view shipped, std::string_view learned) {
    return std::string(text::trimRight(shipped)) +
           "\n\n## Learned here\nAdded from experience in this library. Where it differs from "
           "the steps above, follow it.\n\n" +
           std::string(learned) + "\n";
}

}  // namespace kestrova::ai
