/*
 * Builds turn checkpoints from small JSON fragments and checks what survives writing, reading,
 * copying and comparing them. The helpers at the top fix the IDs, times and status, so a test
 * spells out just the state it is about. Record tests send a checkpoint through toJson and
 * fromJson, while transition tests hand a before and an after checkpoint to receiptsForTransition
 * or journalDataForTransition and check what is derived from the difference. JSON enters a record
 * through the freeze functions, and several tests compare raw pointers to prove that a frozen
 * value is shared and not copied. The last part checks the harness state that a checkpoint can
 * carry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

#include "features/ai/harness/models/ai_turn_journal.h"

namespace kestrova::ai {
namespace {

// Fills in the three IDs a checkpoint cannot be built without and leaves the other fields at their
// defaults. Passing an empty string for one of them gives the input for the constructor's failure
// case.
AiTurnCheckpointFields ids(const char* conversation, const char* turn, const char* reply) {
    AiTurnCheckpointFields f;
    f.conversationId = conversation;
    f.turnId = turn;
    f.replyMessageId = reply;
    return f;
}

// The two times are fixed at 1000 and 2000 ms, so two checkpoints made here differ only in the
// states and status passed in. The transition tests depend on that: whatever they derive comes
// from those arguments.
AiTurnCheckpoint checkpointWith(Json execution, Json harness = Json::object(),
                                AiTurnCheckpointStatus status = AiTurnCheckpointStatus::running) {
    auto f = ids("c1", "t1", "7");
    f.status = status;
    f.createdAt = aiTimeFromMillis(1000);
    f.updatedAt = aiTimeFromMillis(2000);
    f.executionState = freezeAiCheckpointJson(execution);
    f.harnessState = freezeAiCheckpointJson(harness);
    return AiTurnCheckpoint(f);
}

// Lets a change set be written inside a single copyWith expression. Fields the callback does not
// touch stay unset, which copyWith reads as "keep the current value".
AiTurnCheckpointChanges changes(std::function<void(AiTurnCheckpointChanges&)> set) {
    AiTurnCheckpointChanges c;
    set(c);
    return c;
}

TEST(CheckpointRecord, JsonRoundTripIsByteEqualAndKeepsKeyOrder) {
    auto f = ids("c1", "t1", "42");
    f.status = AiTurnCheckpointStatus::waitingForCapacity;
    // -1500 microseconds is -1.5 ms and is written as -2, where cutting towards zero would give
    // -1. Times before 1970 are therefore covered too.
    f.createdAt = AiTimePoint(std::chrono::microseconds(-1500));
    f.updatedAt = aiTimeFromMillis(5);
    // The key z stands before a on purpose: a JSON type that sorts its keys would write a first
    // and fail the search for the request text below.
    f.request = freezeAiCheckpointJson(Json{{"z", 1}, {"a", 2.5}});
    f.harnessState = freezeAiCheckpointJson(Json{{"k", "v"}});
    f.retryNotBefore = aiTimeFromMillis(9);
    f.journalSequence = 3;
    f.revision = 4;
    AiTurnCheckpoint original(f);
    const std::string text = original.toJson().dump();
    // The 120 characters run through createdAt and stop inside the updatedAt key, so this pins the
    // names and order of the leading fields. The rest is covered by the round trip that follows.
    EXPECT_EQ(text.substr(0, 120),
              std::string(R"({"version":1,"conversationId":"c1","turnId":"t1","replyMessageId":)"
                          R"("42","status":"waitingForCapacity","createdAt":-2,"updatedAt":5,)")
                  .substr(0, 120));
    // The comparison is between two texts, not two records. The original holds -1.5 ms and the one
    // read back holds -2 ms, yet both write the same bytes.
    EXPECT_EQ(AiTurnCheckpoint::fromJson(Json::parse(text)).toJson().dump(), text);
    EXPECT_NE(text.find(R"("request":{"z":1,"a":2.5})"), std::string::npos);
}

TEST(CheckpointRecord, DefaultsAndNullsReadBack) {
    const auto plain = checkpointWith(Json::object());
    const Json json = plain.toJson();
    EXPECT_EQ(json["partialAnswer"], "");
    EXPECT_TRUE(json["retryNotBefore"].is_null());
    // Only the required fields are here, plus an explicit null for partialAnswer. A null and an
    // absent key both have to read as the default: an empty answer, no retry time, an empty
    // request object and revision 0.
    Json sparse = {{"version", 1},          {"conversationId", "c"},   {"turnId", "t"},
                   {"replyMessageId", "1"}, {"status", "paused"},      {"createdAt", 1},
                   {"updatedAt", 2},        {"partialAnswer", nullptr}};
    const auto read = AiTurnCheckpoint::fromJson(sparse);
    EXPECT_EQ(read.partialAnswer(), "");
    EXPECT_FALSE(read.retryNotBefore().has_value());
    EXPECT_TRUE(read.request()->empty());
    EXPECT_EQ(read.revision(), 0);
}

TEST(CheckpointRecord, ReadAndBuildFailures) {
    // One valid JSON object is broken one field at a time. Each field is set back to a good value
    // before the next is spoiled, so a failure can only come from the field under test.
    Json json = checkpointWith(Json::object()).toJson();
    json["version"] = 2;
    try {
        AiTurnCheckpoint::fromJson(json);
        FAIL();
    } catch (const UnsupportedAiCheckpointVersion& e) {
        // The version has its own exception type, so a caller can tell a record of another format
        // from a damaged one.
        EXPECT_STREQ(e.what(), "Unsupported AI checkpoint version: 2");
    }
    json["version"] = 1;
    json["status"] = "sleeping";
    EXPECT_THROW(AiTurnCheckpoint::fromJson(json), std::invalid_argument);
    json["status"] = "running";
    json["createdAt"] = "yesterday";
    // A value of the wrong JSON type raises a different exception from an unknown status name,
    // which has the right type but no matching enum value.
    EXPECT_THROW(AiTurnCheckpoint::fromJson(json), AiCheckpointTypeMismatch);

    try {
        AiTurnCheckpoint{ids("c", "", "1")};
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A checkpoint requires conversation, turn and reply IDs.");
    }
    try {
        auto f = ids("c", "t", "1");
        f.revision = -1;
        // The braces are needed. With parentheses this statement would be parsed as the
        // declaration of a variable named f, and no checkpoint would be built from the fields.
        AiTurnCheckpoint{f};
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Checkpoint counters cannot be negative.");
    }
    // Journal sequences start at 1, so 0 is refused, and an event also needs a non-empty type.
    EXPECT_THROW(AiTurnJournalEvent(0, "step", AiTimePoint{}), std::invalid_argument);
    EXPECT_THROW(AiTurnJournalEvent(1, "", AiTimePoint{}), std::invalid_argument);
}

TEST(CheckpointRecord, FreezingIsIdempotentAndRefusesNonFiniteNumbers) {
    const FrozenJson once = freezeAiCheckpointJson(Json{{"a", Json::array({1, 2})}});
    // Freezing a value that came out of the freeze function returns the same object. Passing
    // states from record to record therefore costs no deep copy.
    EXPECT_EQ(freezeAiCheckpointJson(once).get(), once.get());
    const Json source = {{"a", 1}};
    const auto first = freezeAiCheckpointJson(source);
    const auto second = freezeAiCheckpointJson(source);
    // Plain JSON is copied on each freeze, so two results from one source are equal in content but
    // separate objects. Later changes to the source cannot reach them.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(*first, *second);
    static_assert(std::is_const_v<std::remove_reference_t<decltype(*first)>>,
                  "a frozen value cannot be changed");
    // A copy that merely looks the same is not taken for frozen: it is frozen anew.
    const auto lookalike = std::make_shared<const Json>(source);
    EXPECT_NE(freezeAiCheckpointJson(lookalike).get(), lookalike.get());

    // JSON has no spelling for NaN or infinity. The bad number sits inside an array here and
    // inside an object below, so the check has to descend into children.
    EXPECT_THROW(freezeAiCheckpointJson(Json::array({std::nan("")})), AiJsonUnsupportedValue);
    EXPECT_THROW(freezeAiCheckpointJson(Json{{"x", std::numeric_limits<double>::infinity()}}),
                 AiJsonUnsupportedValue);
    // The map variant also insists on an object at the top level; an array is refused even when it
    // is empty.
    EXPECT_THROW(freezeAiCheckpointMap(Json::array()), std::invalid_argument);
    // A record keeps the frozen values it was given: the same object, no copy.
    auto f = ids("c", "t", "1");
    f.request = once;
    AiTurnCheckpoint record(f);
    EXPECT_EQ(record.request().get(), once.get());
    // Changing an unrelated field keeps the pointer as well, so the copy shares its request with
    // the record it came from.
    EXPECT_EQ(record.copyWith(changes([](auto& c) { c.revision = 1; })).request().get(),
              once.get());
}

TEST(CheckpointRecord, CopyWithKeepsTheFixedFieldsAndHandlesRetry) {
    const auto base = checkpointWith(Json::object()).copyWith(changes([](auto& c) {
        c.retryNotBefore = aiTimeFromMillis(5);
    }));
    EXPECT_EQ(base.retryNotBefore(), aiTimeFromMillis(5));
    // An empty change set must leave the retry time alone. Since an unset retryNotBefore means
    // "keep", removing the time needs the separate clearRetryNotBefore flag used next.
    EXPECT_EQ(base.copyWith({}).retryNotBefore(), aiTimeFromMillis(5));
    EXPECT_FALSE(
        base.copyWith(changes([](auto& c) { c.clearRetryNotBefore = true; })).retryNotBefore());
    const auto next = base.copyWith(changes([](auto& c) {
        c.status = AiTurnCheckpointStatus::paused;
        c.revision = 2;
    }));
    EXPECT_EQ(next.harnessState().get(), base.harnessState().get());
    EXPECT_EQ(next.driverState().get(), base.driverState().get());
    EXPECT_EQ(next.revision(), 2);
}

// Execution state in the middle of a tool call. The counters differ, 1 round and 2 calls, so a
// test can tell which one lands where in an operation ID. Passing nullptr as providerId gives a
// JSON null, which stands for a call without a provider ID.
Json runningCall(const char* name, Json providerId = "call-1") {
    return {{"phase", "tool_running"},
            {"runner",
             {{"toolRounds", 1},
              {"toolCalls", 2},
              {"activeCall",
               {{"name", name}, {"providerCallId", providerId}, {"arguments", {{"q", "x"}}}}}}}};
}

// Execution state after a tool has returned: there is no active call, and the result waits in
// liveResults under the tool's name.
Json pendingWith(const char* lastName) {
    return {{"phase", "tool_pending"},
            {"runner",
             {{"liveResults", Json::array({{{"name", lastName}, {"result", {{"ok", true}}}}})}}}};
}

// Each case is one step between two checkpoints. A call counts as completed only when the next
// state holds a live result with the same tool name; with "food" pending instead of "calc" the
// receipt stays at started.
TEST(CheckpointTransitions, ReceiptsOfOneStep) {
    struct Case {
        const char* label;
        Json before;
        Json after;
        AiTurnCheckpointStatus status;
        // Number of receipts expected, 0 or 1 in this table. For 0 the two fields below are
        // placeholders and are not compared.
        int receipts;
        AiTurnOperationStatus expected;
        bool withResult;
    };
    const std::vector<Case> cases = {
        {"finished call", runningCall("calc"), pendingWith("calc"), AiTurnCheckpointStatus::running,
         1, AiTurnOperationStatus::completed, true},
        {"other name pending", runningCall("calc"), pendingWith("food"),
         AiTurnCheckpointStatus::running, 1, AiTurnOperationStatus::started, false},
        {"stopped for the user", runningCall("calc"), runningCall("calc"),
         AiTurnCheckpointStatus::needsAction, 1, AiTurnOperationStatus::needsReconciliation, false},
        {"call starts", Json{{"phase", "model_pending"}}, runningCall("calc"),
         AiTurnCheckpointStatus::running, 1, AiTurnOperationStatus::started, false},
        {"back to the model", runningCall("calc"), Json{{"phase", "model_pending"}},
         AiTurnCheckpointStatus::running, 0, AiTurnOperationStatus::started, false},
        {"no call", Json{{"phase", "model_pending"}}, Json{{"phase", "completed"}},
         AiTurnCheckpointStatus::completed, 0, AiTurnOperationStatus::started, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto receipts = receiptsForTransition(
            checkpointWith(c.before), checkpointWith(c.after, Json::object(), c.status));
        // ASSERT rather than EXPECT, because the checks below index receipts[0] and must not run
        // on an empty list.
        ASSERT_EQ(static_cast<int>(receipts.size()), c.receipts);
        if (c.receipts == 1) {
            EXPECT_EQ(receipts[0].status, c.expected);
            // The ID joins the turn ID and the provider's call ID, so the same call keeps one ID
            // from its start to its end.
            EXPECT_EQ(receipts[0].operationId, "t1:call-1");
            EXPECT_EQ(receipts[0].toolName, "calc");
            EXPECT_EQ(receipts[0].result->empty(), !c.withResult);
            EXPECT_EQ(receipts[0].updatedAt, aiTimeFromMillis(2000));
        }
    }
    // Without a provider ID the operation ID falls back to the counters: turn t1, round 1 and call
    // 2 give "t1:1:2".
    const auto byCount = receiptsForTransition(checkpointWith(Json::object()),
                                               checkpointWith(runningCall("calc", nullptr)));
    EXPECT_EQ(byCount.at(0).operationId, "t1:1:2");
}

TEST(CheckpointTransitions, JournalDataListsOnlyNewCalls) {
    const Json oneCall = {{"trace", {{"calls", Json::array({"a"})}}}};
    const Json twoCalls = {{"trace", {{"calls", Json::array({"a", "b"})}}}};
    // The earlier trace lists a and the later one a and b, so only b is reported as completed.
    const auto data =
        journalDataForTransition(checkpointWith(runningCall("calc"), oneCall),
                                 checkpointWith({{"phase", "model_pending"}}, twoCalls));
    EXPECT_EQ(data->dump(),
              R"({"phase":"model_pending","status":"running","completedCalls":["b"]})");
    const auto same = journalDataForTransition(checkpointWith(Json::object(), twoCalls),
                                               checkpointWith(runningCall("calc"), twoCalls));
    // With equal traces the key is left out altogether instead of being written as an empty list.
    EXPECT_FALSE(same->contains("completedCalls"));
    EXPECT_EQ((*same)["activeCall"]["name"], "calc");
    const auto noPhase =
        journalDataForTransition(checkpointWith(Json::object()), checkpointWith(Json::object()));
    EXPECT_TRUE((*noPhase)["phase"].is_null());
}

TEST(CheckpointRecord, ReceiptJsonRoundTrip) {
    AiTurnOperationReceipt receipt;
    receipt.operationId = "t:1";
    receipt.toolName = "calc";
    receipt.status = AiTurnOperationStatus::needsReconciliation;
    receipt.updatedAt = aiTimeFromMillis(3);
    // The arguments are again out of alphabetical order to show that key order is kept, and the
    // result that is never set is written as an empty object.
    receipt.arguments = freezeAiCheckpointJson(Json{{"b", 1}, {"a", 2}});
    const std::string text = receipt.toJson().dump();
    EXPECT_EQ(text, R"({"operationId":"t:1","toolName":"calc","status":"needsReconciliation",)"
                    R"("updatedAt":3,"arguments":{"b":1,"a":2},"result":{}})");
    EXPECT_EQ(AiTurnOperationReceipt::fromJson(Json::parse(text)).toJson().dump(), text);
}

TEST(CheckpointJsonChecks, FailuresNameThePath) {
    try {
        AiCheckpointJson::requireInt(Json("x"), "harness.version");
        FAIL();
    } catch (const AiCheckpointFormatError& e) {
        // The message carries the path the caller passed in, which is how a damaged field can be
        // found in a deeply nested state.
        EXPECT_STREQ(e.what(), "Invalid AI recovery field: harness.version.");
    }
    // The third argument is the lowest value allowed, so -1 fails although it is an integer.
    EXPECT_THROW(AiCheckpointJson::requireInt(Json(-1), "n", 0), AiCheckpointFormatError);
    EXPECT_EQ(AiCheckpointJson::optionalString(Json(nullptr), "p"), std::nullopt);
    EXPECT_THROW(AiCheckpointJson::requireStringList(Json::array({"a", 1}), "l"),
                 AiCheckpointFormatError);
    EXPECT_THROW(AiCheckpointJson::requireMap(Json::array(), "m"), AiCheckpointFormatError);
    // The result is in microseconds since 1970: 1.5 seconds gives 1500000.
    EXPECT_EQ(AiCheckpointJson::requireDateTime(Json("1970-01-01T00:00:01.5Z"), "d"), 1500000);
    // The offset is subtracted: 01:00 at +01:00 is midnight UTC, hence 0.
    EXPECT_EQ(AiCheckpointJson::requireDateTime(Json("1970-01-01T01:00:00+01:00"), "d"), 0);
    // February 2024 has 29 days, so the 30th must be refused and not rolled over into March. Q is
    // not a valid zone suffix.
    for (const char* bad : {"yesterday", "2024-02-30T00:00:00Z", "2024-01-01T10:00:00Q", ""}) {
        EXPECT_THROW(AiCheckpointJson::requireDateTime(Json(bad), "d"), AiCheckpointFormatError)
            << bad;
    }
}

}  // namespace
}  // namespace kestrova::ai

#include "features/ai/harness/models/ai_harness_checkpoint.h"

namespace kestrova::ai {
namespace {

// The smallest harness state the tests treat as valid. Its parts refer to each other: the registry
// names note 1, which has to be in the library index holding notes 1 and 2. Failure cases copy
// this object and break one part, so it must stay valid itself.
Json savedHarness() {
    return Json::parse(R"({"version":1,"preparedPrompt":"p","systemInstruction":"s",
        "registry":{"notes":[1],"read":[1]},"library":{"index":{"folders":[],"notes":[
        {"id":1,"title":"A","folderId":null,"createdAt":"2024-01-01T00:00:00Z",
         "updatedAt":"2024-01-01T00:00:00Z","isInsight":false,"insightId":null},
        {"id":2,"title":"B","folderId":null,"createdAt":"2024-01-01T00:00:00Z",
         "updatedAt":"2024-01-01T00:00:00Z","isInsight":false,"insightId":null}]},
        "lines":[{"noteId":1,"text":"a"}],"readLog":[1],"searchLog":[],"listedFolder":false},
        "loadedSkills":[],"skillCatalog":[{"name":"a","description":"d","content":"c",
        "category":"notes","version":null,"builtIn":false,"files":{}}],
        "memorySnapshot":{"memory":[],"user":["u"]},"trace":{"wroteMemory":false,"wroteSkill":false,"calls":[]},"toolNames":["calc"],
        "toolContract":"t"})");
}

TEST(HarnessCheckpoint, PreparedObjectIsKeptAndChecksNameTheirPaths) {
    const Json prepared = {{"z", 1}, {"a", {{"b", 2}}}};
    // A prepared object is taken as it stands: this one has none of the saved fields, not even a
    // version, and is accepted. Checking is done by fromJson.
    const auto fromPrepared = AiHarnessCheckpoint::fromPrepared(prepared);
    EXPECT_EQ(fromPrepared.toJson()->dump(), prepared.dump());
    EXPECT_EQ(AiHarnessCheckpoint::fromPrepared(fromPrepared.toJson()).toJson().get(),
              fromPrepared.toJson().get());

    EXPECT_EQ(AiHarnessCheckpoint::fromJson(savedHarness()).indexedNoteIds(),
              (std::vector<std::int64_t>{1, 2}));
    // Returns the error message, or an empty string when the state was read without error. Other
    // exception types are not caught and fail the test.
    auto failure = [](const Json& json) {
        try {
            AiHarnessCheckpoint::fromJson(json);
            return std::string();
        } catch (const AiCheckpointFormatError& e) {
            return std::string(e.what());
        }
    };
    Json twoSkills = savedHarness();
    twoSkills["skillCatalog"].push_back(twoSkills["skillCatalog"][0]);
    // The path reads harness.skills although the JSON key is skillCatalog, so the reported path is
    // not always the literal key.
    EXPECT_EQ(failure(twoSkills), "Invalid AI recovery field: harness.skills.");
    Json missingNote = savedHarness();
    // Note 3 is not in the index, which makes the registry point at a note the library does not
    // know.
    missingNote["registry"] = {{"notes", Json::array({3})}, {"read", Json::array()}};
    EXPECT_EQ(failure(missingNote), "Invalid AI recovery field: harness.registry.notes.");
    Json badVersion = savedHarness();
    badVersion["version"] = 2;
    // Here a wrong version is a format error with a path, unlike the turn checkpoint, which has
    // its own exception for it.
    EXPECT_EQ(failure(badVersion), "Invalid AI recovery field: harness.version.");
    EXPECT_EQ(failure(Json::array()), "Invalid AI recovery field: harness.");
}

}  // namespace
}  // namespace kestrova::ai
