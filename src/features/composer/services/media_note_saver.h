// The save paths of image and voice notes: create the note, store the file, record the asset and
// write the body (the typed lines after the title, then the media block, then a transcript).
// A failure undoes what was written, newest first, and rethrows; the caller keeps the pending
// media so the user can save again.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/composer/services/capture_media_store.h"
#include "notes/repositories/media_assets_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::composer {

struct PendingImageThought {
    std::vector<std::uint8_t> bytes;  // never empty
    std::optional<std::string> mimeType;
    std::string name;
    std::optional<int> width;  // decoded size, when the bytes decode
    std::optional<int> height;
    std::optional<std::string> extractedText;
    std::optional<std::string> extractedHeadline;
    std::optional<std::string> message;
    bool isExtractingText = false;
    bool canExtractText = false;
};

struct PendingVoiceThought {
    std::filesystem::path file;  // the recording in the private cache folder
    std::uint64_t byteSize = 0;
    std::chrono::milliseconds duration{0};
    std::vector<double> waveformSamples;
    std::optional<std::string> transcriptText;
    std::optional<std::string> transcriptHeadline;
    bool isTranscribingText = false;
};

struct MediaNoteDeps {
    std::shared_ptr<notes::ThoughtsRepository> thoughts;
    std::shared_ptr<notes::MediaAssetsRepository> assets;
    std::shared_ptr<CaptureMediaStore> store;
};

inline constexpr const char* kVoiceNoteAssetName = "Voice note";

// Both give the new note's id.
Task<std::int64_t> saveImageNote(MediaNoteDeps deps, std::string text,
                                 notes::NewThoughtFields fields, PendingImageThought image);
Task<std::int64_t> saveVoiceNote(MediaNoteDeps deps, std::string text,
                                 notes::NewThoughtFields fields, PendingVoiceThought voice);

}  // namespace kestrova::composer
