// MediaAssetPreviewLoader: a stored file made ready for its full-screen preview. Reads are
// capped before they start: a text file is read only as far as the preview shows, and a Word
// document whose file or inflated text part is too large previews as unsupported instead of
// filling memory. No usable local copy gives none, so the page asks for a download instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/thought_editor/media/local_media_store.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::settings_files {

enum class MediaAssetPreviewKind { image, audio, pdf, plainText, docxText, unsupported };

inline constexpr std::size_t kMaxTextPreviewBytes = 1024 * 1024;
inline constexpr std::uint64_t kMaxDocxFileBytes = 64ull * 1024 * 1024;

struct PreparedMediaAssetPreview {
    db::MediaAsset asset;
    std::string displayName;
    MediaAssetPreviewKind kind = MediaAssetPreviewKind::unsupported;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;
    bool textCut = false;  // the text file went on past what was read
    std::string path;      // the local file, for images and audio
};

// The file's preview kind by its media type, extension and MIME type.
MediaAssetPreviewKind mediaPreviewKind(const db::MediaAsset& asset);

// Reads and prepares the file at `path` for `asset` (blocking; off the main loop). None when
// the file is missing or empty.
std::optional<PreparedMediaAssetPreview> prepareMediaPreviewFile(const db::MediaAsset& asset,
                                                                 const std::string& path);

class MediaAssetPreviewLoader {
  public:
    MediaAssetPreviewLoader(notes::MediaAssetsRepository& repository, media::LocalMediaStore store)
        : repository_(repository), store_(std::move(store)) {}

    Task<std::optional<PreparedMediaAssetPreview>> prepare(db::MediaAsset asset);

  private:
    notes::MediaAssetsRepository& repository_;
    media::LocalMediaStore store_;
};

}  // namespace kestrova::settings_files
