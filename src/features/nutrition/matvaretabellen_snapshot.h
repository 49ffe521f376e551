// The shipped food table, loaded at the first nutrition request and shared by every
// conversation. Concurrent first requests share one load; a failed load is forgotten, so the
// next request tries again instead of leaving nutrition broken until restart.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/nutrition/nutrition_dataset.h"

namespace kestrova::nutrition {

using DatasetPtr = std::shared_ptr<const NutritionDataset>;

// "<assets>/nutrition/matvaretabellen.json.gz"
std::filesystem::path nutritionSnapshotPath(const std::filesystem::path& assetsRoot);

// Reads the asset and decodes it on a worker thread; completes on the main loop.
Task<DatasetPtr> loadNutritionDataset(std::filesystem::path assetsRoot);

class MatvaretabellenSnapshot {
  public:
    using Loader = std::function<Task<DatasetPtr>()>;

    // The default loader reads the asset under `assetsRoot`.
    explicit MatvaretabellenSnapshot(std::filesystem::path assetsRoot);
    explicit MatvaretabellenSnapshot(Loader loader) : loader_(std::move(loader)) {}

    // Main thread only. The first call starts the load; later calls share the pending or
    // finished one.
    Task<DatasetPtr> load();

    static NutritionDataset decode(std::string_view gzipBytes) {
        return decodeNutritionSnapshot(gzipBytes);
    }

  private:
    static Task<void> run(Loader loader, Completer<DatasetPtr> completer,
                          std::shared_ptr<std::optional<Completer<DatasetPtr>>> slot);

    Loader loader_;
    // Shared with the running load so that a failure can clear it even if this object goes.
    std::shared_ptr<std::optional<Completer<DatasetPtr>>> pending_ =
        std::make_shared<std::optional<Completer<DatasetPtr>>>();
};

}  // namespace kestrova::nutrition
