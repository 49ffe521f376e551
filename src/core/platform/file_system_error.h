// A failed file-system call with its errno and the path it was about, so callers can tell a full
// disk from a missing folder by code rather than by message.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrova {

class FileSystemError : public std::system_error {
  public:
    FileSystemError(int errorNumber, std::filesystem::path path, std::string_view operation)
        : std::system_error(errorNumber, std::generic_category(),
                            std::string(operation) + " '" + path.string() + "'"),
          path_(std::move(path)) {}

    int errorNumber() const noexcept { return code().value(); }
    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace kestrova
