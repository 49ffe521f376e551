/*
 * Gives each note shown to the model a stable number, records which notes it has read, and turns
 * numbered citations in its answer into markers that carry note keys. Numbers are positions in the
 * source list, so nothing may reorder or remove entries there; the number map mirrors that list
 * and the read list is a subset of it. Citations of unread or unknown notes are removed. The state
 * can be saved as JSON, alone or inside the provider state, and restored with notes remapped
 * through their keys while the numbers hold.
 */
#include "features/ai/harness/library/ai_evidence_registry.h"

#include <algorithm>
#include <set>

#include "core/json/json_reader.h"
#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/library/ai_code_spans.h"
#include "features/ai/harness/library/ai_note_lines.h"
#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai {

namespace {

text::Regex ecma(std::string_view pattern) {
    return text::Regex(pattern, {.syntax = text::RegexSyntax::EcmaScript});
}

// The optional whitespace before the marker is captured so that it goes when the marker goes:
// "done [source:9]." becomes "done." if source 9 can't be resolved.
const text::Regex& sourceCitation() {
    static const auto re = ecma(R"((\s?)\[source:(\d+)\])");
    return re;
}
// Matches "[3]" and lists such as "[1, 3]". A bracket followed by "(" is the text of a Markdown
// link and is left alone.
const text::Regex& bracketCitation() {
    static const auto re = ecma(R"((\s?)\[(\d{1,4}(?:\s*,\s*\d{1,4})*)\](?!\())");
    return re;
}
// The name ends at a semicolon, a line break or the next "[", so "[1] Plans; [2] Budget" on one
// line gives two entries.
const text::Regex& sourceEntry() {
    static const auto re = ecma(R"(\[(\d{1,2})\]:?[ \t]+([^;\n\[]+))");
    return re;
}
const text::Regex& trailingPunctuation() {
    static const auto re = ecma(R"([.,:;]+$)");
    return re;
}

// Replaces the pattern's matches in the prose of `input`; `fn` gets the match and its byte
// offset in `input` and returns the replacement, or none to keep the match.
template <typename Fn>
std::string rewriteProse(std::string_view input, const text::Regex& re, Fn fn) {
    std::string out;
    out.reserve(input.size());
    for (const auto& seg : markdownSegments(input)) {
        const auto piece = input.substr(seg.begin, seg.end - seg.begin);
        // Code is copied byte for byte and the pattern never runs on it, so an index such as
        // `a[1]` in a code span survives.
        if (seg.code) {
            out.append(piece);
            continue;
        }
        // Offset in the piece of the first byte not yet written. Each match first writes the gap
        // before it, and the rest follows after the loop.
        std::size_t copied = 0;
        for (const auto& m : re.findAll(piece)) {
            out.append(piece.substr(copied, m.start() - copied));
            // This tests whether there is a replacement, not whether it has text: an empty string
            // deletes the match, while no value keeps it.
            if (auto replacement = fn(m, seg.begin + m.start()))
                out += *replacement;
            else
                out.append(m.group());
            copied = m.end();
        }
        out.append(piece.substr(copied));
    }
    return out;
}

// The character before byte `at`, or none at the start.
std::optional<char32_t> charBefore(std::string_view input, std::size_t at) {
    if (at == 0)
        return std::nullopt;
    // Steps back over UTF-8 continuation bytes to the lead byte. In "é[1]" the bracket is at byte
    // 2: byte 1 is a continuation, so decoding starts at byte 0.
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(input[start]) & 0xC0) == 0x80)
        --start;
    return text::decodeUtf8At(input, start).codePoint;
}

// Tells an index such as "items[2]" from a citation; the "]" covers chained ones such as
// "m[0][1]".
bool followsIdentifier(std::string_view input, std::size_t bracket) {
    const auto c = charBefore(input, bracket);
    return c && (*c == '_' || *c == ']' || isLetterOrDigit(*c));
}

bool onlyWhitespaceBeforeOnLine(std::string_view input, std::size_t bracket) {
    std::size_t i = bracket;
    while (i > 0 && input[i - 1] != '\n') {
        const char c = input[i - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v')
            return false;
        --i;
    }
    return true;
}

// Note paths and the names the model writes both go through this, so they can be compared as equal
// strings. Quotes and emphasis go before the trailing punctuation, which they might otherwise
// hide: `"Trip Plans."` becomes `trip plans`.
std::string cleanSourceName(std::string_view raw) {
    std::string s;
    for (const auto cp : text::CodePoints(raw)) {
        const char32_t c = cp.codePoint;
        if (c == '*' || c == '_' || c == '`' || c == '"' || c == U'\u201C' || c == U'\u201D' ||
            c == U'\u2018' || c == U'\u2019')
            continue;
        s.append(raw.substr(cp.offset, cp.size));
    }
    s = squeezeWhitespace(s);
    s = trailingPunctuation().replaceAll(s, "");
    return text::toLower(s);
}

// Nine digits at most keep the value far from overflow. Callers that need a number use 0 for a
// failure, as sources are counted from 1.
std::optional<std::int64_t> parseNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// A new note gets the next position, counted from 1, and keeps it: notes 40 and 17 become 1 and 2,
// and asking for 40 again gives 1. numbers_ must stay in step with sources_.
int AiEvidenceRegistry::numberFor(std::int64_t noteId) {
    if (const auto it = numbers_.find(noteId); it != numbers_.end())
        return it->second;
    sources_.push_back(noteId);
    const int n = static_cast<int>(sources_.size());
    numbers_[noteId] = n;
    return n;
}

// Numbering the note here as well keeps each read note among the sources, which restore() demands
// of saved state.
int AiEvidenceRegistry::markRead(std::int64_t noteId) {
    if (!isRead(noteId))
        read_.push_back(noteId);
    return numberFor(noteId);
}

bool AiEvidenceRegistry::isRead(std::int64_t noteId) const {
    return std::find(read_.begin(), read_.end(), noteId) != read_.end();
}

// Works in three steps: learn what the model's own source list means by its numbers, rewrite plain
// bracketed numbers, then rewrite [source:n] markers. Steps two and three cite a note only if it
// has been read, and remove a citation that resolves to none.
std::string AiEvidenceRegistry::resolveCitations(std::string_view input, const KeyOf& keyOf,
                                                 const PathOf& pathOf) const {
    const auto marker = [&keyOf](std::int64_t id) {
        return "[thought:" + (keyOf ? keyOf(id) : std::to_string(id)) + "]";
    };
    // 1: a source list the model wrote itself.
    std::map<std::int64_t, std::int64_t> listed;
    // Maps a number as the model used it to a note id, for entries that differ from the registry's
    // numbering. It stays empty without paths to compare, or when bracketed numbers don't count as
    // citations.
    if (pathOf && !explicitMarkers_) {
        constexpr std::int64_t kAmbiguous = -1;
        std::map<std::string, std::int64_t> names;
        // A name that a second note claims is marked ambiguous rather than given to either. With
        // "Work/Plans" and "Home/Plans" both full paths still resolve, but "plans" alone doesn't.
        const auto addName = [&names](const std::string& name, std::int64_t id) {
            const auto [it, fresh] = names.emplace(name, id);
            if (!fresh)
                it->second = kAmbiguous;
        };
        for (const auto id : read_) {
            const auto path = pathOf(id);
            if (!path)
                continue;
            const std::string full = cleanSourceName(*path);
            addName(full, id);
            const auto slash = path->rfind('/');
            if (slash != std::string::npos) {
                const std::string last = cleanSourceName(path->substr(slash + 1));
                // A note whose two names are equal after cleaning must not be added twice, or it
                // would make its own name ambiguous.
                if (last != full)
                    addName(last, id);
            }
        }
        for (const auto& seg : markdownSegments(input)) {
            if (seg.code)
                continue;
            for (const auto& m :
                 sourceEntry().findAll(input.substr(seg.begin, seg.end - seg.begin))) {
                const auto n = parseNumber(m.group(1));
                const auto it = names.find(cleanSourceName(m.group(2)));
                if (!n || it == names.end() || it->second == kAmbiguous)
                    continue;
                // An entry that agrees with the registry needs no override. With sources 40 and
                // 17, an entry "[1]" naming note 17 differs, so it is stored and a later "[1]"
                // cites 17.
                const bool same = *n >= 1 && *n <= static_cast<std::int64_t>(sources_.size()) &&
                                  sources_[static_cast<std::size_t>(*n - 1)] == it->second;
                if (!same)
                    listed[*n] = it->second;
            }
        }
    }
    // 2: bracketed numbers.
    std::string step = rewriteProse(
        input, bracketCitation(),
        [&](const text::RegexMatch& m, std::size_t at) -> std::optional<std::string> {
            // `at` includes the captured whitespace. In "see [1]:" the match starts at byte 3, so
            // the bracket is at 4 and `after` is 7, the colon.
            const std::size_t bracket = at + m.group(1).size();
            const std::size_t after = at + m.group().size();
            // A line that opens with "[1]:" is a definition or list entry, not a citation, so it
            // is kept as written.
            if (after < input.size() && input[after] == ':' &&
                onlyWhitespaceBeforeOnLine(input, bracket))
                return std::nullopt;
            if (m.group(1).empty() && followsIdentifier(input, bracket))
                return std::nullopt;
            std::vector<std::int64_t> numbers;
            std::string_view list = m.group(2);
            while (!list.empty()) {
                const auto comma = list.find(',');
                // A failed parse becomes 0, which is outside the registry's numbering.
                numbers.push_back(parseNumber(text::trim(list.substr(0, comma))).value_or(0));
                list =
                    comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            }
            // One number above 99 keeps the whole bracket, so a year such as "[2024]" stays in the
            // text.
            if (std::any_of(numbers.begin(), numbers.end(), [](auto n) { return n > 99; }))
                return std::nullopt;
            // In this mode only [source:n] cites, so plain numbers are removed. The checks above
            // come first, so indexes, years and list entries are still kept.
            if (explicitMarkers_)
                return std::string();
            std::string markers;
            for (const auto n : numbers) {
                std::optional<std::int64_t> note;
                // The model's own list wins over the registry, since its text follows the numbers
                // it wrote there.
                if (const auto it = listed.find(n); it != listed.end())
                    note = it->second;
                else if (n >= 1 && n <= static_cast<std::int64_t>(sources_.size()))
                    note = sources_[static_cast<std::size_t>(n - 1)];
                if (note && isRead(*note))
                    markers += marker(*note);
            }
            // One space goes before the whole group of markers. If "[1, 7]" has just 1 resolved,
            // one marker remains; if neither resolves, the bracket and its space both go.
            return markers.empty() ? std::string() : std::string(m.group(1)) + markers;
        });
    // 3: source markers.
    return rewriteProse(step, sourceCitation(),
                        [&](const text::RegexMatch& m, std::size_t) -> std::optional<std::string> {
                            // These markers use the registry's numbers directly and ignore the
                            // model's own list. An overlong number becomes 0 and is removed like
                            // an unknown one.
                            const auto n = parseNumber(m.group(2)).value_or(0);
                            if (n < 1 || n > static_cast<std::int64_t>(sources_.size()))
                                return std::string();
                            const auto id = sources_[static_cast<std::size_t>(n - 1)];
                            if (!isRead(id))
                                return std::string();
                            return std::string(m.group(1)) + marker(id);
                        });
}

// Follows source order, not reading order: with sources 40 and 17, reading 17 first still gives
// 40, 17.
std::vector<std::int64_t> AiEvidenceRegistry::readInOrder() const {
    std::vector<std::int64_t> out;
    for (const auto id : sources_) {
        if (isRead(id))
            out.push_back(id);
    }
    return out;
}

Json AiEvidenceRegistry::toJson() const {
    Json j = Json::object();
    j["notes"] = sources_;
    j["read"] = readInOrder();
    // Written only when true; restore() takes a missing field as false.
    if (explicitMarkers_)
        j["explicitMarkers"] = true;
    return j;
}

Json AiEvidenceRegistry::citationRecord(const KeyOf& keyOf) const {
    Json j = toJson();
    Json keys = Json::array();
    for (const auto id : sources_) {
        // A saved key comes first because a restored note may have a placeholder id, from which no
        // key could be derived. keys[i] must belong to notes[i], as restoreFrom pairs them by
        // position.
        if (const auto it = savedKeys_.find(id); it != savedKeys_.end())
            keys.push_back(it->second);
        else
            keys.push_back(keyOf ? keyOf(id) : std::to_string(id));
    }
    j["keys"] = std::move(keys);
    return j;
}

// Hands back the given state unchanged when there is nothing to cite, when it isn't a JSON object,
// or when encoding fails. An earlier "citations" entry is replaced.
std::optional<std::string> AiEvidenceRegistry::withCitationRecord(
    const std::optional<std::string>& providerState, const KeyOf& keyOf) const {
    if (!providerState || sources_.empty())
        return providerState;
    auto state = tryReadJson<Json>(*providerState);
    if (!state || !state->is_object())
        return providerState;
    (*state)["citations"] = citationRecord(keyOf);
    if (auto text = encodeJson(*state))
        return text;
    return providerState;
}

bool AiEvidenceRegistry::restoreFromProviderState(
    std::string_view providerState, const std::function<bool(std::int64_t)>& isKnown,
    const std::function<std::optional<std::int64_t>(std::string_view)>& noteForKey) {
    const auto state = tryReadJson<Json>(providerState);
    if (!state || !state->is_object())
        return false;
    const auto record = state->find("citations");
    if (record == state->end() || !record->is_object())
        return false;
    // The true below means that a record was present; a malformed one leaves the registry as it
    // was.
    restoreFrom(*record, isKnown, noteForKey);
    return true;
}

// Everything is checked before the first member is assigned, so a rejected record changes nothing.
void AiEvidenceRegistry::restore(const Json& json) {
    if (!json.is_object())
        AiCheckpointJson::invalidField("evidence");
    const auto field = [&json](const char* key) -> const Json& {
        static const Json null;
        const auto it = json.find(key);
        return it == json.end() ? null : *it;
    };
    const auto notes = AiCheckpointJson::requireIntList(field("notes"), "evidence.notes");
    const auto read = AiCheckpointJson::requireIntList(field("read"), "evidence.read");
    bool explicitMarkers = false;
    if (json.contains("explicitMarkers"))
        explicitMarkers =
            AiCheckpointJson::requireBool(json.at("explicitMarkers"), "evidence.explicitMarkers");
    // Sets reveal duplicates by their smaller size and give std::includes the sorted ranges it
    // needs. Notes [40, 17] with read [17] pass; read [5] fails because 5 was never numbered.
    const std::set<std::int64_t> noteSet(notes.begin(), notes.end());
    const std::set<std::int64_t> readSet(read.begin(), read.end());
    if (noteSet.size() != notes.size() || readSet.size() != read.size() ||
        !std::includes(noteSet.begin(), noteSet.end(), readSet.begin(), readSet.end()))
        AiCheckpointJson::invalidField("evidence");
    sources_ = notes;
    read_ = read;
    numbers_.clear();
    for (std::size_t i = 0; i < notes.size(); ++i)
        numbers_[notes[i]] = static_cast<int>(i + 1);
    explicitMarkers_ = explicitMarkers;
}

void AiEvidenceRegistry::restoreFrom(
    const Json& record, const std::function<bool(std::int64_t)>& isKnown,
    const std::function<std::optional<std::int64_t>(std::string_view)>& noteForKey) {
    std::map<std::int64_t, std::string> keys;
    // Changes are made in a copy and taken over at the end, so either exception below leaves this
    // registry untouched.
    AiEvidenceRegistry next = *this;
    try {
        if (!record.is_object())
            AiCheckpointJson::invalidField("evidence");
        const auto at = [&record](const char* key) -> const Json& {
            static const Json null;
            const auto it = record.find(key);
            return it == record.end() ? null : *it;
        };
        const auto notes = AiCheckpointJson::requireIntList(at("notes"), "evidence.notes");
        const auto read = AiCheckpointJson::requireIntList(at("read"), "evidence.read");
        Json remapped = record;
        const Json& savedKeys = at("keys");
        // Keys are used only if there is one for each note; otherwise the stored ids are taken as
        // they are.
        if (savedKeys.is_array() && savedKeys.size() == notes.size()) {
            std::vector<std::int64_t> newNotes;
            for (std::size_t i = 0; i < notes.size(); ++i) {
                const std::string key =
                    AiCheckpointJson::requireString(savedKeys[i], "evidence.keys");
                auto id = noteForKey ? noteForKey(key) : std::nullopt;
                // A key without a local note, or one that leads to a note already listed, gets a
                // placeholder of 0 or below, different for each position. Dropping it would shift
                // later numbers: if the second of three fails, the list is 40, -1, 17 and 17
                // remains number 3.
                if (!id || std::find(newNotes.begin(), newNotes.end(), *id) != newNotes.end())
                    id = -static_cast<std::int64_t>(i);
                newNotes.push_back(*id);
                keys[*id] = key;
            }
            std::vector<std::int64_t> newRead;
            for (const auto old : read) {
                // Read ids still use the old numbering, so each is translated through its position
                // in the old list.
                const auto pos = std::find(notes.begin(), notes.end(), old);
                if (pos != notes.end())
                    newRead.push_back(newNotes[static_cast<std::size_t>(pos - notes.begin())]);
            }
            remapped["notes"] = newNotes;
            remapped["read"] = newRead;
        }
        next.restore(remapped);
    } catch (const AiCheckpointFormatError&) {
        return;
    } catch (const nlohmann::json::exception&) {
        return;
    }
    *this = std::move(next);
    savedKeys_ = std::move(keys);
    // Placeholders and notes unknown here stop counting as read but stay in sources_. Their
    // numbers remain taken, and citations of them resolve to nothing.
    std::erase_if(read_,
                  [&isKnown](std::int64_t id) { return id <= 0 || (isKnown && !isKnown(id)); });
}

}  // namespace kestrova::ai
