// Where error-log lines live on disk: "errors.log" in the "error_log" folder of the
// application-support directory, rotated to "errors.1.log" before it would pass 128 KiB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::error_log {

class ErrorLogStore {
  public:
    virtual ~ErrorLogStore() = default;
    // Appends one line (a "\n" is added). Throws FileSystemError on failure.
    virtual void append(std::string_view line) = 0;
    // "errors.1.log" then "errors.log"; each only when present.
    virtual std::string readAll() const = 0;
    virtual std::uint64_t sizeInBytes() const = 0;
    virtual void clear() = 0;
};

class FileErrorLogStore final : public ErrorLogStore {
  public:
    static constexpr std::uint64_t kMaxBytes = 131072;
    // Of each file, readAll reads at most this much from its end (whole lines only): more than
    // the log ever writes, so only a damaged file is cut.
    static constexpr std::uint64_t kMaxReadBytes = 4 * kMaxBytes;

    explicit FileErrorLogStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The store over "<application support>/error_log", created with its parents; nullptr when
    // the folder cannot be made.
    static std::unique_ptr<FileErrorLogStore> open() noexcept;

    void append(std::string_view line) override;
    std::string readAll() const override;
    std::uint64_t sizeInBytes() const override;
    void clear() override;

    std::filesystem::path currentFile() const { return folder_ / "errors.log"; }
    std::filesystem::path previousFile() const { return folder_ / "errors.1.log"; }

  private:
    std::filesystem::path folder_;
};

}  // namespace kestrova::error_log
