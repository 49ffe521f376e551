/*
 * Rewrites a shared span tree so that a button view follows each address found in a text span
 * without a tap recognizer, and reads a tree back as plain text. The rewrite visits the children
 * before it rebuilds their parent, and compares pointers to learn whether a branch changed. A
 * changed span is replaced by a new one, while its untouched children are shared with the old
 * tree.
 */
#include "utils/styled_span.h"

#include "utils/email_addresses.h"

namespace kestrova::utils {

InlineSpanPtr embedEmailCopyButtons(const InlineSpanPtr& span) {
    if (!span || !span->isTextSpan()) {
        return span;
    }
    // Links keep their own text untouched: a button inside a pressable run would fight its tap.
    std::vector<EmailAddressMatch> found;
    const std::string ownText = span->text.value_or("");
    if (!span->hasTapRecognizer) {
        found = findEmailAddresses(ownText);
    }

    bool childChanged = false;
    std::vector<InlineSpanPtr> children;
    children.reserve(span->children.size());
    for (const InlineSpanPtr& child : span->children) {
        InlineSpanPtr rewritten =
            child && child->isTextSpan() ? embedEmailCopyButtons(child) : child;
        childChanged = childChanged || rewritten != child;
        children.push_back(std::move(rewritten));
    }
    if (found.empty() && !childChanged) {
        return span;
    }

    std::vector<InlineSpanPtr> rebuilt;
    std::size_t from = 0;
    for (const EmailAddressMatch& match : found) {
        auto run = std::make_shared<InlineSpan>();
        run->text = ownText.substr(from, match.end - from);
        run->defersMouseCursor = true;
        rebuilt.push_back(std::move(run));
        auto button = std::make_shared<InlineSpan>();
        button->view = InlineView{InlineView::Kind::emailCopyButton, match.address, 18, 18};
        rebuilt.push_back(std::move(button));
        from = match.end;
    }
    if (found.empty()) {
        // Only children changed: the own text stays where it was.
        if (span->text && !span->text->empty()) {
            auto run = std::make_shared<InlineSpan>();
            run->text = ownText;
            run->defersMouseCursor = true;
            rebuilt.push_back(std::move(run));
        }
    } else if (from < ownText.size()) {
        auto run = std::make_shared<InlineSpan>();
        run->text = ownText.substr(from);
        run->defersMouseCursor = true;
        rebuilt.push_back(std::move(run));
    }
    // A span's own text comes before its children, so the children follow the new runs.
    for (InlineSpanPtr& child : children) {
        rebuilt.push_back(std::move(child));
    }

    // The own text now lives in the child runs, so text stays unset here; setting it as well would
    // show it twice.
    auto result = std::make_shared<InlineSpan>();
    result->styleTag = span->styleTag;
    result->hasTapRecognizer = span->hasTapRecognizer;
    result->semanticsLabel = span->semanticsLabel;
    result->children = std::move(rebuilt);
    return result;
}

std::string plainTextOf(const InlineSpan& span) {
    if (!span.isTextSpan()) {
        return "\xEF\xBF\xBC";
    }
    std::string out = span.text.value_or("");
    for (const InlineSpanPtr& child : span.children) {
        if (child) {
            out += plainTextOf(*child);
        }
    }
    return out;
}

}  // namespace kestrova::utils
