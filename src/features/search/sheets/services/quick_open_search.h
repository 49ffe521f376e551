// Quick open's results for one query: the folders whose names match, then the notes of the note
// search, re-delivered as the note search refines them. Also the note picker other features use
// to choose a note (linking a table cell or a note to another note).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "features/search/sheets/logic/quick_open.h"
#include "features/search/sheets/services/thought_search.h"

namespace kestrova::search {

struct QuickOpenRequest {
    std::string text{};
    bool includeArchived = false;
    bool includeRivers = true;
    bool includeSources = true;
    bool includeSensitive = false;
};

class QuickOpenSearch {
  public:
    QuickOpenSearch(std::shared_ptr<db::AppDatabase> database,
                    std::shared_ptr<ThoughtSearch> thoughts);

    // `emit` gets each joined result list; completes when the note search ends or `token` is
    // cancelled. Errors propagate.
    Task<void> results(QuickOpenRequest request,
                       std::function<void(std::vector<QuickOpenResult>)> emit,
                       CancellationToken token = {});

    // Worker side: live folders by name (the query lower-cased and matched anywhere; its "%" and
    // "_" act as wildcards, the fuzzy filter decides), hiding the sensitive folder scope while
    // sensitive notes are hidden; name order, at most 40.
    static std::vector<db::River> readFolders(db::Session& s, const db::AppDatabase& database,
                                              const std::string& trimmedQuery,
                                              bool includeSensitive);

  private:
    std::shared_ptr<db::AppDatabase> database_{};
    std::shared_ptr<ThoughtSearch> thoughts_{};
};

// A note the picker offers.
struct PickedNote {
    std::int64_t id = 0;
    std::string title{};
    std::optional<std::string> folderName{};
    bool archived = false;
};

// Finds notes by a typed query for features that let the user choose one.
class NotePicker {
  public:
    virtual ~NotePicker() = default;
    // Best first, at most `limit`, none of `excludeIds`; folders are never offered.
    virtual Task<std::vector<PickedNote>> findNotes(std::string query,
                                                    std::set<std::int64_t> excludeIds,
                                                    int limit) = 0;
};

// The picker over quick open's note search: the last (most refined) list of the search.
class QuickOpenNotePicker final : public NotePicker {
  public:
    QuickOpenNotePicker(std::shared_ptr<ThoughtSearch> thoughts,
                        std::function<bool()> includeSensitive);
    Task<std::vector<PickedNote>> findNotes(std::string query, std::set<std::int64_t> excludeIds,
                                            int limit) override;

  private:
    std::shared_ptr<ThoughtSearch> thoughts_{};
    std::function<bool()> includeSensitive_{};
};

}  // namespace kestrova::search
