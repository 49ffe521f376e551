// RiversRepository: every screen's way to write folders (rivers): create, change details, nest,
// move among siblings (the sibling order lives in created_at), delete and the repair of hidden
// top-level folders. Each write carries the synced-row bookkeeping and then asks the sync watcher
// for an early upload. Refusals throw RiverStateError with the text the home screen shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"

namespace kestrova::notes {

class RiverStateError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Pinned first, then created_at ascending, then id ascending.
bool riverDisplayLess(const db::River& a, const db::River& b);

struct RiverDetails {
    std::string name;
    std::uint32_t color = 0;
    bool pinned = false;
    bool isSensitive = false;
};

class RiversRepository {
  public:
    RiversRepository(
        db::AppDatabase& database, std::function<void()> onChanged = {},
        std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), onChanged_(std::move(onChanged)), clock_(std::move(clock)) {}

    Task<std::int64_t> createRiver(std::string name, std::uint32_t color,
                                   std::optional<std::int64_t> parentRiverId = std::nullopt);
    Task<void> updateRiverDetails(std::int64_t riverId, RiverDetails details);
    Task<void> nestRiver(std::int64_t parentRiverId, std::int64_t riverId);
    Task<void> moveRiver(std::optional<std::int64_t> parentRiverId, std::int64_t riverId,
                         bool showInHome, std::optional<std::int64_t> beforeRiverId = std::nullopt);
    // The folder becomes a tombstone; its notes leave it and its children move to the top level.
    // Notes that were sensitive only through the folder keep that protection: they are flagged
    // sensitive themselves before they leave it.
    Task<void> deleteRiver(std::int64_t riverId);
    Task<void> ensureRootRiversShownInHome();

  private:
    void changed() {
        if (onChanged_) {
            onChanged_();
        }
    }

    db::AppDatabase& db_;
    std::function<void()> onChanged_;
    std::function<DateTime()> clock_;
};

}  // namespace kestrova::notes
