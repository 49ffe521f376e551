/*
 * Turns one turn's folders and notes into lookup maps, display paths and normalized path keys. The
 * constructor takes over both lists, fills maps that point into them, sorts each level by id and
 * then runs buildPaths, which walks the tree from Home. That order matters: the walk depends on
 * the finished child lists, and the sort fixes which duplicate name gets which number. The query
 * methods afterwards only read these maps. An entry whose parent is unknown is placed under Home,
 * while folders that form a parent cycle are never reached and get no path.
 */
#include "features/ai/harness/library/ai_note_index.h"

#include <algorithm>
#include <unordered_set>

#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"
#include "features/ai/harness/library/ai_note_lines.h"

namespace kestrova::ai {

namespace {

constexpr std::int64_t kHome = -1;

std::int64_t slot(std::optional<std::int64_t> id) {
    return id.value_or(kHome);
}

// Builds a new string because the two texts may differ in length: "/" is one byte and "∕" is three
// in UTF-8. "from" must not be empty, or the loop would not end.
std::string replaceAll(const std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t copied = 0;
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, copied)) {
        out.append(s, copied, pos - copied);
        out.append(to);
        copied = pos + from.size();
    }
    out.append(s, copied, std::string::npos);
    return out;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain ASCII with single inner spaces and no "/": the common name needs no rewriting.
bool isPlainName(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ')
        return false;
    char previous = 0;
    for (const char c : name) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and let them slip
        // past the comparison.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || c == '/' || (u < 0x20) || u == 0x7F || (c == ' ' && previous == ' '))
            return false;
        previous = c;
    }
    return true;
}

// The display name of one entry before its count: "/" as "∕", whitespace collapsed.
std::string displayName(std::string_view raw, std::string_view fallback) {
    if (isPlainName(raw))
        return std::string(raw);
    std::string name = squeezeWhitespace(replaceAll(std::string(raw), "/", "∕"));
    // A name with nothing left after the rewriting still needs a path segment, so it takes the
    // caller's fallback.
    return name.empty() ? std::string(fallback) : name;
}

// normalizeNotePath for ASCII text, in one pass.
std::string normalizeAscii(std::string_view input) {
    std::string s;
    s.reserve(input.size());
    bool pendingSpace = false;
    for (const char c : input) {
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (space) {
            // A space is only remembered here and written before the next ordinary character.
            // Leading and trailing whitespace therefore vanish, runs become one space, and " A /
            // B " becomes "a/b".
            pendingSpace = !s.empty();
            continue;
        }
        if (c == '/') {
            pendingSpace = false;
            s.push_back('/');
            continue;
        }
        // pendingSpace is set only when s has content, so back() is valid here.
        if (pendingSpace && s.back() != '/')
            s.push_back(' ');
        pendingSpace = false;
        s.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return s;
}

}  // namespace

// Gives different spellings of one path the same key: "./Home/Work/Plan.md" loses "./", then
// "home/", then ".md" and ends as "work/plan". buildPaths stores its keys through this function,
// so a change here changes every stored key.
std::string normalizeNotePath(std::string_view input) {
    std::string s;
    if (isAscii(input)) {
        s = normalizeAscii(input);
    } else {
        s = text::toLower(text::trim(input));
        // The look-alike slash must become "/" before the spaces around slashes are dropped.
        // Squeezing comes before that too, so at most one space is left on either side for the
        // single replacement passes.
        s = replaceAll(s, "∕", "/");
        s = squeezeWhitespace(s);
        s = replaceAll(s, " /", "/");
        s = replaceAll(s, "/ ", "/");
    }
    std::size_t i = 0;
    // Loops because prefixes can be mixed and repeated, as in ".//./a". The index never passes the
    // end of s, which keeps compare() within its valid range.
    while (true) {
        if (s.compare(i, 2, "./") == 0)
            i += 2;
        else if (i < s.size() && s[i] == '/')
            i += 1;
        else
            break;
    }
    s.erase(0, i);
    // A path that is only "home" or "." becomes the empty string, which stands for Home itself.
    if (s.rfind("home/", 0) == 0)
        s.erase(0, 5);
    else if (s == "home" || s == ".")
        s.clear();
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, ".md") == 0)
        s.erase(s.size() - 3);
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

std::string decodeLinkTarget(std::string_view input) {
    // PlusSign::Keep leaves "+" alone, so "C++%20notes" decodes to "C++ notes".
    if (auto decoded = text::percentDecode(input, text::PlusSign::Keep))
        return *decoded;
    return std::string(input);
}

AiNoteIndex::AiNoteIndex(std::vector<AiFolderEntry> folders, std::vector<AiNoteEntry> notes)
    : folders_(std::move(folders)), notes_(std::move(notes)) {
    folderPos_.reserve(folders_.size());
    folderPaths_.reserve(folders_.size());
    folderIdsByPathKey_.reserve(folders_.size());
    notePos_.reserve(notes_.size());
    notePaths_.reserve(notes_.size());
    noteIdsByPathKey_.reserve(notes_.size());
    noteIdsBySyncId_.reserve(notes_.size());
    // All folder positions must be known before the next loop, because a folder may come earlier
    // in the list than its parent.
    for (std::size_t i = 0; i < folders_.size(); ++i)
        folderPos_[folders_[i].id] = i;
    for (const auto& f : folders_) {
        // A missing or unknown parent puts the folder under Home, so it still gets a path. Notes
        // with an unknown folder are treated alike below.
        const bool known = f.parentId && folderPos_.contains(*f.parentId);
        childFolders_[known ? *f.parentId : kHome].push_back(&f);
    }
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        const auto& n = notes_[i];
        notePos_[n.id] = i;
        // An empty sync id is left out so that an empty key cannot find a note. If two notes share
        // a sync id, the later one in the list takes it.
        if (n.syncId && !n.syncId->empty())
            noteIdsBySyncId_[std::string_view(*n.syncId)] = n.id;
        const bool known = n.folderId && folderPos_.contains(*n.folderId);
        folderNotes_[known ? *n.folderId : kHome].push_back(&n);
        if (n.insightId)
            sources_[*n.insightId].push_back(&n);
    }
    // Sorting by id makes the "(2)" suffixes independent of the order in which the entries were
    // passed in.
    const auto byId = [](const auto* a, const auto* b) { return a->id < b->id; };
    for (auto& [_, list] : childFolders_)
        std::sort(list.begin(), list.end(), byId);
    for (auto& [_, list] : folderNotes_)
        std::sort(list.begin(), list.end(), byId);
    buildPaths();
}

// Depth first from Home, without recursion (a deep chain of folders must not exhaust the
// stack). Sub-folders come before the notes of their level and share one name counter.
void AiNoteIndex::buildPaths() {
    // One level being walked: "next" is the sub-folder to enter next, and "counts" holds the
    // lower-cased names used so far. Both survive while a child level is on top of the stack.
    struct Frame {
        std::int64_t parent;
        std::string prefix;
        std::size_t next = 0;
        std::unordered_map<std::string, int> counts;
    };
    static const std::vector<const AiFolderEntry*> noFolders;
    std::vector<Frame> stack;
    stack.push_back({kHome, "", 0, {}});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto it = childFolders_.find(frame.parent);
        const auto& children = it == childFolders_.end() ? noFolders : it->second;
        const bool atHome = frame.parent == kHome;
        if (frame.next < children.size()) {
            const AiFolderEntry* folder = children[frame.next++];
            std::string name = displayName(folder->name, "Folder");
            std::string lower = text::toLower(name);
            // At Home level a folder called "Home" would normalize to the empty key, the one for
            // Home itself, so it is shown as "Home (folder)".
            if (atHome && lower == "home") {
                name += " (folder)";
                lower = text::toLower(name);
            }
            // Counting ignores case, so "Plan" and then "plan" in one level become "Plan" and
            // "plan (2)".
            const int n = ++frame.counts[lower];
            if (n != 1)
                name += " (" + std::to_string(n) + ")";
            std::string path = frame.prefix + name;
            folderIdsByPathKey_[normalizeNotePath(path)] = folder->id;
            folderPaths_[folder->id] = path;
            // push_back may move the stack's storage and leave "frame" dangling. Nothing may use
            // it after this, and the next round fetches it again.
            stack.push_back({folder->id, path + "/", 0, {}});
            continue;
        }
        // Reached only when every sub-folder of the level is done. The counter already holds their
        // names, so a note "Work" beside a folder "Work" becomes "Work (2)".
        if (const auto notes = folderNotes_.find(frame.parent); notes != folderNotes_.end()) {
            for (const AiNoteEntry* note : notes->second) {
                std::string name = displayName(note->title, "Untitled");
                std::string lower = text::toLower(name);
                if (atHome && lower == "home") {
                    name += " (note)";
                    lower = text::toLower(name);
                }
                const int n = ++frame.counts[lower];
                if (n != 1)
                    name += " (" + std::to_string(n) + ")";
                std::string path = frame.prefix + name;
                auto key = normalizeNotePath(path);
                // The first note to claim a key keeps it. Note "b" in folder "a" and a Home note
                // titled "a/b" both give "a/b"; the one inside the folder is walked first and
                // wins.
                noteIdsByPathKey_.try_emplace(std::move(key), note->id);
                notePaths_[note->id] = std::move(path);
            }
        }
        stack.pop_back();
    }
}

// A sync id of only whitespace counts as absent, so note 7 would then be cited as "7".
std::string AiNoteIndex::citationKeyFrom(std::int64_t noteId,
                                         const std::optional<std::string>& syncId) {
    if (syncId) {
        const auto trimmed = text::trim(*syncId);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    return std::to_string(noteId);
}

std::string AiNoteIndex::citationKey(std::int64_t noteId) const {
    // An id that is not in the index still gives a key, its own number as text.
    const auto* note = noteEntry(noteId);
    return citationKeyFrom(noteId, note ? note->syncId : std::nullopt);
}

std::optional<std::int64_t> AiNoteIndex::noteForCitationKey(std::string_view key) const {
    // A key that parses as a local id is settled here by row id alone and is never tried as a sync
    // id.
    if (const auto id = db::parseLocalThoughtKey(key)) {
        if (notePos_.contains(*id))
            return *id;
        return std::nullopt;
    }
    if (const auto it = noteIdsBySyncId_.find(key); it != noteIdsBySyncId_.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> AiNoteIndex::pathOf(std::int64_t noteId) const {
    if (const auto it = notePaths_.find(noteId); it != notePaths_.end())
        return it->second;
    return std::nullopt;
}

// Home and an unknown folder both give the empty string, so callers cannot tell them apart from
// the result.
std::string AiNoteIndex::folderPathOf(std::optional<std::int64_t> folderId) const {
    if (!folderId)
        return {};
    const auto it = folderPaths_.find(*folderId);
    return it == folderPaths_.end() ? std::string() : it->second;
}

std::optional<std::string> AiNoteIndex::labelOf(std::int64_t noteId) const {
    const auto* note = noteEntry(noteId);
    if (!note)
        return std::nullopt;
    // Being a source is tested before being an insight, so a note that is both is labelled as a
    // source. If the linked insight has no path, the label is just "source".
    if (note->insightId) {
        if (auto path = pathOf(*note->insightId))
            return "source of " + *path;
        return std::string("source");
    }
    if (note->isInsight)
        return std::string("insight");
    return std::nullopt;
}

std::string AiNoteIndex::labelSuffix(std::int64_t noteId) const {
    const auto label = labelOf(noteId);
    return label ? " [" + *label + "]" : std::string();
}

std::string AiNoteIndex::stabilizeCitations(std::string_view text, const AiNoteIndex& index) {
    return db::AiThoughtLink::rewriteCitations(
        text, [&index](std::string_view key) -> std::optional<std::string> {
            // Keys that are not local ids are not looked up. For note 7 with sync id "abc", the
            // key becomes "abc"; without a sync id it stays "7".
            if (!db::parseLocalThoughtKey(key))
                return std::nullopt;
            const auto id = index.noteForCitationKey(key);
            if (!id)
                return std::nullopt;
            return index.citationKey(*id);
        });
}

// Returns a pointer into notes_, valid as long as the index lives, or null for an unknown id.
const AiNoteEntry* AiNoteIndex::noteEntry(std::int64_t noteId) const {
    const auto it = notePos_.find(noteId);
    return it == notePos_.end() ? nullptr : &notes_[it->second];
}

const AiFolderEntry* AiNoteIndex::folderEntry(std::int64_t folderId) const {
    const auto it = folderPos_.find(folderId);
    return it == folderPos_.end() ? nullptr : &folders_[it->second];
}

const std::vector<const AiFolderEntry*>& AiNoteIndex::foldersIn(
    std::optional<std::int64_t> folderId) const {
    // The result is a reference, so the empty case needs a list that outlives the call.
    static const std::vector<const AiFolderEntry*> none;
    const auto it = childFolders_.find(slot(folderId));
    return it == childFolders_.end() ? none : it->second;
}

const std::vector<const AiNoteEntry*>& AiNoteIndex::notesIn(
    std::optional<std::int64_t> folderId) const {
    static const std::vector<const AiNoteEntry*> none;
    const auto it = folderNotes_.find(slot(folderId));
    return it == folderNotes_.end() ? none : it->second;
}

std::vector<const AiNoteEntry*> AiNoteIndex::sourcesOf(std::int64_t insightId) const {
    std::vector<const AiNoteEntry*> out;
    if (const auto it = sources_.find(insightId); it != sources_.end()) {
        for (const auto* n : it->second) {
            // Skips sources the walk from Home never reached. The rest keep the order of the
            // original note list, not id order.
            if (notePaths_.contains(n->id))
                out.push_back(n);
        }
    }
    return out;
}

}  // namespace kestrova::ai
