// Keeps one reply's tool loop from going round in circles: refuses a call made twice already,
// and holds a stop reason when repeats pile up, rounds bring nothing new or calls keep failing.
// It never stops anything itself; the runner reads its stop reason.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

class AiToolLoopGuard {
  public:
    static constexpr int kMaxIdenticalCalls = 2;
    static constexpr int kMaxRefusedRepeats = 2;
    static constexpr int kMaxIdleRounds = 2;
    static constexpr int kMaxFailureStreak = 3;

    // True when the call is refused as a repeat; counts it either way.
    bool refuseRepeat(const std::string& name, const Json& arguments);
    // True when the result added new evidence.
    bool recordResult(const Json& result);
    void endRound();
    // After a compaction: a call made twice may run again.
    void forgetCalls() {
        calls_.clear();
        callOrder_.clear();
    }

    const std::optional<std::string>& stopReason() const { return stopReason_; }

    // The checkpoint form and its restore; restore throws std::invalid_argument for a missing
    // or mistyped key.
    Json toJson() const;
    void restore(const Json& map);

  private:
    std::map<std::string, int> calls_;
    std::vector<std::string> callOrder_;  // keys in the order first counted
    std::set<std::string> evidence_;
    std::vector<std::string> evidenceOrder_;
    int refusedRepeats_ = 0;
    int idleRounds_ = 0;
    int failureStreak_ = 0;
    bool roundFoundSomething_ = false;
    bool roundHadResult_ = false;
    std::optional<std::string> stopReason_;
};

}  // namespace kestrova::ai
