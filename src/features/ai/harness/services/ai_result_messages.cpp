// The message and detail lines a finished call takes from its result.
#include <set>

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/harness/services/ai_tool_activity_describer.h"

namespace kestrova::ai {
namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// The lookup the other helpers build on. It returns null for a missing key and also when the value
// is not an object, so callers can probe results of unknown shape. The pointer points into the map
// and is valid only while that map lives unchanged.
const Json* entry(const Json& map, const char* key) {
    if (!map.is_object()) {
        return nullptr;
    }
    const auto found = map.find(key);
    return found != map.end() ? &*found : nullptr;
}

// Treats a value of another type like a missing one, so callers test a single pointer before
// iterating.
const Json* listOf(const Json& map, const char* key) {
    const Json* value = entry(map, key);
    return value && value->is_array() ? value : nullptr;
}

// A missing key gives an empty string, which a caller cannot tell apart from an empty value; use
// entry where that matters.
std::string textOf(const Json& map, const char* key) {
    const Json* value = entry(map, key);
    return value ? plainText(*value) : std::string();
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Hands out the expressions by name. They are function-local statics, compiled on the first call
// and reused afterwards. A name that matches none of the tests gets the read range, which is how
// "read" is served, so a new expression needs its own test before the final return.
const Regex& pattern(const char* which) {
    static const RegexOptions kJs{false, false, false, RegexSyntax::EcmaScript};
    // Group 1 is the path of a listed line, after an optional "[3] " or "[source:3] " prefix. It
    // is lazy and ends at the first line number, trailing "(edited ...)" or "(4 notes)" mark, or
    // colon and space. "[3] Trips/Goa.md:12: packed" gives "Trips/Goa.md", and "Recipes/ (4
    // notes)" gives "Recipes/".
    static const Regex kListedEntry(
        R"(^(?:\[(?:source:)?\d+\] )?(.+?)(?::\d+:(?: |$)| \((?:edited [\d-]+|\d+ notes?)\)$|: ))",
        kJs);
    static const Regex kSearchHeader(R"(^(\d+) notes? match)", kJs);
    // The [^\n]* keeps the count and the closing words on the same line, so a number from one line
    // cannot pair with words from another.
    static const Regex kListTotal(R"((\d+) notes?[^\n]* here and in its subfolders)", kJs);
    static const Regex kListRange(R"(newest first \((\d+)-(\d+)\))", kJs);
    static const Regex kReadRange(R"(\(lines (\d+)-(\d+) of (\d+)\))", kJs);
    const std::string name = which;
    if (name == "entry") {
        return kListedEntry;
    }
    if (name == "search") {
        return kSearchHeader;
    }
    if (name == "total") {
        return kListTotal;
    }
    if (name == "range") {
        return kListRange;
    }
    return kReadRange;
}

// Tells the two uses of "list" apart: recursive set to true or an integer since_days asks for
// notes, anything else for the contents of one folder. A since_days written as a string does not
// count.
bool listsNotes(const Json& arguments) {
    const Json* recursive = entry(arguments, "recursive");
    const Json* since = entry(arguments, "since_days");
    return (recursive && recursive->is_boolean() && recursive->get<bool>()) ||
           (since && since->is_number_integer());
}

// Trimmed, so an argument of blanks reads the same as a missing one and callers need only test for
// empty.
std::string argText(const Json& arguments, const char* key) {
    const Json* value = entry(arguments, key);
    return value ? std::string(text::trim(plainText(*value))) : std::string();
}

std::string countNotes(std::int64_t n) {
    return pluralize(n, "note");
}

std::string joinedPlain(const Json& list) {
    std::string out;
    for (const auto& item : list) {
        out += (out.empty() ? "" : ", ") + plainText(item);
    }
    return out;
}

// Accepts null so that the result of entry can be passed straight in. Zero is refused too, which
// keeps lines about nothing out of the details.
bool isPositiveInt(const Json* value) {
    return value && value->is_number_integer() && value->get<std::int64_t>() > 0;
}

}  // namespace

// Keeps the last path segment, and for a folder its closing slash: "Work/Plans/" gives "Plans/",
// "Work/a.md" gives "a.md", and a name without a slash comes back unchanged.
std::string shortPath(const std::string& path) {
    if (path.ends_with("/")) {
        const std::string inner = path.substr(0, path.size() - 1);
        return inner.substr(inner.rfind('/') == std::string::npos ? 0 : inner.rfind('/') + 1) + "/";
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> listedEntries(const std::string& text) {
    std::vector<std::string> entries;
    // Starts at the first line break because the first line is the header, which messageFromText
    // reads. A text of one line therefore lists nothing.
    std::size_t lineStart = text.find('\n');
    while (lineStart != std::string::npos) {
        const std::size_t next = text.find('\n', lineStart + 1);
        const std::string line = text.substr(
            lineStart + 1, next == std::string::npos ? std::string::npos : next - lineStart - 1);
        try {
            if (const auto match = pattern("entry").search(line);
                match && match->start() == 0 && match->matched(1) && !match->group(1).empty()) {
                entries.push_back(shortPath(std::string(match->group(1))));
            }
        } catch (const text::RegexMatchError&) {
            // An undecidable line is simply not listed.
        }
        // When the last line has been handled this is npos, which ends the loop. A final line
        // break gives one empty line, which the expression does not match.
        lineStart = next;
    }
    return entries;
}

// Names at most four entries and counts the rest: six entries give four quoted titles and " and 2
// more". No entries give an empty string, so callers check before adding a label.
std::string entriesPreview(const std::vector<std::string>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size() && i < 4; ++i) {
        out += (i > 0 ? ", " : "") + quoteTitle(entries[i]);
    }
    if (entries.size() > 4) {
        out += " and " + std::to_string(entries.size() - 4) + " more";
    }
    return out;
}

// Quotes up to four titles from a list of result objects. With distinctSources, later items from a
// source already seen are passed over, so a note returned in several sections appears once.
std::string titlesPreview(const Json& items, bool distinctSources) {
    std::vector<std::string> titles;
    std::set<std::string> sources;
    for (const auto& item : items) {
        if (!item.is_object()) {
            continue;
        }
        if (distinctSources) {
            const Json* source = entry(item, "source");
            // Items without a source share the key "null", so all of them together count as one
            // source.
            if (!sources.insert(source ? plainText(*source) : "null").second) {
                continue;
            }
        }
        const Json* title = entry(item, "title");
        if (!title) {
            // Folder items may carry their name under river_name. It is used when there is no
            // title key at all; a title that is present but blank does not fall back to it.
            title = entry(item, "river_name");
        }
        if (!title || !title->is_string() || text::trim(title->get<std::string>()).empty()) {
            continue;
        }
        titles.push_back(quoteTitle(title->get<std::string>()));
    }
    // Without a usable title the whole list is counted, including items the loop passed over.
    if (titles.empty()) {
        return std::to_string(items.size()) + " items";
    }
    std::string out;
    for (std::size_t i = 0; i < titles.size() && i < 4; ++i) {
        out += (i > 0 ? ", " : "") + titles[i];
    }
    if (titles.size() > 4) {
        out += " and " + std::to_string(titles.size() - 4) + " more";
    }
    return out;
}

// A one-line reason for a failed call, so line breaks and runs of blanks are collapsed before
// clipping. It prefers "result" to "error", the reverse of failedDetails, so a result holding both
// can show a different text in each place. "failed" stands in when neither is there or the text is
// blank.
std::string AiToolActivityDescriber::errorPreview(const Json& result) {
    const Json* value = entry(result, "result");
    if (!value) {
        value = entry(result, "error");
    }
    std::string text = value ? plainText(*value) : "failed";
    text = std::string(text::trim(collapseWhitespace(text)));
    return clipText(text.empty() ? "failed" : text, 72);
}

// Begins with an error line whatever the result holds, then adds a line for each kind of extra
// information it finds. Lists that are missing or of the wrong type are passed over.
std::vector<std::string> AiToolActivityDescriber::failedDetails(const Json& result) {
    std::vector<std::string> lines;
    const Json* error = entry(result, "error");
    if (!error) {
        error = entry(result, "result");
    }
    lines.push_back("Error: " + (error ? plainText(*error) : std::string("unknown error")));
    if (const Json* details = listOf(result, "details")) {
        for (const auto& item : *details) {
            lines.push_back("• " + plainText(item));
        }
    }
    if (const Json* denied = listOf(result, "denied_thought_ids"); denied && !denied->empty()) {
        lines.push_back("Blocked ids " + joinedPlain(*denied) +
                        ": a note can only be read after a tool has shown it");
    }
    if (const Json* recoverable = entry(result, "recoverable");
        recoverable && recoverable->is_boolean() && recoverable->get<bool>()) {
        lines.push_back("The model was told how to correct the call.");
    }
    return lines;
}

// Builds the message for tools that answer in plain text, from the call's arguments and the
// wording of the text's first line. Returning nullopt means this function has nothing to say, and
// doneMessage goes on to its other checks. The expressions depend on the exact wording of the tool
// texts, so both must change together.
std::optional<std::string> AiToolActivityDescriber::messageFromText(const std::string& name,
                                                                    const std::string& text,
                                                                    const Json& arguments) {
    const std::string header = firstLine(text);
    try {
        if (name == "search") {
            const std::string query = quoteTitle(argText(arguments, "query"));
            // The expression is anchored to the start of the header, so a header that does not
            // begin with a count is reported as no match.
            if (const auto match = pattern("search").search(header)) {
                return "Found " + countNotes(std::stoll(std::string(match->group(1)))) + " for " +
                       query;
            }
            return "No notes matched " + query;
        }
        // A plain folder listing names the folder without counting. An empty folder argument reads
        // "Home" here but "all folders" below, where the listing spans subfolders.
        if (name == "list" && !listsNotes(arguments)) {
            const std::string folder = argText(arguments, "folder");
            return "Looked in " + (folder.empty() ? std::string("Home") : quoteTitle(folder));
        }
        if (name == "list" || name == "list_notes") {
            const std::string folder = argText(arguments, "folder");
            const std::string place = folder.empty() ? "all folders" : quoteTitle(folder);
            const auto total = pattern("total").search(header);
            // Searched in the whole text, whereas the total is taken from the header alone. Both
            // have to be found before numbers are shown.
            const auto range = pattern("range").search(text);
            if (!total || !range) {
                return "No notes in " + place;
            }
            const std::string totalText(total->group(1));
            // Decides whether one page held everything, comparing digits as text. Range 1-20 of 20
            // counts as the full list; range 21-40 of 57 is reported as "Listed notes 21-40 of
            // 57".
            if (range->group(1) == "1" && range->group(2) == totalText) {
                return "Listed " + countNotes(std::stoll(totalText)) + " in " + place;
            }
            return "Listed notes " + std::string(range->group(1)) + "-" +
                   std::string(range->group(2)) + " of " + totalText + " in " + place;
        }
        if (name == "outline") {
            return "Outlined " + quoteTitle(shortPath(argText(arguments, "path")));
        }
        if (name == "read") {
            const std::string title = quoteTitle(shortPath(argText(arguments, "path")));
            const auto match = pattern("read").search(header);
            if (!match) {
                return "Read " + title;
            }
            if (match->group(1) == "1" && match->group(2) == match->group(3)) {
                return "Read all of " + title + " (" + std::string(match->group(3)) + " lines)";
            }
            return "Read lines " + std::string(match->group(1)) + "-" +
                   std::string(match->group(2)) + " of " + std::string(match->group(3)) + " in " +
                   title;
        }
    } catch (const std::exception&) {
        // Reached for example when std::stoll meets a count too large for its type. The caller
        // then falls back to a more general message, and the finished call is still described.
        return std::nullopt;
    }
    // From here on the text itself is not read, so these messages need no protection from parsing
    // errors.
    if (name == "summarize") {
        const std::string path = argText(arguments, "path");
        const std::string place = path.empty() ? "all notes" : quoteTitle(shortPath(path));
        const std::string focus = argText(arguments, "focus");
        return focus.empty() ? "Summarized " + place
                             : "Pulled " + quoteTitle(focus) + " from " + place;
    }
    if (name == "update_plan") {
        return "Updated the plan";
    }
    if (name == "propose_note") {
        return "Drafted a note for your review";
    }
    if (name == "propose_edit") {
        return "Proposed an edit for your review";
    }
    return std::nullopt;
}

// Tries the most specific description first and returns at the first that fits: a few tools by
// name, then plain text, then the shape of the result, and last the label with a count or
// "finished". The order matters, because a result may hold several of these keys.
std::string AiToolActivityDescriber::doneMessage(const std::string& name, const Json& result,
                                                 const Json& arguments) {
    // Comes before the plain-text check because here "result" is the calculated value itself, not
    // a text to be parsed.
    if (name == "calculate") {
        return "Calculated " + textOf(result, "result") +
               (entry(result, "weekday") ? ", a " + textOf(result, "weekday") : "");
    }
    // The name and the list must both fit. A food_search result without a foods list falls through
    // to the general messages instead of claiming that no record exists.
    if (const Json* foods = listOf(result, "foods"); name == "food_search" && foods) {
        const std::string query = textOf(result, "query");
        return foods->empty()
                   ? "No IFCT 2017 record for “" + query + "”"
                   : "Found " + pluralize(static_cast<std::int64_t>(foods->size()), "food") +
                         " for “" + query + "”";
    }
    if (const Json* items = listOf(result, "items"); name == "food_nutrition" && items) {
        return "Looked up " + pluralize(static_cast<std::int64_t>(items->size()), "food") +
               (entry(result, "total") ? " and the total" : "");
    }
    if (const Json* text = entry(result, "result"); text && text->is_string()) {
        // No message from the text is not the end: the result may still hold lists or a status
        // that the checks below understand.
        if (auto message = messageFromText(name, text->get<std::string>(), arguments)) {
            return *message;
        }
    }
    // From here the shape of the result decides, not the tool's name, so tools that return the
    // same keys share their wording.
    if (const Json* extracts = listOf(result, "extracts")) {
        if (extracts->empty()) {
            return "No notes said anything about the objective";
        }
        const Json* none = listOf(result, "no_match_thought_ids");
        // Notes that were checked without a find. With three extracts and two such ids the message
        // says the objective was found in three notes, "not in 2"; with none the ending is left
        // out.
        const std::size_t d = none ? none->size() : 0;
        return "Found the objective in " + countNotes(static_cast<std::int64_t>(extracts->size())) +
               (d >= 1 ? ", not in " + std::to_string(d) : "");
    }
    if (const Json* digests = listOf(result, "digests")) {
        return "Condensed " + countNotes(static_cast<std::int64_t>(digests->size()));
    }
    if (const Json* sections = listOf(result, "sections")) {
        // Several sections can come from one note, so notes are counted by distinct source:
        // sections with sources 1, 1, 2, 2, 2 are five sections from two notes.
        std::set<std::string> sources;
        for (const auto& item : *sections) {
            if (item.is_object()) {
                sources.insert(textOf(item, "source"));
            }
        }
        return "Read " + pluralize(static_cast<std::int64_t>(sections->size()), "section") +
               " from " + countNotes(static_cast<std::int64_t>(sources.size()));
    }
    if (const Json* status = entry(result, "status");
        status && status->is_string() && status->get<std::string>() == "awaiting_user_approval") {
        return name == "propose_thought_edit" ? "Proposed an edit for your review"
                                              : "Drafted a note for your review";
    }
    // The remaining messages need a count, so a result without a results list ends here with the
    // tool's label.
    const Json* results = listOf(result, "results");
    if (!results) {
        return label(name) + " finished";
    }
    const auto n = static_cast<std::int64_t>(results->size());
    if (name == "search_thoughts") {
        const std::string query = textOf(result, "query");
        return n == 0 ? "No notes matched “" + query + "”"
                      : "Found " + countNotes(n) + " for “" + query + "”";
    }
    if (name == "list_rivers") {
        return "Listed " + pluralize(n, "folder");
    }
    if (name == "list_recent_thoughts") {
        return "Listed " + countNotes(n) + ", newest first";
    }
    if (name == "browse_river_thought_titles") {
        return "Listed " + countNotes(n) + " in a folder";
    }
    return label(name) + ": " + std::to_string(n) + " results";
}

// Collects the detail lines by looking for known keys. Unlike doneMessage it does not stop at the
// first fit: the checks are independent, each adds its own lines, and their order is the order
// shown. A result with none of the keys gives an empty list.
std::vector<std::string> AiToolActivityDescriber::doneDetails(const std::string& name,
                                                              const Json& result) {
    std::vector<std::string> lines;
    // Tools that answer in text put their paging values beside it, so these are looked up in the
    // result and not parsed from the text.
    if (const Json* text = entry(result, "result"); text && text->is_string()) {
        if (name == "search" || name == "list" || name == "list_notes") {
            const auto entries = listedEntries(text->get<std::string>());
            if (!entries.empty()) {
                lines.push_back("Result: " + entriesPreview(entries));
            }
        }
        if (const Json* next = entry(result, "next_offset"); next && next->is_number_integer()) {
            lines.push_back("More available: next page starts at " + plainText(*next));
        }
        if (const Json* next = entry(result, "next_from_line"); next && next->is_number_integer()) {
            lines.push_back("More to read: continues at line " + plainText(*next));
        }
    }
    // The objective is repeated to the user, marked "(from your request)" when the tool took it
    // from the request.
    if (const Json* objective = entry(result, "objective");
        objective && objective->is_string() && !objective->get<std::string>().empty()) {
        const Json* source = entry(result, "objective_source");
        lines.push_back("Objective: " + objective->get<std::string>() +
                        (source && source->is_string() && source->get<std::string>() == "request"
                             ? " (from your request)"
                             : ""));
    }
    if (const Json* extracts = listOf(result, "extracts"); extracts && !extracts->empty()) {
        lines.push_back("Found in: " + titlesPreview(*extracts));
    }
    if (const Json* none = listOf(result, "no_match_thought_ids"); none && !none->empty()) {
        lines.push_back(
            "Checked, nothing about it: " + countNotes(static_cast<std::int64_t>(none->size())) +
            " (ids " + joinedPlain(*none) + ")");
    }
    if (const Json* results = listOf(result, "results")) {
        lines.push_back(results->empty() ? "Result: nothing found"
                                         : "Result: " + titlesPreview(*results));
    }
    if (const Json* sections = listOf(result, "sections")) {
        // Passes true so that a note read in several sections is named once.
        lines.push_back(sections->empty() ? "Result: no readable text"
                                          : "Result: " + titlesPreview(*sections, true));
    }
    if (const Json* stats = entry(result, "stats"); stats && stats->is_object()) {
        // A count of zero or a missing one leaves out the whole search line; a missing skipped
        // count is shown as 0.
        if (const Json* candidates = entry(*stats, "candidates"); isPositiveInt(candidates)) {
            const Json* skipped = entry(*stats, "skipped_unlikely");
            lines.push_back("Search: " + countNotes(candidates->get<std::int64_t>()) + " found, " +
                            (skipped ? plainText(*skipped) : std::string("0")) +
                            " skipped as unlikely to be about it");
        }
        std::string parts;
        // Pairs each counter with its wording, in display order. The first pair spells out its
        // type so that the brace-only ones after it can convert to it. Counters at zero are left
        // out: generated 3, short 0 and failed 1 give "3 summarized, 1 could not be summarized
        // (excerpt used)".
        for (const auto& [key, words] :
             {std::pair<const char*, const char*>{"generated", "summarized"},
              {"short", "short enough to keep as written"},
              {"title_only", "title only"},
              {"failed", "could not be summarized (excerpt used)"}}) {
            if (const Json* count = entry(*stats, key); isPositiveInt(count)) {
                parts += (parts.empty() ? "" : ", ") + plainText(*count) + " " + words;
            }
        }
        if (!parts.empty()) {
            lines.push_back("Digests: " + parts);
        }
        const Json* source = entry(*stats, "source_tokens");
        const Json* digest = entry(*stats, "digest_tokens");
        // Extraction results report their output size under another key, so one line serves both
        // kinds.
        if (!digest) {
            digest = entry(*stats, "extract_tokens");
        }
        // The source count must be positive, but the output count may be zero.
        if (isPositiveInt(source) && digest && digest->is_number_integer()) {
            lines.push_back("Condensed ~" + formatThousands(source->get<std::int64_t>()) +
                            " tokens of note text into ~" +
                            formatThousands(digest->get<std::int64_t>()));
        }
    }
    if (const Json* empty = listOf(result, "empty_thought_ids"); empty && !empty->empty()) {
        lines.push_back("Title only, nothing to read: " +
                        countNotes(static_cast<std::int64_t>(empty->size())));
    }
    if (const Json* omitted = listOf(result, "omitted_thought_ids"); omitted && !omitted->empty()) {
        lines.push_back(
            "Did not fit this call: " + countNotes(static_cast<std::int64_t>(omitted->size())) +
            " (ids " + joinedPlain(*omitted) + "); the model can ask for them next");
    }
    if (const Json* more = entry(result, "has_more");
        more && more->is_boolean() && more->get<bool>()) {
        lines.push_back("More available: next page starts at " + textOf(result, "next_offset"));
    }
    if (const Json* truncated = entry(result, "truncated");
        truncated && truncated->is_boolean() && truncated->get<bool>()) {
        std::string dropped;
        for (const auto& [key, value] : result.items()) {
            // Turns counters into words by cutting the eight characters of "omitted_":
            // omitted_results with 5 reads "5 results". The integer test also passes over
            // omitted_thought_ids when it is a list, which has its own line above.
            if (key.starts_with("omitted_") && value.is_number_integer()) {
                dropped += (dropped.empty() ? "" : ", ") + plainText(value) + " " + key.substr(8);
            }
        }
        lines.push_back(dropped.empty() ? "Trimmed to fit the size limit"
                                        : "Trimmed to fit the size limit: dropped " + dropped);
    }
    return lines;
}

}  // namespace kestrova::ai
