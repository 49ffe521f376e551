// Which notes link to which: a map from link target (a note id in decimal or a sync id) to the
// live notes whose body or body JSON link there. Backlinks are then a lookup instead of a LIKE
// scan over every body. The map is built once from the notes that hold any link and kept
// current by temporary triggers on the connection (nothing is added to the stored schema): they
// record the ids of notes whose body, body JSON or deleted flag changed, and the next lookup
// reads those notes again. A connection opened anew (no triggers yet) rebuilds the map.
//
// Every call runs on the database worker, inside Database::run; the lock only guards against a
// second database sharing the index by mistake.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrova::db {
class Session;
}

namespace kestrova::notes {

class NoteLinkIndex {
  public:
    // The live notes linking to any of `keys` (the target's link keys), unordered, deduplicated.
    std::vector<std::int64_t> sourcesLinkingTo(db::Session& session,
                                               const std::vector<std::string>& keys);
    // For tests and benchmarks: how often the map was built from scratch.
    int rebuildCount() const { return rebuilds_; }

  private:
    void ensureCurrent(db::Session& session);
    void rebuild(db::Session& session);
    void reread(db::Session& session, const std::vector<std::int64_t>& ids);
    void setTargets(std::int64_t source, std::vector<std::string> targets);

    std::mutex mutex_;
    bool built_ = false;
    int rebuilds_ = 0;
    std::unordered_map<std::string, std::unordered_set<std::int64_t>> sourcesByTarget_;
    std::unordered_map<std::int64_t, std::vector<std::string>> targetsBySource_;
};

}  // namespace kestrova::notes
