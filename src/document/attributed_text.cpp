/*
 * Edits styled text by keeping three things in step: the UTF-16 characters, the attribution spans
 * and the placeholders keyed by offset. Larger edits are built from two steps: slice cuts a piece
 * and shifts its offsets to start at 0, and append shifts them back and joins spans that meet at
 * the seam. Additions go through addAttribution, which keeps the spans of one attribution sorted
 * and apart. Equality and runs build on that form.
 */
#include "document/attributed_text.h"

#include <algorithm>

#include "core/text/utf.h"

namespace kestrova::thought_editor {

namespace {

// Orders by attribution (kind, then value), then by start. operator== compares the span lists
// element by element, so equal styling has to end up in the same order whatever the order of the
// edits.
void sortSpans(std::vector<AttributionSpan>& spans) {
    std::sort(spans.begin(), spans.end(), [](const AttributionSpan& a, const AttributionSpan& b) {
        if (a.attribution != b.attribution) {
            return a.attribution < b.attribution;
        }
        return a.start < b.start;
    });
}

}  // namespace

AttributedText AttributedText::fromUtf8(std::string_view utf8) {
    return AttributedText(text::toUtf16(utf8));
}

std::string AttributedText::toUtf8() const {
    return text::fromUtf16(text);
}

// With bold on [0, 3), adding bold to [3, 5) leaves the single span [0, 5). An end past the text
// is cut to its length, and an empty or reversed range changes nothing.
void AttributedText::addAttribution(const Attribution& a, std::size_t start, std::size_t end) {
    end = std::min(end, text.size());
    if (start >= end) {
        return;
    }
    // Merge with every span of the same attribution that overlaps or touches the new range.
    std::vector<AttributionSpan> kept;
    kept.reserve(spans.size() + 1);
    for (auto& s : spans) {
        // The range grows while the loop runs, yet one pass is enough: spans of one attribution
        // never touch each other, so a span already kept cannot meet the grown range.
        if (s.attribution == a && s.end >= start && s.start <= end) {
            start = std::min(start, s.start);
            end = std::max(end, s.end);
        } else {
            kept.push_back(std::move(s));
        }
    }
    kept.push_back({a, start, end});
    spans = std::move(kept);
    sortSpans(spans);
}

void AttributedText::removeAttribution(const Attribution& a, std::size_t start, std::size_t end) {
    if (start >= end) {
        return;
    }
    std::vector<AttributionSpan> kept;
    for (auto& s : spans) {
        if (s.attribution != a || s.end <= start || s.start >= end) {
            kept.push_back(std::move(s));
            continue;
        }
        // A span may leave a piece on both sides: removing [3, 5) from [0, 10) keeps [0, 3) and
        // [5, 10).
        if (s.start < start) {
            kept.push_back({s.attribution, s.start, start});
        }
        if (s.end > end) {
            kept.push_back({s.attribution, end, s.end});
        }
    }
    spans = std::move(kept);
    sortSpans(spans);
}

AttributedText AttributedText::storedForm() const {
    AttributedText out = *this;
    std::erase_if(out.spans, [](const AttributionSpan& s) {
        return s.attribution.kind == Attribution::Kind::TwinEditorSessionHighlight;
    });
    return out;
}

void AttributedText::removeKind(Attribution::Kind kind, std::size_t start, std::size_t end) {
    // The distinct attributions are copied first, because removeAttribution rebuilds the span list
    // and would invalidate a loop over it.
    std::vector<Attribution> found;
    for (const auto& s : spans) {
        if (s.attribution.kind == kind &&
            std::find(found.begin(), found.end(), s.attribution) == found.end()) {
            found.push_back(s.attribution);
        }
    }
    for (const auto& a : found) {
        removeAttribution(a, start, end);
    }
}

std::vector<Attribution> AttributedText::attributionsAt(std::size_t offset) const {
    std::vector<Attribution> out;
    for (const auto& s : spans) {
        // The end is exclusive: a span [0, 3) covers offset 2 but not offset 3.
        if (s.start <= offset && offset < s.end) {
            out.push_back(s.attribution);
        }
    }
    return out;
}

bool AttributedText::hasAttributionAt(const Attribution& a, std::size_t offset) const {
    for (const auto& s : spans) {
        if (s.attribution == a && s.start <= offset && offset < s.end) {
            return true;
        }
    }
    return false;
}

void AttributedText::append(const AttributedText& other) {
    const std::size_t base = text.size();
    // The characters go in before the spans, since addAttribution cuts every range to the current
    // text length.
    text += other.text;
    for (const auto& [offset, p] : other.placeholders) {
        placeholders[base + offset] = p;
    }
    for (const auto& s : other.spans) {
        // Joining happens here: bold "ab" followed by bold "cd" gives one span [0, 4), not two
        // that touch.
        addAttribution(s.attribution, base + s.start, base + s.end);
    }
}

void AttributedText::appendPlain(std::u16string_view chars,
                                 const std::vector<Attribution>& attributions) {
    const std::size_t base = text.size();
    text += chars;
    for (const auto& a : attributions) {
        addAttribution(a, base, text.size());
    }
}

void AttributedText::appendPlaceholder(InlinePlaceholder placeholder,
                                       const std::vector<Attribution>& attributions) {
    const std::size_t base = text.size();
    text.push_back(kPlaceholderChar);
    // The map key is the offset of the U+FFFC just added; the two must always agree.
    placeholders[base] = std::move(placeholder);
    for (const auto& a : attributions) {
        addAttribution(a, base, base + 1);
    }
}

AttributedText AttributedText::slice(std::size_t start, std::size_t end) const {
    end = std::min(end, text.size());
    start = std::min(start, end);
    AttributedText out(text.substr(start, end - start));
    for (const auto& [offset, p] : placeholders) {
        if (offset >= start && offset < end) {
            out.placeholders[offset - start] = p;
        }
    }
    for (const auto& s : spans) {
        const std::size_t a = std::max(s.start, start);
        const std::size_t b = std::min(s.end, end);
        // Spans are clipped, then shifted: slice(2, 6) turns a span [1, 4) into [0, 2). One that
        // only touches the range is dropped.
        if (a < b) {
            out.spans.push_back({s.attribution, a - start, b - start});
        }
    }
    sortSpans(out.spans);
    return out;
}

// Inserted text does not take on the styles around it: plain "X" put at 2 in bold "abcd" leaves
// bold on [0, 2) and [3, 5).
AttributedText AttributedText::inserted(std::size_t at, const AttributedText& other) const {
    at = std::min(at, text.size());
    AttributedText out = slice(0, at);
    out.append(other);
    out.append(slice(at, text.size()));
    return out;
}

AttributedText AttributedText::removed(std::size_t start, std::size_t end) const {
    end = std::min(end, text.size());
    // A reversed range collapses to an empty one, so nothing is removed.
    start = std::min(start, end);
    AttributedText out = slice(0, start);
    out.append(slice(end, text.size()));
    return out;
}

std::vector<AttributedText::Run> AttributedText::runs() const {
    // Styles can change only where a span starts or ends, so the attributions at the first unit of
    // a piece hold for all of it. For six characters with bold [0, 4) and italics [2, 6), the cuts
    // 0, 2, 4, 6 give three runs. Empty text has the single cut 0 and gives no run.
    std::vector<std::size_t> cuts{0, text.size()};
    for (const auto& s : spans) {
        cuts.push_back(s.start);
        cuts.push_back(s.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Run> out;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::size_t a = cuts[i];
        const std::size_t b = std::min(cuts[i + 1], text.size());
        if (a >= b) {
            continue;
        }
        auto attrs = attributionsAt(a);
        std::sort(attrs.begin(), attrs.end());
        // A cut that changes no style, as between two touching spans of one attribution, must not
        // split a run.
        if (!out.empty() && out.back().attributions == attrs && out.back().end == a) {
            out.back().end = b;
        } else {
            out.push_back({a, b, std::move(attrs)});
        }
    }
    return out;
}

bool operator==(const AttributedText& a, const AttributedText& b) {
    return a.text == b.text && a.spans == b.spans && a.placeholders == b.placeholders;
}

}  // namespace kestrova::thought_editor
