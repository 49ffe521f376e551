// Where the notes whose backlinks still wait for a relabel survive a restart: note id to the
// note's sync id when it was queued. The old label itself is never stored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/prefs/preferences_store.h"

namespace kestrova::notes {

// Ordered as queued.
using PendingRelabelMap = std::vector<std::pair<std::int64_t, std::optional<std::string>>>;

class PendingBacklinkRelabelStore {
  public:
    virtual ~PendingBacklinkRelabelStore() = default;
    virtual PendingRelabelMap read() = 0;
    virtual void write(const PendingRelabelMap& map) = 0;
};

class InMemoryPendingBacklinkRelabelStore final : public PendingBacklinkRelabelStore {
  public:
    explicit InMemoryPendingBacklinkRelabelStore(PendingRelabelMap initial = {})
        : map_(std::move(initial)) {}
    PendingRelabelMap read() override { return map_; }
    void write(const PendingRelabelMap& map) override { map_ = map; }

  private:
    PendingRelabelMap map_;
};

// Kept under "pending_backlink_relabels_v1" as a JSON list of {"id", "syncId"}; an empty map
// removes the key.
class PreferencesPendingBacklinkRelabelStore final : public PendingBacklinkRelabelStore {
  public:
    static constexpr const char* kKey = "pending_backlink_relabels_v1";
    explicit PreferencesPendingBacklinkRelabelStore(std::shared_ptr<PreferencesStore> prefs)
        : prefs_(std::move(prefs)) {}
    PendingRelabelMap read() override;
    void write(const PendingRelabelMap& map) override;

  private:
    std::shared_ptr<PreferencesStore> prefs_;
};

}  // namespace kestrova::notes
