// Reads one dropped item as a file of a given format, without hanging on a source that never
// delivers: the AI chat's drop area asks for the picture formats first, then for any file. The
// platform's drop item sits behind DroppedItem so the reader runs headless.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace kestrova::thought_editor {

// A file read from a drop: its bytes and a name to show.
struct DroppedFile {
    std::vector<std::uint8_t> bytes;
    std::string name;
    friend bool operator==(const DroppedFile&, const DroppedFile&) = default;
};

// What a drop source hands over: a real file on disk, or the bytes of a virtual file (a picture
// dragged out of another program) with the name it gave, if any.
struct DroppedItemFile {
    std::optional<std::string> path;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::string> virtualName;
};

class DroppedItem {
  public:
    virtual ~DroppedItem() = default;
    // Whether the item offers a file of `mimeType` (none: of any kind).
    virtual bool offers(const std::optional<std::string>& mimeType) const = 0;
    // Asks for the file; `deliver` or `fail` runs once, on any thread, maybe never.
    virtual void requestFile(const std::optional<std::string>& mimeType,
                             std::function<void(DroppedItemFile)> deliver,
                             std::function<void(std::exception_ptr)> fail) = 0;
};

inline constexpr std::chrono::milliseconds kDroppedFileWait{8000};

// The picture formats the chat's drop area tries, in order, before any file.
const std::vector<std::string>& chatDropImageFormats();

// The base name of a path ("" for a path ending in "/").
std::string fileBaseName(const std::string& path);

// The item as a file of `mimeType` (any kind when none): none at once when the item offers no
// such file; none when it is not delivered within `wait` (a later delivery is ignored), when it
// fails, or when the file is empty. The name is the virtual file's, else the real file's base
// name, else `suggestedName`, else "Image".
Task<std::optional<DroppedFile>> readDroppedItemAs(
    std::shared_ptr<DroppedItem> item, std::optional<std::string> mimeType,
    std::optional<std::string> suggestedName, std::chrono::milliseconds wait = kDroppedFileWait);

}  // namespace kestrova::thought_editor
