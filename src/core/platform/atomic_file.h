// Whole-file reads and crash-safe whole-file writes for everything kept beside the database
// (preferences, exports, logs): a reader sees either the old file or the new one, never a mix.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/file_system_error.h"
#include "core/platform/unique_fd.h"

namespace kestrova {

// Writes `bytes` to a temporary file in the same folder, syncs it, renames it over `path` and
// syncs the folder. The new file gets `mode` (private by default). On failure nothing is left
// behind, an existing file at `path` is untouched, and FileSystemError carries errno.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         mode_t mode = 0600);

// The same, for a file written piece by piece (a download): the pieces go to a temporary file
// beside `path`; commit() syncs it and renames it over `path`. A writer dropped before commit
// removes its temporary file, so an abandoned or refused transfer leaves nothing behind.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::filesystem::path path, mode_t mode = 0600);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void append(std::string_view bytes);
    std::uint64_t size() const noexcept { return size_; }
    void commit();

  private:
    std::filesystem::path path_;
    std::string tempPath_;  // empty once renamed into place
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

// Flushes a folder so that a rename or a new file in it survives a power loss. Best effort: some
// file systems refuse fsync on folders, and callers have already done the rename.
void flushFolder(const std::filesystem::path& folder) noexcept;

// The whole file, or nullopt when it does not exist. Other failures throw FileSystemError; a
// file longer than `maxBytes` is not read and fails with EFBIG.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path,
                                            std::size_t maxBytes = SIZE_MAX);

}  // namespace kestrova
