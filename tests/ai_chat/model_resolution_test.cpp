// Which model answers a reply: the chosen on-device entry, the nearest smaller ready one, or the
// unavailable error; cloud and Ollama ids; the device's context window.
#include <gtest/gtest.h>

#include <map>

#include "core/async/run_until_complete.h"
#include "features/ai/chat/services/ai_chat_model_resolution.h"
#include "features/ai/chat/services/ai_chat_reply_model_facts.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelIntegrityStatus;

LocalChatModel entry(const std::string& id, const std::string& name) {
    LocalChatModel model;
    model.id = id;
    model.displayName = name;
    return model;
}

// Order matters: entries run from smallest to largest, and a fallback walks from the chosen entry
// towards the front. From "large" it tries "mid" and then "small"; from "small" there is nothing
// left to try.
const std::vector<LocalChatModel> kCatalog = {entry("small", "Small"), entry("mid", "Mid"),
                                              entry("large", "Large")};

// Builds a file check that answers from `table` and notes each id it is asked about, in order. An
// id missing from the table counts as not installed. `asked` may be null; otherwise the vector has
// to outlive the returned check. The coroutine reads its captures from the function object, so
// that object must live until the task is done.
ModelIntegrityCheck statuses(std::map<std::string, Status> table, std::vector<std::string>* asked) {
    return [table = std::move(table), asked](std::string id) -> Task<Status> {
        if (asked) {
            asked->push_back(id);
        }
        const auto it = table.find(id);
        co_return it == table.end() ? Status::notInstalled : it->second;
    };
}

// Each case checks two things: which entry is picked, and which files were checked on the way. The
// search stops at the first ready entry, so with "mid" ready, "small" is not asked about.
TEST(ChatModelResolution, FallsBackToTheNearestSmallerReadyEntry) {
    struct Case {
        std::string id;
        std::map<std::string, Status> files;
        std::string resolved;  // "" when unavailable
        std::vector<std::string> asked;
    };
    // Incomplete, corrupted, unverified, outdated and missing files are all passed over; only a
    // ready one is taken. In the fourth case "mid" and "small" are not in the table, so they read
    // as not installed and the search runs out.
    const std::vector<Case> cases = {
        {"large", {{"large", Status::ready}}, "large", {"large"}},
        {"large", {{"large", Status::incomplete}, {"mid", Status::ready}}, "mid", {"large", "mid"}},
        {"large",
         {{"large", Status::corrupted}, {"mid", Status::unverified}, {"small", Status::ready}},
         "small",
         {"large", "mid", "small"}},
        {"large", {{"large", Status::outdated}}, "", {"large", "mid", "small"}},
        // The first entry has no smaller alternative.
        {"small", {{"small", Status::incomplete}, {"mid", Status::ready}}, "", {"small"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<std::string> asked;
        if (c.resolved.empty()) {
            try {
                runUntilComplete(resolveChatModel(statuses(c.files, &asked), c.id, kCatalog));
                // Reached only if nothing was thrown. It records the failure and lets the
                // remaining cases run.
                ADD_FAILURE() << "resolved";
            } catch (const LocalModelUnavailableException& e) {
                EXPECT_TRUE(std::string(e.what()).ends_with(
                    ", and no verified smaller on-device option is available."));
                // The error carries the status of the chosen entry, not of the last one tried: the
                // fourth case reports outdated, although "small" was asked last and is not
                // installed. A failing case must therefore list its own id in `files`, or at()
                // throws.
                EXPECT_EQ(e.status, c.files.at(c.id));
            }
        } else {
            const auto resolution =
                runUntilComplete(resolveChatModel(statuses(c.files, &asked), c.id, kCatalog));
            EXPECT_EQ(resolution.resolved.id, c.resolved);
            EXPECT_EQ(resolution.isFallback(), c.resolved != c.id);
        }
        // Shared by both branches, so the order and number of checks are compared for failed
        // searches too.
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(ChatModelResolution, FallbackNoticeAndUnknownIds) {
    // The spaces around the id are dropped before the lookup, and the notice uses display names
    // rather than ids.
    const auto resolution = runUntilComplete(
        resolveChatModel(statuses({{"large", Status::incomplete}, {"mid", Status::ready}}, nullptr),
                         " large ", kCatalog));
    EXPECT_EQ(resolution.notice(), "Large has an incomplete download; using Mid for this reply.");
    // Blank and unknown ids read as the default entry of the real catalogue.
    for (const std::string id : {"", "   ", "no-such-model"}) {
        // Declared inside the loop so that each id starts with an empty list.
        std::vector<std::string> asked;
        // No catalogue is passed, so the built-in one is used. The default entry is ready, which
        // ends the search after a single check.
        runUntilComplete(
            resolveChatModel(statuses({{kDefaultLocalChatModelId, Status::ready}}, &asked), id));
        EXPECT_EQ(asked, std::vector<std::string>{kDefaultLocalChatModelId});
    }
}

// The runs share one set of sources, and parts of it are replaced between them. The callbacks
// write to the vectors above by reference, so a vector has to be cleared before a later run's
// entries can be checked alone.
TEST(ChatModelResolution, RunModelChoice) {
    std::vector<std::string> refreshed;
    std::vector<std::pair<std::string, std::string>> progress;
    std::vector<std::string> asked;
    ChatRunModelSources sources;
    sources.cloudAiAvailable = [] { return false; };
    sources.cloudAccessMessage = [](const std::string& id) { return "no cloud for " + id; };
    sources.bridgeKind = [] { return LocalAiBridgeKind::gemmaPlugin; };
    sources.catalog = [] { return kCatalog; };
    sources.integrityCheck =
        statuses({{"large", Status::incomplete}, {"mid", Status::ready}}, &asked);
    sources.refreshModel = [&](const std::string& id) { refreshed.push_back(id); };
    sources.recordFallback = [&](const std::string& m, const std::string& d) {
        progress.emplace_back(m, d);
    };
    // The decision is for "mid", not for the requested "large". A context size of 32768 in the
    // result shows that the window is looked up for the model that will really answer.
    LocalModelCompatibilityDecision decision;
    decision.spec = entry("mid", "Mid");
    decision.contextTokens = 32768;
    sources.decisions = [&] {
        return std::optional<std::vector<LocalModelCompatibilityDecision>>({decision});
    };

    const ChatRunModelChoice fallback = runUntilComplete(chooseChatRunModel(sources, "large"));
    EXPECT_EQ(fallback.model.id, "mid");
    EXPECT_EQ(fallback.deviceContextSize, 32768);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].first, "Using Mid fallback");
    EXPECT_TRUE(progress[0].second.starts_with("Large has an incomplete download; using "));
    EXPECT_TRUE(progress[0].second.ends_with(
        " Your saved AI choice was not changed; retry its download in chat settings."));
    // The refresh goes to the requested model, whose files were found wanting, and not to the
    // fallback.
    EXPECT_EQ(refreshed, std::vector<std::string>{"large"});

    // A ready model: no progress item, no refresh; decisions not loaded leave no window.
    progress.clear();
    refreshed.clear();
    // An empty optional means that the decisions are not loaded, which is different from a loaded
    // list with no match.
    sources.decisions = [] {
        return std::optional<std::vector<LocalModelCompatibilityDecision>>();
    };
    const ChatRunModelChoice ready = runUntilComplete(chooseChatRunModel(sources, "mid"));
    EXPECT_EQ(ready.model.id, "mid");
    EXPECT_FALSE(ready.deviceContextSize);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(refreshed.empty());

    // A cloud id while cloud AI is unavailable fails with the access text.
    try {
        runUntilComplete(chooseChatRunModel(sources, "sarvo-cloud"));
        ADD_FAILURE();
    } catch (const AiChatModelChoiceError& e) {
        // The text comes from `cloudAccessMessage`, called with the requested id.
        EXPECT_STREQ(e.what(), "no cloud for sarvo-cloud");
    }
    // A cloud run never checks files and stands in with the default entry.
    asked.clear();
    sources.cloudAiAvailable = [] { return true; };
    const ChatRunModelChoice cloud = runUntilComplete(chooseChatRunModel(sources, "sarvo-cloud"));
    ASSERT_NE(cloud.cloudModel, nullptr);
    EXPECT_EQ(cloud.model.id, kDefaultLocalChatModelId);
    EXPECT_TRUE(asked.empty());

    // An Ollama server that cannot be reached still gives a model for the id.
    sources.ollamaModels = []() -> Task<std::vector<OllamaModelInfo>> {
        // The co_return below is not reached, but it makes the lambda a coroutine, so the
        // exception travels through the returned task instead of leaving the call itself.
        throw std::runtime_error("connection refused");
        co_return std::vector<OllamaModelInfo>{};
    };
    const ChatRunModelChoice ollama =
        runUntilComplete(chooseChatRunModel(sources, "ollama:llama3"));
    EXPECT_TRUE(ollama.isOllama);
    // The id keeps its "ollama:" prefix, and no local files are checked for it.
    EXPECT_EQ(ollama.model.id, "ollama:llama3");
    EXPECT_TRUE(asked.empty());
}

// Here the fallback is read from the returned facts, in `fallbackMessage` and `fallbackDetails`,
// and not from a recording callback.
TEST(ChatModelResolution, ChoiceForTheReplyEngineCarriesTheFallback) {
    ChatRunModelSources sources;
    sources.bridgeKind = [] { return LocalAiBridgeKind::gemmaPlugin; };
    std::vector<LocalChatModel> catalog = kCatalog;
    // The rating and the size are set on index 1, "mid", while "large" is requested. Finding 41
    // and 2.5 in the result shows that the facts describe the resolved entry.
    catalog[1].rating = {
        .score = 41, .evidence = AiRatingEvidence::estimated, .date = "2026-01-02"};
    catalog[1].parameterBillions = 2.5;
    sources.catalog = [catalog] { return catalog; };
    sources.integrityCheck =
        statuses({{"large", Status::notInstalled}, {"mid", Status::ready}}, nullptr);
    const AiChatModelChoiceFacts chosen = runUntilComplete(chooseReplyModelFacts(sources, "large"));
    EXPECT_EQ(chosen.model.id, "mid");
    EXPECT_EQ(chosen.model.ratingScore, 41);
    EXPECT_EQ(chosen.model.parameterBillions, 2.5);
    EXPECT_FALSE(chosen.cloudModelId);
    EXPECT_EQ(chosen.fallbackMessage, "Using Mid fallback");
    ASSERT_TRUE(chosen.fallbackDetails);
    EXPECT_TRUE(chosen.fallbackDetails->starts_with("Large is not installed; using Mid"));
}

}  // namespace
}  // namespace kestrova::ai
