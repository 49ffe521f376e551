// Helpers of the note library tests: an in-memory note source over a hand-built index and
// texts, and a private database with the app's schema.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "features/ai/harness/library/ai_note_library.h"
#include "features/ai/harness/tools/ai_note_tools.h"

namespace kestrova::ai::testing {

// Lets ordinary test code use the asynchronous note library: it runs a task to its end and returns
// the value, while exceptions reach the caller. The fake source answers from plain fields that
// tests fill in beforehand, and the two builders make index entries and numbered texts.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Counts index loads and text reads, so a test can tell a cached answer from a new request.
class FakeNoteSource : public AiNoteSource {
  public:
    std::vector<AiFolderEntry> folders;
    std::vector<AiNoteEntry> notes;
    std::map<std::int64_t, std::string> texts;
    std::vector<AiNoteSearchHit> hits;
    int indexLoads = 0;
    int textReads = 0;

    Task<std::shared_ptr<const AiNoteIndex>> loadIndex() override {
        ++indexLoads;
        // Each call builds a new index from the current fields, so equal pointers prove that the
        // caller kept the first one.
        co_return std::make_shared<const AiNoteIndex>(folders, notes);
    }
    // The query and the limit are ignored; the hits come back as set.
    Task<std::vector<AiNoteSearchHit>> search(std::string, int) override { co_return hits; }
    Task<std::optional<std::string>> noteText(std::int64_t id) override {
        ++textReads;
        const auto it = texts.find(id);
        if (it == texts.end())
            co_return std::nullopt;
        co_return it->second;
    }
};

inline AiNoteEntry note(std::int64_t id, std::string title,
                        std::optional<std::int64_t> folder = std::nullopt,
                        std::int64_t updatedDay = 0) {
    AiNoteEntry e;
    e.id = id;
    e.title = std::move(title);
    e.folderId = folder;
    e.createdAt = DateTime::utcFrom(2024, 1, 1);
    // Day 5 gives 2024-01-06, since day 0 is January 1.
    e.updatedAt = DateTime::utcFrom(2024, 1, 1).add(std::chrono::hours(24) * updatedDay);
    return e;
}

inline std::string numberedText(int lines, int width = 0) {
    std::string out;
    for (int i = 1; i <= lines; ++i) {
        std::string line = "line " + std::to_string(i);
        if (width > 0)
            line.resize(static_cast<std::size_t>(width), 'x');
        out += line + "\n";
    }
    return out;
}

}  // namespace kestrova::ai::testing
