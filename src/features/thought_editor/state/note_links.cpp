/*
 * Reads and completes addresses with GLib's URI parser, names the sources behind citations, and
 * keeps the history of notes opened in place. The address functions return none on input they
 * can't use. NoteNavigationStacks only moves ids between its two stacks: the caller passes in the
 * note on show and must itself open the id it gets back, or the stacks no longer match the screen.
 */
#include "features/thought_editor/state/note_links.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/text/whitespace.h"

namespace kestrova::thought_editor {
namespace {

struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

// A row id, or a sync id in its 8-4-4-4-12 hexadecimal form.
bool isNoteIdentity(std::string_view text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !g_ascii_isxdigit(text[i])) {
            return false;
        }
    }
    return true;
}

UriPtr parse(const std::string& text) {
    return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
}

// The whole text must be a number that fits an int: "12" gives 12, while "12a", empty text and an
// overflowing value give none. from_chars takes a leading minus but no plus or space.
std::optional<int> asInt(std::string_view text) {
    int n = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return n;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(g_ascii_tolower(c));
    }
    return out;
}

}  // namespace

std::optional<int> citationIndexFromUri(std::string_view uri) {
    const std::string text(uri);
    if (auto parsed = parse(text)) {
        const std::string scheme = lower(g_uri_get_scheme(parsed.get()));
        const char* host = g_uri_get_host(parsed.get());
        std::string_view path = g_uri_get_path(parsed.get());
        if (scheme == "kestro-citation") {
            if (host != nullptr && *host != '\0') {
                if (auto n = asInt(host)) {
                    return n;
                }
            }
            if (path.starts_with('/')) {
                path.remove_prefix(1);
            }
            return asInt(path);
        }
        if ((scheme == "http" || scheme == "https") && host != nullptr &&
            lower(host) == "kestro-citation") {
            if (const int port = g_uri_get_port(parsed.get()); port > 0) {
                return port;
            }
            while (path.starts_with('/')) {
                path.remove_prefix(1);
            }
            if (!path.empty()) {
                return asInt(path.substr(0, path.find('/')));
            }
        }
    }
    // Catches port forms that gave no number above, such as 70000, which GLib refuses as a port
    // beyond 65535.
    constexpr std::string_view kPortForm = "https://kestro-citation:";
    if (text.starts_with(kPortForm)) {
        return asInt(std::string_view(text).substr(kPortForm.size()));
    }
    return std::nullopt;
}

std::string citationSourceTitle(const db::Thought& source) {
    const std::string title(text::trim(source.title.value_or("")));
    if (!title.empty()) {
        return title;
    }
    for (const std::string* body : {&source.bodyPlaintext, &source.body}) {
        const std::string_view trimmed = text::trim(*body);
        // `from` may equal the size, so empty text still gets one pass. With no newline left,
        // `end` is clamped to the size and the step to end + 1 ends the loop.
        for (std::size_t from = 0; from <= trimmed.size();) {
            const std::size_t end = std::min(trimmed.find('\n', from), trimmed.size());
            const std::string_view line = text::trim(trimmed.substr(from, end - from));
            if (!line.empty()) {
                return std::string(line);
            }
            from = end + 1;
        }
    }
    return "Untitled source";
}

std::optional<std::string> normalizeWebAddress(std::string_view text) {
    std::string trimmed(text::trim(text));
    if (trimmed.empty()) {
        return std::nullopt;
    }
    if (trimmed.find("://") == std::string::npos) {
        trimmed = "https://" + trimmed;
    }
    auto parsed = parse(trimmed);
    if (!parsed) {
        return std::nullopt;
    }
    const std::string scheme = lower(g_uri_get_scheme(parsed.get()));
    const char* host = g_uri_get_host(parsed.get());
    if ((scheme != "http" && scheme != "https") || host == nullptr || *host == '\0') {
        return std::nullopt;
    }
    // g_uri_to_string hands over a newly allocated string, so it is copied and then released with
    // g_free.
    char* out = g_uri_to_string(parsed.get());
    std::string result(out);
    g_free(out);
    return result;
}

// A new step drops the forward history, as in a browser. After 1 to 2 to 3, back(3) returns 2 and
// leaves back [1] and forward [3]; navigate(2, 5) then gives back [1, 2] and an empty forward.
bool NoteNavigationStacks::navigate(std::int64_t current, std::int64_t target) {
    if (current == target) {
        return false;
    }
    back_.push_back(current);
    forward_.clear();
    return true;
}

std::optional<std::int64_t> NoteNavigationStacks::back(std::int64_t current) {
    if (back_.empty()) {
        return std::nullopt;
    }
    const std::int64_t id = back_.back();
    back_.pop_back();
    forward_.push_back(current);
    return id;
}

std::optional<std::int64_t> NoteNavigationStacks::forward(std::int64_t current) {
    if (forward_.empty()) {
        return std::nullopt;
    }
    const std::int64_t id = forward_.back();
    forward_.pop_back();
    back_.push_back(current);
    return id;
}

void NoteNavigationStacks::clear() {
    back_.clear();
    forward_.clear();
}

std::string unresolvedNoteLinkMessage(std::string_view target) {
    const std::string trimmed(text::trim(target));
    if (isNoteIdentity(trimmed)) {
        return "No thought found for \"" + trimmed + "\"";
    }
    return "No thought titled \"" + trimmed + "\" yet";
}

}  // namespace kestrova::thought_editor
