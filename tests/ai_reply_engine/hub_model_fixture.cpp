#include "hub_model_fixture.h"
#include "support/test_paths.h"

#include <glib.h>

#include <fstream>

#include "app/ai_reply_engine_wiring.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "gguf_gen/gguf_writer.h"
#include "kestro_llama/llama_engine.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::ai::testing {
namespace {
namespace fs = std::filesystem;

// Has to be an id the built-in catalogue knows, since the constructor dereferences the lookup's
// result.
constexpr const char* kEntryId = "minicpm5-1b";
// The smallest window the device sizing offers; the tiny model makes it a few megabytes.
constexpr int kWindow = 32768;

// Created on the first call and kept until the process ends, so several containers can start
// engines on one loaded library.
llama::LlamaRuntime& runtime() {
    static llama::LlamaRuntime shared(fs::path(KESTROVA_BUNDLE_DIR) / "lib");
    return shared;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

HubModelFixture::HubModelFixture() {
    const fs::path written = dir_.path() / "tiny-model.gguf";
    gguf::TinyModelOptions options;
    options.contextLength = kWindow;
    gguf::writeTinyLlamaModel(written, options);
    modelBytes_ = readAll(written);
    // The bytes stay in memory for the hub, so the app can get the model only by downloading it.
    fs::remove(written);

    entry_ = *localChatModelForId(kEntryId);
    // The hub's file, the entry's download address and the later tampering all use this one path,
    // so they have to agree.
    path_ =
        "/kestrova/Tiny-GGUF/resolve/2b7e4c1d9a0f3e5b6c7d8e9f0a1b2c3d4e5f6a7b/" + entry_.fileName;
    hub_.addFile(path_, modelBytes_);
    entry_.downloadUrl = hub_.baseUrl() + path_;
    // Taken from the generated bytes, so the entry's size stays right when the generator's output
    // changes.
    entry_.fileSizeBytes = static_cast<std::int64_t>(modelBytes_.size());
    entry_.sha256.clear();  // the build carries none: the hub's digest decides
    entry_.contextTokens = kWindow;
    entry_.maxContextTokens = kWindow;
    entry_.maxOutputTokens = 24;  // the random model never stops on its own
    // The base is 64 MiB; 1024 bytes for each of the 32768 tokens adds up to 32 MiB of cache, far
    // below the memory of the device described in overrides().
    entry_.memoryBaseBytes = 64 << 20;
    entry_.kvCacheBytesPerToken = 1024;

    database_ = std::make_shared<db::AppDatabase>((dir_.path() / "app.db").string());
    db::installSchemaCreation(*database_);
    prefs_ = std::make_shared<PreferencesStore>(dir_.path() / "prefs");
}

HubModelFixture::~HubModelFixture() {
    // The container's providers use the database, so they must be gone before it closes. A test
    // that builds its own container from overrides() has to drop it before the fixture for the
    // same reason.
    container_.reset();
    runUntilComplete(database_->close());
}

bool HubModelFixture::llamaAvailable() const {
    return runtime().available();
}

// Must name the same folder that overrides() gives to localModelFolderProvider.
fs::path HubModelFixture::modelPath() const {
    return dir_.path() / "llama_models" / entry_.fileName;
}

void HubModelFixture::tamperServedFile() {
    std::string tampered = modelBytes_;
    // XOR with a non-zero value is certain to change the byte and keeps the length, so a size
    // check still passes and only the digest can tell.
    tampered[tampered.size() / 2] ^= 0x5a;
    const auto published = std::to_string(modelBytes_.size());
    hub_.addFile(path_, tampered);
    // addFile publishes the served bytes' digest: put the genuine one back.
    gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(modelBytes_.data()), modelBytes_.size());
    hub_.setPublished(path_, {"\"" + std::string(digest) + "\"", published});
    // GLib hands the string over to the caller; the published value already holds its own copy.
    g_free(digest);
}

std::vector<ProviderOverride> HubModelFixture::overrides() const {
    const LocalChatModel entry = entry_;
    // Captures a copy of the entry, so the catalogue does not depend on the fixture's member. It
    // swaps in the model with the same id and leaves the others as they are.
    const auto catalog = [entry] {
        auto all = localChatModelCatalog();
        for (auto& model : all) {
            if (model.id == entry.id) {
                model = entry;
            }
        }
        return all;
    };
    DeviceHardwareProfile roomy;
    // The LL suffix is needed: 32 << 30 is 34,359,738,368, which does not fit a 32-bit int.
    roomy.totalMemoryBytes = 32LL << 30;
    roomy.processorCount = 8;
    roomy.gpuMemoryBytes = 8LL << 30;  // the sizing wants a graphics card
    roomy.gpuIntegrated = false;
    return {
        preferencesStoreProvider.overrideWithValue(prefs_),
        databaseProvider.overrideWithValue(database_),
        llamaAvailableProvider.overrideWithValue(runtime().available()),
        localModelFolderProvider.overrideWithValue(dir_.path() / "llama_models"),
        deviceHardwareProfileProvider.overrideWith(
            [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
        localModelCatalogProvider.overrideWithValue(std::vector<LocalChatModel>{entry}),
        modelInstallationServiceProvider.overrideWith([catalog](Ref& ref) {
            return std::make_shared<ModelInstallationService>(ref.watch(ggufModelStoreProvider),
                                                              catalog);
        }),
        llamaRuntimeHostProvider.overrideWith([](Ref&) {
            // The host gets a function instead of an engine, so building the container does not
            // start one.
            return std::make_shared<LlamaRuntimeHost>(
                [] { return llama::LlamaEngine::start(runtime()); }, systemLoopClock());
        }),
        app::aiReplyEngineOverride(),
    };
}

// Later calls return the same container, so state set up through it is kept for the whole test.
ProviderContainer& HubModelFixture::container() {
    if (!container_) {
        container_ = std::make_unique<ProviderContainer>(overrides());
    }
    return *container_;
}

}  // namespace kestrova::ai::testing
