// The saved forms of the turn state: a library written and restored without its source, and
// every malformed field of the harness checkpoint named by its path.
#include <gtest/gtest.h>

#include <functional>

#include "features/ai/harness/models/ai_harness_checkpoint.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Builds one small library state, saves it to JSON and checks reading it back. sampleSource
// supplies the notes, the fixture searches, marks a read and saves, and harnessForm wraps the
// library and registry forms into a full checkpoint. That valid form is the baseline: the round
// trip restores it over an empty source, and the malformed cases each edit a fresh copy and expect
// the path of the broken field. The sample ids matter, since the cases rely on notes 5 and 6
// existing and on 7, 8 and 9 being unused.
std::shared_ptr<FakeNoteSource> sampleSource() {
    auto source = std::make_shared<FakeNoteSource>();
    source->folders = {{1, "Work", std::nullopt}, {3, "Stray", 99}};
    source->notes = {note(5, "Plan", 1, 2), note(6, "Other", 3, 1)};
    source->notes[0].syncId = "abc";
    source->notes[1].isInsight = true;
    source->texts[5] = "one\n\ntwo";
    source->hits = {{5, ""}};
    return source;
}

// Adds the remaining checkpoint fields, each with a small or empty value of the right type.
// toolContract is a string that holds JSON, not a JSON array; one of the malformed cases relies on
// that difference.
Json harnessForm(const Json& library, const Json& registry) {
    Json h = Json::object();
    h["version"] = 1;
    h["preparedPrompt"] = "p";
    h["systemInstruction"] = "s";
    h["registry"] = registry;
    h["library"] = library;
    h["loadedSkills"] = Json::array();
    h["skillCatalog"] = Json::array();
    h["memorySnapshot"] = {{"memory", Json::array()}, {"user", Json::array()}};
    h["trace"] = {{"wroteMemory", false}, {"wroteSkill", false}, {"calls", Json::array()}};
    h["toolNames"] = Json::array({"search"});
    h["toolContract"] = "[]";
    return h;
}

class SavedFormsTest : public ::testing::Test {
  protected:
    // The search and the read come before the forms are taken, because the cases edit searchLog[0]
    // and the record that note 5 was read. harness is built from form, so it comes last.
    SavedFormsTest() {
        wait(library->search("plan", 5));
        library->setListedFolder();
        registry->markRead(5);
        form = wait(library->toJson());
        harness = harnessForm(form, registry->toJson());
    }
    std::shared_ptr<FakeNoteSource> source = sampleSource();
    std::shared_ptr<AiEvidenceRegistry> registry = std::make_shared<AiEvidenceRegistry>();
    std::shared_ptr<AiNoteLibrary> library = std::make_shared<AiNoteLibrary>(source, registry);
    Json form;
    Json harness;
};

TEST_F(SavedFormsTest, LibraryRoundTripNeverAsksItsSource) {
    // Comparing the dumped text pins the key order as well as the values, including the explicit
    // null and the UTC times with milliseconds.
    EXPECT_EQ(form["index"]["notes"][0].dump(),
              R"({"id":5,"title":"Plan","folderId":1,"createdAt":"2024-01-01T00:00:00.000Z",)"
              R"("updatedAt":"2024-01-03T00:00:00.000Z","isInsight":false,"insightId":null,)"
              R"("syncId":"abc"})");
    EXPECT_EQ(form["lines"].dump(), R"([{"noteId":5,"text":"one\n\ntwo"}])");
    // This source has no folders, notes or texts, so whatever the restored library answers must
    // come from the form.
    auto quiet = std::make_shared<FakeNoteSource>();
    AiNoteLibrary restored(quiet);
    restored.restore(form);
    EXPECT_EQ(wait(restored.toJson()), form);
    EXPECT_EQ(wait(restored.noteLines(5))->count(), 3);
    // The path starts at Stray itself: a parent that is not in the index is treated as if the
    // folder were at the top, not as an error.
    EXPECT_EQ(wait(restored.loadIndex())->pathOf(6), "Stray/Other");  // parent 99 unknown
    EXPECT_EQ(quiet->indexLoads + quiet->textReads, 0);
    EXPECT_NO_THROW(AiHarnessCheckpoint::fromJson(harness));
}

TEST_F(SavedFormsTest, EveryMalformedFieldIsNamed) {
    using Edit = std::function<void(Json&)>;
    // The explicit Json& return type is needed: with a deduced type the lambda would return a
    // copy, and the edits made through it would be lost. Inside this test the name hides the
    // helper note() that sampleSource uses.
    const auto note = [](Json& h) -> Json& { return h["library"]["index"]["notes"][0]; };
    // Besides wrong types, the cases break links between fields. Line, search and registry entries
    // must name notes that are in the index. An emptied readLog is reported as
    // harness.registry.read, since the registry still lists note 5 as read. sensitive and
    // sensitiveChat are not in the baseline, so those edits add them with a wrong type.
    const std::vector<std::pair<std::string, Edit>> cases = {
        {"harness", [](Json& h) { h = Json::array(); }},
        {"harness.version", [](Json& h) { h["version"] = 2; }},
        {"harness.registry", [](Json& h) { h["registry"] = 1; }},
        {"evidence",
         [](Json& h) {
             // The type is right but the id repeats. The registry's own reader reports this, so
             // the path is evidence and not harness.registry.
             h["registry"]["notes"] = {5, 5};
         }},
        {"harness.library", [](Json& h) { h["library"] = "x"; }},
        {"harness.library.index", [](Json& h) { h["library"]["index"] = nullptr; }},
        {"harness.registry.notes",
         [](Json& h) {
             // Well formed in itself, but note 7 is not in the saved index, so the error shows up
             // when the registry is held against the library.
             h["registry"] = {{"notes", {7}}, {"read", Json::array()}};
         }},
        {"harness.registry.read", [](Json& h) { h["library"]["readLog"] = Json::array(); }},
        {"harness.memory", [](Json& h) { h["memorySnapshot"] = Json::array(); }},
        {"harness.trace", [](Json& h) { h["trace"] = 3; }},
        {"trace.calls", [](Json& h) { h["trace"]["calls"] = 3; }},
        {"harness.skills", [](Json& h) { h["skillCatalog"] = 1; }},
        {"harness.skill", [](Json& h) { h["skillCatalog"] = {1}; }},
        {"harness.prompt", [](Json& h) { h["preparedPrompt"] = 1; }},
        {"harness.system", [](Json& h) { h["systemInstruction"] = nullptr; }},
        {"harness.loadedSkills", [](Json& h) { h["loadedSkills"] = {1}; }},
        {"harness.memory.memory", [](Json& h) { h["memorySnapshot"].erase("memory"); }},
        {"harness.memory.user", [](Json& h) { h["memorySnapshot"]["user"] = "u"; }},
        {"harness.memory.sensitive", [](Json& h) { h["memorySnapshot"]["sensitive"] = {2}; }},
        {"harness.memory.sensitiveChat",
         [](Json& h) { h["memorySnapshot"]["sensitiveChat"] = "no"; }},
        {"harness.toolNames", [](Json& h) { h["toolNames"] = "search"; }},
        {"harness.toolContract", [](Json& h) { h["toolContract"] = Json::array(); }},
        {"library.lines", [](Json& h) { h["library"]["lines"] = 1; }},
        {"library.lines",
         [](Json& h) { h["library"]["lines"].push_back(h["library"]["lines"][0]); }},
        {"library.lines", [](Json& h) { h["library"]["lines"][0]["noteId"] = 8; }},
        {"library.line", [](Json& h) { h["library"]["lines"][0] = 1; }},
        {"library.noteId", [](Json& h) { h["library"]["lines"][0]["noteId"] = "5"; }},
        {"library.text", [](Json& h) { h["library"]["lines"][0]["text"] = 5; }},
        {"library.readLog",
         [](Json& h) {
             // Note 5 is valid once; the repeat is what gets refused. The next case lists 6, which
             // is in the index but has no saved lines.
             h["library"]["readLog"] = {5, 5};
         }},
        {"library.readLog", [](Json& h) { h["library"]["readLog"] = {6}; }},
        {"library.searchLog", [](Json& h) { h["library"]["searchLog"] = 1; }},
        {"library.search", [](Json& h) { h["library"]["searchLog"][0] = 1; }},
        {"library.search.noteIds", [](Json& h) { h["library"]["searchLog"][0]["noteIds"] = {9}; }},
        {"library.search.noteIds", [](Json& h) { h["library"]["searchLog"][0]["noteIds"] = 1; }},
        {"library.search.query", [](Json& h) { h["library"]["searchLog"][0]["query"] = 1; }},
        {"library.listedFolder", [](Json& h) { h["library"]["listedFolder"] = 1; }},
        {"index", [](Json& h) { h["library"]["index"]["folders"][1]["id"] = 1; }},
        {"index.folders", [](Json& h) { h["library"]["index"]["folders"] = 1; }},
        {"index.folders",
         [](Json& h) {
             // Together the two edits make a loop, 1 under 3 and 3 under 1, which has no top
             // folder from which a path could start. An unknown parent is accepted, a loop is not.
             h["library"]["index"]["folders"][0]["parentId"] = 3;
             h["library"]["index"]["folders"][1]["parentId"] = 1;
         }},
        {"index.folder", [](Json& h) { h["library"]["index"]["folders"][0] = 1; }},
        {"index.notes", [](Json& h) { h["library"]["index"]["notes"] = nullptr; }},
        {"index.note", [](Json& h) { h["library"]["index"]["notes"][0] = 1; }},
        {"folder.id", [](Json& h) { h["library"]["index"]["folders"][0].erase("id"); }},
        {"folder.name", [](Json& h) { h["library"]["index"]["folders"][0]["name"] = 1; }},
        {"folder.parentId", [](Json& h) { h["library"]["index"]["folders"][0]["parentId"] = "1"; }},
        {"note.id", [&](Json& h) { note(h)["id"] = 1.5; }},
        {"note.title", [&](Json& h) { note(h).erase("title"); }},
        {"note.createdAt", [&](Json& h) { note(h)["createdAt"] = "yesterday"; }},
        {"note.updatedAt", [&](Json& h) { note(h)["updatedAt"] = 3; }},
        {"note.folderId", [&](Json& h) { note(h)["folderId"] = "1"; }},
        {"note.insightId", [&](Json& h) { note(h)["insightId"] = true; }},
        {"note.syncId", [&](Json& h) { note(h)["syncId"] = 1; }},
        {"note.isInsight", [&](Json& h) { note(h)["isInsight"] = "yes"; }},
    };
    for (const auto& [path, edit] : cases) {
        // A fresh copy per case keeps one edit from leaking into the next, so the reported path
        // belongs to that edit alone.
        Json copy = harness;
        edit(copy);
        try {
            AiHarnessCheckpoint::fromJson(copy);
            // Non-fatal, so one accepted form does not hide the cases after it.
            ADD_FAILURE() << path << " accepted";
        } catch (const AiCheckpointFormatError& e) {
            // The whole message is compared. An exception of another type is not caught here; it
            // would end the loop and fail the test.
            EXPECT_EQ(std::string(e.what()), "Invalid AI recovery field: " + path + ".");
        }
    }
    // A failed restore changes nothing.
    Json bad = form;
    bad["readLog"] = {6};
    AiNoteLibrary kept(sampleSource());
    EXPECT_THROW(kept.restore(bad), AiCheckpointFormatError);
    // kept had not loaded an index before, so null shows that the valid index in the bad form was
    // not installed before the read log was refused.
    EXPECT_EQ(kept.loadedIndex(), nullptr);
    Json plain = harness;
    // isInsight may be left out, although a value that is not a boolean is refused above.
    plain["library"]["index"]["notes"][0].erase("isInsight");
    plain["memorySnapshot"].erase("sensitive");
    EXPECT_NO_THROW(AiHarnessCheckpoint::fromJson(plain));
}

}  // namespace
}  // namespace kestrova::ai::testing
