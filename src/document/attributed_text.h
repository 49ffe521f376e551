// Styled text of one editor block: the characters (UTF-16, the unit of every offset the editor
// stores), attribution spans over them, and inline placeholders that each occupy one U+FFFC.
// Values are plain and copyable; every edit returns or builds a new value.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::thought_editor {

inline constexpr char16_t kPlaceholderChar = u'\uFFFC';

// One inline style. `value` carries the link address, the script ("super"/"sub"), the font,
// the size, or the colour ("#rrggbb"); it is empty for the plain styles.
// TwinEditorSessionHighlight marks text a companion view (the twin editor) inserted during this
// session: a constant with no value, so all instances are equal. It is drawn but never stored.
struct Attribution {
    enum class Kind {
        Bold,
        Italics,
        Underline,
        Strikethrough,
        Code,
        Link,
        Script,
        Font,
        Size,
        Color,
        Background,
        TwinEditorSessionHighlight
    };
    Kind kind = Kind::Bold;
    std::string value;

    static Attribution bold() { return {Kind::Bold, {}}; }
    static Attribution italics() { return {Kind::Italics, {}}; }
    static Attribution underline() { return {Kind::Underline, {}}; }
    static Attribution strikethrough() { return {Kind::Strikethrough, {}}; }
    static Attribution code() { return {Kind::Code, {}}; }
    static Attribution link(std::string url) { return {Kind::Link, std::move(url)}; }
    static Attribution twinEditorSessionHighlight() {
        return {Kind::TwinEditorSessionHighlight, {}};
    }

    friend bool operator==(const Attribution&, const Attribution&) = default;
    friend auto operator<=>(const Attribution&, const Attribution&) = default;
};

// [start, end) in UTF-16 units.
struct AttributionSpan {
    Attribution attribution;
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const AttributionSpan&, const AttributionSpan&) = default;
};

// TeX inside a text; `tex` has no delimiters.
struct MathPlaceholder {
    std::string tex;
    bool isDisplay = false;
    friend bool operator==(const MathPlaceholder&, const MathPlaceholder&) = default;
};

// A placeholder kind this version does not draw (kept so it is never lost).
struct OpaquePlaceholder {
    std::string kind;
    friend bool operator==(const OpaquePlaceholder&, const OpaquePlaceholder&) = default;
};

using InlinePlaceholder = std::variant<MathPlaceholder, OpaquePlaceholder>;

// The characters plus their styles. `text` holds U+FFFC at every placeholder offset.
struct AttributedText {
    std::u16string text;
    std::vector<AttributionSpan> spans;  // per attribution: sorted, not overlapping, not touching
    std::map<std::size_t, InlinePlaceholder> placeholders;

    AttributedText() = default;
    explicit AttributedText(std::u16string t) : text(std::move(t)) {}
    static AttributedText fromUtf8(std::string_view utf8);

    std::size_t length() const { return text.size(); }
    bool empty() const { return text.empty(); }
    // The text with placeholders (each as U+FFFC), as UTF-8.
    std::string toUtf8() const;

    void addAttribution(const Attribution& a, std::size_t start, std::size_t end);
    void removeAttribution(const Attribution& a, std::size_t start, std::size_t end);
    // Removes every span of attributions of this kind (any value) in the range.
    void removeKind(Attribution::Kind kind, std::size_t start, std::size_t end);
    // The text as a stored body holds it: without the marks that live only in this session
    // (the twin-session highlight), so runs split only where a stored style changes.
    AttributedText storedForm() const;
    std::vector<Attribution> attributionsAt(std::size_t offset) const;
    bool hasAttributionAt(const Attribution& a, std::size_t offset) const;

    void append(const AttributedText& other);
    void appendPlain(std::u16string_view chars, const std::vector<Attribution>& attributions = {});
    void appendPlaceholder(InlinePlaceholder placeholder,
                           const std::vector<Attribution>& attributions = {});
    AttributedText slice(std::size_t start, std::size_t end) const;
    AttributedText inserted(std::size_t at, const AttributedText& other) const;
    AttributedText removed(std::size_t start, std::size_t end) const;

    // Maximal runs of characters that share one set of attributions.
    struct Run {
        std::size_t start = 0;
        std::size_t end = 0;
        std::vector<Attribution> attributions;  // sorted
    };
    std::vector<Run> runs() const;

    friend bool operator==(const AttributedText& a, const AttributedText& b);
};

}  // namespace kestrova::thought_editor
