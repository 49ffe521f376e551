// A fresh profile whose app container gets its on-device model from the hub stand-in: the
// project's tiny GGUF model served at a pinned address with its published digest and size, under
// a catalogue entry injected for the test (the first chat model's id and chat format, the tiny
// file's size and a short window). The chat controllers come from the app's reply engine. A UI
// test can build its app over overrides() the same way.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/state/provider_container.h"
#include "features/ai/runtime/models/local_chat_model.h"
#include "standin_modelhub.h"
#include "support/temp_dir.h"

namespace kestrova {
class PreferencesStore;
namespace db {
class AppDatabase;
}
}  // namespace kestrova

namespace kestrova::ai::testing {

class HubModelFixture {
  public:
    HubModelFixture();
    ~HubModelFixture();

    // False when llama.cpp is not in this build (the model could be installed, never run).
    bool llamaAvailable() const;
    const LocalChatModel& entry() const { return entry_; }
    std::filesystem::path modelPath() const;
    standin::StandinModelHub& hub() { return hub_; }
    // Serves other bytes of the same size while the hub keeps publishing the genuine digest.
    void tamperServedFile();
    // The profile's database, preferences, model folder and runtimes; the injected entry in the
    // catalogue; the app's reply engine in the controllers' ports.
    std::vector<ProviderOverride> overrides() const;
    ProviderContainer& container();

  private:
    kestrova::testing::TempDir dir_;
    standin::StandinModelHub hub_;
    std::string modelBytes_;
    std::string path_;
    LocalChatModel entry_;
    std::shared_ptr<db::AppDatabase> database_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::unique_ptr<ProviderContainer> container_;
};

}  // namespace kestrova::ai::testing
