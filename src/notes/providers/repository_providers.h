// The repositories of the notes data layer as holders of the app-wide container, each built over
// the current database and rebuilt (the old one disposed) when the database is reopened. What
// later subsystems supply arrives through holders with harmless defaults: the sync watcher's
// early-upload nudge (nothing) and the recap recorder (none).
#pragma once

#include <functional>
#include <memory>

#include "core/prefs/preferences_provider.h"
#include "core/state/providers.h"
#include "db/database_provider.h"
#include "notes/repositories/media_assets_repository.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/task_metadata_repository.h"
#include "notes/repositories/thought_activity_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/services/pending_backlink_relabel_store.h"
#include "notes/services/recap_metrics_recorder.h"

namespace kestrova::notes {

// Asks the sync watcher to upload "thoughts" or "rivers" soon; a no-op until sync lands.
inline const auto prioritySyncUploadProvider = Provider<std::function<void(const char* table)>>(
    [](Ref&) { return std::function<void(const char*)>([](const char*) {}); },
    {.name = "prioritySyncUploadProvider"});

inline const auto recapMetricsRecorderProvider = Provider<std::shared_ptr<RecapMetricsRecorder>>(
    [](Ref&) { return std::shared_ptr<RecapMetricsRecorder>(); },
    {.name = "recapMetricsRecorderProvider"});

extern const Provider<std::shared_ptr<PendingBacklinkRelabelStore>>
    pendingBacklinkRelabelStoreProvider;
extern const Provider<std::shared_ptr<ThoughtActivityRepository>> thoughtActivityRepositoryProvider;
extern const Provider<std::shared_ptr<ThoughtsRepository>> thoughtsRepositoryProvider;
extern const Provider<std::shared_ptr<RiversRepository>> riversRepositoryProvider;
extern const Provider<std::shared_ptr<MediaAssetsRepository>> mediaAssetsRepositoryProvider;
extern const Provider<std::shared_ptr<TaskMetadataRepository>> taskMetadataRepositoryProvider;

}  // namespace kestrova::notes
