// The chat settings view's rules: the effective model, the Model section, Save and Reset.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_chat_settings_draft.h"

namespace kestrova::ai {
namespace {

using Level = LocalModelCompatibilityLevel;
using Status = LocalModelDownloadStatus;

// Builds one compatibility verdict for a model looked up by id. The last two fields are the same
// for every decision made here, so results differ only through id, level and reason.
LocalModelCompatibilityDecision decision(const std::string& id, Level level,
                                         std::string reason = {}) {
    return {chatModelForId(id), level, std::move(reason), 8192, true};
}

// Walks the fallback order for a stored model id: a listed or own-server id stays, a cloud id
// stays while the cloud is on, and other ids give way to the default, then to a usable model, then
// to the cloud.
TEST(SettingsDraft, EffectiveModelFallsBack) {
    const std::string e2b = "gemma-4-e2b";
    const std::string e4b = "gemma-4-e4b";
    // The lists below carry whatever id the lookup returns. If e4b resolved to a different model,
    // the cases that expect e4b would fail for a misleading reason, so the test stops here.
    ASSERT_EQ(chatModelForId(e4b).id, e4b);
    // e4b stands first on purpose: "retired-model" must still give e2b, which shows that the
    // default wins by being the default and not by its place in the list.
    const std::vector<LocalModelCompatibilityDecision> both{decision(e4b, Level::recommended),
                                                            decision(e2b, Level::recommended)};
    // The default is unsupported here and e4b carries only a warning. A warning still counts as
    // usable, so "retired-model" gives e4b, while a stored e2b is kept because it is listed.
    const std::vector<LocalModelCompatibilityDecision> noE2b{
        decision(e2b, Level::unsupported), decision(e4b, Level::availableWithWarning)};
    struct Case {
        const char* name;
        std::string current;
        std::vector<LocalModelCompatibilityDecision> decisions;
        bool cloud;
        std::string expected;
    };
    // With nothing usable, the cloud decides: on, the answer is "sarvo-cloud"; off, the only
    // listed model, e4b, comes back although it is unsupported. An empty list leaves the default,
    // e2b. "ollama:" with no name after it is treated like an unknown id.
    const Case cases[] = {
        {"listed model kept", e4b, both, false, e4b},
        {"unsupported listed model kept", e2b, noE2b, false, e2b},
        {"unknown id: the default model", "retired-model", both, false, e2b},
        {"cloud id without cloud", "sarvo-cloud", both, false, e2b},
        {"cloud id with cloud", "sarvo-cloud", both, true, "sarvo-cloud"},
        {"default unusable: first usable", "retired-model", noE2b, false, e4b},
        {"nothing usable, cloud",
         "retired-model",
         {decision(e2b, Level::unsupported)},
         true,
         "sarvo-cloud"},
        {"nothing usable, no cloud",
         "retired-model",
         {decision(e4b, Level::unsupported)},
         false,
         e4b},
        {"no decisions", "retired-model", {}, false, e2b},
        // The own server's models are the user's choice: neither the cloud nor a device model
        // takes their place.
        {"own server, cloud on", "ollama:llama3", both, true, "ollama:llama3"},
        {"own server, nothing usable", "ollama:llama3", noE2b, false, "ollama:llama3"},
        {"own server, no decisions", "ollama:llama3", {}, true, "ollama:llama3"},
        {"a bare prefix is no model", "ollama:", both, false, e2b},
    };
    for (const auto& c : cases)
        EXPECT_EQ(effectiveChatModelId(c.current, c.decisions, c.cloud), c.expected) << c.name;
}

// The effective id is passed in apart from the draft, so the caller works it out first. The two
// text fields come in the same way, and the remaining choices are carried over from the draft.
TEST(SettingsDraft, SaveWritesTheEffectiveIdAndTheFieldsAsTyped) {
    AiChatModelSettings draft;
    // Differs from the id given to the save call, so copying the draft's own id would fail the
    // first expectation.
    draft.chatModelId = "ollama:llama3";
    draft.thinking = AiThinkingLevel::on;
    draft.acceptedSensitiveCloudWarning = true;
    // Outer spaces and the line break must survive: trimming " Ann" to "Ann" would change what the
    // user typed.
    const auto saved = savedChatSettings(draft, "gemma-4-e2b", "  Be brief.\nTwo lines ", " Ann");
    EXPECT_EQ(saved.chatModelId, "gemma-4-e2b");
    EXPECT_EQ(saved.systemPrompt, "  Be brief.\nTwo lines ");
    EXPECT_EQ(saved.preferredName, " Ann");
    EXPECT_EQ(saved.thinking, AiThinkingLevel::on);
    EXPECT_TRUE(saved.acceptedSensitiveCloudWarning);

    // A reset is a save of the built-in settings with both texts empty. The warning accepted in
    // the draft above is not accepted here, and thinking holds no level at all, which is different
    // from holding the level off.
    const auto reset = savedChatSettings(builtInChatSettings(), "gemma-4-e2b", "", "");
    EXPECT_FALSE(reset.acceptedSensitiveCloudWarning);
    EXPECT_FALSE(reset.reviewBelowIntelligenceGate);
    EXPECT_FALSE(reset.thinking);
    EXPECT_FALSE(reset.includeArchivedThoughts);
    EXPECT_FALSE(reset.includeSensitiveThoughts);
}

// A local model may be saved before it is usable, as long as its files are arriving or being
// verified. A state still being checked does not count as on its way.
TEST(SettingsDraft, SaveNeedsAModelThatIsReadyOrOnItsWay) {
    const std::pair<Status, bool> cases[] = {
        {Status::ready, true},         {Status::downloading, true}, {Status::verifying, true},
        {Status::notInstalled, false}, {Status::checking, false},   {Status::error, false},
        {Status::unavailable, false}};
    for (const auto& [status, enabled] : cases) {
        LocalModelDownloadState state;
        state.status = status;
        EXPECT_EQ(settingsSaveEnabled("gemma-4-e2b", state), enabled);
        // The same state is passed with a cloud id: no download status, not even error, may block
        // saving a cloud model.
        EXPECT_TRUE(settingsSaveEnabled("sarvo-cloud", state));
    }
}

// A non-empty decision list shows the form even with both flags false. With an empty list the
// first flag moves the view on from loading, and the second then chooses between form and
// unavailable.
TEST(SettingsDraft, ContentAndForm) {
    EXPECT_EQ(settingsContent({}, false, false), AiSettingsContent::loading);
    EXPECT_EQ(settingsContent({}, true, false), AiSettingsContent::unavailable);
    EXPECT_EQ(settingsContent({}, true, true), AiSettingsContent::form);
    EXPECT_EQ(settingsContent({decision("gemma-4-e2b", Level::recommended)}, false, false),
              AiSettingsContent::form);
    // The limit is exclusive: 599 is shown as a page and 600 is not. With no width known, the page
    // is not used.
    EXPECT_FALSE(settingsShownAsPage(std::nullopt));
    EXPECT_FALSE(settingsShownAsPage(600));
    EXPECT_TRUE(settingsShownAsPage(599));
}

// One state object goes through the whole test and keeps its earlier values, so later steps also
// show which leftovers the section ignores.
TEST(SettingsDraft, ModelSectionByDownloadState) {
    const auto model = chatModelForId("gemma-4-e2b");
    const auto ok = decision(model.id, Level::recommended);
    LocalModelDownloadState state;

    state.status = Status::ready;
    auto s = settingsModelSection(model.id, {ok}, {}, state);
    EXPECT_FALSE(s.downloadBlock);
    EXPECT_EQ(s.deleteLabel, "Delete download · " + formatModelBytes(model.fileSizeBytes));
    // Only the joints of the line are matched, since the figures around them come from the
    // catalogue.
    EXPECT_NE(s.description.find(" download • "), std::string::npos) << s.description;
    EXPECT_NE(s.description.find(" • 8K context · "), std::string::npos) << s.description;

    state.status = Status::downloading;
    state.percent = 42;
    s = settingsModelSection(model.id, {ok}, {}, state);
    EXPECT_EQ(s.statusText, "Downloading " + model.displayName + "… 42%");
    // The percentage becomes a fraction for the bar: 42 / 100 = 0.42.
    EXPECT_DOUBLE_EQ(*s.progress, 0.42);
    EXPECT_FALSE(s.downloadEnabled);
    EXPECT_TRUE(s.cancelOffered);

    // The 42 percent of the download is still in the state, yet verifying shows a running bar with
    // no fraction and can't be cancelled.
    state.status = Status::verifying;
    s = settingsModelSection(model.id, {ok}, {}, state);
    EXPECT_EQ(s.statusText, "Verifying " + model.displayName + "…");
    EXPECT_TRUE(s.progressRunning);
    EXPECT_FALSE(s.progress);
    EXPECT_FALSE(s.cancelOffered);

    state.status = Status::error;
    s = settingsModelSection(model.id, {ok}, {}, state);
    EXPECT_EQ(s.statusText, "The download failed. Try again.");
    EXPECT_EQ(s.downloadLabel, "Retry download");
    EXPECT_TRUE(s.downloadEnabled);

    state.status = Status::notInstalled;
    s = settingsModelSection(model.id, {ok}, {}, state);
    EXPECT_EQ(s.statusText, model.displayName + " is not installed yet.");
    EXPECT_EQ(s.downloadLabel, "Download " + model.displayName);
    // 1048576 bytes is 1024 × 1024, which the text gives as 1 MB. A count above zero turns the
    // "not installed yet" line into one about resuming.
    state.partialBytes = 1048576;
    s = settingsModelSection(model.id, {ok}, {}, state);
    EXPECT_EQ(s.statusText, "A download of " + model.displayName + " stopped at 1 MB of " +
                                formatModelBytes(model.fileSizeBytes) +
                                ". The next download goes on from there.");

    // The state still holds the stopped download, but an unsupported verdict outranks it: no
    // resume line appears and the button is disabled.
    s = settingsModelSection(model.id, {decision(model.id, Level::unsupported, "Needs 8 GB.")}, {},
                             state);
    EXPECT_EQ(s.description, "Needs 8 GB.");
    EXPECT_EQ(s.statusText, "") << "the reason is said once, in the section's line";
    EXPECT_EQ(s.downloadLabel, "Unavailable on this device");
    EXPECT_FALSE(s.downloadEnabled);

    s = settingsModelSection(model.id, {}, {}, state);
    EXPECT_EQ(s.description, model.displayName + " is not offered on this device.");

    // The local state is still notInstalled, which must not bring up a download block for a cloud
    // model.
    s = settingsModelSection("sarvo-cloud", {ok}, {}, state);
    EXPECT_TRUE(s.cloud);
    EXPECT_FALSE(s.downloadBlock);
    // Led by the model's own name, not its short one.
    EXPECT_TRUE(s.description.starts_with("GPT-6 Sarvo · Intelligence ")) << s.description;

    s = settingsModelSection("ollama:llama3", {ok}, {}, state, "http://127.0.0.1:11434");
    EXPECT_TRUE(s.server);
    EXPECT_FALSE(s.cloud);
    EXPECT_FALSE(s.downloadBlock);
    EXPECT_EQ(s.modelName, "llama3");
    EXPECT_EQ(s.description, "llama3 runs on your Ollama server at http://127.0.0.1:11434.");
    // Without the address argument the line asks for one instead of naming a server; the model
    // name still appears without its "ollama:" prefix.
    s = settingsModelSection("ollama:llama3", {ok}, {}, state);
    EXPECT_EQ(s.description,
              "Enter your Ollama server's address under Own server to chat with llama3.");
}

// The last argument tells whether an address is given. It alone decides for a server model here,
// as the local status is notInstalled in both calls.
TEST(SettingsDraft, SaveForAServerModelNeedsTheServersAddress) {
    LocalModelDownloadState none;
    none.status = Status::notInstalled;
    EXPECT_TRUE(settingsSaveEnabled("ollama:llama3", none, true));
    EXPECT_FALSE(settingsSaveEnabled("ollama:llama3", none, false));
    const std::pair<const char*, bool> addresses[] = {{"http://localhost:11434", true},
                                                      {" https://gpu.lan/ollama ", true},
                                                      {"", false},
                                                      {"   ", false},
                                                      {"localhost:11434", false},
                                                      {"http://", false}};
    for (const auto& [address, given] : addresses)
        EXPECT_EQ(isServerAddressGiven(address), given) << address;
}

}  // namespace
}  // namespace kestrova::ai
