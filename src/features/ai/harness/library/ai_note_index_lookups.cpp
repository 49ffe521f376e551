// The lookups of the note index: references to notes and folders, folder contents, the
// breadth-first outline, folder names for a query and the closest paths of a reference.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <unordered_set>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/library/ai_note_index.h"
#include "features/ai/harness/library/ai_note_lines.h"

namespace kestrova::ai {

namespace {

// Turns an optional folder id into a map key, so that Home can be looked up in folderNotes_ and
// childFolders_ like a folder.
std::int64_t slot(std::optional<std::int64_t> id) {
    return id.value_or(-1);  // Home
}

// Each pattern below sits in a function-local static, so it is compiled once, on first use.
text::Regex ecma(std::string_view pattern) {
    return text::Regex(pattern, {.syntax = text::RegexSyntax::EcmaScript});
}

// Accepts "42", "[42]" and "[thought:42]", with the digits in group 1. Each bracket is optional on
// its own, so "[42" matches as well.
const text::Regex& noteIdRef() {
    static const auto re = ecma(R"(^\[?(?:thought:)?(\d+)\]?$)");
    return re;
}
// The digits must be followed by a colon or the end: "12: milk" and "12" give 12, while "12th"
// gives no match.
const text::Regex& leadingLineNumber() {
    static const auto re = ecma(R"(^(\d+)(?::|$))");
    return re;
}
const text::Regex& editedSuffix() {
    static const auto re = ecma(R"(\s*\(edited \d{4}-\d{2}-\d{2}\)\s*$)");
    return re;
}
const text::Regex& kindSuffix() {
    static const auto re = ecma(R"( \[(?:source(?: of .*)?|insight)\]\s*$)");
    return re;
}
// Needs white space after the bracket, so "[3] Work/Plan" loses its prefix while a bare "[3]"
// stays whole and can still be read as a note id.
const text::Regex& citationPrefix() {
    static const auto re = ecma(R"(^\[(?:source:)?\d+\]\s+)");
    return re;
}
const text::Regex& noteCountSuffix() {
    static const auto re = ecma(R"(\s*\(\d+ notes?\)\s*$)");
    return re;
}

// Takes plain digits only; a sign, a space or an empty string gives nullopt. The cap of 18 digits
// keeps v within 64 bits, since the largest accepted value, 999999999999999999, lies below the
// limit of about 9.2e18.
std::optional<std::int64_t> parseId(std::string_view digits) {
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Makes names comparable whatever their case and spacing; foldersNamed puts both the query and the
// folder names through it.
std::string cleanName(std::string_view name) {
    return text::toLower(squeezeWhitespace(name));
}

// Splits lower-cased text into its distinct runs of letters and digits and drops runs of one
// character: "Plan B, v2" gives {plan, v2}.
std::set<std::string> tokenSet(std::string_view input) {
    std::set<std::string> out;
    std::string current;
    // Counts code points, not bytes, so a lone "é" is dropped as one character although it takes
    // two bytes.
    int characters = 0;
    const auto flush = [&] {
        if (characters > 1)
            out.insert(current);
        current.clear();
        characters = 0;
    };
    const std::string lower = text::toLower(input);
    for (const auto cp : text::CodePoints(lower)) {
        if (cp.valid && isLetterOrDigit(cp.codePoint)) {
            current.append(lower, cp.offset, cp.size);
            ++characters;
        } else {
            flush();
        }
    }
    // The last run has no separator after it, so it must be flushed here or it would be lost.
    flush();
    return out;
}

}  // namespace

// Tries the path, then the id, then the title. The path comes first so that a note whose path is
// just a number stays reachable by it.
const AiNoteEntry* AiNoteIndex::findNote(std::string_view ref) const {
    const std::string key = normalizeNotePath(ref);
    if (const auto it = noteIdsByPathKey_.find(key); it != noteIdsByPathKey_.end())
        return noteEntry(it->second);
    // A reference in id form ends here, found or not: "2024" is never tried as a title.
    if (const auto m = noteIdRef().search(text::trim(ref))) {
        const auto id = parseId(m->group(1));
        return id ? noteEntry(*id) : nullptr;
    }
    const AiNoteEntry* found = nullptr;
    for (const auto& n : notes_) {
        if (normalizeNotePath(n.title) == key) {
            // A second note with the same title makes the reference ambiguous, and the answer is
            // null rather than a pick between them.
            if (found)
                return nullptr;
            found = &n;
        }
    }
    return found;
}

// The outer optional tells whether the path leads anywhere. An empty key is a hit whose lookup
// carries no id, which stands for Home, whereas nullopt means no such folder.
std::optional<AiFolderLookup> AiNoteIndex::folderAt(std::string_view path) const {
    const std::string key = normalizeNotePath(path);
    if (key.empty())
        return AiFolderLookup{};
    if (const auto it = folderIdsByPathKey_.find(key); it != folderIdsByPathKey_.end())
        return AiFolderLookup{it->second};
    return std::nullopt;
}

// Looks the path up as written before cutting off a note count, so a folder really named "Work (3
// notes)" wins over "Work".
std::optional<AiFolderLookup> AiNoteIndex::findFolder(std::string_view path) const {
    if (auto found = folderAt(path))
        return found;
    if (const auto m = noteCountSuffix().search(path))
        return folderAt(path.substr(0, m->start()));
    return std::nullopt;
}

// An id in the target outranks the label, and either way the note must have an entry in
// notePaths_. The label is not trimmed here, so the caller does it, as collectLeads does.
std::optional<std::int64_t> AiNoteIndex::resolveLinkTarget(std::string_view target,
                                                           std::string_view label) const {
    const std::string decoded = decodeLinkTarget(target);
    if (const auto id = parseId(text::trim(decoded)); id && notePaths_.contains(*id))
        return *id;
    const std::string wanted = text::toLower(label);
    // Without this an empty label would match a note with a blank title.
    if (wanted.empty())
        return std::nullopt;
    // Unlike findNote, this accepts a title held by several notes and returns the first in index
    // order.
    for (const auto& n : notes_) {
        if (text::toLower(text::trim(n.title)) == wanted && notePaths_.contains(n.id))
            return n.id;
    }
    return std::nullopt;
}

// Walks the folder tree with an explicit stack and adds up the notes held directly by each folder
// reached, the starting one included.
int AiNoteIndex::noteCountBelow(std::optional<std::int64_t> folderId) const {
    int count = 0;
    std::vector<std::int64_t> pending{slot(folderId)};
    std::unordered_set<std::int64_t> seen{slot(folderId)};
    while (!pending.empty()) {
        const auto id = pending.back();
        pending.pop_back();
        if (const auto it = folderNotes_.find(id); it != folderNotes_.end())
            count += static_cast<int>(it->second.size());
        if (const auto it = childFolders_.find(id); it != childFolders_.end()) {
            for (const auto* f : it->second) {
                // An id goes on the stack only when first seen, so a folder met twice is counted
                // once and a loop of parents cannot keep the walk going.
                if (seen.insert(f->id).second)
                    pending.push_back(f->id);
            }
        }
    }
    return count;
}

// Climbs from the note's folder towards Home until it meets folderId. Without a folderId the
// answer is true for every note in the index, even one whose parent chain is broken.
bool AiNoteIndex::isInFolder(std::int64_t noteId, std::optional<std::int64_t> folderId) const {
    const auto* note = noteEntry(noteId);
    if (!note)
        return false;
    if (!folderId)
        return true;
    std::unordered_set<std::int64_t> passed;
    auto current = note->folderId;
    while (current) {
        if (*current == *folderId)
            return true;
        const auto* folder = folderEntry(*current);
        // A parent that is not in the index, or one already passed, ends the climb; the second
        // check stops a loop of parents.
        if (!folder || !passed.insert(*current).second)
            return false;
        current = folder->parentId;
    }
    return false;
}

// The stable sort leaves notes with equal times in the order they came in.
std::vector<const AiNoteEntry*> AiNoteIndex::newestFirst(std::vector<const AiNoteEntry*> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return a->updatedAt.epochMicros > b->updatedAt.epochMicros;
    });
    return entries;
}

std::vector<const AiNoteEntry*> AiNoteIndex::notesBelow(std::optional<std::int64_t> folderId,
                                                        std::optional<int> limit) const {
    std::vector<const AiNoteEntry*> out;
    for (const auto& n : notes_) {
        if (isInFolder(n.id, folderId))
            out.push_back(&n);
    }
    out = newestFirst(std::move(out));
    // No limit keeps everything; a negative limit counts as 0 and gives an empty list.
    if (limit && static_cast<int>(out.size()) > std::max(*limit, 0))
        out.resize(static_cast<std::size_t>(std::max(*limit, 0)));
    return out;
}

// Visits folders level by level, so when kOutlineFolders cuts the walk short, the upper levels are
// the ones kept. The result is then sorted by path, and each folder carries the number of its
// direct children left out.
AiIndexOutline AiNoteIndex::outlineBelow(std::optional<std::int64_t> folderId) const {
    std::deque<const AiFolderEntry*> queue(foldersIn(folderId).begin(), foldersIn(folderId).end());
    std::vector<const AiFolderEntry*> visited;
    std::unordered_set<std::int64_t> seen;
    while (!queue.empty() && static_cast<int>(visited.size()) < kOutlineFolders) {
        const auto* f = queue.front();
        queue.pop_front();
        // The queue can hold a folder twice, so repeats are dropped on leaving it. Only visited
        // folders enter seen, and the counts below rely on that.
        if (!seen.insert(f->id).second)
            continue;
        visited.push_back(f);
        for (const auto* child : foldersIn(f->id))
            queue.push_back(child);
    }
    // Counts direct children only: a folder with three children of which one was visited gives 2,
    // whatever lies deeper.
    const auto unvisited = [&](std::optional<std::int64_t> id) {
        int n = 0;
        for (const auto* child : foldersIn(id))
            n += seen.contains(child->id) ? 0 : 1;
        return n;
    };
    AiIndexOutline outline;
    for (const auto* f : visited)
        outline.folders.push_back({f->id, folderPathOf(f->id), unvisited(f->id)});
    std::stable_sort(
        outline.folders.begin(), outline.folders.end(),
        [](const auto& a, const auto& b) { return text::toLower(a.path) < text::toLower(b.path); });
    outline.notShown = unvisited(folderId);
    return outline;
}

// A folder matches when its name contains the query ("work" finds "Workshop"), or when the query
// contains its whole name as separate words ("open work notes" finds "Work"). The five closest in
// length come back.
std::vector<std::int64_t> AiNoteIndex::foldersNamed(std::string_view query) const {
    const std::string q = cleanName(query);
    if (q.empty())
        return {};
    // Tells whether the byte position in q is the edge of a word, looking at the character before
    // it or the one starting there. Both ends of q count as edges.
    const auto boundaryAt = [&q](std::size_t byte, bool before) {
        if (before) {
            if (byte == 0)
                return true;
            std::size_t start = byte - 1;
            // Steps back over UTF-8 continuation bytes to the start of the previous character, so
            // that a letter such as "é" is decoded whole.
            while (start > 0 && (static_cast<unsigned char>(q[start]) & 0xC0) == 0x80)
                --start;
            return !isLetterOrDigit(text::decodeUtf8At(q, start).codePoint);
        }
        return byte >= q.size() || !isLetterOrDigit(text::decodeUtf8At(q, byte).codePoint);
    };
    const auto wholeWordIn = [&](const std::string& name) {
        // Goes on after a hit inside a word, since a later one may stand alone: in "homework work"
        // the name "work" fails at 4 but holds at 9.
        for (std::size_t pos = q.find(name); pos != std::string::npos;
             pos = q.find(name, pos + 1)) {
            if (boundaryAt(pos, true) && boundaryAt(pos + name.size(), false))
                return true;
        }
        return false;
    };
    struct Match {
        std::int64_t id;
        long long diff;
        std::string path;
    };
    std::vector<Match> matches;
    const auto qLen = static_cast<long long>(text::utf16Length(q));
    for (const auto& f : folders_) {
        const std::string name = cleanName(f.name);
        // An empty name would be found at any position in q, so it is skipped.
        if (name.empty())
            continue;
        if (name.find(q) != std::string::npos || wholeWordIn(name)) {
            const auto nLen = static_cast<long long>(text::utf16Length(name));
            matches.push_back({f.id, std::llabs(nLen - qLen), text::toLower(folderPathOf(f.id))});
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        // The smallest difference in length comes first: for "work", the folder "Work" has 0 and
        // "Workshop" has 4. Equal differences go by lower-cased path.
        return a.diff != b.diff ? a.diff < b.diff : a.path < b.path;
    });
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < matches.size() && i < 5; ++i)
        out.push_back(matches[i].id);
    return out;
}

// Suggests up to three paths that share words with a reference. Notes without a path or without a
// common word are left out.
std::vector<std::string> AiNoteIndex::closestPaths(std::string_view ref) const {
    const auto q = tokenSet(ref);
    if (q.empty())
        return {};
    std::vector<std::pair<double, std::string>> scored;
    for (const auto& n : notes_) {
        const auto path = pathOf(n.id);
        if (!path)
            continue;
        const auto p = tokenSet(*path);
        int common = 0;
        for (const auto& t : q)
            common += p.contains(t) ? 1 : 0;
        if (common > 0)
            scored.emplace_back(common / static_cast<double>(p.size() + q.size()), *path);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && i < 3; ++i)
        out.push_back(scored[i].second);
    return out;
}

// Finds the note behind a reference copied with its decorations, and a line number if one follows.
// The text is tried as it stands before anything is removed, so a title that itself contains a
// colon or a bracket wins.
std::pair<std::optional<int>, const AiNoteEntry*> AiNoteIndex::resolveWithLine(
    std::string_view ref) const {
    if (const auto* n = findNote(ref))
        return {std::nullopt, n};
    std::string rest(ref);
    if (const auto m = citationPrefix().search(rest))
        rest.erase(0, m->end());
    // The kind marker goes before the edit date is looked for, because both patterns are tied to
    // the end: "Plan (edited 2024-05-01) [insight]" ends with its date only once the marker is
    // gone.
    if (const auto m = kindSuffix().search(rest))
        rest.erase(m->start());
    if (const auto* n = findNote(rest))
        return {std::nullopt, n};
    if (const auto m = editedSuffix().search(rest)) {
        if (const auto* n = findNote(std::string_view(rest).substr(0, m->start())))
            return {std::nullopt, n};
    }
    for (std::size_t colon = rest.rfind(':'); colon != std::string::npos && colon > 0;
         colon = rest.rfind(':', colon - 1)) {
        if (const auto* n = findNote(std::string_view(rest).substr(0, colon))) {
            std::optional<int> line;
            if (const auto m =
                    leadingLineNumber().search(std::string_view(rest).substr(colon + 1))) {
                // The bound makes the cast to int fit. A larger number, or text that is no line
                // number, still returns the note, just without a line.
                if (const auto v = parseId(m->group(1)); v && *v <= 1'000'000'000)
                    line = static_cast<int>(*v);
            }
            return {line, n};
        }
    }
    return {std::nullopt, nullptr};
}

// An unknown id still gives an object, with empty path and title and the kind "note". The insight
// fields appear only when the note's insight is itself in the index.
Json AiNoteIndex::noteJson(std::int64_t noteId) const {
    const auto* n = noteEntry(noteId);
    Json j = Json::object();
    j["id"] = noteId;
    j["path"] = pathOf(noteId).value_or("");
    j["title"] = n ? n->title : std::string();
    // A set insightId decides first, so such a note is a "source" even if isInsight is set too.
    j["kind"] = n && n->insightId ? "source" : (n && n->isInsight ? "insight" : "note");
    if (const auto label = labelOf(noteId))
        j["label"] = *label;
    if (n && n->insightId) {
        if (const auto* insight = noteEntry(*n->insightId)) {
            j["insight_id"] = insight->id;
            j["insight_title"] = insight->title;
            j["insight_path"] = pathOf(insight->id).value_or("");
        }
    }
    return j;
}

}  // namespace kestrova::ai
