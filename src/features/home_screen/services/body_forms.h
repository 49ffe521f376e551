// The three stored forms of a note body (markdown, body JSON, plain text) made from one markdown
// text. The editor's document converter plugs in through BodyFormConverter; until it is set the
// data layer uses a line-based converter of its own that knows paragraphs, headings, bullets and
// checklist lines, which is all that captures, welcome notes and merges produce.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::notes {

struct StoredBodyForms {
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyFormat;  // "superdoc" when the JSON leads, "markdown" when there is none
    std::string bodyPlaintext;
};

struct BodyFormConverter {
    // Markdown to {"ops":[...]} text.
    std::function<std::string(std::string_view markdown)> markdownToJson;
    // Markdown to plain text.
    std::function<std::string(std::string_view markdown)> markdownToPlaintext;
    // Body JSON to markdown; nullopt when the JSON cannot be read.
    std::function<std::optional<std::string>(std::string_view json)> jsonToMarkdown;
    // Body JSON to plain text; nullopt when the JSON cannot be read.
    std::function<std::optional<std::string>(std::string_view json)> jsonToPlaintext;
};

// The converter in use (the built-in one unless replaced). Main thread.
const BodyFormConverter& bodyFormConverter();
void setBodyFormConverter(BodyFormConverter converter);

// A blank body gives "markdown", no JSON and empty plain text; any other gives "superdoc".
StoredBodyForms storedBodyFormsFromMarkdown(std::string_view markdown);

}  // namespace kestrova::notes
