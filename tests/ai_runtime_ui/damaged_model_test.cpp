// A model file that cannot be a model, seen through the setup wizard over the container's real
// downloads: the wizard says the file is damaged and offers the download again instead of
// "ready", and that download replaces the file.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "core/prefs/preferences_provider.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "standin_modelhub.h"
#include "support/gguf_shaped_bytes.h"
#include "support/temp_dir.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai::damaged_model_views {
namespace {

namespace fs = std::filesystem;
const fs::path kArtifacts = KESTROVA_ARTIFACT_DIR;
constexpr const char* kDamaged =
    "The Orvel file on this device is damaged. Retry to download a clean copy.";

// Walks the widget tree depth first and keeps visible widgets of type W that match. Visibility is
// the widget's own flag: the walk also enters hidden containers, so a visible child of a hidden
// parent is still found. Callers name W explicitly because it cannot be deduced from a lambda.
template <typename W>
void collect(Gtk::Widget& widget, const std::function<bool(W&)>& match, std::vector<W*>& out) {
    if (auto* w = dynamic_cast<W*>(&widget); w && widget.get_visible() && match(*w)) {
        out.push_back(w);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            collect(*child, match, out);
        }
    }
}

// Gives the first match in tree order, or null when no visible button has exactly this label.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& text) {
    std::vector<Gtk::Button*> found;
    collect<Gtk::Button>(
        root, [&](Gtk::Button& b) { return b.get_label() == text; }, found);
    return found.empty() ? nullptr : found.front();
}

bool showsText(Gtk::Widget& root, const std::string& text) {
    std::vector<Gtk::Label*> found;
    collect<Gtk::Label>(
        root, [&](Gtk::Label& l) { return l.get_text() == text; }, found);
    return !found.empty();
}

std::string randomBytes(std::size_t size) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

struct DamagedModel : ::testing::Test {
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so no test meets the harness while
        // it is still null.
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        kestrova::testing::UiHarnessOptions options;
        options.dataHome = kArtifacts / "data";
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
    }

    // Points preferences and models at the temporary folder and fixes the hardware, so the result
    // does not depend on the machine that runs the test.
    std::vector<ProviderOverride> overrides() const {
        DeviceHardwareProfile roomy;
        // 64 * 2^30 bytes is 64 GiB. The LL suffix is needed because the shift would overflow a
        // 32-bit int.
        roomy.totalMemoryBytes = 64LL << 30;
        roomy.gpuMemoryBytes = 48LL << 30;
        roomy.processorCount = 8;
        return {
            preferencesStoreProvider.overrideWithValue(
                std::make_shared<PreferencesStore>(dir.path())),
            llamaAvailableProvider.overrideWithValue(true),
            localModelFolderProvider.overrideWithValue(models()),
            deviceHardwareProfileProvider.overrideWith(
                [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        };
    }
    fs::path models() const { return dir.path() / "llama_models"; }
    // Random bytes to `size`: the first megabyte written, the rest a hole in the file.
    void writeRandomFile(const fs::path& path, std::int64_t size) const {
        fs::create_directories(path.parent_path());
        // For 200000 bytes the whole file is random; for a model of about a gigabyte just the
        // first 1048576 bytes are.
        std::ofstream(path, std::ios::binary) << randomBytes(std::min<std::int64_t>(size, 1 << 20));
        // Extends the file to its full size without writing the rest, which then reads as zeros. A
        // file below one megabyte already has its size and is unchanged.
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
    }
    Gtk::Widget* openWizard(ProviderContainer& container) {
        // A managed widget, so the container it is put into owns it and nothing here has to delete
        // it.
        auto* anchor = Gtk::make_managed<Gtk::Box>();
        harness->show(*anchor);
        LocalAiWizardHost host;
        host.currentModelId = [] { return std::string("minicpm5-1b"); };
        return showLocalAiSetupWizard(*anchor, container, host);
    }
    void closeWizard(Gtk::Widget* card) {
        // The card is only a part of the dialog, so the window to close is found by going up to
        // its toplevel.
        if (auto* dialog = dynamic_cast<Gtk::Window*>(card->get_toplevel())) {
            dialog->close();
        }
    }

    std::unique_ptr<kestrova::testing::UiHarness> harness;
    kestrova::testing::TempDir dir;
};

// The build's catalogue carries no digests: random bytes of Orvel's size were "Orvel is ready".
TEST_F(DamagedModel, ARandomFileOfTheCataloguesSizeShowsDamagedWithTheDownloadAgain) {
    const LocalChatModel orvel = chatModelForId("minicpm5-1b");
    // The size matches the catalogue exactly, so a size check cannot tell this file from a good
    // one.
    writeRandomFile(models() / orvel.fileName, orvel.fileSizeBytes);
    ProviderContainer container(overrides());
    auto* card = openWizard(container);
    // Waits for either text, so a wrong "ready" ends the wait at once and fails on the next line
    // instead of running into the timeout.
    ASSERT_TRUE(harness->runUntil(
        [&] { return showsText(*card, kDamaged) || showsText(*card, "Orvel is ready"); }));
    EXPECT_FALSE(showsText(*card, "Orvel is ready"));
    EXPECT_TRUE(showsText(*card, kDamaged));
    Gtk::Button* retry = buttonLabelled(*card, "Retry download");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->is_sensitive());
    // The download state itself must not be ready either, as other parts of the program could read
    // it without the wizard.
    EXPECT_NE(container.notifier(localModelDownloadsProvider)->stateFor(orvel.id).status,
              LocalModelDownloadStatus::ready);
    closeWizard(card);
}

// Its "Retry download" takes the damaged file away and brings a clean copy: then Orvel is ready.
TEST_F(DamagedModel, TheDownloadAgainReplacesTheDamagedFile) {
    const std::string clean = kestrova::testing::ggufShapedBytes(
        200000, [](std::size_t i) { return char('a' + i % 26); });
    std::ofstream(dir.path() / "clean", std::ios::binary) << clean;
    // The digest is taken from a file because the helper reads from disk; the stream above has
    // already closed it.
    const std::string digest = *sha256OfFile(dir.path() / "clean");
    // The closures below hold references to the hub and to the clean bytes, so both are declared
    // before the container and outlive it.
    standin::StandinModelHub hub;
    hub.addFile("/m/orvel.gguf", clean);
    auto overrides = this->overrides();
    overrides.push_back(
        modelInstallationServiceProvider.overrideWith([this, &hub, &clean, digest](Ref&) {
            auto catalog = [&hub, &clean, digest] {
                auto entries = localChatModelCatalog();
                for (auto& entry : entries) {
                    if (entry.id == "minicpm5-1b") {
                        entry.fileName = "orvel.gguf";
                        entry.fileSizeBytes = static_cast<std::int64_t>(clean.size());
                        entry.downloadUrl = hub.baseUrl() + "/m/orvel.gguf";
                        entry.sha256 = digest;
                    }
                }
                return entries;
            };
            return std::make_shared<ModelInstallationService>(
                std::make_shared<GgufModelStore>(models(), nullptr), catalog);
        }));
    // As long as the clean file, 200000 bytes, so the content alone gives the damage away. It is
    // written before the container exists, so the wizard finds it from the start.
    writeRandomFile(models() / "orvel.gguf", static_cast<std::int64_t>(clean.size()));
    ProviderContainer container(overrides);
    auto* card = openWizard(container);
    // Waits for the text and a usable button together, since the click below needs both the button
    // and the right view.
    ASSERT_TRUE(harness->runUntil([&] {
        Gtk::Button* retry = buttonLabelled(*card, "Retry download");
        return showsText(*card, kDamaged) && retry && retry->is_sensitive();
    }));
    buttonLabelled(*card, "Retry download")->clicked();
    ASSERT_TRUE(harness->runUntil([&] { return showsText(*card, "Orvel is ready"); }))
        << container.notifier(localModelDownloadsProvider)
               ->stateFor("minicpm5-1b")
               .message.value_or("");
    std::ifstream in(models() / "orvel.gguf", std::ios::binary);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 200000
    // characters.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == clean);
    closeWizard(card);
}

}  // namespace
}  // namespace kestrova::ai::damaged_model_views
