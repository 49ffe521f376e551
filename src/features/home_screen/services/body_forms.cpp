/*
 * Converts note bodies between markdown, a JSON list of insert ops and plain text, one line at a
 * time. Going in, a line is split off, its block marker becomes attributes, and its links become
 * separate ops; the block attributes sit on the "\n" op that ends the line. Coming back, text is
 * gathered until a newline, whose attributes then give the line its marker. The converter in use
 * sits in one replaceable slot, which storing a body reads on each call.
 */
#include "features/home_screen/services/body_forms.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/text/regex.h"
#include "core/text/whitespace.h"

namespace kestrova::notes {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kThoughtLinkPrefix = "kestrova://thought/";

struct LineShape {
    std::string text;
    Json attributes = Json::object();  // block attributes carried by the line's "\n" op
    std::string markdownPrefix;        // what the block attributes are written as
};

// Always returns at least one line: "" gives one empty line and "a\n" gives "a" and "". That last
// empty line is what lets a trailing newline survive the trip to JSON and back. A "\r" before the
// break is dropped.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

LineShape shapeOf(const std::string& line) {
    // Tasks must be tried before bullets, since "- [ ] milk" also fits the bullet pattern. Indents
    // count in pairs of spaces: "    - [x] milk" gives indent 2. A line with an odd number of
    // leading spaces fits no pattern and stays plain text with its spaces.
    static const text::Regex task(R"(^((?:  )*)- \[( |x|X|-)\] ?(.*)$)");
    static const text::Regex bullet(R"(^((?:  )*)[-*] (.*)$)");
    static const text::Regex heading(R"(^(#{1,6}) (.*)$)");
    LineShape shape;
    if (auto m = task.fullMatch(line)) {
        const auto mark = m->group(2);
        shape.text = std::string(m->group(3));
        shape.attributes["list"] = (mark == " ") ? "unchecked" : "checked";
        // A cancelled task is stored as checked plus this flag, so prefixFor has to look at the
        // flag before the kind.
        if (mark == "-") {
            shape.attributes["taskCancelled"] = true;
        }
        const auto indent = static_cast<int>(m->group(1).size() / 2);
        if (indent > 0) {
            shape.attributes["indent"] = indent;
        }
    } else if (auto b = bullet.fullMatch(line)) {
        shape.text = std::string(b->group(2));
        shape.attributes["list"] = "bullet";
        const auto indent = static_cast<int>(b->group(1).size() / 2);
        if (indent > 0) {
            shape.attributes["indent"] = indent;
        }
    } else if (auto h = heading.fullMatch(line)) {
        shape.text = std::string(h->group(2));
        shape.attributes["header"] = static_cast<int>(h->group(1).size());
    } else {
        shape.text = line;
    }
    return shape;
}

// Inline runs of one line: plain text and note links ("[[label|key]]" or "[label](address)").
void appendInline(Json& ops, const std::string& text) {
    // Groups 1 and 2 belong to the "[[label|key]]" form, 3 and 4 to "[label](address)". The
    // lookbehind leaves images, "![label](address)", as plain text.
    static const text::Regex link(
        R"(\[\[([^\[\]|]+)\|([^\[\]]+)\]\]|(?<!!)\[([^\]]+)\]\(([^)\s]+)\))");
    std::size_t cursor = 0;
    for (const text::RegexMatch& m : link.findAll(text)) {
        if (m.start() > cursor) {
            ops.push_back({{"insert", text.substr(cursor, m.start() - cursor)}});
        }
        // Whether group 1 took part tells the two forms apart. "see [[Plan|7]] now" gives three
        // ops: "see ", then "Plan" linked to the prefix plus "7", then " now", with the cursor at
        // 14 after the link.
        if (m.matched(1)) {
            ops.push_back(
                {{"insert", std::string(m.group(1))},
                 {"attributes",
                  {{"link", std::string(kThoughtLinkPrefix) + std::string(m.group(2))}}}});
        } else {
            ops.push_back({{"insert", std::string(m.group(3))},
                           {"attributes", {{"link", std::string(m.group(4))}}}});
        }
        cursor = m.end();
    }
    if (cursor < text.size()) {
        ops.push_back({{"insert", text.substr(cursor)}});
    }
}

std::string builtInMarkdownToJson(std::string_view markdown) {
    Json ops = Json::array();
    for (const std::string& line : splitLines(markdown)) {
        const LineShape shape = shapeOf(line);
        appendInline(ops, shape.text);
        // Each line gets its own newline op, even the last, so the text "a" ends in one "\n" op
        // and reads back as "a".
        Json newline = {{"insert", "\n"}};
        if (!shape.attributes.empty()) {
            newline["attributes"] = shape.attributes;
        }
        ops.push_back(std::move(newline));
    }
    return Json{{"ops", ops}}.dump();
}

// Runs the same line and link steps as the JSON form and keeps only the inserted text, so markers
// and addresses vanish while link labels stay. Newlines go between lines, not after the last.
std::string builtInMarkdownToPlaintext(std::string_view markdown) {
    std::string out;
    bool first = true;
    for (const std::string& line : splitLines(markdown)) {
        Json ops = Json::array();
        appendInline(ops, shapeOf(line).text);
        if (!first) {
            out += '\n';
        }
        first = false;
        for (const Json& op : ops) {
            out += op["insert"].get<std::string>();
        }
    }
    return out;
}

std::optional<Json> opsOf(std::string_view json) {
    // With exceptions turned off, unreadable JSON yields a discarded value, which is neither
    // object nor array and so ends as nullopt. Both {"ops":[...]} and a bare array are accepted.
    Json decoded = Json::parse(json, nullptr, false);
    if (decoded.is_object() && decoded.contains("ops") && decoded["ops"].is_array()) {
        return decoded["ops"];
    }
    if (decoded.is_array()) {
        return decoded;
    }
    return std::nullopt;
}

std::string prefixFor(const Json& attributes) {
    if (!attributes.is_object()) {
        return {};
    }
    std::string indent;
    if (attributes.contains("indent") && attributes["indent"].is_number_integer()) {
        // Negative indents are raised to 0 before the cast, which would otherwise make them a huge
        // length. Indent 2 gives four spaces; it is written for list lines only.
        indent.assign(static_cast<std::size_t>(std::max(0, attributes["indent"].get<int>())) * 2,
                      ' ');
    }
    if (attributes.contains("list") && attributes["list"].is_string()) {
        const std::string kind = attributes["list"].get<std::string>();
        if (kind == "checked" || kind == "unchecked") {
            const bool cancelled = attributes.value("taskCancelled", false) == true;
            return indent + (cancelled ? "- [-] " : kind == "checked" ? "- [x] " : "- [ ] ");
        }
        // Any other list kind is written as a bullet.
        return indent + "- ";
    }
    if (attributes.contains("header") && attributes["header"].is_number_integer()) {
        return std::string(static_cast<std::size_t>(attributes["header"].get<int>()), '#') + " ";
    }
    return {};
}

// Lines can span several ops and one op can hold several lines, so `current` carries over between
// ops until a newline closes it. Inserts that are not strings are skipped. An empty op list gives
// empty text, not nullopt.
std::optional<std::string> builtInJsonToText(std::string_view json, bool markdown) {
    const std::optional<Json> ops = opsOf(json);
    if (!ops) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string current;
    for (const Json& op : *ops) {
        if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string()) {
            continue;
        }
        const std::string insert = op["insert"].get<std::string>();
        const Json attributes = op.value("attributes", Json::object());
        std::size_t start = 0;
        while (start <= insert.size()) {
            const std::size_t nl = insert.find('\n', start);
            std::string piece = insert.substr(start, nl == std::string::npos ? nl : nl - start);
            // The link is wrapped around each piece, so linked text with a newline inside becomes
            // one link per line. Empty pieces get none.
            if (markdown && !piece.empty() && attributes.is_object() &&
                attributes.contains("link") && attributes["link"].is_string()) {
                const std::string address = attributes["link"].get<std::string>();
                if (address.starts_with(kThoughtLinkPrefix)) {
                    piece = "[[" + piece + "|" + address.substr(kThoughtLinkPrefix.size()) + "]]";
                } else {
                    piece = "[" + piece + "](" + address + ")";
                }
            }
            current += piece;
            if (nl == std::string::npos) {
                break;
            }
            lines.push_back((markdown ? prefixFor(attributes) : std::string()) + current);
            current.clear();
            start = nl + 1;
        }
    }
    // Text after the last newline has no newline op to carry block attributes, so it is added
    // without a marker.
    if (!current.empty()) {
        lines.push_back(current);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i ? "\n" : "") + lines[i];
    }
    return out;
}

BodyFormConverter builtInConverter() {
    return {builtInMarkdownToJson, builtInMarkdownToPlaintext,
            [](std::string_view json) { return builtInJsonToText(json, true); },
            [](std::string_view json) { return builtInJsonToText(json, false); }};
}

BodyFormConverter& converterSlot() {
    // Built on first use. Replacing assigns into this same object, so a reference obtained earlier
    // sees the new converter.
    static BodyFormConverter converter = builtInConverter();
    return converter;
}

}  // namespace

const BodyFormConverter& bodyFormConverter() {
    return converterSlot();
}

void setBodyFormConverter(BodyFormConverter converter) {
    converterSlot() = std::move(converter);
}

StoredBodyForms storedBodyFormsFromMarkdown(std::string_view markdown) {
    StoredBodyForms forms;
    // The markdown is kept exactly as given, even when it is only whitespace.
    forms.body = std::string(markdown);
    if (text::trim(markdown).empty()) {
        forms.bodyFormat = "markdown";
        return forms;
    }
    const BodyFormConverter& converter = bodyFormConverter();
    forms.bodyJson = converter.markdownToJson(markdown);
    forms.bodyFormat = "superdoc";
    forms.bodyPlaintext = converter.markdownToPlaintext(markdown);
    return forms;
}

}  // namespace kestrova::notes
