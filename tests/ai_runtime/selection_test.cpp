/*
 * Checks how a model id, the platform's gates and the available sources lead to a service or to
 * the message explaining why there is none, and which local model stands in when the chosen one
 * cannot be used. The sources are built from bridges that carry just an id, so no model runs.
 * Results are compared by message, by object identity or by resolved model id, which also shows
 * what a new session shares with its service.
 */
#include <gtest/gtest.h>

#include "ai_harness/kit/loop_events.h"
#include "features/ai/runtime/services/local_ai_selection.h"

namespace kestrova::ai {
namespace {

using testing::collectRun;

// A bridge that only says who it is; selection never runs it here.
class NamedBridge : public LocalAiBridge {
  public:
    explicit NamedBridge(std::string id) : id_(std::move(id)) {}
    std::string id() const override { return id_; }
    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest) override { return {}; }
    Task<void> stop() override { co_return; }
    // Makes a new object with the same id, so a test can tell a session's bridge from the original
    // by pointer while both still say the same name.
    std::shared_ptr<LocalAiBridge> fresh() override { return std::make_shared<NamedBridge>(id_); }

  private:
    std::string id_;
};

// Reduces a service to its refusal message, or to "<service>" when it is not a refusal, so that
// one table covers both.
std::string messageOf(const std::shared_ptr<LocalAiService>& service) {
    auto* unavailable = dynamic_cast<UnavailableSelectedAiService*>(service.get());
    return unavailable ? unavailable->message() : "<service>";
}

// Without the flag the Ollama source is left unset, and selection reads that as a build without
// own-server support. The cloud lookup knows two ids, one of them marked for debug builds, and
// answers nullopt for the rest, which makes them local ids.
LocalAiServiceSources sources(bool withOllama) {
    LocalAiServiceSources s;
    s.cloudModel = [](const std::string& id) -> std::optional<CloudChatModelInfo> {
        if (id == "cloud-fast") {
            return CloudChatModelInfo{"Fast cloud", false};
        }
        if (id == "cloud-debug") {
            return CloudChatModelInfo{"Debug cloud", true};
        }
        return std::nullopt;
    };
    s.llamaService = [] {
        return std::make_shared<BridgeLocalAiService>(std::make_shared<NamedBridge>("llama_cpp"));
    };
    if (withOllama) {
        s.ollamaBridge = [](const std::string&) { return std::make_shared<NamedBridge>("ollama"); };
    }
    s.cloudService = [](const std::string&) {
        return std::make_shared<BridgeLocalAiService>(
            std::make_shared<NamedBridge>(kCloudBridgeId));
    };
    return s;
}

TEST(RuntimeSelection, EveryIdGetsAServiceOrItsReason) {
    struct Case {
        std::string id;
        LocalAiGates gates;
        bool ollama;
        std::string expected;
    };
    // The values are positional. As the cases show, the first opens on-device AI, the second the
    // cloud and the third llama.cpp; the fourth stays false in every row. Swapping two of them
    // would still compile.
    const LocalAiGates llamaOn{true, false, true, false};
    const LocalAiGates llamaOff{true, false, false, false};
    const LocalAiGates noDevice{false, true, false, false};
    const LocalAiGates nothing{false, false, false, false};
    const LocalAiGates signedIn{true, true, true, false};
    // The same id gets different reasons as the gates change, since a message should point to what
    // is still open: minicpm5-1b suggests a cloud model when the cloud is there, and suggests
    // nothing when both are closed. Blanks around an id are ignored, and an unknown id is answered
    // as Gemma 4 E2B.
    const std::vector<Case> cases{
        {"ollama:qwen3:0.6b", llamaOn, false,
         "Models on your own server are not available in this build. Select another model."},
        {"ollama:qwen3:0.6b", llamaOn, true, "<service>"},
        {"minicpm5-1b", llamaOn, false, "<service>"},
        {" k2-horizon-7b ", llamaOn, false, "<service>"},
        {"minicpm5-1b", llamaOff, false,
         "This build does not include llama.cpp. Select another model."},
        {"gemma-4-e2b", llamaOn, false,
         "Gemma 4 E2B is not packaged for linux. Select another model."},
        {"gemma-4-31b", llamaOn, false,
         "Gemma 4 31B is not packaged for linux. Select another model."},
        {"no-such-model", llamaOn, false,
         "Gemma 4 E2B is not packaged for linux. Select another model."},
        {"minicpm5-1b", noDevice, false,
         "On-device AI is unavailable on this platform. Select a cloud model to continue."},
        {"minicpm5-1b", nothing, false, "AI is unavailable on this platform."},
        {"cloud-debug", signedIn, false,
         "This model is available in debug builds only. Select another model."},
        {"cloud-fast", signedIn, false, "<service>"},
        {"cloud-fast", llamaOn, false,
         "Fast cloud is unavailable. Select on-device AI to continue."},
        {"cloud-fast", nothing, false,
         "Fast cloud is unavailable, and this platform has no on-device AI."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(localAiServiceForModel(c.id, c.gates, sources(c.ollama))), c.expected)
            << c.id;
    }
}

TEST(RuntimeSelection, OnlyTheCloudBridgeRecoversDurably) {
    const LocalAiGates signedIn{true, true, true, false};
    auto cloud = localAiServiceForModel("cloud-fast", signedIn, sources(false));
    EXPECT_TRUE(cloud->supportsDurableRecovery());
    // A session has to keep the answer of the service that opened it, as callers may hold just the
    // session.
    EXPECT_TRUE(cloud->openSession()->supportsDurableRecovery());
    auto llama = localAiServiceForModel("minicpm5-1b", signedIn, sources(false));
    EXPECT_FALSE(llama->supportsDurableRecovery());
    auto ollama = localAiServiceForModel("ollama:x", signedIn, sources(true));
    EXPECT_FALSE(ollama->supportsDurableRecovery());
    auto session = ollama->openSession();
    // A session needs its own bridge as well as its own wrapper; with a shared bridge, stopping
    // one could disturb the other. The casts are to references, so a service of another type
    // throws instead of yielding null.
    EXPECT_NE(session, ollama);
    EXPECT_NE(dynamic_cast<BridgeLocalAiService&>(*session).bridge(),
              dynamic_cast<BridgeLocalAiService&>(*ollama).bridge());
}

TEST(RuntimeSelection, UnavailableReplyIsOneStatusAndOneTextWithoutCompletion) {
    const auto service = localAiServiceForModel("gemma-4-e2b", {}, sources(false));
    const auto run = collectRun(service->generate({}));
    const std::string message = "Gemma 4 E2B is not packaged for linux. Select another model.";
    // The reason appears both as a status and as text, and the stream then ends without a
    // completion or an error. Code that waits for a completion event will not see one here.
    EXPECT_EQ(run.lines(), (std::vector<std::string>{"status:" + message, "text:" + message}));
    EXPECT_FALSE(run.error);
    // A refusal hands out itself as the session, unlike the bridge services above.
    EXPECT_EQ(service->openSession(), service);
    EXPECT_FALSE(service->supportsDurableRecovery());
}

TEST(EffectiveLocalModel, FallsBackThroughTheDecisions) {
    const auto isCloud = [](const std::string& id) { return id == "cloud-fast"; };
    // Receives the name without its prefix and puts it back: "ollama:llama3" arrives as "llama3"
    // and leaves with its full id.
    const auto ollama = [](const std::string& name) {
        LocalChatModel model;
        model.id = "ollama:" + name;
        return model;
    };
    using L = LocalModelCompatibilityLevel;
    // The list runs from smallest to largest. The last entry that is not unsupported wins, so
    // minicpm5-2b is chosen despite its warning, ahead of the recommended but smaller minicpm5-1b.
    const std::vector<LocalModelLevel> twoSmallest{{"minicpm5-1b", L::recommended},
                                                   {"minicpm5-2b", L::availableWithWarning},
                                                   {"k2-horizon-3.7b", L::unsupported},
                                                   {"k2-horizon-7b", L::unsupported}};
    auto resolved = effectiveLocalChatModel("cloud-fast", twoSmallest, isCloud, ollama);
    EXPECT_EQ(resolved.model.id, "minicpm5-2b");
    EXPECT_TRUE(resolved.replacesCloudModel);

    // Without decisions nothing is known about the device, so the smallest model is used. The flag
    // still tells that a cloud choice was replaced.
    resolved = effectiveLocalChatModel("cloud-fast", std::nullopt, isCloud, ollama);
    EXPECT_EQ(resolved.model.id, "minicpm5-1b");
    EXPECT_TRUE(resolved.replacesCloudModel);

    // With no id at all there was no cloud choice to replace, so the model is the same but the
    // flag is false.
    resolved = effectiveLocalChatModel(std::nullopt, std::nullopt, isCloud, ollama);
    EXPECT_EQ(resolved.model.id, "minicpm5-1b");
    EXPECT_FALSE(resolved.replacesCloudModel);

    // A local model picked by name is kept even though the decisions call it unsupported; the
    // fallback does not overrule an explicit local choice.
    EXPECT_EQ(effectiveLocalChatModel("k2-horizon-7b", twoSmallest, isCloud, ollama).model.id,
              "k2-horizon-7b");
    EXPECT_EQ(effectiveLocalChatModel("ollama:llama3", twoSmallest, isCloud, ollama).model.id,
              "ollama:llama3");
}

}  // namespace
}  // namespace kestrova::ai
