// The own server's models in the model bar's menu over a real container and the loopback
// stand-in server: listed between the device's models and the cloud's, chosen with a click and
// kept in the chat's settings; a server that is down says so, and Refresh asks again.
#include <gtkmm/window.h>

#include "composer_rig.h"
#include "core/prefs/preferences_provider.h"
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "standin_ollama.h"

namespace kestrova::ai::testing {
namespace {

nlohmann::json showOf(const std::string& size, std::vector<std::string> capabilities) {
    return {{"details", {{"parameter_size", size}, {"quantization_level", "Q4_K_M"}}},
            {"model_info", {{"general.architecture", "qwen3"}, {"qwen3.context_length", 8192}}},
            {"capabilities", capabilities}};
}

// The listing's requests without the app's 4 s limit: on a loaded machine the loopback server
// can answer later than that, and each wait of the test has its own bound.
class NoLimitClock final : public AiLoopClock {
  public:
    std::chrono::milliseconds now() const override { return systemLoopClock()->now(); }
    Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token) override {
        return systemLoopClock()->sleep(duration, std::move(token));
    }
    std::unique_ptr<AiLoopTimer> schedule(std::chrono::milliseconds,
                                          UniqueFunction<void()>) override {
        return std::make_unique<AiLoopTimer>();
    }
};

class ServerModelsUi : public ComposerUi {
  protected:
    void SetUp() override {
        ComposerUi::SetUp();
        if (IsSkipped())
            return;
        if (::getenv("KESTROVA_OLLAMA_URL"))
            GTEST_SKIP() << "the environment sets the server";
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesStoreProvider.overrideWithValue(prefs),
            llamaAvailableProvider.overrideWithValue(false),
            cloudAiAvailableProvider.overrideWithValue(false),
            ollamaListingClockProvider.overrideWithValue(
                std::shared_ptr<AiLoopClock>(std::make_shared<NoLimitClock>())),
        });
    }
    void TearDown() override {
        ComposerUi::TearDown();
        container.reset();
    }
    AiChatModelBar& bar() { return composer->modelBar(); }
    bool lists(const std::string& id) {
        for (const auto& [entry, usable] : bar().menuEntries()) {
            if (entry == id)
                return usable;
        }
        return false;
    }

    standin::StandinOllama server;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(ServerModelsUi, TheServersModelsAreListedChosenAndKept) {
    server.addModel("qwen3:8b", 5'000'000'000, showOf("8B", {"completion", "tools"}));
    server.addModel("llava:7b", 4'000'000'000, showOf("7B", {"completion", "vision"}));
    container->notifier(ollamaEndpointProvider)->setPreference(server.baseUrl());
    open(appComposerSources(*container, {}, {}));

    ASSERT_TRUE(gtk_test::pumpUntil([&] { return lists("ollama:llava:7b"); }, 5000));
    EXPECT_TRUE(lists("ollama:qwen3:8b"));
    EXPECT_EQ(bar().serverLabelText(), "Your Ollama server · " + server.baseUrl());
    EXPECT_FALSE(bar().serverMessageText());

    // The user opens the menu and clicks the server's model.
    gtk_test::clickCentre(GTK_WIDGET(bar().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return bar().menu().is_visible(); }, 2000));
    Gtk::Button* entry = bar().entryButton("ollama:qwen3:8b");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return entry->get_allocated_width() > 1; }, 2000));
    gtk_test::clickCentre(GTK_WIDGET(entry->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return controller->currentSettings().chatModelId == "ollama:qwen3:8b"; }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return bar().title() == "qwen3:8b (Ollama)"; }, 2000))
        << bar().title();
    screenshots("model-bar-own-server");

    // Kept: a new controller over the same store starts with the server's model.
    auto next = make();
    wait(next->defaultSettingsLoaded());
    EXPECT_EQ(next->currentSettings().chatModelId, "ollama:qwen3:8b");
    wait(next->dispose());
}

TEST_F(ServerModelsUi, AServerThatIsDownSaysSoAndRefreshAsksAgain) {
    // A port nothing listens on: the address of a stopped server.
    const std::string down = "http://127.0.0.1:9";
    container->notifier(ollamaEndpointProvider)->setPreference(down);
    open(appComposerSources(*container, {}, {}));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return bar().serverMessageText().has_value() &&
                   bar().serverMessageText()->starts_with("Ollama is not running");
        },
        6000))
        << bar().serverMessageText().value_or("(none)");
    EXPECT_EQ(bar().serverMessageText(), "Ollama is not running at " + down +
                                             ". Start it (the Ollama app, or `ollama serve`) and "
                                             "try again.");
    EXPECT_TRUE(bar().get_visible());  // the bar stays to say so

    // The server starts; Refresh lists what it has.
    server.addModel("qwen3:8b", 5'000'000'000, showOf("8B", {"completion"}));
    container->notifier(ollamaEndpointProvider)->setPreference(server.baseUrl());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return lists("ollama:qwen3:8b"); }, 5000));
    server.addModel("gemma3:4b", 3'000'000'000, showOf("4B", {"completion"}));
    ASSERT_NE(bar().serverRefreshButton(), nullptr);
    bar().serverRefreshButton()->clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return lists("ollama:gemma3:4b"); }, 5000));
}

TEST_F(ServerModelsUi, AChosenModelTheServerLacksKeepsItsName) {
    container->notifier(ollamaEndpointProvider)->setPreference(server.baseUrl());
    open(appComposerSources(*container, {}, {}));
    wait(controller->defaultSettingsLoaded());
    wait(controller->setChatModel("ollama:gone:1b"));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return bar().serverMessageText() ==
                   "This server has no models yet. Pull one with `ollama pull <name>`.";
        },
        5000))
        << bar().serverMessageText().value_or("(none)");
    EXPECT_EQ(bar().title(), "gone:1b (Ollama)");  // not "Choose AI"
}

}  // namespace
}  // namespace kestrova::ai::testing
