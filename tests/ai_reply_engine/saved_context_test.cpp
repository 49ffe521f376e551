// The memory and note checks a saved reply passes before it resumes: what the model was shown
// must still be remembered on the conversation's side, and the notes and folders of its saved
// index must still be visible under the settings of now.
#include <gtest/gtest.h>

#include <map>

#include "core/async/run_until_complete.h"
#include "features/ai/chat/services/ai_saved_context_check.h"
#include "features/ai/harness/library/ai_note_index.h"

namespace kestrova::ai {
namespace {

// The ids are fillers; the cases differ only in the harness state, which is moved into a shared
// constant value.
AiTurnCheckpoint checkpointWith(Json harness) {
    AiTurnCheckpointFields fields;
    fields.conversationId = "c1";
    fields.turnId = "t1";
    fields.replyMessageId = "5";
    fields.harnessState = std::make_shared<const Json>(std::move(harness));
    return AiTurnCheckpoint(std::move(fields));
}

// Everything saved here is also in the defaults of Sources, so an unchanged pair passes. The names
// differ on purpose from what loadIndex builds ("Work" against "F7", "Plan" against "N11"):
// entries are matched by id, so a new title alone does not stop a reply.
Json savedHarness(bool sensitiveChat = false) {
    return Json{
        {"memorySnapshot",
         {{"memory", {"likes tea"}},
          {"user", {"name is Ada"}},
          {"sensitive", Json::array()},
          {"sensitiveChat", sensitiveChat}}},
        {"library",
         {{"index",
           {{"folders", {{{"id", 7}, {"name", "Work"}}}},
            {"notes", {{{"id", 11}, {"title", "Plan"}}, {{"id", 12}, {"title", "Log"}}}}}}}}};
}

// What is remembered and visible now. Memory is keyed by side, true for sensitive, and target.
// Folder 8, note 13 and "walks daily" are missing from the saved state, which shows that additions
// since then do no harm.
struct Sources {
    std::map<std::pair<bool, AiMemoryTarget>, std::vector<std::string>> memory{
        {{false, AiMemoryTarget::memory}, {"likes tea", "walks daily"}},
        {{false, AiMemoryTarget::user}, {"name is Ada"}},
        {{true, AiMemoryTarget::memory}, {"likes tea"}},
        {{true, AiMemoryTarget::user}, {"name is Ada"}}};
    std::vector<std::int64_t> folders{7, 8};
    std::vector<std::int64_t> notes{11, 12, 13};
    bool hidden = false;
    std::vector<std::pair<bool, bool>> indexReads;

    // The callbacks keep a pointer to this object and read its fields when called, so it must
    // outlive the check, and changes made before the check count.
    AiSavedContextSources make() {
        AiSavedContextSources sources;
        sources.memoryEntries = [this](bool side,
                                       AiMemoryTarget target) -> Task<std::vector<std::string>> {
            // A missing key yields an empty list, so a cleared map reads as nothing remembered.
            co_return memory[{side, target}];
        };
        sources.loadIndex = [this](bool archived,
                                   bool sensitive) -> Task<std::shared_ptr<const AiNoteIndex>> {
            // Records the access asked for, which the returned index does not reflect: it holds
            // the same folders and notes for any flags.
            indexReads.emplace_back(archived, sensitive);
            std::vector<AiFolderEntry> f;
            for (const auto id : folders) {
                f.push_back({id, "F" + std::to_string(id), std::nullopt});
            }
            std::vector<AiNoteEntry> n;
            for (const auto id : notes) {
                AiNoteEntry entry;
                entry.id = id;
                entry.title = "N" + std::to_string(id);
                n.push_back(entry);
            }
            co_return std::make_shared<const AiNoteIndex>(std::move(f), std::move(n));
        };
        sources.sensitiveHidden = [this] { return hidden; };
        return sources;
    }
};

// sensitiveChat is the conversation's side now, separate from the flag stored in the harness.
// Setting only the stored one gives the mismatch that the table expects to be refused.
std::optional<std::string> check(Sources& sources, Json harness, bool sensitiveChat = false,
                                 AiChatModelSettings current = {}) {
    return runUntilComplete(checkSavedTurnContext(
        sources.make(), checkpointWith(std::move(harness)), sensitiveChat, current));
}

TEST(SavedContextCheck, FirstChangedPartGivesTheReason) {
    using Change = std::function<void(Sources&, Json&)>;
    const std::vector<std::tuple<const char*, Change, std::optional<std::string>>> cases = {
        {"nothing changed", [](Sources&, Json&) {}, std::nullopt},
        {"a remembered entry was removed",
         [](Sources& s, Json&) {
             // One entry is still remembered, but the one the model was shown is not.
             s.memory[{false, AiMemoryTarget::memory}] = {"walks daily"};
         },
         kSavedMemoryChanged},
        {"a user entry was reworded",
         [](Sources& s, Json&) {
             // The new text contains the old, yet it counts as changed, so entries are compared
             // whole.
             s.memory[{false, AiMemoryTarget::user}] = {"name is Ada L."};
         },
         kSavedMemoryChanged},
        {"the snapshot was taken for a sensitive chat",
         [](Sources&, Json& h) { h["memorySnapshot"]["sensitiveChat"] = true; },
         kSavedMemoryChanged},
        {"a saved note is gone",
         [](Sources& s, Json&) {
             // Note 12 is missing; the unrelated note 13 does not make up for it.
             s.notes = {11, 13};
         },
         kSavedSourceGone},
        {"a saved folder is out of reach", [](Sources& s, Json&) { s.folders = {8}; },
         kSavedFolderChanged},
        {"a gone note counts before a gone folder",
         [](Sources& s, Json&) {
             // Note 11 and folder 7 are both gone, and the note's reason is the one reported.
             s.notes = {12};
             s.folders = {};
         },
         kSavedSourceGone},
        {"stopped before preparation: nothing saved to check",
         [](Sources& s, Json& h) {
             // With an empty harness state there is nothing to compare, so even empty memory and
             // notes let the reply resume.
             h = Json::object();
             s.notes.clear();
             s.memory.clear();
         },
         std::nullopt},
    };
    for (const auto& [name, change, expected] : cases) {
        SCOPED_TRACE(name);
        // Built afresh for each case, so one case's change cannot leak into the next.
        Sources sources;
        Json harness = savedHarness();
        change(sources, harness);
        EXPECT_EQ(check(sources, harness), expected);
    }
}

TEST(SavedContextCheck, ReadsTheConversationsSideAndTheAccessOfNow) {
    Sources sources;
    // A sensitive chat's memory comes from the sensitive side, which lacks "walks daily" but
    // holds all its snapshot saw.
    EXPECT_EQ(check(sources, savedHarness(true), true), std::nullopt);
    // One check loads the index once; the pair below is (archived, sensitive).
    ASSERT_EQ(sources.indexReads.size(), 1u);
    EXPECT_EQ(sources.indexReads.back(), std::make_pair(false, true));

    AiChatModelSettings archived;
    archived.includeArchivedThoughts = true;
    archived.includeSensitiveThoughts = true;
    // Hiding overrides the setting: includeSensitiveThoughts is on, yet the index is read with
    // sensitive false, while archived stays true.
    sources.hidden = true;
    EXPECT_EQ(check(sources, savedHarness(), false, archived), std::nullopt);
    EXPECT_EQ(sources.indexReads.back(), std::make_pair(true, false));
}

}  // namespace
}  // namespace kestrova::ai
