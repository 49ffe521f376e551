// Open and save dialogs of the desktop: the user picks one or many files, a place to save, or a
// folder. Every answer arrives on the main loop; a cancelled dialog answers with nothing picked.
#pragma once

#include "engine/plugins/platform_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

// One entry of a dialog's type list: files match when their content type is one of `mimeTypes`
// (wildcards such as "image/*" allowed) or their name ends in one of `extensions` (without the
// dot, any letter case).
struct FileTypeFilter {
    std::string label;
    std::vector<std::string> mimeTypes;
    std::vector<std::string> extensions;
};

struct OpenFileOptions {
    std::string title;        // empty: the dialog's own title
    std::string acceptLabel;  // empty: "_Open"
    std::string initialDirectory;
    bool multiple = false;
    // Also read every picked file's bytes (off the main loop) into `SelectedFile::data`.
    bool readData = false;
    std::vector<FileTypeFilter> filters;  // empty: any file
};

struct SaveFileOptions {
    std::string title;
    std::string acceptLabel;  // empty: "_Save"
    std::string initialDirectory;
    std::string suggestedName;
    bool confirmOverwrite = true;
    std::vector<FileTypeFilter> filters;
};

struct DirectoryOptions {
    std::string title;
    std::string acceptLabel;  // empty: "_Select"
    std::string initialDirectory;
};

struct SelectedFile {
    std::string path;
    std::string name;      // the base name of `path`
    std::string mimeType;  // the desktop's content type guess; empty when unknown
    std::uint64_t size = 0;
    std::optional<std::vector<std::uint8_t>> data;  // present when `readData` was asked for
};

class FileSelector {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.file_selector";

    // Picked files in the dialog's order; empty when the user cancelled.
    using FilesCallback = std::function<void(PlatformResult<std::vector<SelectedFile>>)>;
    // The chosen path; none when the user cancelled.
    using PathCallback = std::function<void(PlatformResult<std::optional<std::string>>)>;

    virtual ~FileSelector() = default;

    // At most one dialog is open at a time; a second request answers the error "busy".
    virtual void openFiles(OpenFileOptions options, FilesCallback callback) = 0;
    virtual void saveFile(SaveFileOptions options, PathCallback callback) = 0;
    virtual void pickDirectory(DirectoryOptions options, PathCallback callback) = 0;
};

}  // namespace kestrova::platform
