// The folder holders every screen reads: the folders the user may see (hidden top-level folders
// repaired on the way), one folder by id, the sensitive folder ids, the note counts per folder,
// and the home screen's folder choices (selected, desktop home, landing, expanded, last arrival).
// Once read, each lives as long as the container.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/prefs/preferences_store.h"
#include "core/state/providers.h"
#include "db/app_database.h"
#include "notes/providers/note_lists.h"

namespace kestrova::notes {

extern const StreamProvider<std::vector<db::River>> riversStreamProvider;
extern const Family<StreamProvider<std::optional<db::River>>, std::optional<std::int64_t>>
    riverByIdProvider;
// Sensitive folders and every folder below one, whatever the access level.
extern const StreamProvider<std::set<std::int64_t>> sensitiveRiverIdsProvider;
extern const StreamProvider<std::map<std::int64_t, RiverThoughtCounts>> riverThoughtCountsProvider;
extern const Family<Provider<AsyncValue<std::int64_t>>, std::int64_t> riverThoughtCountProvider;
extern const Family<Provider<AsyncValue<std::int64_t>>, std::int64_t> riverArchivedCountProvider;

// The sensitive folder ids while sensitive notes are hidden, else none. Watches both through
// `ref`, so the calling holder rebuilds when either changes.
Task<std::set<std::int64_t>> hiddenSensitiveRiverIds(Ref ref);

// The selected folder; none is the top level, Home.
class SelectedRiverNotifier : public Notifier<std::optional<std::int64_t>> {
  public:
    std::optional<std::int64_t> build() override { return std::nullopt; }
    void select(std::optional<std::int64_t> riverId) { setState(riverId); }
};

// A folder id remembered under a preference key; forgotten while that folder is hidden.
class RememberedRiverNotifier : public AsyncNotifier<std::optional<std::int64_t>> {
  public:
    explicit RememberedRiverNotifier(const char* key) : key_(key) {}
    Task<std::optional<std::int64_t>> build() override;
    void set(std::optional<std::int64_t> riverId);
    void clear() { set(std::nullopt); }

  private:
    std::shared_ptr<PreferencesStore> preferences() const;
    const char* key_;
};

class DesktopHomeRiverNotifier : public RememberedRiverNotifier {
  public:
    static constexpr const char* kKey = "home_desktop_river_id_v1";
    DesktopHomeRiverNotifier() : RememberedRiverNotifier(kKey) {}
};

class LandingRiverNotifier : public RememberedRiverNotifier {
  public:
    static constexpr const char* kKey = "home_landing_river_id";
    LandingRiverNotifier() : RememberedRiverNotifier(kKey) {}
};

class ExpandedRiverIdsNotifier : public Notifier<std::set<std::int64_t>> {
  public:
    std::set<std::int64_t> build() override { return {}; }
    void expand(std::int64_t riverId);
    void collapse(std::int64_t riverId);
    void toggle(std::int64_t riverId);
};

struct FolderArrival {
    std::int64_t riverId = 0;
    std::int64_t serial = 0;
    friend bool operator==(const FolderArrival&, const FolderArrival&) = default;
};

// Each announcement is a new value, also twice at the same folder.
class FolderArrivalNotifier : public Notifier<std::optional<FolderArrival>> {
  public:
    std::optional<FolderArrival> build() override { return std::nullopt; }
    void announce(std::int64_t riverId) { setState(FolderArrival{riverId, ++serial_}); }

  private:
    std::int64_t serial_ = 0;
};

inline const auto selectedRiverIdProvider =
    NotifierProvider<SelectedRiverNotifier>({.name = "selectedRiverIdProvider"});
inline const auto desktopHomeRiverIdProvider =
    AsyncNotifierProvider<DesktopHomeRiverNotifier>({.name = "desktopHomeRiverIdProvider"});
inline const auto landingRiverIdProvider =
    AsyncNotifierProvider<LandingRiverNotifier>({.name = "landingRiverIdProvider"});
inline const auto expandedRiverIdsProvider =
    NotifierProvider<ExpandedRiverIdsNotifier>({.name = "expandedRiverIdsProvider"});
inline const auto folderArrivalProvider =
    NotifierProvider<FolderArrivalNotifier>({.name = "folderArrivalProvider"});

}  // namespace kestrova::notes
