// The summarizer over a scripted runtime: part windows, progress lines, combine passes,
// extract replies, and the summarize function on notes and folders.
#include <gtest/gtest.h>

#include "features/ai/harness/steps/ai_summarize_function.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Tests the summarizer without a model. FakeRuntime takes the model's place: it records requests
// and progress lines, answers from a queue and can report a stop after a given number of lines.
// The first test passes it to AiNoteSummarizer directly, to see how a long note is cut into parts
// and the partial answers are combined; the fixture tests go through summarizeFunction with a fake
// note library. Requests and progress pile up in one FakeRuntime, so a test that counts them has
// to account for its earlier calls.
struct FakeRuntime {
    std::vector<std::string> replies;  // consumed in order; then "- fact"
    std::vector<AiUtilityGenerationRequest> requests;
    std::vector<std::string> progress;
    int stopAfter = -1;  // isStopped turns true after this many progress lines

    // The lambdas point back to this object, so it must stay alive and in place while the runtime
    // is used. replies and stopAfter are read at call time and can be set later.
    std::shared_ptr<const AiFunctionRuntime> runtime() {
        auto r = std::make_shared<AiFunctionRuntime>();
        r->generate =
            [this](AiUtilityGenerationRequest request) -> Task<AiUtilityGenerationResult> {
            requests.push_back(request);
            std::string text = "- fact";
            if (!replies.empty()) {
                text = replies.front();
                replies.erase(replies.begin());
            }
            co_return AiUtilityGenerationResult{text, {}};
        };
        r->reportProgress = [this](AiFunctionProgress p) { progress.push_back(p.message); };
        // Depends on the number of progress lines alone: with 3, the work counts as stopped once
        // the third line is reported. A negative value never stops it.
        r->isStopped = [this] {
            return stopAfter >= 0 && static_cast<int>(progress.size()) >= stopAfter;
        };
        return r;
    }
};

// Small enough for short texts to reach the limits. A combine takes at most 6 parts, so 7 parts
// need two groups; 220 and 450 cap the output tokens for condensing a part and for combining.
AiSummaryLimits smallLimits() {
    return {100, 6, 220, 450};
}

TEST(SummarizerTest, SevenPartsTakeThreeCombines) {
    FakeRuntime fake;
    const auto rt = fake.runtime();
    // rt is captured by value, so the runtime lives as long as the summarizer holds this callback.
    AiNoteSummarizer s(
        [rt](std::string system, std::string prompt, int max) -> Task<std::string> {
            auto g = rt->generate({std::move(system), std::move(prompt), max});
            co_return (co_await std::move(g)).text;
        },
        smallLimits());
    const auto lines = AiNoteLines::fromText(numberedText(7, 99));  // one line per part
    EXPECT_EQ(s.partWindows(lines).size(), 7u);
    std::vector<std::string> progress;
    const auto summary = wait(s.summarizeNote(
        lines, [&](std::string p) { progress.push_back(p); }, "Work/Plan"));
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Condensing part 1 of 7", "Condensing part 2 of 7",
                                        "Condensing part 3 of 7", "Condensing part 4 of 7",
                                        "Condensing part 5 of 7", "Condensing part 6 of 7",
                                        "Condensing part 7 of 7", "Combining group 1 of 2",
                                        "Combining group 2 of 2", "Combining 2 parts"}));
    // 7 parts, 2 groups and 1 final combine make 10 requests. Index 7 is the first group and index
    // 9 the final pass.
    ASSERT_EQ(fake.requests.size(), 10u);
    EXPECT_EQ(fake.requests[7].maxOutputTokens, 450);
    EXPECT_EQ(fake.requests[0].maxOutputTokens, 220);
    EXPECT_TRUE(fake.requests[0].prompt.starts_with(
        "<evidence>\nThe user's notes that match this message, found by the app for you to answer "
        "from:\n\n[source:1] Work/Plan (lines 1-1 of 7)\nline 1"));
    // The last prompt holds the two group answers, numbered again from Part 1, and not the seven
    // partial ones.
    EXPECT_EQ(fake.requests[9].prompt,
              "Parts of Work/Plan, in order:\n\nPart 1:\n- fact\n\n"
              "Part 2:\n- fact");
    EXPECT_EQ(summary, "- fact");
    EXPECT_NE(fake.requests[0].system.find("\n\nTask: condense this part of a note."),
              std::string::npos);
    EXPECT_EQ(utilitySystemPrompt("Task: tidy."),
              "You are the assistant in Kestrova, a notes app.\nReply in the language of the "
              "user's latest message.\nWrite math as LaTeX: \\(inline\\) or \\[display\\].\n\n"
              "Task: tidy.");
}

TEST(SummarizerTest, ExtractReplies) {
    // NONE is recognized despite lower case, bold marks and a full stop. A single line without a
    // marker counts as one fact. Where there are list items, their markers become "- ", and the
    // lead-in and a closing none are dropped. Several unmarked lines give no facts.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"NONE", {}},
        {" **none.** ", {}},
        {"The price is 5.", {"- The price is 5."}},
        {"Here are the facts:\n- a\n2) b\n• c\nnone", {"- a", "- b", "- c"}},
        {"first\nsecond", {}},
    };
    for (const auto& [reply, facts] : cases)
        EXPECT_EQ(parseExtractedFacts(reply), facts) << reply;
}

class SummarizeFunctionTest : public ::testing::Test {
  protected:
    SummarizeFunctionTest() {
        source->folders = {{1, "Work", std::nullopt}};
        // Ids 10 to 23, each edited a day later than the one before, so N13 is the newest.
        for (int i = 0; i < 14; ++i) {
            source->notes.push_back(note(10 + i, "N" + std::to_string(i), 1, i));
            source->texts[10 + i] = "text " + std::to_string(i);
        }
        // Has no entry in texts, so it reads as 0 lines. It sits outside Work, which makes 15
        // notes under Home but 14 under Work.
        source->notes.push_back(note(30, "Empty", std::nullopt, 0));
    }
    Json call(Json values) {
        return wait(summarizeFunction(library, smallLimits(), std::move(values), fake.runtime()));
    }

    FakeRuntime fake;
    std::shared_ptr<FakeNoteSource> source = std::make_shared<FakeNoteSource>();
    std::shared_ptr<AiEvidenceRegistry> registry = std::make_shared<AiEvidenceRegistry>();
    std::shared_ptr<AiNoteLibrary> library = std::make_shared<AiNoteLibrary>(source, registry);
};

TEST_F(SummarizeFunctionTest, NotesAndFocus) {
    EXPECT_EQ(call({{"path", "Empty"}})["result"],
              "[source:1] Empty (0 lines), summarized:\nThe note has no text, only its title.");
    EXPECT_EQ(call({{"path", "Empty"}, {"focus", "cost"}})["result"],
              "[source:1] Empty says nothing about \"cost\".");
    // Both answers about the empty note were given without asking the model.
    EXPECT_TRUE(fake.requests.empty());
    fake.replies = {"  - one  "};
    // The ":2" after the path does not narrow the summary, which covers the whole note. This is
    // the second note cited, so it becomes source 2 and keeps that number in the next call.
    const auto one = call({{"path", "Work/N3:2"}});
    EXPECT_EQ(one["result"], "[source:2] Work/N3 (1 lines), summarized:\n- one");
    // A note that fits in one part is reported by its path rather than as part 1 of 1.
    EXPECT_EQ(fake.progress, (std::vector<std::string>{"Condensing Work/N3"}));
    fake.replies = {"- costs 5"};
    EXPECT_EQ(call({{"path", "Work/N3"}, {"focus", "cost"}})["result"],
              "[source:2] Work/N3, on \"cost\":\n- costs 5");
    const auto missing = call({{"path", "zz"}});
    EXPECT_EQ(missing["code"], "not_found");
    EXPECT_EQ(missing["result"], "No note or folder at \"zz\". Search or list first.");
}

TEST_F(SummarizeFunctionTest, FoldersAndEarlyStops) {
    const auto home = call({{"path", "Home"}});
    const std::string text = home["result"];
    // At most 12 notes are read, newest first: N13 down to N2. N1, N0 and Empty are left out.
    EXPECT_TRUE(
        text.starts_with("The 12 most recently edited notes in Home (of 15):\n[source:1] "
                         "Work/N13:\n- fact\n\n[source:2] Work/N12:\n"))
        << text;
    EXPECT_EQ(home["notes"].size(), 12u);
    EXPECT_EQ(fake.progress.front(), "Reading 1 of 12: Work/N13");

    // Needed because stopAfter is compared with the length of this list: the lines left from the
    // first call would count as a stop at once.
    fake.progress.clear();
    fake.stopAfter = 3;
    // The note count in brackets is not part of the folder name and is ignored in the lookup.
    const auto stopped = call({{"path", "Work (14 notes)"}});
    EXPECT_TRUE(stopped["result"].get<std::string>().starts_with(
        "The 3 most recently edited notes in Work/ (of 14):\n"));
    // The stop is signalled with the third progress line, yet the third note is still finished and
    // counted.
    EXPECT_EQ(stopped["notes"].size(), 3u);
}

}  // namespace
}  // namespace kestrova::ai::testing
