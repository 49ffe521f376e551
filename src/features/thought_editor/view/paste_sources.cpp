/*
 * Maps the clipboard's offered target names to an ordered list of sources, each added at most once
 * however many targets match it. An empty list means that nothing offered can be pasted.
 */
#include "features/thought_editor/view/paste_sources.h"

#include <glib.h>

#include <algorithm>

#include "core/text/case.h"
#include "document/editor_clipboard.h"

namespace kestrova::thought_editor::view {

namespace {

// Compared in lower case, so UTF8_STRING matches. The prefix test includes the semicolon:
// "text/plain;charset=utf-8" is text, "text/plainer" is not.
bool isTextTarget(const std::string& target) {
    const std::string t = text::toLower(target);
    return t == "utf8_string" || t == "string" || t == "text" || t == "compound_text" ||
           t == "text/plain" || t.starts_with("text/plain;");
}

bool isFileTarget(const std::string& target) {
    const std::string t = text::toLower(target);
    return t.starts_with("image/") || t == "text/uri-list";
}

}  // namespace

std::vector<PasteSource> pasteSourcesFor(const std::vector<std::string>& targets, bool plainOnly,
                                         bool takesFiles) {
    const auto offered = [&](auto&& test) {
        return std::any_of(targets.begin(), targets.end(), test);
    };
    std::vector<PasteSource> out;
    if (!plainOnly) {
        // The app's own format must match exactly, case included, unlike the other targets.
        if (offered([](const std::string& t) { return t == kEditorFragmentFormat; })) {
            out.push_back(PasteSource::fragment);
        }
        if (offered([](const std::string& t) { return text::toLower(t) == "text/html"; })) {
            out.push_back(PasteSource::html);
        }
        if (takesFiles && offered(isFileTarget)) {
            out.push_back(PasteSource::files);
        }
    }
    if (offered(isTextTarget)) {
        out.push_back(PasteSource::text);
    }
    return out;
}

// The length is passed because a string_view need not end in a NUL. Empty text passes.
bool isPastableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos &&
           g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace kestrova::thought_editor::view
