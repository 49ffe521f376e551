// The header's download ring over the container's real downloads: two downloads held halfway by
// the hub stand-in show "40% +1", and the ring goes once both files are in place.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>

#include "core/prefs/preferences_provider.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/ai/runtime/widgets/model_status_widgets.h"
#include "standin_modelhub.h"
#include "support/temp_dir.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

namespace fs = std::filesystem;
using Status = LocalModelDownloadStatus;
const fs::path kArtifacts = KESTROVA_ARTIFACT_DIR;

TEST(HeaderRing, FollowsTwoRealDownloads) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    kestrova::testing::UiHarnessOptions options;
    options.dataHome = kArtifacts / "data";
    options.width = 320;
    options.height = 60;
    kestrova::testing::UiHarness harness(options);

    kestrova::testing::TempDir dir;
    std::string content(300000, 'm');
    const fs::path sample = dir.path() / "sample";
    std::ofstream(sample, std::ios::binary) << content;
    const std::string digest = *sha256OfFile(sample);
    standin::StandinModelHub hub;
    hub.addFile("/m/a.gguf", content);
    hub.addFile("/m/b.gguf", content);
    standin::ModelHubSwitches holding;
    holding.holdAfter = 120000;  // 40 %
    hub.setSwitches(holding);

    const auto offered = offeredLocalChatModels();
    const std::vector<std::string> ids{offered[0].id, offered[1].id};
    auto catalog = [&hub, &content, digest, ids] {
        auto entries = localChatModelCatalog();
        for (auto& entry : entries) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (entry.id == ids[i]) {
                    entry.fileName = i == 0 ? "a.gguf" : "b.gguf";
                    entry.fileSizeBytes = static_cast<std::int64_t>(content.size());
                    entry.downloadUrl = hub.baseUrl() + "/m/" + entry.fileName;
                    entry.sha256 = digest;
                }
            }
        }
        return entries;
    };
    DeviceHardwareProfile roomy;
    roomy.totalMemoryBytes = 64LL << 30;
    roomy.gpuMemoryBytes = 48LL << 30;
    roomy.processorCount = 8;
    ProviderContainer container({
        preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>(dir.path())),
        llamaAvailableProvider.overrideWithValue(true),
        deviceHardwareProfileProvider.overrideWith(
            [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        modelInstallationServiceProvider.overrideWith([&dir, catalog](Ref&) {
            return std::make_shared<ModelInstallationService>(
                std::make_shared<GgufModelStore>(dir.path() / "models", nullptr), catalog);
        }),
    });

    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL);
    auto glyph = makeLocalModelDownloadGlyph(container);
    auto* ring = dynamic_cast<LocalModelDownloadIndicator*>(glyph.get());
    ASSERT_NE(ring, nullptr);
    header.pack_end(*glyph, Gtk::PACK_SHRINK);
    harness.show(header);
    EXPECT_FALSE(ring->get_visible());

    auto downloads = container.notifier(localModelDownloadsProvider);
    // Counted so the test ends only after both runs have returned (their last step is posted
    // to the main loop after the state turns ready).
    int returned = 0;
    const auto download = [](decltype(downloads) notifier, std::string id,
                             int* counter) -> Task<void> {
        co_await notifier->ensureDownload(std::move(id));
        ++*counter;
    };
    for (const auto& id : ids) {
        spawn(download(downloads, id, &returned), "test download");
    }
    ASSERT_TRUE(harness.runUntil([&] {
        const auto active = container.read(activeLocalModelDownloadsProvider);
        return active.size() == 2 && active[0].percent == 40 && active[1].percent == 40;
    })) <<
        [&] {
            std::string states;
            for (const auto& id : ids) {
                const auto s = downloads->stateFor(id);
                states += id + ":" + std::to_string(static_cast<int>(s.status)) + ":" +
                          std::to_string(s.percent) + ":" + s.message.value_or("") + " ";
            }
            return states;
        }();
    EXPECT_TRUE(ring->get_visible());
    EXPECT_EQ(ring->get_tooltip_text(), "Downloading " + offered[0].displayName + " · 40%");
    harness.waitForNextFrame();
    harness.savePng(kArtifacts / "header-ring-real-downloads.png");

    hub.releaseHeld();
    ASSERT_TRUE(harness.runUntil([&] {
        return downloads->stateFor(ids[0]).status == Status::ready &&
               downloads->stateFor(ids[1]).status == Status::ready;
    })) << static_cast<int>(downloads->stateFor(ids[0]).status);
    EXPECT_TRUE(harness.runUntil([&] { return returned == 2; }));
    EXPECT_FALSE(ring->get_visible());
    EXPECT_TRUE(container.read(anyLocalChatModelInstalledProvider));
    header.remove(*glyph);
}

}  // namespace
}  // namespace kestrova::ai
