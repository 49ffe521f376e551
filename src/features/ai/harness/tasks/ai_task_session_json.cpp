/*
 * Converts a task session to JSON and back, checking types, names and number ranges on the way in.
 * The name tables serve both directions: writing takes the name at the enum's position, reading
 * searches for the name and casts its position back. Optional fields are written as null, and
 * reading takes null and a missing key alike as no value. The first bad field ends the read with
 * an AiRecoveryFieldError carrying its name, so a caller never gets a session that is only partly
 * filled.
 */
#include <array>

#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Each table must follow the order of its enum. The names are what stored sessions contain, so
// changing one makes sessions saved with the old name fail to load.
constexpr std::array<std::string_view, 7> kTypes{
    "summarizeTopic",   "createNoteFromNotes",   "buildExamCheatSheet", "buildRevisionGuide",
    "suggestNoteLinks", "gatherRelatedThoughts", "expandNamedTopic"};
// These differ from the names of taskStateWireName, which has "parsing_request" where this has
// "parsingRequest". The two sets cannot stand in for each other.
constexpr std::array<std::string_view, 15> kStates{"idle",
                                                   "parsingRequest",
                                                   "resolvingScope",
                                                   "retrievingCandidates",
                                                   "expandingRelatedContext",
                                                   "readingSelectedNotes",
                                                   "extractingFindings",
                                                   "compactingEvidence",
                                                   "synthesizingDraft",
                                                   "previewReady",
                                                   "awaitingUserInput",
                                                   "applyingChanges",
                                                   "done",
                                                   "failed",
                                                   "cancelled"};
constexpr std::array<std::string_view, 2> kDepths{"quick", "deep"};
constexpr std::array<std::string_view, 2> kRoles{"gemmaE2b", "gemmaE4b"};
constexpr std::array<std::string_view, 5> kItemStates{"pending", "running", "done", "waiting",
                                                      "failed"};

template <typename E, std::size_t N>
std::string_view nameOf(const std::array<std::string_view, N>& names, E value) {
    return names[static_cast<std::size_t>(value)];
}

// Being noreturn, it lets the readers use a value right after the check that calls it, and lets
// readEnum end without a return.
[[noreturn]] void fail(const std::string& path) {
    throw AiRecoveryFieldError(path);
}

// A missing key, a value that is not a string and an unknown name all fail with the same path. For
// kDepths, "deep" is found at index 1 and becomes AiDepthMode::deep. The case must match exactly.
template <typename E, std::size_t N>
E readEnum(const Json& o, const char* key, const std::array<std::string_view, N>& names,
           const char* path) {
    const auto it = o.find(key);
    if (it != o.end() && it->is_string()) {
        const auto& s = it->template get_ref<const std::string&>();
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == s)
                return static_cast<E>(i);
        }
    }
    fail(path);
}

std::string readString(const Json& o, const char* key, const char* path) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string())
        fail(path);
    return it->get<std::string>();
}

// Only a missing key or null counts as no value; a number or an object fails instead of being
// ignored.
std::optional<std::string> readOptString(const Json& o, const char* key, const char* path) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(path);
    return it->get<std::string>();
}

// Fails both for a value that is not a string and for a string that does not parse as a date, with
// the same path.
DateTime readDate(const Json& o, const char* key, const char* path) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string())
        fail(path);
    const auto parsed = parseIso8601(it->get<std::string>());
    if (!parsed)
        fail(path);
    return *parsed;
}

// Deals with absence only; a value that is present must pass the same checks as a required date.
std::optional<DateTime> readOptDate(const Json& o, const char* key, const char* path) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return std::nullopt;
    return readDate(o, key, path);
}

// The key is required, though its array may be empty. One element that is not a string rejects the
// whole list.
std::vector<std::string> readStrings(const Json& o, const char* key, const char* path) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_array())
        fail(path);
    std::vector<std::string> out;
    for (const auto& v : *it) {
        if (!v.is_string())
            fail(path);
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Keeps the key in the output with null, so the written object has the same keys whether or not a
// value is set.
Json orNull(const std::optional<std::string>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json dateOrNull(const std::optional<DateTime>& v) {
    return v ? Json(v->toIso8601String()) : Json(nullptr);
}

Json lineJson(const AiActivityLine& l) {
    Json out{{"tool", l.tool},
             {"verb", l.verb},
             {"preview", l.preview},
             {"elapsedMs", l.elapsedMs ? Json(*l.elapsedMs) : Json(nullptr)},
             {"error", orNull(l.error)}};
    // Notes are the exception to writing empty fields: the key is left out when there are none,
    // and readLine takes its absence as an empty list.
    if (!l.notes.empty())
        out["notes"] = l.notes;
    return out;
}

// Requires tool, verb and preview; the other fields may be missing or null.
AiActivityLine readLine(const Json& o) {
    AiActivityLine l;
    l.tool = readString(o, "tool", "tool");
    l.verb = readString(o, "verb", "verb");
    l.preview = readString(o, "preview", "preview");
    if (const auto it = o.find("elapsedMs"); it != o.end() && !it->is_null()) {
        // A fraction such as 1.5 is refused here, as get would silently cut it to 1.
        if (!it->is_number_integer())
            fail("elapsedMs");
        l.elapsedMs = it->get<std::int64_t>();
    }
    l.error = readOptString(o, "error", "error");
    if (const auto it = o.find("notes"); it != o.end() && !it->is_null()) {
        l.notes = readStrings(o, "notes", "notes");
    }
    return l;
}

AiProgressItem readItem(const Json& o) {
    if (!o.is_object())
        fail("progressItem");
    AiProgressItem item;
    item.key = readString(o, "key", "key");
    item.message = readString(o, "message", "message");
    // The paths of this state and of updatedAt start with "progress.", which tells them apart from
    // the session's own fields of the same name.
    item.state = readEnum<AiProgressItemState>(o, "state", kItemStates, "progress.state");
    item.details = readOptString(o, "details", "details");
    item.updatedAt = readOptDate(o, "updatedAt", "progress.updatedAt");
    // An item without a line leaves it empty, while a line that is present must be an object
    // before its fields are looked up.
    if (const auto it = o.find("line"); it != o.end() && !it->is_null()) {
        if (!it->is_object())
            fail("line");
        item.line = readLine(*it);
    }
    return item;
}

}  // namespace

// Without a session it still writes a full document with a null task, which fromJson turns back
// into no session.
Json AiTaskSession::toJson(const std::optional<AiTaskSession>& session) {
    if (!session)
        return Json{{"version", 1}, {"task", nullptr}};
    const auto& s = *session;
    Json items = Json::array();
    for (const auto& i : s.progressItems) {
        items.push_back(Json{{"key", i.key},
                             {"message", i.message},
                             {"state", nameOf(kItemStates, i.state)},
                             {"updatedAt", dateOrNull(i.updatedAt)},
                             {"details", orNull(i.details)},
                             {"line", i.line ? lineJson(*i.line) : Json(nullptr)}});
    }
    // The counters become an object keyed by state name, such as {"resolvingScope": 2}. States
    // without a counter do not appear.
    Json retries = Json::object();
    for (const auto& [state, count] : s.retryCounters)
        retries[std::string(nameOf(kStates, state))] = count;
    // nlohmann reads a brace list as an object only if each entry is a pair starting with a
    // string, so a new field must keep that form. The ordered type writes the keys in the order
    // given here.
    Json task{{"id", s.id},
              {"sourceSessionId", s.sourceSessionId},
              {"userRequest", s.userRequest},
              {"taskType", nameOf(kTypes, s.taskType)},
              {"state", nameOf(kStates, s.state)},
              {"depthMode", nameOf(kDepths, s.depthMode)},
              {"modelRole", nameOf(kRoles, s.modelRole)},
              {"selectedEntityIds", s.selectedEntityIds},
              {"selectedParentNoteIds", s.selectedParentNoteIds},
              {"selectedWindowIds", s.selectedWindowIds},
              {"evidenceBundleId", orNull(s.evidenceBundleId)},
              {"draftId", orNull(s.draftId)},
              {"progressItems", std::move(items)},
              {"retryCounters", std::move(retries)},
              {"failureMessage", orNull(s.failureMessage)},
              {"createdAt", s.createdAt.toIso8601String()},
              {"updatedAt", s.updatedAt.toIso8601String()},
              {"completedAt", dateOrNull(s.completedAt)}};
    return Json{{"version", 1}, {"task", std::move(task)}};
}

// Returns no value for a document that holds no task and throws for one that is malformed, so a
// caller can tell the two apart.
std::optional<AiTaskSession> AiTaskSession::fromJson(const Json& json) {
    const auto version = json.is_object() ? json.find("version") : json.end();
    // The tests run from left to right, so version is read only once it is known to exist. The
    // comparison is numeric, so 1.0 passes as well as 1, while the string "1" fails.
    if (!json.is_object() || version == json.end() || !version->is_number() || *version != 1) {
        fail("working.version");
    }
    const auto task = json.find("task");
    // A missing task is treated like a null one; only the version is required in that case.
    if (task == json.end() || task->is_null())
        return std::nullopt;
    if (!task->is_object())
        fail("task");
    const Json& t = *task;
    AiTaskSession s;
    s.id = readString(t, "id", "id");
    s.sourceSessionId = readString(t, "sourceSessionId", "sourceSessionId");
    s.userRequest = readString(t, "userRequest", "userRequest");
    s.taskType = readEnum<AiTaskType>(t, "taskType", kTypes, "taskType");
    s.state = readEnum<AiTaskState>(t, "state", kStates, "state");
    s.depthMode = readEnum<AiDepthMode>(t, "depthMode", kDepths, "depthMode");
    s.modelRole = readEnum<AiModelRole>(t, "modelRole", kRoles, "modelRole");
    s.selectedEntityIds = readStrings(t, "selectedEntityIds", "selectedEntityIds");
    s.selectedParentNoteIds = readStrings(t, "selectedParentNoteIds", "selectedParentNoteIds");
    s.selectedWindowIds = readStrings(t, "selectedWindowIds", "selectedWindowIds");
    s.evidenceBundleId = readOptString(t, "evidenceBundleId", "evidenceBundleId");
    s.draftId = readOptString(t, "draftId", "draftId");
    const auto items = t.find("progressItems");
    if (items == t.end() || !items->is_array())
        fail("progressItems");
    // Items keep the order of the array, which is the order of the progress lines. One bad item
    // rejects the whole session.
    for (const auto& item : *items)
        s.progressItems.push_back(readItem(item));
    const auto retries = t.find("retryCounters");
    if (retries == t.end() || !retries->is_object())
        fail("retryCounters");
    for (const auto& [key, value] : retries->items()) {
        // Stays empty when the key matches no state name, which makes an unknown state an error
        // rather than a skipped counter.
        std::optional<AiTaskState> state;
        for (std::size_t i = 0; i < kStates.size(); ++i) {
            if (kStates[i] == key)
                state = static_cast<AiTaskState>(i);
        }
        if (!state)
            fail("retry.state");
        // The count is checked as a 64-bit value before it is narrowed to int: 2147483648 fails
        // here instead of wrapping to a negative number. Zero is allowed.
        if (!value.is_number_integer() || value.get<long long>() < 0 ||
            value.get<long long>() > INT32_MAX) {
            fail("retry.count");
        }
        s.retryCounters[*state] = value.get<int>();
    }
    s.failureMessage = readOptString(t, "failureMessage", "failureMessage");
    // Both times are required, unlike completedAt, which is null as long as the task has not
    // ended.
    s.createdAt = readDate(t, "createdAt", "createdAt");
    s.updatedAt = readDate(t, "updatedAt", "updatedAt");
    s.completedAt = readOptDate(t, "completedAt", "completedAt");
    return s;
}

}  // namespace kestrova::ai
