/*
 * Builds a snapshot of the visible notes as nodes and the links between them as edges.
 * buildGraphSnapshot filters the notes, resolves their link targets to ids, counts links, and only
 * then fills the nodes, which copy those counts. Word counts, kinds and link targets come from a
 * cache that outlives the call, keyed by note id and checked by a signature, so unchanged notes
 * are not parsed again. The cache and its counter are plain statics without a lock, so calls must
 * not overlap between threads.
 */
#include "notes/logic/notes_graph.h"

#include <glib.h>

#include <memory>
#include <tuple>
#include <unordered_map>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_task_stats.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/note_lists.h"

namespace kestrova::notes {

namespace {

constexpr std::size_t kExcerptLimit = 1600;
constexpr std::size_t kTitleLimit = 60;

using Signature = std::tuple<std::int64_t, std::int64_t, bool, bool, std::string, std::size_t,
                             std::optional<std::size_t>, std::size_t>;

// What is worked out from one note version. The word count is filled at once; kind and linkTargets
// stay empty until first asked for, so a note that needs neither does not pay for them.
struct Derived {
    Signature signature;
    std::int64_t wordCount = 0;
    std::optional<GraphNodeKind> kind;
    std::optional<std::vector<std::string>> linkTargets;
};

std::unordered_map<std::int64_t, Derived>& derivedById() {
    static std::unordered_map<std::int64_t, Derived> cache;
    return cache;
}

std::int64_t& derivations() {
    static std::int64_t count = 0;
    return count;
}

// Stands in for comparing whole bodies: sizes are cheap to read, while updatedAt and version catch
// an edit that leaves the lengths equal. Anything new that Derived depends on needs to show up
// here, or old results will be served.
Signature signatureOf(const db::Thought& n) {
    return {n.updatedAt.epochMicros,
            n.version,
            n.isTask,
            n.isInsight,
            n.bodyFormat,
            n.body.size(),
            n.bodyJson ? std::optional<std::size_t>(n.bodyJson->size()) : std::nullopt,
            n.bodyPlaintext.size()};
}

// Counts the changes from space to non-space, so "a  b" is 2 and blank text is 0. Only the four
// ASCII blanks separate words; the bytes of a non-ASCII character count as part of one.
std::int64_t wordsOf(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    return words;
}

// A changed signature replaces the whole entry, which also clears the lazily filled kind and link
// targets. The returned reference survives later insertions, since unordered_map does not move its
// elements on a rehash, but not the pruning at the end of buildGraphSnapshot.
Derived& derivedFor(const db::Thought& note) {
    auto& cache = derivedById();
    const Signature sig = signatureOf(note);
    const auto it = cache.find(note.id);
    if (it != cache.end() && it->second.signature == sig) {
        return it->second;
    }
    ++derivations();
    Derived fresh{sig, wordsOf(note.bodyPlaintext), std::nullopt, std::nullopt};
    return cache.insert_or_assign(note.id, std::move(fresh)).first->second;
}

// The order decides: the task flag wins over everything, then having any counted tasks makes a
// project, and only a note without them is split by whether its plaintext is blank.
GraphNodeKind kindOf(const db::Thought& note, Derived& d) {
    if (!d.kind) {
        if (note.isTask) {
            d.kind = GraphNodeKind::task;
        } else if (db::thoughtTaskStats(note).total < 1) {
            d.kind = text::trim(note.bodyPlaintext).empty() ? GraphNodeKind::thought
                                                            : GraphNodeKind::note;
        } else {
            d.kind = GraphNodeKind::project;
        }
    }
    return *d.kind;
}

// Wiki targets come first, then addresses, with repeats kept; the edge set in buildGraphSnapshot
// drops those. An address that does not decode is used in its raw form.
const std::vector<std::string>& linkTargetsOf(const db::Thought& note, Derived& d) {
    if (!d.linkTargets) {
        static const text::Regex wiki(R"(\[\[[^\[\]]*?\|([^\[\]]+?)\]\])");
        static const text::Regex internal(R"(kestrova:\/\/thought\/([^\s)\]"\\]+))");
        std::vector<std::string> targets;
        for (const auto& m : wiki.findAll(note.body)) {
            std::string t(text::trim(m.group(1)));
            if (!t.empty()) {
                targets.push_back(std::move(t));
            }
        }
        for (const auto& m : internal.findAll(note.body)) {
            const std::string raw(m.group(1));
            std::unique_ptr<char, decltype(&g_free)> decoded(
                g_uri_unescape_string(raw.c_str(), nullptr), &g_free);
            std::string t(text::trim(decoded ? std::string(decoded.get()) : raw));
            if (!t.empty()) {
                targets.push_back(std::move(t));
            }
        }
        d.linkTargets = std::move(targets);
    }
    return *d.linkTargets;
}

// The limit counts UTF-16 units, not bytes.
std::string cutUnits(const std::string& text, std::size_t limit) {
    return text::utf16Length(text) > limit ? text::utf16Substring(text, 0, limit) : text;
}

}  // namespace

// The pointer leads into the snapshot's own nodes and lasts only as long as that vector is left
// unchanged; an unknown id gives nullptr.
const GraphNode* GraphSnapshot::node(std::int64_t id) const {
    const auto it = indexById.find(id);
    return it == indexById.end() ? nullptr : &nodes[it->second];
}

std::string graphTitleOf(const db::Thought& note) {
    std::string title(text::trim(note.title.value_or("")));
    if (title.empty()) {
        // Trimming before the cut matters: leading blank lines would otherwise make the first
        // line, and so the title, empty.
        const std::string plain(text::trim(note.bodyPlaintext));
        title = plain.substr(0, plain.find('\n'));
    }
    if (title.empty()) {
        return "Untitled";
    }
    if (text::utf16Length(title) > kTitleLimit) {
        return cutUnits(title, kTitleLimit) + "…";
    }
    return title;
}

GraphSnapshot buildGraphSnapshot(const std::vector<db::River>& rivers, bool includeSensitive,
                                 const std::vector<db::Thought>& thoughts) {
    std::map<std::int64_t, const db::River*> liveRivers;
    for (const db::River& r : rivers) {
        if (!r.deleted) {
            liveRivers.emplace(r.id, &r);
        }
    }
    const std::set<std::int64_t> sensitiveRivers = sensitiveRiverScopeOf(rivers);
    // Notes absorbed into an insight are hidden even when sensitive ones are included. Without
    // includeSensitive, a note that names a river also needs that river to be live and outside the
    // sensitive set, while a note without a river passes on its own flag.
    auto visible = [&](const db::Thought& n) {
        if (n.deleted || n.archived || n.insightId) {
            return false;
        }
        if (includeSensitive) {
            return true;
        }
        return !n.isSensitive && (!n.riverId || (!sensitiveRivers.contains(*n.riverId) &&
                                                 liveRivers.contains(*n.riverId)));
    };
    std::map<std::int64_t, std::vector<const db::Thought*>> absorbed;
    for (const db::Thought& n : thoughts) {
        if (!n.deleted && n.insightId) {
            absorbed[*n.insightId].push_back(&n);
        }
    }
    std::map<std::int64_t, std::int64_t> absorbedWords;
    // Sums over all levels below a note without its own words: if 1 absorbed 2 (100 words) and 2
    // absorbed 3 (50 words), the result for 1 is 150. Archived notes count; deleted ones never
    // entered the map.
    std::function<std::int64_t(std::int64_t, int)> absorbedWordsOf =
        [&](std::int64_t id, int depth) -> std::int64_t {
        const auto it = absorbed.find(id);
        if (it == absorbed.end() || depth > 64) {
            return 0;  // the depth bound guards against a cycle in stored data
        }
        std::int64_t sum = 0;
        for (const db::Thought* n : it->second) {
            sum += derivedFor(*n).wordCount + absorbedWordsOf(n->id, depth + 1);
        }
        return sum;
    };

    GraphSnapshot snapshot;
    std::map<std::int64_t, const db::Thought*> byId;
    std::map<std::string, std::int64_t> bySyncId;
    for (const db::Thought& n : thoughts) {
        if (!visible(n)) {
            continue;
        }
        // Both maps hold visible notes only, so a link to a hidden note finds no match and makes
        // no edge.
        byId[n.id] = &n;
        if (n.syncId && !text::trim(*n.syncId).empty()) {
            bySyncId[std::string(text::trim(*n.syncId))] = n.id;
        }
    }
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    std::map<std::int64_t, std::int64_t> backlinks;
    std::map<std::int64_t, std::int64_t> links;
    for (const db::Thought& n : thoughts) {
        if (!byId.contains(n.id) || n.body.empty()) {
            continue;
        }
        for (const std::string& target : linkTargetsOf(n, derivedFor(n))) {
            std::optional<std::int64_t> to;
            char* end = nullptr;
            // A target is tried as an id first, and only if the whole text is a number: "12ab"
            // stops at "a" and goes on to the sync ids, as does a number that is no visible note's
            // id.
            const long long asId = std::strtoll(target.c_str(), &end, 10);
            if (end != target.c_str() && *end == '\0' && byId.contains(asId)) {
                to = asId;
            } else if (const auto it = bySyncId.find(target); it != bySyncId.end()) {
                to = it->second;
            }
            // Self-links and repeats are dropped, but direction counts: notes 1 and 2 linking to
            // each other give two edges, one backlink each and a linkCount of 2 each.
            if (!to || *to == n.id || !seen.insert({n.id, *to}).second) {
                continue;
            }
            snapshot.edges.push_back({n.id, *to});
            ++backlinks[*to];
            ++links[n.id];
            ++links[*to];
        }
    }
    // Runs after the edge pass because the counts must be complete before they are copied. Each id
    // in byId gets a node here, so both ends of an edge can be looked up.
    for (const db::Thought& n : thoughts) {
        if (!byId.contains(n.id)) {
            continue;
        }
        Derived& d = derivedFor(n);
        GraphNode node;
        node.id = n.id;
        node.kind = kindOf(n, d);
        node.isInsight = n.isInsight;
        node.absorbedCount =
            absorbed.contains(n.id) ? static_cast<std::int64_t>(absorbed[n.id].size()) : 0;
        node.title = graphTitleOf(n);
        node.excerpt = cutUnits(n.bodyPlaintext, kExcerptLimit);
        node.hasSchedule = n.startDate && n.endDate;
        node.hasReminder = n.reminderAt.has_value();
        node.wordCount = d.wordCount;
        node.absorbedWordCount = absorbedWordsOf(n.id, 0);
        node.backlinkCount = backlinks[n.id];
        node.linkCount = links[n.id];
        node.createdAt = n.createdAt;
        node.updatedAt = n.updatedAt;
        node.riverId = n.riverId;
        // riverId is kept even when its river is not live; only the colour is then left at its
        // default.
        if (n.riverId && liveRivers.contains(*n.riverId)) {
            const db::River& river = *liveRivers[*n.riverId];
            node.riverColor = home::riverDisplayColor(river.id, river.colorValue);
        }
        // The size is read before push_back, so it is the index the node is about to take.
        snapshot.indexById[n.id] = snapshot.nodes.size();
        snapshot.nodes.push_back(std::move(node));
    }
    auto& cache = derivedById();
    // Pruning waits until the cache outgrows the list, which spares the set on ordinary calls and
    // still keeps the cache no larger than the list. Hidden notes that are still listed keep their
    // entries.
    if (thoughts.size() < cache.size()) {
        std::set<std::int64_t> present;
        for (const db::Thought& n : thoughts) {
            present.insert(n.id);
        }
        std::erase_if(cache, [&](const auto& entry) { return !present.contains(entry.first); });
    }
    return snapshot;
}

// Rises with each cache miss and is not reset here, so a second snapshot of the same unchanged
// notes leaves it where it was.
std::int64_t graphDerivationCount() {
    return derivations();
}

}  // namespace kestrova::notes
