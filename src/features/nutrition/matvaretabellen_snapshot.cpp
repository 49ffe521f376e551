/*
 * Gets the food table off disk and shares one result among callers. A load() call either joins the
 * completer already in the slot or fills the slot and spawns run, which awaits the loader and
 * settles that completer. Success leaves the slot filled, failure empties it. The default loader
 * reads and decodes inside a worker job, which keeps both off the main thread.
 */
#include "features/nutrition/matvaretabellen_snapshot.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/async/worker_pool.h"

namespace kestrova::nutrition {
namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Saved first, because building the message may itself change errno.
        const int error = errno;
        throw NutritionSnapshotError("Matvaretabellen snapshot: cannot open " + path.string() +
                                     " (" + std::strerror(error) + ").");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw NutritionSnapshotError("Matvaretabellen snapshot: cannot read " + path.string() +
                                     ".");
    }
    return bytes;
}

}  // namespace

std::filesystem::path nutritionSnapshotPath(const std::filesystem::path& assetsRoot) {
    return assetsRoot / "nutrition" / "matvaretabellen.json.gz";
}

Task<DatasetPtr> loadNutritionDataset(std::filesystem::path assetsRoot) {
    auto job = [path = nutritionSnapshotPath(assetsRoot)]() -> DatasetPtr {
        return std::make_shared<const NutritionDataset>(
            MatvaretabellenSnapshot::decode(readAll(path)));
    };
    co_return co_await runOnWorker(std::move(job));
}

MatvaretabellenSnapshot::MatvaretabellenSnapshot(std::filesystem::path assetsRoot)
    : loader_([root = std::move(assetsRoot)] { return loadNutritionDataset(root); }) {}

// Static and by value, so the coroutine frame owns everything it uses after the first suspension.
Task<void> MatvaretabellenSnapshot::run(
    Loader loader, Completer<DatasetPtr> completer,
    std::shared_ptr<std::optional<Completer<DatasetPtr>>> slot) {
    std::exception_ptr error;
    DatasetPtr dataset;
    try {
        // Called inside the try so that a loader that throws before returning a task also counts
        // as a failed load.
        Task<DatasetPtr> loading = loader();
        dataset = co_await std::move(loading);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        slot->reset();  // forgotten: the next call starts a new load
        completer.completeError(error);
    } else {
        completer.complete(std::move(dataset));
    }
}

Task<DatasetPtr> MatvaretabellenSnapshot::load() {
    if (pending_->has_value()) {
        return (**pending_).future();
    }
    Completer<DatasetPtr> completer;
    // Filled before the spawn: in the other order, a loader failing at once would reset an empty
    // slot, and the failed completer would then stay there for later calls.
    pending_->emplace(completer);
    // Taken before the load starts: a loader that fails at once clears the slot right away.
    Task<DatasetPtr> result = completer.future();
    spawn(run(loader_, completer, pending_), "food table load");
    return result;
}

}  // namespace kestrova::nutrition
