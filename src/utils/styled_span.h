// A styled text tree as the plain-text fields with markdown styling build it (text runs with a
// style tag, links, inline views), and the rewrite that puts a copy button behind every e-mail
// address. The tree is immutable and shared, so an unchanged subtree is the same object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::utils {

struct InlineSpan;
using InlineSpanPtr = std::shared_ptr<const InlineSpan>;

// An inline view placed in the text flow, centred on the text line.
struct InlineView {
    enum class Kind { emailCopyButton };
    Kind kind = Kind::emailCopyButton;
    std::string address{};  // for emailCopyButton
    double width = 18;
    double height = 18;
    bool operator==(const InlineView&) const = default;
};

struct InlineSpan {
    // A text span; absent text counts as empty. `view` set makes this an inline view instead.
    std::optional<std::string> text{};
    std::string styleTag{};         // how the field renders it (a text tag name); empty: inherited
    bool hasTapRecognizer = false;  // a link or other pressable run
    // New runs leave the mouse cursor to the spans around them.
    bool defersMouseCursor = false;
    std::optional<std::string> semanticsLabel{};
    std::optional<InlineView> view{};
    std::vector<InlineSpanPtr> children{};

    bool isTextSpan() const { return !view.has_value(); }
};

// Puts an 18 x 18 copy button behind every address in plain (non-link) text spans, recursively;
// returns `span` itself when nothing changed.
InlineSpanPtr embedEmailCopyButtons(const InlineSpanPtr& span);

// The text of the tree in order, inline views as U+FFFC (what the field lays out).
std::string plainTextOf(const InlineSpan& span);

}  // namespace kestrova::utils
