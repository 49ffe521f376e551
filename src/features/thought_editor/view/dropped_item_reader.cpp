/*
 * Turns a dropped item into bytes and a name, waiting for its source no longer than a set time.
 * The request's callbacks and a timer race to settle one shared state that the coroutine awaits. A
 * file delivered as a path is then read on a worker, and last a name is chosen. Failures along the
 * way end in an empty result.
 */
#include "features/thought_editor/view/dropped_item_reader.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/async/worker_pool.h"

namespace kestrova::thought_editor {

namespace {

using Delivery = std::optional<DroppedItemFile>;

// The first of delivery, failure and time limit settles the wait; the others are dropped.
struct Settle {
    Completer<Delivery> done;
    std::atomic<bool> settled{false};
    void finish(Delivery value) {
        // The atomic exchange lets exactly one caller complete the wait, even when a delivery on
        // another thread meets the timer.
        if (!settled.exchange(true))
            done.complete(std::move(value));
    }
};

std::optional<std::vector<std::uint8_t>> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here; only a real read error discards the bytes.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool nonBlank(const std::optional<std::string>& text) {
    return text && text->find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

const std::vector<std::string>& chatDropImageFormats() {
    static const std::vector<std::string> formats = {
        "image/png",  "image/jpeg", "image/heic", "image/heif",
        "image/tiff", "image/webp", "image/gif",  "image/bmp",
    };
    return formats;
}

std::string fileBaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Task<std::optional<DroppedFile>> readDroppedItemAs(std::shared_ptr<DroppedItem> item,
                                                   std::optional<std::string> mimeType,
                                                   std::optional<std::string> suggestedName,
                                                   std::chrono::milliseconds wait) {
    if (!item || !item->offers(mimeType))
        co_return std::nullopt;
    // The callbacks and the timer share ownership, so a delivery that comes after this coroutine
    // has returned still finds a live object.
    auto settle = std::make_shared<Settle>();
    Timer limit = Timer::oneShot(wait, [settle] { settle->finish(std::nullopt); });
    try {
        item->requestFile(
            mimeType, [settle](DroppedItemFile file) { settle->finish(std::move(file)); },
            [settle](std::exception_ptr) { settle->finish(std::nullopt); });
    } catch (...) {
        // A request that throws ends the wait at once instead of running into the time limit. If a
        // delivery came first, this has no effect.
        settle->finish(std::nullopt);
    }
    auto waiting = settle->done.future();
    Delivery delivered = co_await std::move(waiting);
    limit.cancel();
    if (!delivered)
        co_return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::string name;
    // Bytes handed over directly win over a path, which saves the disk read.
    if (delivered->bytes) {
        bytes = std::move(*delivered->bytes);
    } else if (delivered->path) {
        // Read whole, off the main loop.
        auto reading = runOnWorker([path = *delivered->path] { return readWhole(path); });
        auto read = co_await std::move(reading);
        if (!read)
            co_return std::nullopt;
        bytes = std::move(*read);
    }
    // Also covers a delivery with neither bytes nor a path.
    if (bytes.empty())
        co_return std::nullopt;
    if (nonBlank(delivered->virtualName)) {
        // nonBlank only tests the name, which is used as given, with any outer spaces kept.
        name = *delivered->virtualName;
    } else if (delivered->path && !fileBaseName(*delivered->path).empty()) {
        name = fileBaseName(*delivered->path);
    } else if (nonBlank(suggestedName)) {
        name = *suggestedName;
    } else {
        name = "Image";
    }
    co_return DroppedFile{std::move(bytes), std::move(name)};
}

}  // namespace kestrova::thought_editor
