// The session_search handler: recent, search and read modes and their result maps.
#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/library/ai_note_lines.h"
#include "features/ai/harness/sessions/ai_session_search.h"

namespace kestrova::ai {

namespace {

// All three limits count UTF-16 units: for one message in a search window, for one message on a
// read page, and for a read page as a whole.
constexpr std::size_t kSearchContent = 1200;
constexpr std::size_t kReadContent = 4000;
constexpr std::size_t kReadTotal = 16000;

std::string when(const DateTime& t) {
    return formatPattern(t.toLocal(), "yyyy-MM-dd HH:mm");
}

// A message over the allowance is cut and also carries its full length, so the reader of the
// result can tell how much is absent. One that fits has neither extra field.
Json messageJson(const AiSessionMessage& m, std::size_t allowance) {
    Json j = Json::object();
    j["n"] = m.number;
    j["role"] = m.role;
    j["when"] = when(m.createdAt);
    const std::size_t length = text::utf16Length(m.content);
    if (length > allowance) {
        j["content"] = clipUnits(m.content, allowance) + "…";
        j["content_truncated"] = true;
        j["original_content_chars"] = length;
    } else {
        j["content"] = m.content;
    }
    return j;
}

// Only a JSON number counts; the string "5" is treated like an absent argument. The clamp comes
// before the cast because converting a double outside the integer's range is undefined, and the
// cast drops fractions, so 2.9 becomes 2.
std::optional<long long> intArg(const Json& values, const char* key) {
    const auto it = values.find(key);
    if (it == values.end() || !it->is_number())
        return std::nullopt;
    return static_cast<long long>(std::clamp(it->get<double>(), -1e12, 1e12));
}

// A value of another type reads as an empty string, the same as an absent one.
std::string stringArg(const Json& values, const char* key) {
    const auto it = values.find(key);
    return it != values.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The arguments select the mode: a non-blank session_id reads that chat whatever else is given,
// otherwise a query with usable terms searches, and anything else lists recent chats. Holding the
// source by value keeps it alive across the awaits.
Task<Json> sessionSearch(std::shared_ptr<AiDatabaseSessionSource> source, Json arguments) {
    const std::string sessionId(text::trim(stringArg(arguments, "session_id")));
    if (!sessionId.empty()) {
        auto reading = source->read(sessionId);
        const auto chat = co_await std::move(reading);
        // Chats that read() withholds get the same answer as ids that do not exist.
        if (!chat) {
            Json j = Json::object();
            j["ok"] = false;
            j["recoverable"] = true;
            j["result"] = "There is no earlier chat \"" + sessionId +
                          "\". List the recent chats or search to get current session ids.";
            co_return j;
        }
        const long long n = static_cast<long long>(chat->messages.size());
        const long long asked = intArg(arguments, "from_message").value_or(1);
        // read() does not return a chat without messages, so n is at least 1 and the clamp bounds
        // are in order. In a chat of 12, asking for 40 starts at 12 and adds the note below.
        const long long from = std::clamp(asked, 1LL, n);
        Json j = Json::object();
        j["ok"] = true;
        j["mode"] = "read";
        j["session_id"] = sessionId;
        if (chat->title)
            j["title"] = *chat->title;
        j["messages_in_chat"] = n;
        if (asked < 1 || asked > n)
            j["note"] = "The chat has messages 1 to " + std::to_string(n) + "; read from " +
                        std::to_string(from) + ".";
        Json messages = Json::array();
        std::size_t total = 0;
        long long last = from;
        for (long long i = from; i <= n; ++i) {
            auto m = messageJson(chat->messages[static_cast<std::size_t>(i - 1)], kReadContent);
            const std::size_t size = text::utf16Length(m["content"].get<std::string>());
            // The first message is taken whatever its size, so each page moves forward. Four
            // messages of 4000 units add up to exactly 16000 and fit; a fifth waits for the next
            // page.
            if (i > from && total + size > kReadTotal)
                break;
            total += size;
            messages.push_back(std::move(m));
            last = i;
        }
        j["messages"] = std::move(messages);
        // last is the final message actually included, so continuing at last + 1 neither repeats
        // nor skips one.
        j["result"] = last == n
                          ? "Messages " + std::to_string(from) + " to " + std::to_string(n) +
                                " of " + std::to_string(n) + ": the end of the chat."
                          : "Messages " + std::to_string(from) + " to " + std::to_string(last) +
                                " of " + std::to_string(n) + ". Continue with from_message " +
                                std::to_string(last + 1) + ".";
        co_return j;
    }
    // Absent or non-numeric limits become 3; others are held between 1 and 10, which also makes
    // the cast to int lossless.
    const int limit =
        static_cast<int>(std::clamp(intArg(arguments, "limit").value_or(3), 1LL, 10LL));
    const auto query = AiSessionQuery::parse(stringArg(arguments, "query"));
    Json j = Json::object();
    j["ok"] = true;
    Json sessions = Json::array();
    // Also true for a query of exclusions only, since parse drops such groups.
    if (query.empty()) {
        j["mode"] = "recent";
        auto listing = source->recent(limit);
        for (const auto& s : co_await std::move(listing)) {
            Json e = Json::object();
            e["session_id"] = s.sessionId;
            if (s.title)
                e["title"] = *s.title;
            e["when"] = when(s.updatedAt);
            e["messages"] = s.messageCount;
            e["preview"] = s.preview;
            sessions.push_back(std::move(e));
        }
        // Copied rather than moved, because sessions is tested for emptiness right after.
        j["sessions"] = sessions;
        if (sessions.empty())
            j["result"] = "There are no earlier chats.";
        co_return j;
    }
    j["mode"] = "search";
    const std::string sort = stringArg(arguments, "sort");
    // Any other sort value, or none, leaves this empty, and search then ranks by number of
    // matches.
    const std::optional<bool> newestFirst = sort == "newest"   ? std::optional(true)
                                            : sort == "oldest" ? std::optional(false)
                                                               : std::nullopt;
    auto searching = source->search(query, limit, newestFirst);
    for (const auto& hit : co_await std::move(searching)) {
        Json e = Json::object();
        e["session_id"] = hit.sessionId;
        if (hit.title)
            e["title"] = *hit.title;
        e["when"] = when(hit.updatedAt);
        e["messages_in_chat"] = hit.messageCount;
        e["matched_role"] = hit.match.role;
        e["match_message"] = hit.match.number;
        e["matches"] = hit.matchCount;
        // The snippet comes from the matched message alone, while the window below also shows its
        // neighbours.
        e["snippet"] = sessionSnippet(hit.match.content, query);
        Json window = Json::array();
        for (const auto& m : hit.window)
            window.push_back(messageJson(m, kSearchContent));
        e["messages"] = std::move(window);
        sessions.push_back(std::move(e));
    }
    // A copy again, for the emptiness test that follows.
    j["sessions"] = sessions;
    if (sessions.empty())
        j["result"] =
            "No earlier chat matches. All terms have to be in one message: try fewer "
            "words, or alternatives with OR.";
    co_return j;
}

}  // namespace kestrova::ai
