/*
 * Turns a note's body JSON, a list of text and embed ops, into visible length, media flags,
 * leading text and checklist counts. Facts alone are read from a parsed tree, while the combined
 * summary skims the ops as text; both feed the same FactsOfOps collector, so the two routes must
 * stay in step. Long texts go through a memo shared by the readers, which a save can fill ahead of
 * them. Above that, rows with a body use a cache keyed by id, and rows without one fall back to
 * the stored list summaries.
 */
#include "notes/logic/thought_body_facts.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <list>

#include "core/json/json_reader.h"
#include "core/json/json_skim.h"
#include "core/text/long_text_memo.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::notes {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kLeadingLimit = 160;
constexpr std::size_t kFactsCacheSize = 1024;

bool isZeroWidth(char32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

bool isInvisible(char32_t c) {
    return text::isJsWhitespace(c) || c == 0x00A0 || isZeroWidth(c);
}

// Counts as UTF-16 does: a visible code point above 0xFFFF is a surrogate pair and adds 2, so "a",
// a space and one emoji give 3.
std::int64_t visibleUnits(std::string_view s) {
    std::int64_t units = 0;
    for (std::size_t at = 0; at < s.size();) {
        // ASCII, most of any note, without decoding: of it only white space is invisible.
        if (const auto byte = static_cast<unsigned char>(s[at]); byte < 0x80) {
            units += byte == 0x20 || (byte >= 0x09 && byte <= 0x0D) ? 0 : 1;
            ++at;
            continue;
        }
        const auto d = text::decodeUtf8At(s, at);
        if (!isInvisible(d.codePoint)) {
            units += d.codePoint > 0xFFFF ? 2 : 1;
        }
        at += d.size;
    }
    return units;
}

// White space is only remembered when met and written as one space before the next visible
// character. Runs therefore collapse, line breaks disappear and both ends come out trimmed: " a \n
// b " becomes "a b". Zero-width characters are dropped without ending a run.
std::string leadingTextOf(std::string_view buffer) {
    std::string collapsed;
    bool space = false;
    for (std::size_t at = 0; at < buffer.size();) {
        const auto d = text::decodeUtf8At(buffer, at);
        const std::string_view raw = buffer.substr(at, d.size);
        at += d.size;
        if (isZeroWidth(d.codePoint)) {
            continue;
        }
        if (text::isJsWhitespace(d.codePoint)) {
            space = true;
            continue;
        }
        if (space && !collapsed.empty()) {
            collapsed += ' ';
        }
        space = false;
        collapsed += raw;
    }
    if (text::utf16Length(collapsed) > kLeadingLimit) {
        collapsed = text::utf16Substring(collapsed, 0, kLeadingLimit);
    }
    return collapsed;
}

// The one threshold for "long" in this code: the cache key, the facts memo and both functions that
// hash a text up front use it. They have to agree, or a text hashed by one would not be looked up
// by another.
constexpr std::size_t kLongBodyBytes = 64 * 1024;

// Which body JSON the facts were made from: a short one as its text, a long one by its length
// and hash (a copy of each long note's JSON stayed here after the note was closed).
struct BodyKey {
    // Keeps a missing body distinct from an empty one, which also has size 0, hash 0 and no text.
    bool present = false;
    std::size_t size = 0;
    std::size_t hash = 0;
    std::string text;

    static BodyKey of(const std::optional<std::string>& json) {
        BodyKey key;
        if (!json) {
            return key;
        }
        key.present = true;
        key.size = json->size();
        if (json->size() < kLongBodyBytes) {
            key.text = *json;
        } else {
            key.hash = std::hash<std::string_view>{}(*json);
        }
        return key;
    }
    friend bool operator==(const BodyKey&, const BodyKey&) = default;
};

struct CachedFacts {
    BodyKey bodyJson;
    ThoughtBodyFacts facts;
};

// Insertion-ordered, newest last: the list holds ids, the map their records and positions.
struct FactsCache {
    std::list<std::int64_t> order;
    std::unordered_map<std::int64_t, std::pair<CachedFacts, std::list<std::int64_t>::iterator>> map;
    std::int64_t parses = 0;
};

FactsCache& factsCache() {
    static FactsCache cache;
    return cache;
}

// A hit is taken out and appended again just like a miss, so the front of the list is the note
// asked for longest ago and is the one evicted. A changed body under the same id replaces its old
// record, which keeps one list entry per id.
ThoughtBodyFacts cachedBodyFacts(std::int64_t id, const std::optional<std::string>& bodyJson) {
    FactsCache& cache = factsCache();
    std::optional<ThoughtBodyFacts> reused;
    BodyKey key = BodyKey::of(bodyJson);
    if (const auto it = cache.map.find(id); it != cache.map.end()) {
        if (it->second.first.bodyJson == key) {
            reused = it->second.first.facts;
        }
        // The list position is stored in the map record, so it has to be used before that record
        // is erased.
        cache.order.erase(it->second.second);
        cache.map.erase(it);
    }
    if (!reused) {
        ++cache.parses;
        reused = ThoughtBodyFacts::fromBodyJson(bodyJson);
    }
    // The id goes into the list first because the map record stores an iterator to it, taken as
    // the element before the end.
    cache.order.push_back(id);
    cache.map.emplace(
        id, std::make_pair(CachedFacts{std::move(key), *reused}, std::prev(cache.order.end())));
    // Each call adds at most one record, so a single eviction brings 1025 back to 1024.
    if (cache.map.size() > kFactsCacheSize) {
        cache.map.erase(cache.order.front());
        cache.order.pop_front();
    }
    return *reused;
}

// Atomic because bodies are decoded on more than one thread; it is a plain tally that orders no
// other data, so relaxed access is enough.
std::atomic<std::int64_t> decodedBodies{0};

// The facts of a list of ops, one op at a time.
struct FactsOfOps {
    // Holds the state between ops: the text length covers the whole body, while the buffer gathers
    // raw text from its start for the leading text.
    ThoughtBodyFacts facts;
    std::string buffer;
    std::size_t bufferUnits = 0;

    void add(const Json& op) {
        if (!op.is_object() || !op.contains("insert")) {
            return;
        }
        const Json& insert = op["insert"];
        if (insert.is_string()) {
            addText(insert.get_ref<const std::string&>());
        } else if (insert.is_object()) {
            for (auto member = insert.begin(); member != insert.end(); ++member) {
                addEmbedKey(member.key());
            }
        }
    }

    void addText(std::string_view s) {
        facts.textLength += visibleUnits(s);
        // The limit is tested before an op is appended, and the op goes in whole, so the buffer
        // may run past 160 units; leadingTextOf makes the final cut. Units are counted here before
        // white space collapses.
        if (bufferUnits < kLeadingLimit && !s.empty()) {
            buffer += s;
            bufferUnits += text::utf16Length(s);
        }
    }

    void addEmbedKey(std::string_view key) {
        facts.hasImage = facts.hasImage || key == "image" || key == "image_row";
        facts.hasAudio = facts.hasAudio || key == "audio";
        facts.hasFile = facts.hasFile || key == "file";
    }

    // Moves the facts out, so call it once, after the last op.
    ThoughtBodyFacts finish() {
        facts.leadingText = leadingTextOf(buffer);
        return std::move(facts);
    }
};

// What FactsOfOps::add and db::countTask take from one op, read from its checked text: the op's
// last "insert" and "attributes" (the tree keeps the last of a repeated key), the attributes' last
// "list" and "taskCancelled".
void addOpText(std::string_view op, FactsOfOps& facts, db::TaskStats& tasks, std::string& scratch) {
    namespace span = json_span;
    if (span::kindOf(op) != span::Kind::object) {
        return;
    }
    std::string_view insert;
    std::string_view attributes;
    span::forEachMember(op, [&](std::string_view key, std::string_view value) {
        if (key == "insert") {
            insert = value;
        } else if (key == "attributes") {
            attributes = value;
        }
    });
    // An empty view means the key was absent, since a JSON value has at least one character; even
    // an empty string is two quotes.
    if (!insert.empty()) {
        if (span::kindOf(insert) == span::Kind::string) {
            facts.addText(span::stringOf(insert, scratch));
        } else if (span::kindOf(insert) == span::Kind::object) {
            span::forEachMember(
                insert, [&](std::string_view key, std::string_view) { facts.addEmbedKey(key); });
        }
    }
    if (attributes.empty() || span::kindOf(attributes) != span::Kind::object) {
        return;
    }
    std::string_view list;
    std::string_view cancelled;
    span::forEachMember(attributes, [&](std::string_view key, std::string_view value) {
        if (key == "list") {
            list = value;
        } else if (key == "taskCancelled") {
            cancelled = value;
        }
    });
    if (list.empty() || span::kindOf(list) != span::Kind::string) {
        return;
    }
    // The insert text has already been counted and copied by addText, so scratch can be reused for
    // the list value.
    const std::string_view kind = span::stringOf(list, scratch);
    if (kind != "checked" && kind != "unchecked") {
        return;
    }
    // Only the boolean true cancels a task; a string or number there is ignored. A cancelled task
    // leaves both counts alone: one checked, one unchecked and one cancelled checked item give
    // total 2, done 1.
    if (!cancelled.empty() && span::kindOf(cancelled) == span::Kind::boolean &&
        span::isTrue(cancelled)) {
        return;
    }
    ++tasks.total;
    tasks.done += kind == "checked" ? 1 : 0;
}

// Accepts an object with an "ops" array or a bare array of ops. Anything else, including a
// discarded parse result, which nlohmann reports as neither object nor array, gives the empty
// facts.
ThoughtBodyFacts factsOf(const Json& decoded) {
    const Json* ops = nullptr;
    if (decoded.is_object() && decoded.contains("ops")) {
        ops = &decoded["ops"];
    } else if (decoded.is_array()) {
        ops = &decoded;
    }
    if (ops == nullptr || !ops->is_array()) {
        return {};
    }
    FactsOfOps facts;
    for (const Json& op : *ops) {
        facts.add(op);
    }
    return facts.finish();
}

ThoughtBodyFacts decodeFacts(std::string_view trimmed) {
    decodedBodies.fetch_add(1, std::memory_order_relaxed);
    return factsOf(readJsonOrDiscarded<Json>(trimmed));
}

// The list reads a saved long note's row on the database thread and again on the pool.
text::LongTextMemo<ThoughtBodyFacts>& rememberedFacts() {
    static text::LongTextMemo<ThoughtBodyFacts> memo(kLongBodyBytes);
    return memo;
}

}  // namespace

ThoughtBodyFacts ThoughtBodyFacts::fromBodyJson(const std::optional<std::string>& bodyJson) {
    return fromBodyText(bodyJson ? std::optional<std::string_view>(*bodyJson) : std::nullopt);
}

ThoughtBodyFacts ThoughtBodyFacts::fromBodyText(const std::optional<std::string_view>& bodyJson) {
    if (!bodyJson) {
        return {};
    }
    const std::string_view trimmed = text::trim(*bodyJson);
    if (trimmed.empty()) {
        return {};
    }
    // The trimmed text is what the memo is asked for, as in rememberBodyJson, so surrounding white
    // space does not hide an entry put there by a save.
    return rememberedFacts().get(trimmed, decodeFacts);
}

std::optional<db::TaskStats> rememberBodyJson(const std::optional<std::string>& bodyJson) {
    if (!bodyJson) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::trim(*bodyJson);
    // The size is tested after trimming, so padding alone cannot make a body count as long.
    if (trimmed.size() < kLongBodyBytes) {
        return std::nullopt;
    }
    ListBodySummary summary = summaryOfBodyJson(trimmed);
    // Both memos find the text by the same key: it is hashed once.
    const text::LongTextKey key = text::LongTextKey::of(trimmed);
    db::rememberTaskStats(trimmed, key, summary.tasks);
    // Only the facts are moved from the summary; its task counts remain valid for the return
    // below.
    rememberedFacts().put(key, std::move(summary.facts));
    return summary.tasks;
}

ListBodySummary listSummaryOfBodyText(std::string_view bodyFormat,
                                      const std::optional<std::string_view>& bodyJson) {
    if (!bodyJson) {
        return {};
    }
    const std::string_view trimmed = text::trim(*bodyJson);
    if (trimmed.empty()) {
        return {};
    }
    // A long text is hashed once for both memos; a short one is read without either.
    const text::LongTextKey key =
        trimmed.size() >= kLongBodyBytes ? text::LongTextKey::of(trimmed) : text::LongTextKey{};
    return {rememberedFacts().get(key, trimmed, decodeFacts),
            db::taskStatsForBodyText(bodyFormat, bodyJson, key)};
}

// Goes around the memos and decodes on each call; rememberBodyJson stores the result for long
// texts.
ListBodySummary summaryOfBodyJson(std::string_view bodyJson) {
    decodedBodies.fetch_add(1, std::memory_order_relaxed);
    // One op at a time, read as text: a long note's whole tree (hundreds of thousands of small
    // objects, built and then freed) cost more than reading the text, and so did each op's value.
    FactsOfOps facts;
    db::TaskStats tasks;
    std::string scratch;
    bool isList = false;
    const bool read = skimJsonListItems(
        text::trim(bodyJson), "ops",
        [&](std::string_view op) { addOpText(op, facts, tasks, scratch); },
        [&] {
            // Drops the text, flags and counts gathered so far, so only the ops delivered after
            // the last reset count.
            facts = {};
            tasks = {};
        },
        isList);
    // Ops may already have been counted when the read fails, so the partial result is thrown away
    // instead of returned.
    if (!read || !isList) {
        return {};
    }
    return {facts.finish(), tasks};
}

std::int64_t bodyFactsDecodeCount() {
    return decodedBodies.load(std::memory_order_relaxed);
}

// A mismatch in either version or time gives null, so a row changed since the entry was made does
// not show old facts. The pointer leads into the map, and a later store for the same id overwrites
// what it points to.
const ListBodySummary* ListBodySummaries::lookup(std::int64_t id, const DateTime& updatedAt,
                                                 std::int64_t version) const {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.version != version ||
        it->second.updatedAtUs != updatedAt.epochMicros) {
        return nullptr;
    }
    return &it->second.summary;
}

// Gives the entry whatever its version or time; the caller has to judge whether it is still
// current.
const ListBodySummaryEntry* ListBodySummaries::entry(std::int64_t id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

void ListBodySummaries::store(std::int64_t id, ListBodySummaryEntry entry) {
    entries_[id] = std::move(entry);
}

ListBodySummaries& listBodySummaries() {
    static ListBodySummaries summaries;
    return summaries;
}

// A body that is present decides alone, even when blank; the list summary is consulted only for
// rows that carry none.
ThoughtBodyFacts bodyFactsOf(const db::Thought& note) {
    if (note.bodyJson) {
        return cachedBodyFacts(note.id, note.bodyJson);
    }
    if (const auto* summary = listBodySummaries().lookup(note.id, note.updatedAt, note.version)) {
        return summary->facts;
    }
    return {};
}

db::TaskStats taskStatsOf(const db::Thought& note) {
    if (note.bodyJson) {
        return db::thoughtTaskStats(note);
    }
    if (const auto* summary = listBodySummaries().lookup(note.id, note.updatedAt, note.version)) {
        return summary->tasks;
    }
    return {};
}

// Counts misses of the id cache, not decodes: a miss on a long body may be answered by the memo,
// and a blank body is not decoded at all.
std::int64_t bodyFactsParseCount() {
    return factsCache().parses;
}

}  // namespace kestrova::notes
