// The library's shared index load (one request, a failure kept) and its line cache.
#include <gtest/gtest.h>

#include <stdexcept>

#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Covers what the library keeps between calls: the outcome of its index load, the lines of notes
// it has read, and its logs of reads and searches. The tests compare the counters of a fake source
// with the number of calls made, using a variant whose index load fails.
class FailingSource : public FakeNoteSource {
  public:
    Task<std::shared_ptr<const AiNoteIndex>> loadIndex() override {
        ++indexLoads;
        throw std::runtime_error("disk I/O error");
        // Never reached, but the keyword makes the function a coroutine, so it still returns a
        // Task.
        co_return nullptr;
    }
};

TEST(NoteLibraryTest, IndexIsAskedOnceAndAFailureStays) {
    auto source = std::make_shared<FakeNoteSource>();
    source->notes = {note(1, "A")};
    AiNoteLibrary library(source);
    auto first = library.loadIndex();
    auto second = library.loadIndex();
    // Equal pointers mean both callers got the same index object.
    EXPECT_EQ(wait(std::move(first)), wait(std::move(second)));
    EXPECT_EQ(source->indexLoads, 1);

    auto failing = std::make_shared<FailingSource>();
    AiNoteLibrary broken(failing);
    EXPECT_THROW(wait(broken.loadIndex()), std::runtime_error);
    EXPECT_THROW(wait(broken.loadIndex()), std::runtime_error);
    EXPECT_EQ(failing->indexLoads, 1);
}

TEST(NoteLibraryTest, LinesAreReadOnceAndRecordedWhenAsked) {
    auto source = std::make_shared<FakeNoteSource>();
    source->notes = {note(1, "A"), note(2, "B")};
    source->texts[1] = "one\ntwo";
    AiNoteLibrary library(source);
    EXPECT_EQ(wait(library.noteLines(1, false))->count(), 2);
    EXPECT_TRUE(library.readLog().empty());
    EXPECT_EQ(wait(library.noteLines(1))->count(), 2);
    EXPECT_EQ(wait(library.noteLines(2))->count(), 0);  // no text
    // Three calls lead to two reads, because the unrecorded first one had already filled the
    // cache.
    EXPECT_EQ(source->textReads, 2);
    EXPECT_EQ(library.readLog(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(wait(library.search("   ", 5)).empty());
    EXPECT_TRUE(library.searchLog().empty());
    wait(library.search("nothing", 0));
    ASSERT_EQ(library.searchLog().size(), 1u);
    // A blank query leaves no log entry, whereas a real query that finds nothing is logged with no
    // ids.
    EXPECT_TRUE(library.searchLog()[0].noteIds.empty());
}

}  // namespace
}  // namespace kestrova::ai::testing
