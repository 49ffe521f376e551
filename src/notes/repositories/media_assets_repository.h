// MediaAssetsRepository: the rows of a note's attachments in `media_assets` (the files live in
// the local media store): create, rename, mark missing, soft delete, the attachments no note
// refers to any more, and the media browser's entries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "notes/sensitive/sensitive_access.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notes {

struct NewMediaAsset {
    std::string assetId{};
    std::int64_t thoughtId = 0;
    std::string mediaType = "file";  // "image", "audio" or "file"
    std::optional<std::string> displayName{};
    std::optional<std::string> mimeType{};
    std::optional<std::string> fileExtension{};
    std::optional<std::string> localPath{};
    std::optional<std::string> sha256{};
    std::int64_t byteSize = 0;
    std::optional<std::int64_t> intrinsicWidth{};
    std::optional<std::int64_t> intrinsicHeight{};
};

struct MediaBrowserAssetEntry {
    db::MediaAsset asset;
    std::optional<db::Thought> thought;
    std::optional<db::River> river;
};

// Asset ids referenced by a body JSON ("kestrova-media://asset/<id>" links and "assetId" keys).
std::set<std::string> assetIdsInBodyJson(const std::optional<std::string>& bodyJson);
// Asset ids referenced by a markdown body.
std::set<std::string> assetIdsInMarkdown(std::string_view markdown);

class MediaAssetsRepository {
  public:
    MediaAssetsRepository(
        db::AppDatabase& database, std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), clock_(std::move(clock)) {}

    Task<std::optional<db::MediaAsset>> getByAssetId(std::string assetId);
    Task<std::vector<db::MediaAsset>> listForThought(std::int64_t thoughtId);
    Task<db::MediaAsset> createAsset(NewMediaAsset asset);
    Task<std::int64_t> deleteAsset(std::string assetId);
    Task<std::int64_t> markAssetMissing(std::string assetId);
    Task<std::int64_t> renameAsset(std::string assetId, std::string newName);
    // The note's live assets that neither the editor's current content nor any other live note
    // refers to. A note's draft counts when it has body JSON; otherwise its stored body JSON and
    // markdown count, so no attachment is reported while any body still points at it.
    Task<std::vector<db::MediaAsset>> unreferencedAssetsForThought(
        std::set<std::string> currentAssetIds, std::int64_t thoughtId);
    Task<std::vector<MediaBrowserAssetEntry>> browserEntries();

  private:
    db::AppDatabase& db_;
    std::function<DateTime()> clock_;
};

// The entries without sensitive notes and folders while sensitive notes are hidden.
std::vector<MediaBrowserAssetEntry> visibleBrowserEntries(
    std::vector<MediaBrowserAssetEntry> entries, const sensitive::SensitiveAccess& access,
    const sensitive::SensitiveScope& scope);

}  // namespace kestrova::notes
