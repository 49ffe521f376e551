// The runtimes as the application container composes them: selection through the container's
// gates and sources, the Ollama endpoint preference, the compatibility decisions over an injected
// profile, and the download states read from the model folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/install/model_installation_service.h"
#include "features/ai/runtime/ollama/ollama_ai_bridge.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "standin_modelhub.h"
#include "standin_ollama.h"
#include "support/drain_tasks.h"
#include "support/gguf_shaped_bytes.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {

// The LL suffix makes the whole product 64-bit; sizes such as 32 GiB used below would not fit in
// 32 bits.
constexpr std::int64_t kProviderGiB = 1024LL * 1024 * 1024;

// Turns the result of a selection into one comparable string. A refusal yields its own message,
// and whatever else the cast rejects reads as "<service>", so one table can hold both outcomes.
std::string messageOf(const std::shared_ptr<LocalAiService>& service) {
    auto* unavailable = dynamic_cast<UnavailableSelectedAiService*>(service.get());
    return unavailable ? unavailable->message() : "<service>";
}

struct ProvidersTest : ::testing::Test {
    // The environment belongs to the whole process, so the variable is removed after each test,
    // even one that ended early on a failed ASSERT. Otherwise its endpoint would reach containers
    // of later tests.
    void TearDown() override { ::unsetenv("KESTROVA_OLLAMA_URL"); }

    // Builds a container that reads no real hardware and keeps its models under the temporary
    // folder. Two containers from one test share the same preferences and folder, so what one
    // stores the next can read.
    std::unique_ptr<ProviderContainer> container(bool llama, DeviceHardwareProfile profile = {}) {
        return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesStoreProvider.overrideWithValue(prefs),
            llamaAvailableProvider.overrideWithValue(llama),
            localModelFolderProvider.overrideWithValue(dir.path() / "llama_models"),
            deviceHardwareProfileProvider.overrideWith(
                [profile](Ref) -> Task<DeviceHardwareProfile> { co_return profile; }),
        });
    }

    // Declared before prefs, which is built from its path. Members are destroyed in reverse order,
    // so the store is gone before the folder object is.
    kestrova::testing::TempDir dir;
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(dir.path());
};

TEST_F(ProvidersTest, EveryIdGetsAServiceOrItsReason) {
    auto app = container(true);
    // An unknown id is answered exactly like gemma-4-e2b, with the packaging refusal. The ollama
    // id is refused here because no endpoint is set yet; the next test sets one and gets a service
    // for the same id.
    const struct {
        std::string id;
        std::string message;
    } cases[] = {
        {"gemma-4-e2b", "Gemma 4 E2B is not packaged for linux. Select another model."},
        {"no-such-model", "Gemma 4 E2B is not packaged for linux. Select another model."},
        {"minicpm5-1b", "<service>"},
        {"ollama:qwen3:0.6b",
         "Models on your own server are not available in this build. Select another model."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(app->read(localAiServiceForModelProvider(c.id))), c.message) << c.id;
    }
    // The llama.cpp models share one scheduler for the container's life.
    const auto first = app->read(localAiServiceForModelProvider("minicpm5-1b"));
    // These compare pointers, not behaviour: two model ids and the direct provider must all yield
    // the same object. Separate schedulers would not queue behind each other.
    EXPECT_EQ(first, app->read(llamaLocalAiServiceProvider));
    EXPECT_EQ(first, app->read(localAiServiceForModelProvider("k2-horizon-7b")));

    // With the llama.cpp gate closed, the id that worked above gets a reason instead, and the
    // catalog offers nothing to pick.
    auto without = container(false);
    EXPECT_EQ(messageOf(without->read(localAiServiceForModelProvider("minicpm5-1b"))),
              "This build does not include llama.cpp. Select another model.");
    EXPECT_TRUE(without->read(localModelCatalogProvider).empty());
}

TEST_F(ProvidersTest, OllamaEndpointComesFromThePreferenceOrTheEnvironment) {
    auto app = container(true);
    EXPECT_EQ(app->read(ollamaEndpointProvider), std::nullopt);
    app->notifier(ollamaEndpointProvider)->setPreference(" http://127.0.0.1:11434/ ");
    EXPECT_EQ(app->read(ollamaEndpointProvider), "http://127.0.0.1:11434");
    EXPECT_EQ(messageOf(app->read(localAiServiceForModelProvider("ollama:qwen3:0.6b"))),
              "<service>");
    // A value of blanks counts as clearing the preference. The key itself must disappear from the
    // store, not stay behind with an empty string.
    app->notifier(ollamaEndpointProvider)->setPreference("  ");
    EXPECT_EQ(app->read(ollamaEndpointProvider), std::nullopt);
    EXPECT_FALSE(prefs->containsKey(kOllamaEndpointPreference));

    ::setenv("KESTROVA_OLLAMA_URL", "http://localhost:9999/", 1);
    // A new container is built after the variable is set. The preference was cleared above, so the
    // environment is the one source left, and its trailing slash is dropped too.
    auto overridden = container(true);
    EXPECT_EQ(overridden->read(ollamaEndpointProvider), "http://localhost:9999");
}

TEST_F(ProvidersTest, OllamaIdsResolveToTheListedModel) {
    standin::StandinOllama server;
    server.addModel("qwen3:8b", 100,
                    {{"details", {{"parameter_size", "8.2B"}, {"quantization_level", "Q4_K_M"}}},
                     {"model_info", {{"qwen3.context_length", 40960}}},
                     {"capabilities", {"completion", "tools"}}});
    auto app = container(true);
    // Without an endpoint the list completes empty instead of failing. Once the preference names
    // the server, the same provider has to produce a new list.
    EXPECT_TRUE(runUntilComplete(app->future(ollamaModelsProvider)).empty());
    app->notifier(ollamaEndpointProvider)->setPreference(server.baseUrl());
    const auto listed = runUntilComplete(app->future(ollamaModelsProvider));
    ASSERT_EQ(listed.size(), 1u);
    // This read is synchronous, so the list had to be awaited first. The id minus its "ollama:"
    // prefix is the listed name "qwen3:8b", and the "tools" capability becomes supportsTools.
    const auto resolved = app->read(effectiveLocalChatModelProvider("ollama:qwen3:8b"));
    EXPECT_EQ(resolved.model, listed.front().toChatModel());
    EXPECT_TRUE(resolved.model.supportsTools);
    // A name the server did not list still resolves under the id that was asked for, but claims no
    // tool support.
    const auto unlisted = app->read(effectiveLocalChatModelProvider("ollama:other"));
    EXPECT_EQ(unlisted.model.id, "ollama:other");
    EXPECT_FALSE(unlisted.model.supportsTools);
    // The resolution started the device's decisions; let them settle before the container goes.
    runUntilComplete(app->future(localModelCompatibilityDecisionsProvider));
}

TEST_F(ProvidersTest, DecisionsFollowTheProfileAndNameTheEffectiveModel) {
    DeviceHardwareProfile roomy;
    roomy.totalMemoryBytes = 32 * kProviderGiB;
    roomy.processorCount = 8;
    roomy.gpuMemoryBytes = 16 * kProviderGiB;
    auto app = container(true, roomy);
    // No decisions yet: the first offered GGUF model stands in.
    EXPECT_EQ(app->read(effectiveLocalChatModelProvider("")).model.id,
              offeredLocalChatModels().front().id);
    const auto decisions = runUntilComplete(app->future(localModelCompatibilityDecisionsProvider));
    ASSERT_EQ(decisions.size(), offeredLocalChatModels().size());
    for (const auto& decision : decisions) {
        EXPECT_NE(decision.level, LocalModelCompatibilityLevel::unsupported) << decision.reason;
    }
    // The same read now gives a different answer, because the decisions have settled. No model is
    // unsupported on this profile, so the choice moves from the front of the offered list to its
    // back.
    const auto resolved = app->read(effectiveLocalChatModelProvider(""));
    EXPECT_EQ(resolved.model.id, offeredLocalChatModels().back().id);
    EXPECT_FALSE(resolved.replacesCloudModel);

    // Memory is the same 32 GiB as before, but the card's memory is left at its default. The
    // refusal must therefore name the graphics card, not the memory.
    DeviceHardwareProfile withoutCard;
    withoutCard.totalMemoryBytes = 32 * kProviderGiB;
    auto noCard = container(true, withoutCard);
    const auto refused = runUntilComplete(noCard->future(localModelCompatibilityDecisionsProvider));
    // Stops the test here if the list is empty, since front() on an empty vector is undefined.
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.front().reason, "On-device AI on this PC needs a graphics card with Vulkan.");
}

// A model whose new file arrived and passed verification forgets the load failures of the old
// one: the windows that failed before are offered again.
TEST_F(ProvidersTest, AnInstalledDownloadStartsAFreshLoadHistory) {
    const std::string content =
        kestrova::testing::ggufShapedBytes(300000, [](auto) { return 'm'; });
    // The stream is a temporary, closed at the end of this statement, so all bytes are on disk
    // before the next line hashes the file.
    std::ofstream(dir.path() / "sample", std::ios::binary) << content;
    const std::string digest = *sha256OfFile(dir.path() / "sample");
    standin::StandinModelHub hub;
    hub.addFile("/m/a.gguf", content);
    const std::string id = offeredLocalChatModels().front().id;
    auto catalog = [&hub, &content, digest, id] {
        auto entries = localChatModelCatalog();
        for (auto& entry : entries) {
            if (entry.id == id) {
                entry.fileName = "a.gguf";
                entry.fileSizeBytes = static_cast<std::int64_t>(content.size());
                entry.downloadUrl = hub.baseUrl() + "/m/a.gguf";
                entry.sha256 = digest;
            }
        }
        return entries;
    };
    DeviceHardwareProfile roomy;
    roomy.totalMemoryBytes = 64LL << 30;
    roomy.gpuMemoryBytes = 48LL << 30;
    roomy.processorCount = 8;
    // Built by hand because the fixture's helper does not replace the installation service, which
    // here needs the redirected catalog and its own models folder.
    ProviderContainer app({
        preferencesStoreProvider.overrideWithValue(prefs),
        llamaAvailableProvider.overrideWithValue(true),
        deviceHardwareProfileProvider.overrideWith(
            [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        modelInstallationServiceProvider.overrideWith([this, catalog](Ref&) {
            return std::make_shared<ModelInstallationService>(
                std::make_shared<GgufModelStore>(dir.path() / "models", nullptr), catalog);
        }),
    });
    const auto installer = app.read(modelInstallationServiceProvider);
    // The key comes from the redirected entry, the same one the download will install. The history
    // must therefore be cleared by the installation itself, not by a change of key.
    const std::string build = modelBuildKey(installer->requireChatModel(id));
    app.read(localModelLoadHistoryProvider)->recordFailure(id, build, 8192);
    // The history was changed directly, so the provider derived from it is told to rebuild on its
    // next read.
    app.invalidate(localModelFailedWindowsProvider);
    // Proves that the failure was recorded. Without this, the final check would also pass if
    // nothing had ever been stored.
    ASSERT_EQ(app.read(localModelFailedWindowsProvider).count(id), 1u);

    // The subscription is held in a variable so that the downloads provider stays listened to
    // until the test ends.
    auto keep = app.listen(localModelDownloadsProvider, [](const auto&) {});
    runUntilComplete(app.notifier(localModelDownloadsProvider)->ensureDownload(id));
    ASSERT_EQ(app.notifier(localModelDownloadsProvider)->stateFor(id).status,
              LocalModelDownloadStatus::ready)
        << app.notifier(localModelDownloadsProvider)->stateFor(id).message.value_or("");
    // Nothing invalidates the provider by hand this time: finishing the download must have
    // refreshed it. An absent id and an empty set of windows both mean that no window is barred.
    const auto failed = app.read(localModelFailedWindowsProvider);
    EXPECT_TRUE(failed.count(id) == 0 || failed.at(id).empty());
}

TEST_F(ProvidersTest, DownloadStatesAreReadFromTheModelFolder) {
    const auto model = offeredLocalChatModels().front();
    std::filesystem::create_directories(dir.path() / "llama_models");
    {
        // Makes a file of the full catalog size cheaply: 4096 shaped bytes, then a seek to the
        // last position and one byte there. The gap reads as zeros. The enclosing block closes the
        // stream before the file is recorded as checked.
        std::ofstream out(dir.path() / "llama_models" / model.fileName, std::ios::binary);
        out << kestrova::testing::ggufShapedBytes(4096, [](auto) { return '\0'; });
        out.seekp(model.fileSizeBytes - 1);
        out.put('\0');
    }
    // Installed and checked: the states do not read its gigabytes again.
    recordModelFileChecked(dir.path() / "llama_models" / model.fileName, model.sha256);
    auto app = container(true);
    auto keep = app->listen(localModelDownloadsProvider, [](const auto&) {});
    // Refreshes until the model leaves the checking state. The container and the id are passed as
    // parameters, not captured, so they live in the coroutine's own frame. The limit of 200 rounds
    // turns a check that never settles into a failure instead of an endless loop.
    ASSERT_TRUE(runUntilComplete([](ProviderContainer* c, std::string id) -> Task<bool> {
        for (int i = 0; i < 200; ++i) {
            if (c->read(localModelDownloadsProvider).at(id).status !=
                LocalModelDownloadStatus::checking) {
                co_return true;
            }
            co_await c->notifier(localModelDownloadsProvider)->refreshAll();
        }
        co_return false;
    }(app.get(), model.id)));
    EXPECT_EQ(app->read(localModelDownloadsProvider).at(model.id).status,
              LocalModelDownloadStatus::ready);
    // No file was written for the last offered model, so it must not pick up the state of the
    // first.
    EXPECT_EQ(app->read(localModelDownloadsProvider).at(offeredLocalChatModels().back().id).status,
              LocalModelDownloadStatus::notInstalled);
    EXPECT_TRUE(app->read(anyLocalChatModelInstalledProvider));
    EXPECT_TRUE(app->read(activeLocalModelDownloadsProvider).empty());

    EXPECT_FALSE(app->read(offlineModelSuggestionDismissedProvider));
    app->notifier(offlineModelSuggestionDismissedProvider)->dismiss();
    EXPECT_TRUE(app->read(offlineModelSuggestionDismissedProvider));
    // A second container over the same preferences already sees the dismissal, so it was stored
    // and not just held in memory.
    EXPECT_TRUE(container(true)->read(offlineModelSuggestionDismissedProvider));
    // The checks the provider started on its own answer before the test ends.
    ::kestrova::testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::ai
