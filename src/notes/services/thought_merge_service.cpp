/*
 * Merges note texts as lists of lines. The strict path diffs local and remote against base into
 * ordered replacements of base line ranges, then walks both lists with one cursor over base and
 * gives up where overlapping changes disagree. The keeping-both path uses no diff: it compares
 * lines by a whitespace-normalized form and adds the remote ones that local lacks, as markdown
 * text or, when either side has a rich body, as blocks behind the local document. Nothing is
 * stored between calls.
 */
#include "notes/services/thought_merge_service.h"

#include <algorithm>
#include <set>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"

namespace kestrova::notes {

namespace {

// Replaces the base lines from `start` up to but not including `end` with `lines`. Equal positions
// insert in front of base line `start`; empty `lines` delete. Both sides count positions in base,
// which is what makes their changes comparable.
struct LineChange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<std::string> lines;
    bool isInsertion() const { return start == end; }
};

using Lines = std::vector<std::string>;

// The break goes between lines and not after the last, so this undoes splitMergeLines for text
// with "\n" breaks: "a\n" splits into "a" and "", and joins back to "a\n". No lines and one empty
// line both give an empty text.
std::string joinLines(const Lines& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        out += lines[i];
    }
    return out;
}

// nullopt when the table would be larger than the cap.
std::optional<std::vector<LineChange>> diffLines(const Lines& base, const Lines& other) {
    const std::size_t n = base.size();
    const std::size_t m = other.size();
    // Dividing the cap avoids a product that could overflow, and it runs before the table is
    // allocated. With m = 2000 the quotient is 2000000 / 2001 = 999, so a base of 998 lines passes
    // and one of 999 does not.
    if ((n + 1) > ThoughtMergeService::kMaxDiffCells / (m + 1)) {
        return std::nullopt;
    }
    const std::size_t width = m + 1;
    std::vector<std::uint32_t> table((n + 1) * width, 0);
    auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return table[i * width + j];
    };
    // cell(i, j) becomes the length of the longest common subsequence of the first i base lines
    // and the first j other lines. Row 0 and column 0 stay zero as a border, so i - 1 and j - 1
    // stay in range.
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            cell(i, j) = base[i - 1] == other[j - 1] ? cell(i - 1, j - 1) + 1
                                                     : std::max(cell(i - 1, j), cell(i, j - 1));
        }
    }
    enum class Op { equal, insert, remove };
    std::vector<Op> ops;
    std::size_t i = n;
    std::size_t j = m;
    // Walks back from the last cell, so the operations come out in reverse. On a tie the insert is
    // taken first, which places it after the removal once reversed. Base a, b, c against a, x, c
    // gives equal, remove, insert, equal: one change with start 1, end 2 and the line x.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && base[i - 1] == other[j - 1]) {
            ops.push_back(Op::equal);
            --i;
            --j;
        } else if (j == 0) {
            ops.push_back(Op::remove);
            --i;
        } else if (i == 0) {
            ops.push_back(Op::insert);
            --j;
        } else if (cell(i, j - 1) < cell(i - 1, j)) {
            ops.push_back(Op::remove);
            --i;
        } else {
            ops.push_back(Op::insert);
            --j;
        }
    }
    std::reverse(ops.begin(), ops.end());
    std::vector<LineChange> changes;
    std::size_t baseIndex = 0;
    std::size_t otherIndex = 0;
    std::optional<LineChange> open;
    // A change's end is known only when an equal line or the end of the operations closes it.
    // Neighbouring changes therefore have at least one unchanged base line between them and come
    // in ascending order, which combineChanges relies on.
    auto flush = [&] {
        if (open) {
            open->end = baseIndex;
            changes.push_back(std::move(*open));
            open.reset();
        }
    };
    for (const Op op : ops) {
        if (op == Op::equal) {
            flush();
            ++baseIndex;
            ++otherIndex;
            continue;
        }
        if (!open) {
            open = LineChange{baseIndex, baseIndex, {}};
        }
        if (op == Op::remove) {
            ++baseIndex;
        } else {
            open->lines.push_back(other[otherIndex++]);
        }
    }
    // Without this last call a change that reaches the end of the text would be lost.
    flush();
    return changes;
}

bool overlaps(const LineChange& l, const LineChange& r) {
    if (l.isInsertion() && r.isInsertion()) {
        return l.start == r.start;
    }
    if (!l.isInsertion() && !r.isInsertion()) {
        return l.start < r.end && r.start < l.end;
    }
    if (!l.isInsertion()) {
        return l.start <= r.start && r.start < l.end;
    }
    return r.start <= l.start && l.start < r.end;
}

// Gives the base lines `from` to `to` as they read after this one change. The range must enclose
// the change and lie within base, or the iterators run out of order.
Lines applyChange(const Lines& base, const LineChange& c, std::size_t from, std::size_t to) {
    Lines out(base.begin() + static_cast<std::ptrdiff_t>(from),
              base.begin() + static_cast<std::ptrdiff_t>(c.start));
    out.insert(out.end(), c.lines.begin(), c.lines.end());
    out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(c.end),
               base.begin() + static_cast<std::ptrdiff_t>(to));
    return out;
}

// `cursor` is the first base line not yet settled. For base a, b, c, a local change of b to x and
// a remote d inserted at 3, it copies a, takes x, copies c and takes d. Had remote turned b into
// y, the result would be nullopt.
std::optional<Lines> combineChanges(const Lines& base, const std::vector<LineChange>& local,
                                    const std::vector<LineChange>& remote) {
    Lines out;
    std::size_t cursor = 0;
    std::size_t li = 0;
    std::size_t ri = 0;
    while (li < local.size() || ri < remote.size()) {
        const LineChange* l = li < local.size() ? &local[li] : nullptr;
        const LineChange* r = ri < remote.size() ? &remote[ri] : nullptr;
        // A change that begins before the cursor lies inside a region already settled; the
        // region's agreed text covers it only when it changes nothing else, so call it a
        // conflict rather than guess.
        if ((l && l->start < cursor) || (r && r->start < cursor)) {
            return std::nullopt;
        }
        // The loop condition guarantees that at least one pointer is set, so each fallback reads
        // the side that still has a change.
        const std::size_t next = std::min(l ? l->start : r->start, r ? r->start : l->start);
        if (cursor < next) {
            out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(cursor),
                       base.begin() + static_cast<std::ptrdiff_t>(next));
            cursor = next;
        }
        // This test must come before the single-sided branches, which would otherwise take one
        // side's text without comparing it. Both changes are rendered over their joint range, so
        // base lines that one side left alone count in the comparison too.
        if (l && r && overlaps(*l, *r)) {
            const std::size_t from = std::min(l->start, r->start);
            const std::size_t to = std::max(l->end, r->end);
            const Lines mine = applyChange(base, *l, from, to);
            if (mine != applyChange(base, *r, from, to)) {
                return std::nullopt;
            }
            out.insert(out.end(), mine.begin(), mine.end());
            // One change per side is used up here. If either side's next change starts before
            // `to`, the check at the top of the loop turns it into a conflict.
            cursor = to;
            ++li;
            ++ri;
        } else if (l && l->start == cursor) {
            out.insert(out.end(), l->lines.begin(), l->lines.end());
            cursor = l->end;
            ++li;
        } else if (r && r->start == cursor) {
            out.insert(out.end(), r->lines.begin(), r->lines.end());
            cursor = r->end;
            ++ri;
        }
    }
    out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(cursor), base.end());
    return out;
}

// The form is for comparing, not for output: ends are trimmed and inner runs of ASCII whitespace
// become one space, so "a \t b" equals "a b". Case still counts.
std::string normalizeForDedupe(std::string_view line) {
    std::string out;
    bool space = false;
    for (const char c : text::jsTrim(line)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            space = true;
            continue;
        }
        if (space && !out.empty()) {
            out += ' ';
        }
        space = false;
        out += c;
    }
    return out;
}

// Returns just the remote lines whose form local lacks, in remote order and with their own
// spelling. Blank lines are dropped, while repeats within remote stay for the callers to filter.
Lines mergeUniqueLines(const Lines& local, const Lines& remote) {
    std::set<std::string> known;
    for (const std::string& line : local) {
        known.insert(normalizeForDedupe(line));
    }
    Lines extra;
    for (const std::string& line : remote) {
        const std::string form = normalizeForDedupe(line);
        if (!form.empty() && !known.contains(form)) {
            extra.push_back(line);
        }
    }
    return extra;
}

Lines uniqueRemoteLines(std::string_view local, std::string_view remote) {
    if (local == remote || text::trim(local).empty() || text::trim(remote).empty()) {
        return {};
    }
    Lines out;
    std::set<std::string> seen;
    for (const std::string& line :
         mergeUniqueLines(splitMergeLines(local), splitMergeLines(remote))) {
        // Filters lines repeated within remote; the first spelling wins.
        if (seen.insert(normalizeForDedupe(line)).second) {
            out.push_back(line);
        }
    }
    return out;
}

std::string unionLines(std::string_view local, std::string_view remote) {
    if (local == remote || text::trim(remote).empty()) {
        return std::string(local);
    }
    if (text::trim(local).empty()) {
        return std::string(remote);
    }
    Lines out;
    std::set<std::string> seen;
    auto addLine = [&](const std::string& line) {
        const std::string form = normalizeForDedupe(line);
        // Blank lines have an empty form and skip the duplicate test, so paragraph spacing
        // survives.
        if (!form.empty() && !seen.insert(form).second) {
            return;
        }
        out.push_back(line);
    };
    const Lines localLines = splitMergeLines(local);
    for (const std::string& line : localLines) {
        addLine(line);
    }
    const Lines extra = mergeUniqueLines(localLines, splitMergeLines(remote));
    // The blank line keeps the first added line from joining the last local paragraph in markdown.
    // Local a, b with remote b, c gives a, b, an empty line, c.
    if (!extra.empty() && !out.empty() && !text::trim(out.back()).empty()) {
        out.emplace_back();
    }
    for (const std::string& line : extra) {
        addLine(line);
    }
    return joinLines(out);
}

// Local wins when both have a title. A title that is blank after trimming counts as absent.
std::optional<std::string> preferTitle(const std::optional<std::string>& local,
                                       const std::optional<std::string>& remote) {
    for (const auto* title : {&local, &remote}) {
        if (*title) {
            std::string trimmed(text::trim(**title));
            if (!trimmed.empty()) {
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

// The local body as the editor reads it: its JSON unless that reads as nothing while the
// markdown still holds text (an unreadable JSON must not wipe the body in a merge).
thought_editor::Document documentOf(const ThoughtMergeSnapshot& snapshot) {
    const std::string json(text::trim(snapshot.bodyJson.value_or("")));
    if (!json.empty()) {
        // The stored plain text lets old tables be repaired the way the editor repairs them.
        thought_editor::Document document =
            thought_editor::documentFromJson(json, snapshot.bodyPlaintext);
        if (!text::trim(thought_editor::documentToPlaintext(document)).empty() ||
            text::trim(snapshot.body).empty()) {
            return document;
        }
    }
    return thought_editor::markdownToDocument(snapshot.body);
}

ThoughtMergeSnapshot markdownUnion(const ThoughtMergeSnapshot& local,
                                   const ThoughtMergeSnapshot& remote) {
    ThoughtMergeSnapshot out;
    out.title = preferTitle(local.title, remote.title);
    out.body = unionLines(local.body, remote.body);
    out.bodyFormat = "markdown";
    out.bodyPlaintext = out.body;
    return out;
}

// Titles are left out because the callers merge them separately. A missing JSON equals an empty
// one.
bool sameContent(const ThoughtMergeSnapshot& a, const ThoughtMergeSnapshot& b) {
    return a.bodyJson.value_or("") == b.bodyJson.value_or("") && a.bodyFormat == b.bodyFormat &&
           a.body == b.body && a.bodyPlaintext == b.bodyPlaintext;
}

bool hasRichBody(const ThoughtMergeSnapshot& s) {
    return !text::trim(s.bodyJson.value_or("")).empty() ||
           text::toLower(text::trim(s.bodyFormat)) == "superdoc";
}

}  // namespace

// A closing break yields a final empty line, so "a\r\nb\n" gives a, b and "". This keeps the
// trailing break through a split and join.
std::vector<std::string> splitMergeLines(std::string_view text) {
    Lines lines;
    if (text.empty()) {
        return lines;
    }
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            lines.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

std::optional<std::string> ThoughtMergeService::mergeLines(std::string_view base,
                                                           std::string_view local,
                                                           std::string_view remote) const {
    // When one side is unchanged the other is returned as it stands, with its own line breaks and
    // without the table limit. Texts that go through the diff come back with "\n" breaks.
    if (local == remote || local == base) {
        return std::string(remote);
    }
    if (remote == base) {
        return std::string(local);
    }
    const Lines baseLines = splitMergeLines(base);
    const auto localChanges = diffLines(baseLines, splitMergeLines(local));
    const auto remoteChanges = diffLines(baseLines, splitMergeLines(remote));
    if (!localChanges || !remoteChanges) {
        return std::nullopt;
    }
    const auto combined = combineChanges(baseLines, *localChanges, *remoteChanges);
    if (!combined) {
        return std::nullopt;
    }
    return joinLines(*combined);
}

std::optional<std::string> ThoughtMergeService::mergeOptionalText(
    const std::optional<std::string>& base, const std::optional<std::string>& local,
    const std::optional<std::string>& remote) const {
    auto merged = mergeLines(base.value_or(""), local.value_or(""), remote.value_or(""));
    if (!merged || merged->empty()) {
        return std::nullopt;
    }
    return merged;
}

ThoughtMergeResult ThoughtMergeService::merge(const ThoughtMergeSnapshot& base,
                                              const ThoughtMergeSnapshot& local,
                                              const ThoughtMergeSnapshot& remote,
                                              bool remoteDeleted) const {
    // A default result already has the conflict status and no snapshot.
    const ThoughtMergeResult conflict{};
    if (remoteDeleted) {
        return conflict;
    }
    const auto title = mergeOptionalText(base.title, local.title, remote.title);
    if (!title) {
        return conflict;
    }
    std::optional<ThoughtMergeSnapshot> body;
    // If just one side changed the body, that side's whole body is taken, whatever its format.
    // Line merging is left for bodies changed on both sides.
    if (sameContent(local, remote) || sameContent(remote, base)) {
        body = local;
    } else if (sameContent(local, base)) {
        body = remote;
    } else {
        const std::string format = text::toLower(text::trim(local.bodyFormat));
        // Merging lines would leave a stored JSON out of step with the text, so all three versions
        // must be without one and share the same format.
        const bool lineMergeable =
            !format.empty() && format != "superdoc" && base.bodyFormat == local.bodyFormat &&
            remote.bodyFormat == local.bodyFormat && base.bodyJson.value_or("").empty() &&
            local.bodyJson.value_or("").empty() && remote.bodyJson.value_or("").empty();
        if (lineMergeable) {
            if (auto text = mergeLines(base.body, local.body, remote.body)) {
                body = ThoughtMergeSnapshot{std::nullopt, *text, std::nullopt, local.bodyFormat,
                                            *text};
            }
        }
    }
    if (!body) {
        return conflict;
    }
    // The chosen body may carry its own side's title, so the merged title replaces it.
    body->title = title;
    return {ThoughtMergeStatus::merged, body};
}

ThoughtMergeSnapshot ThoughtMergeService::mergeKeepingBoth(const ThoughtMergeSnapshot& base,
                                                           const ThoughtMergeSnapshot& local,
                                                           const ThoughtMergeSnapshot& remote,
                                                           bool remoteDeleted) const {
    (void)base;  // a line the local side deleted comes back when the remote still has it
    if (remoteDeleted) {
        return local;
    }
    if (!hasRichBody(local) && !hasRichBody(remote)) {
        return markdownUnion(local, remote);
    }
    const auto title = preferTitle(local.title, remote.title);
    // With nothing local to keep, the remote body is taken whole, including its JSON and format.
    if (text::trim(local.body).empty() && text::trim(local.bodyJson.value_or("")).empty()) {
        ThoughtMergeSnapshot out = remote;
        out.title = title;
        return out;
    }
    if (!text::trim(remote.body).empty() || !text::trim(remote.bodyJson.value_or("")).empty()) {
        const Lines extra = uniqueRemoteLines(local.body, remote.body);
        if (!extra.empty()) {
            // The remote lines join as blocks of their own after the local document: appended
            // to its markdown they would run into its last paragraph or checklist item.
            try {
                thought_editor::Document document = documentOf(local);
                const thought_editor::Document added =
                    thought_editor::markdownToDocument(joinLines(extra));
                document.mutableBlocks().insert(document.mutableBlocks().end(),
                                                added.blocks().begin(), added.blocks().end());
                // Markdown, JSON and plain text are all derived from the combined document, so the
                // three agree.
                return {title, thought_editor::documentToMarkdown(document),
                        thought_editor::documentToJson(document), "superdoc",
                        thought_editor::documentToPlaintext(document)};
            } catch (const std::exception&) {
                // If a conversion throws, the lines are still joined as markdown, and the result
                // carries no JSON.
                return markdownUnion(local, remote);
            }
        }
    }
    ThoughtMergeSnapshot out = local;
    out.title = title;
    return out;
}

}  // namespace kestrova::notes
