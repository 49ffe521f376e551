// Source numbers, citation rewriting (source lists, bracketed numbers, code left alone), the
// saved form and the citation record of the next turn.
#include <gtest/gtest.h>

#include "features/ai/harness/library/ai_evidence_registry.h"
#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai::testing {
namespace {

// Numbers follow the order of reading: note 17 becomes source 1 and note 42 source 2.
AiEvidenceRegistry twoRead() {
    AiEvidenceRegistry r;
    r.markRead(17);
    r.markRead(42);
    return r;
}

// The keys differ from the row ids, so "k42" in an output proves that the key function was used.
std::string keyOf(std::int64_t id) {
    return "k" + std::to_string(id);
}

std::optional<std::string> pathOf(std::int64_t id) {
    if (id == 17)
        return "Work/Plan";
    if (id == 42)
        return "Home notes";
    return std::nullopt;
}

TEST(EvidenceRegistryTest, RewritesCitations) {
    struct Case {
        bool explicitMarkers;
        std::string in;
        std::string out;
    };
    // With explicit markers only [source:n] is a citation, and a bare [2] is dropped, while [2024]
    // stays as ordinary text. Without them bare numbers are citations, and "[1, 2]" becomes two
    // markers. A dropped marker takes the space before it along, so "See [source:3]." ends as
    // "See.". Link targets and list definitions are not touched.
    const std::vector<Case> cases = {
        {true, "See [source:2].", "See [thought:k42]."},
        {true, "See [source:3].", "See."},
        {true, "as noted [2]", "as noted"},
        {true, "[2]: Work/Plan", "[2]: Work/Plan"},
        {true, "year [2024]", "year [2024]"},
        {true, "[2](notes)", "[2](notes)"},
        {false, "facts [1, 2]", "facts [thought:k17][thought:k42]"},
        {false, "facts [5]", "facts"},
        // Code and indexing survive.
        {false, "use `arr[1]` here", "use `arr[1]` here"},
        {false, "arr[1] and x_[2]", "arr[1] and x_[2]"},
        {false, "see [docs][1]", "see [docs][1]"},
        {false, "```\nprint([1, 2])\n[source:1]\n```\nok [1]",
         "```\nprint([1, 2])\n[source:1]\n```\nok [thought:k17]"},
        {true, "Run `print([1, 2])` [source:1]", "Run `print([1, 2])` [thought:k17]"},
    };
    for (const auto& c : cases) {
        // A new registry for each case, since the explicit mode would otherwise carry over to the
        // next.
        auto r = twoRead();
        if (c.explicitMarkers)
            r.useExplicitMarkers();
        EXPECT_EQ(r.resolveCitations(c.in, keyOf), c.out) << c.in;
    }
}

TEST(EvidenceRegistryTest, UnreadSourcesAreNotCited) {
    AiEvidenceRegistry r;
    r.markRead(17);
    // Gives note 42 the number 2 without marking it as read, so its citation is dropped. With no
    // key function the marker carries the row id.
    r.numberFor(42);
    EXPECT_EQ(r.resolveCitations("a [source:2] b [source:1]"), "a b [thought:17]");
}

TEST(EvidenceRegistryTest, ModelSourceListDecidesBracketedNumbers) {
    auto r = twoRead();
    // The list at the end of the text overrides the registry's numbers: [1] names note 42 and [2]
    // names note 17, the reverse of the reading order. "*Plan*." matches "Work/Plan" once the
    // emphasis and the full stop are ignored and only the last path part is compared. The list
    // itself stays in the text.
    const std::string text = "One [1] two [2].\n\n[1]: Home notes\n[2]: *Plan*.";
    EXPECT_EQ(r.resolveCitations(text, keyOf, pathOf),
              "One [thought:k42] two [thought:k17].\n\n[1]: Home notes\n[2]: *Plan*.");

    AiEvidenceRegistry same;
    same.markRead(1);
    same.markRead(2);
    const auto samePaths = [](std::int64_t id) -> std::optional<std::string> {
        return id == 1 ? "A/Plan" : "B/Plan";
    };
    // A title both paths end in names neither note; the registry's numbers stay.
    EXPECT_EQ(same.resolveCitations("x [1]\n[1]: Plan", nullptr, samePaths),
              "x [thought:1]\n[1]: Plan");
}

TEST(EvidenceRegistryTest, SavedFormAndItsChecks) {
    auto r = twoRead();
    EXPECT_EQ(r.toJson().dump(), R"({"notes":[17,42],"read":[17,42]})");
    r.useExplicitMarkers();
    // The field is written only when it is set; a saved form without it restores as false.
    EXPECT_EQ(r.toJson().dump(), R"({"notes":[17,42],"read":[17,42],"explicitMarkers":true})");

    // A wrong type is reported with the name of its field. Repeated ids, or a read id that is not
    // among the notes, break the record as a whole and are reported as "evidence".
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"notes":[3,3],"read":[]})", "Invalid AI recovery field: evidence."},
        {R"({"notes":[3],"read":[4]})", "Invalid AI recovery field: evidence."},
        {R"({"notes":[3],"read":[3,3]})", "Invalid AI recovery field: evidence."},
        {R"({"notes":"3","read":[]})", "Invalid AI recovery field: evidence.notes."},
        {R"({"notes":[3],"read":[1.5]})", "Invalid AI recovery field: evidence.read."},
        {R"({"notes":[],"read":[],"explicitMarkers":1})",
         "Invalid AI recovery field: evidence.explicitMarkers."},
    };
    for (const auto& [json, message] : bad) {
        auto copy = r;
        try {
            copy.restore(Json::parse(json));
            ADD_FAILURE() << json;
        } catch (const AiCheckpointFormatError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        // restore has to check everything before it changes anything, so a rejected form leaves
        // the old state in place.
        EXPECT_EQ(copy.toJson(), r.toJson()) << "unchanged after " << json;
    }
    AiEvidenceRegistry restored;
    restored.restore(Json::parse(R"({"notes":[5,6],"read":[6]})"));
    // A number is the position in notes plus one: 6 is second, and the new note 7 takes the next
    // number, 3.
    EXPECT_EQ(restored.numberFor(6), 2);
    EXPECT_EQ(restored.numberFor(7), 3);
    EXPECT_FALSE(restored.explicitMarkers());
}

TEST(EvidenceRegistryTest, CitationRecordRestoresByKey) {
    const std::string deletedKey = "5d0c6a1e-aaaa-4bbb-8ccc-000000000001";
    const auto isKnown = [](std::int64_t id) { return id == 9; };
    const auto noteForKey = [](std::string_view key) -> std::optional<std::int64_t> {
        if (key == "9")
            return 9;
        return std::nullopt;
    };
    AiEvidenceRegistry r;
    r.restoreFrom(
        Json::parse(R"({"notes":[5,9],"read":[5,9],"keys":[")" + deletedKey + R"(","9"]})"),
        isKnown, noteForKey);
    // The first key no longer leads to a note, so 0 holds its place. Without that, note 9 would
    // move from source 2 to source 1 and older citations would point to the wrong note.
    EXPECT_EQ(r.sources(), (std::vector<std::int64_t>{0, 9}));
    EXPECT_EQ(r.readInOrder(), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(r.resolveCitations("a [source:1] b [source:2]"), "a b [thought:9]");
    // The function would give "0" for the empty place, yet the record keeps the original key, so
    // it is still there for a later restore.
    const auto record = r.citationRecord([](std::int64_t id) { return std::to_string(id); });
    EXPECT_EQ(record["keys"], Json::parse(R"([")" + deletedKey + R"(","9"])"));

    // Keys of another length: the saved ids as they are.
    AiEvidenceRegistry plain;
    // One key for two notes cannot be matched up, so the ids are used directly. Note 4 keeps its
    // number, but as isKnown rejects it, it does not count as read.
    plain.restoreFrom(Json::parse(R"({"notes":[9,4],"read":[9,4],"keys":["x"]})"), isKnown,
                      noteForKey);
    EXPECT_EQ(plain.sources(), (std::vector<std::int64_t>{9, 4}));
    EXPECT_EQ(plain.readInOrder(), (std::vector<std::int64_t>{9}));

    // A malformed record leaves everything as it was.
    auto kept = plain;
    // Unlike restore, this call does not throw on a bad record. The first has a key that is not a
    // string, the second a repeated note.
    kept.restoreFrom(Json::parse(R"({"notes":[1,2],"read":[],"keys":[1,"2"]})"), isKnown,
                     noteForKey);
    kept.restoreFrom(Json::parse(R"({"notes":[1,1],"read":[]})"), isKnown, noteForKey);
    EXPECT_EQ(kept.toJson(), plain.toJson());
}

TEST(EvidenceRegistryTest, CitationRecordTravelsInProviderState) {
    auto r = twoRead();
    EXPECT_EQ(r.withCitationRecord(R"({"id":"x"})", keyOf),
              R"({"id":"x","citations":{"notes":[17,42],"read":[17,42],"keys":["k17","k42"]}})");
    // State that is not a JSON object, or is absent, is returned unchanged, and a registry with no
    // sources adds no record.
    EXPECT_EQ(r.withCitationRecord("[1]", keyOf), "[1]");
    EXPECT_EQ(r.withCitationRecord(std::nullopt, keyOf), std::nullopt);
    EXPECT_EQ(AiEvidenceRegistry().withCitationRecord("{}", keyOf), "{}");

    AiEvidenceRegistry next;
    // isKnown accepts every id here, so the key lookup alone decides: k17 finds nothing and leaves
    // 0 in first place, and 42 remains source 2.
    next.restoreFromProviderState(
        *r.withCitationRecord("{}", keyOf), [](std::int64_t) { return true; },
        [](std::string_view key) -> std::optional<std::int64_t> {
            return key == "k42" ? std::optional<std::int64_t>(42) : std::nullopt;
        });
    EXPECT_EQ(next.sources(), (std::vector<std::int64_t>{0, 42}));
    EXPECT_EQ(next.readInOrder(), (std::vector<std::int64_t>{42}));
    // Text that is not JSON is ignored before either callback is needed, so both may be null, and
    // the two places from before remain.
    next.restoreFromProviderState("not json", nullptr, nullptr);
    EXPECT_EQ(next.sources().size(), 2u);
}

}  // namespace
}  // namespace kestrova::ai::testing
