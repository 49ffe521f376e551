/*
 * Converts note bodies between markdown, body JSON and plain text, with the editor's Document as
 * the middle step. A single process-wide converter holds these conversions as replaceable
 * functions, and storedBodyFormsFromMarkdown calls whichever is installed. Reading JSON can fail
 * and then gives nullopt.
 */
#include "notes/services/body_forms.h"

#include <nlohmann/json.hpp>

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"

namespace kestrova::notes {

namespace {

namespace editor = thought_editor;

// documentFromJson turns anything unreadable into an empty paragraph; callers here must tell
// that apart from a readable empty body, so they never overwrite a body they could not read.
std::optional<editor::Document> readableDocument(std::string_view json) {
    // Tested on the raw text before parsing, so input nested too deeply is turned away before a
    // JSON tree is built.
    if (!editor::jsonNestingWithinLimit(json)) {
        return std::nullopt;
    }
    const auto decoded = readJsonOrDiscarded<nlohmann::ordered_json>(json);
    // A bare value such as 42 or null is valid JSON but no body, so it counts as unreadable.
    if (decoded.is_discarded() || !(decoded.is_object() || decoded.is_array())) {
        return std::nullopt;
    }
    try {
        return editor::documentFromDeltaJson(decoded, std::nullopt);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

BodyFormConverter& converterSlot() {
    // Created on the first call, so no other static object can meet it before it is built.
    static BodyFormConverter converter = editorBodyFormConverter();
    return converter;
}

}  // namespace

BodyFormConverter editorBodyFormConverter() {
    BodyFormConverter converter;
    converter.markdownToJson = [](std::string_view markdown) {
        return editor::documentToJson(editor::markdownToDocument(markdown));
    };
    converter.markdownToPlaintext = [](std::string_view markdown) {
        return editor::documentToPlaintext(editor::markdownToDocument(markdown));
    };
    converter.markdownToForms = [](std::string_view markdown) {
        // Both forms come from this one document, which saves a second parse of the markdown.
        const editor::Document document = editor::markdownToDocument(markdown);
        return MarkdownForms{editor::documentToJson(document),
                             editor::documentToPlaintext(document)};
    };
    converter.jsonToMarkdown = [](std::string_view json) -> std::optional<std::string> {
        auto document = readableDocument(json);
        // nullopt means unreadable; a readable body without text still yields a string, and
        // callers must keep the two apart.
        if (!document) {
            return std::nullopt;
        }
        return editor::documentToMarkdown(*document);
    };
    converter.jsonToPlaintext = [](std::string_view json) -> std::optional<std::string> {
        auto document = readableDocument(json);
        if (!document) {
            return std::nullopt;
        }
        return editor::documentToPlaintext(*document);
    };
    return converter;
}

MarkdownForms BodyFormConverter::formsOf(std::string_view markdown) const {
    if (markdownToForms) {
        return markdownToForms(markdown);
    }
    // Reached by converters that fill only the single conversions. Both must be set, since calling
    // an empty std::function throws.
    return {markdownToJson(markdown), markdownToPlaintext(markdown)};
}

const BodyFormConverter& bodyFormConverter() {
    return converterSlot();
}

void setBodyFormConverter(BodyFormConverter converter) {
    // Assigns into the same object, so references obtained earlier from bodyFormConverter see the
    // new functions too.
    converterSlot() = std::move(converter);
}

StoredBodyForms storedBodyFormsFromMarkdown(std::string_view markdown) {
    StoredBodyForms forms;
    forms.body = std::string(markdown);
    // Only the test trims: a body of two spaces and a newline is stored unchanged, with bodyJson
    // left empty.
    if (text::trim(markdown).empty()) {
        forms.bodyFormat = "markdown";
        return forms;
    }
    // The derived forms are made from the untrimmed markdown, the same text kept in body.
    MarkdownForms derived = bodyFormConverter().formsOf(markdown);
    forms.bodyJson = std::move(derived.json);
    forms.bodyFormat = "superdoc";
    forms.bodyPlaintext = std::move(derived.plaintext);
    return forms;
}

}  // namespace kestrova::notes
