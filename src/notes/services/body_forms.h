// The three stored forms of a note body (markdown, body JSON, plain text) made from one markdown
// text. They come from the editor's document conversions, so a body the data layer writes reads
// back in the editor exactly as the editor itself would have stored it. Tests may swap the
// converter through setBodyFormConverter.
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

struct MarkdownForms {
    std::string json;
    std::string plaintext;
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
    // Markdown to both of its derived forms from one reading (optional: when empty, the two
    // conversions above are used).
    std::function<MarkdownForms(std::string_view markdown)> markdownToForms;

    MarkdownForms formsOf(std::string_view markdown) const;
};

// The editor's conversions as a BodyFormConverter.
BodyFormConverter editorBodyFormConverter();

// The converter in use (the editor's unless replaced). Main thread; a copy may be handed to
// a worker, the conversions hold no state.
const BodyFormConverter& bodyFormConverter();
void setBodyFormConverter(BodyFormConverter converter);

// A blank body gives "markdown", no JSON and empty plain text; any other gives "superdoc".
StoredBodyForms storedBodyFormsFromMarkdown(std::string_view markdown);

}  // namespace kestrova::notes
