// The reporter's state file "reports.json" in the "error_log" folder: replaced whole through
// "reports.json.tmp", so a reader never sees a half-written state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::error_report {

class ErrorReportStore {
  public:
    virtual ~ErrorReportStore() = default;
    // The text, or none when there is no file. Read errors throw, and so does a file past
    // kMaxBytes (FileSystemError with EFBIG).
    virtual std::optional<std::string> read() = 0;
    virtual void write(std::string_view text) = 0;
    virtual void clear() = 0;
    // Puts a state that cannot be read out of the way, kept for a later look where the store
    // can; the next read finds nothing.
    virtual void moveAside() { clear(); }

    // The state holds a handful of reports with short excerpts: far below this.
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
};

class FileErrorReportStore final : public ErrorReportStore {
  public:
    explicit FileErrorReportStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // Over "<application support>/error_log"; nullptr when the folder cannot be made.
    static std::unique_ptr<FileErrorReportStore> open() noexcept;

    std::optional<std::string> read() override;
    void write(std::string_view text) override;
    void clear() override;
    // Renames "reports.json" to "reports.json.corrupt-<UTC time>Z".
    void moveAside() override;

  private:
    std::filesystem::path folder_;
};

}  // namespace kestrova::error_report
