/*
 * Computes the link panel's state, row texts, position and resulting block text, leaving drawing
 * and database access to callers. Row indices are the shared convention: when createTitle is set
 * it takes row 0 and shifts the notes down by one, which rowCount, noteAt and the highlight
 * methods all account for. Once a row is chosen, wikiLinkTargetText feeds wikiLinkAddress, whose
 * result can be passed as the address to replaceWikiLinkTrigger.
 */
#include "features/thought_editor/state/wiki_link_panel.h"

#include <algorithm>
#include <set>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::thought_editor {
namespace {

std::string trimmed(const std::optional<std::string>& text) {
    return text ? std::string(text::trim(*text)) : std::string();
}

}  // namespace

int WikiLinkPanelModel::rowCount() const {
    return static_cast<int>(results.size()) + (createTitle ? 1 : 0);
}

const db::Thought* WikiLinkPanelModel::noteAt(int index) const {
    // With a create row, index 0 becomes -1 and yields null, and index 1 becomes results[0]. The
    // returned pointer points into results, so changing that vector can invalidate it.
    const int at = index - (createTitle ? 1 : 0);
    if (at < 0 || at >= static_cast<int>(results.size())) {
        return nullptr;
    }
    return &results[static_cast<std::size_t>(at)];
}

void WikiLinkPanelModel::moveHighlight(int step) {
    const int count = rowCount();
    if (count == 0) {
        return;
    }
    // The remainder of a negative number is negative in C++, hence the added count: from row 0
    // with step -1 and 3 rows, -1 + 3 gives row 2.
    highlight = ((highlight + step) % count + count) % count;
    highlightMoved = true;
}

void WikiLinkPanelModel::highlightBestRow() {
    if (!highlightMoved) {
        // Row 1 is the first note when a create row sits above it. With no notes, or no create
        // row, the best row is 0.
        highlight = createTitle && !results.empty() ? 1 : 0;
    }
    clampHighlight();
}

void WikiLinkPanelModel::resetHighlight() {
    highlight = 0;
    highlightMoved = false;
}

void WikiLinkPanelModel::clampHighlight() {
    const int count = rowCount();
    // The empty case is handled apart because std::clamp is undefined when its upper bound, here
    // -1, is below its lower one.
    highlight = count == 0 ? 0 : std::clamp(highlight, 0, count - 1);
}

void WikiLinkPanelModel::dropSourceNotes() {
    std::erase_if(results, [](const db::Thought& note) { return note.insightId.has_value(); });
    // Removing notes shifts the later rows, so the old index could point at a different note.
    highlight = 0;
}

void WikiLinkPanelModel::clear() {
    *this = WikiLinkPanelModel{};
}

std::optional<std::string> wikiLinkCreateTitle(const std::string& query,
                                               const std::vector<db::Thought>& results,
                                               const std::string& openNoteTitle) {
    const std::string wanted(text::trim(query));
    if (wanted.empty()) {
        return std::nullopt;
    }
    auto same = [&](std::string_view title) {
        title = text::trim(title);
        return !title.empty() && text::equalsIgnoreCase(title, wanted);
    };
    if (same(openNoteTitle)) {
        return std::nullopt;
    }
    for (const auto& note : results) {
        // The string made by value_or lives until this call ends, so the view that same() takes of
        // it stays valid.
        if (same(note.title.value_or(""))) {
            return std::nullopt;
        }
    }
    return wanted;
}

void setRecentAndRecommended(WikiLinkPanelModel& model, const std::vector<db::Thought>& recent,
                             const std::vector<db::Thought>& recommended) {
    // Only the list and its sources are rebuilt; createTitle, insightTitles and the highlight keep
    // their values.
    model.results.clear();
    model.sources.clear();
    std::set<std::int64_t> seen;
    for (const auto* list : {&recent, &recommended}) {
        const auto source = list == &recent ? WikiLinkSuggestionSource::recent
                                            : WikiLinkSuggestionSource::recommended;
        for (const auto& note : *list) {
            // The limit spans both lists and recent notes fill it first: 3 recent and 7
            // recommended notes with one in common give 3 + 5 rows, and the last recommended note
            // is left out.
            if (model.results.size() >= WikiLinkPanelModel::kMaxResults) {
                return;
            }
            // A note in both lists fails the second insert, so it keeps its first place and the
            // recent source.
            if (seen.insert(note.id).second) {
                model.results.push_back(note);
                model.sources[note.id] = source;
            }
        }
    }
}

std::string wikiLinkRowTitle(const db::Thought& note) {
    std::string title = trimmed(note.title);
    return title.empty() ? "Untitled" : title;
}

std::optional<std::string> wikiLinkSourceLine(const db::Thought& note,
                                              const std::map<std::int64_t, std::string>& titles) {
    if (!note.insightId) {
        return std::nullopt;
    }
    // The map is keyed by the note's id, not by insightId. A missing entry and a blank title both
    // end in the fallback text.
    const auto found = titles.find(note.id);
    std::string title = found == titles.end() ? "" : std::string(text::trim(found->second));
    return "Source of " + (title.empty() ? std::string("Untitled insight") : title);
}

std::optional<std::string> wikiLinkPreviewLine(const db::Thought& note) {
    std::string text = trimmed(note.preview);
    // A saved note's preview is its title's first line: the row shows the title already, so the
    // body says more.
    const std::string title = trimmed(note.title);
    // For the title "Milk\nEggs" and the preview "Milk" the preview is dropped and the body is
    // used. Without a newline, find returns npos and substr takes the whole title.
    if (!text.empty() && text == std::string(text::trim(title.substr(0, title.find('\n'))))) {
        text.clear();
    }
    // The plain text, not the stored Markdown: "**milk**" reads as milk, as in the note.
    if (text.empty()) {
        text = std::string(text::trim(note.bodyPlaintext));
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::string wikiLinkSourceBadge(WikiLinkSuggestionSource source) {
    return source == WikiLinkSuggestionSource::recommended ? "Recommended" : "Recently edited";
}

std::string wikiLinkTargetText(const db::Thought& note) {
    std::string syncId = trimmed(note.syncId);
    return syncId.empty() ? std::to_string(note.id) : syncId;
}

std::string wikiLinkAddress(const std::string& targetText) {
    return "kestrova://thought/" + targetText;
}

// Example: y 700, height 800, 3 rows and no inset. Wanted is 3 * 62 + 44 = 230, the space below is
// 64 and above 664, so the panel goes above with its top at 700 - 24 - 230 = 446.
std::optional<WikiLinkPanelPlacement> placeWikiLinkPanel(double x, double y, double width,
                                                         double height, int rows, double topInset) {
    const double topLimit = std::max(0.0, topInset) + 12;
    const double bottomLimit = height;
    const double spaceBelow = std::max(0.0, bottomLimit - 12 - y - 24);
    const double spaceAbove = std::max(0.0, y - topLimit - 24);
    const double wanted = std::clamp(rows * 62.0 + 44, 96.0, 420.0);
    // Below is preferred: the panel goes above only when it doesn't fit below and there is more
    // room above. If neither side fits it, the roomier one is used and the height shrinks to
    // match.
    const bool above = spaceBelow < wanted && spaceBelow < spaceAbove;
    const double available = above ? spaceAbove : spaceBelow;
    if (available < 48) {
        return std::nullopt;
    }
    WikiLinkPanelPlacement out;
    out.above = above;
    out.height = std::min(wanted, available);
    out.width = std::min(width - 24, 380.0);
    out.top = above ? std::max(topLimit, y - 24 - out.height)
                    : std::min(y + 24, bottomLimit - 12 - out.height);
    // Centred on x, then held off the right edge, then the left. The left margin is applied last,
    // so it wins: x 100 with a width of 380 would give -90 and becomes 12.
    out.left = std::max(12.0, std::min(x - out.width / 2, width - 12 - out.width));
    return out;
}

std::optional<WikiLinkReplacement> replaceWikiLinkTrigger(const AttributedText& text,
                                                          std::size_t caret,
                                                          const WikiLinkTrigger& trigger,
                                                          const std::string& label,
                                                          const std::string& address) {
    // Offsets count UTF-16 units, so the query is converted before it is measured: with start 4
    // and query "ab" the caret must be 8. A mismatch means the text or caret moved on since the
    // trigger was found.
    const std::u16string query = text::toUtf16(trigger.query);
    if (label.empty() || caret > text.length() || trigger.start + 2 + query.size() != caret ||
        text.text.compare(trigger.start, 2, u"[[") != 0 ||
        text.text.compare(trigger.start + 2, query.size(), query) != 0) {
        return std::nullopt;
    }
    // Styles other than links that cover every character of "[[query" carry over to the label.
    std::vector<Attribution> kept;
    // A style covering the whole range must also cover its first character, so only those found at
    // the start are candidates.
    for (const auto& a : text.attributionsAt(trigger.start)) {
        if (a.kind == Attribution::Kind::Link) {
            continue;
        }
        bool everywhere = true;
        for (std::size_t i = trigger.start; i < caret && everywhere; ++i) {
            everywhere = text.hasAttributionAt(a, i);
        }
        if (everywhere) {
            kept.push_back(a);
        }
    }
    AttributedText styled;
    styled.appendPlain(text::toUtf16(label), kept);
    // Added over the whole label after the kept styles; old links were skipped above so that this
    // is the label's only link.
    styled.addAttribution(Attribution::link(address), 0, styled.length());
    std::size_t end = caret;
    // At the end of the text this compares an empty rest, which differs from the brackets, so
    // nothing more is removed.
    if (text.text.compare(caret, 2, u"]]") == 0) {
        end += 2;  // the closing brackets go with the trigger
    }
    WikiLinkReplacement out;
    // The removal begins at trigger.start, so that offset is still right for the insertion. With
    // start 4 and a 5-unit label the new caret is 9.
    out.text = text.removed(trigger.start, end).inserted(trigger.start, styled);
    out.caret = trigger.start + styled.length();
    return out;
}

}  // namespace kestrova::thought_editor
