/*
 * Counts calls, evidence lines, idle rounds and failures of one reply, and turns them into a stop
 * reason once a limit is reached. A call passes through refuseRepeat before it runs and its result
 * through recordResult afterwards; endRound then judges the round by the two flags recordResult
 * has set. A later success resets the failure streak but leaves a stop reason standing. toJson and
 * restore carry the whole state across a checkpoint.
 */
#include "features/ai/harness/services/ai_tool_loop_guard.h"

#include <stdexcept>

namespace kestrova::ai {

bool AiToolLoopGuard::refuseRepeat(const std::string& name, const Json& arguments) {
    // Canonical text is meant to give equal arguments one key. Two identical calls pass and the
    // third is refused; a refusal leaves the count at 2, so toJson writes such a key twice.
    const std::string key = name + " " + canonicalText(arguments);
    const auto found = calls_.find(key);
    const int n = found == calls_.end() ? 0 : found->second;
    if (n < kMaxIdenticalCalls) {
        if (n == 0) {
            callOrder_.push_back(key);
        }
        calls_[key] = n + 1;
        return false;
    }
    ++refusedRepeats_;
    // A refusal also lengthens the failure streak: two failed calls followed by one refused repeat
    // make 3 and set a stop reason, although only one repeat was refused.
    ++failureStreak_;
    if (refusedRepeats_ >= kMaxRefusedRepeats) {
        stopReason_ = "The model repeated calls it had already made (" +
                      std::to_string(refusedRepeats_) + " refused).";
    } else if (failureStreak_ >= kMaxFailureStreak) {
        stopReason_ = "The last " + std::to_string(failureStreak_) + " calls failed or repeated.";
    }
    return true;
}

bool AiToolLoopGuard::recordResult(const Json& result) {
    // Set for failed results too, so a round in which every call failed counts as idle.
    roundHadResult_ = true;
    if (isFailedResult(result)) {
        ++failureStreak_;
        if (failureStreak_ >= kMaxFailureStreak) {
            stopReason_ = "The last " + std::to_string(failureStreak_) + " calls failed.";
        }
        return false;
    }
    failureStreak_ = 0;
    bool added = false;
    for (auto& line : resultLines(result)) {
        // The set takes a copy, which leaves the line free to be moved into the ordered list
        // afterwards.
        if (evidence_.insert(line).second) {
            evidenceOrder_.push_back(std::move(line));
            added = true;
        }
    }
    if (added) {
        roundFoundSomething_ = true;
    }
    return added;
}

void AiToolLoopGuard::endRound() {
    // A round without any recorded result, for instance one of refusals only, neither adds to the
    // idle count nor resets it.
    if (!roundHadResult_) {
        return;
    }
    if (roundFoundSomething_) {
        idleRounds_ = 0;
    } else {
        ++idleRounds_;
        // An earlier stop reason is more specific and is kept.
        if (idleRounds_ >= kMaxIdleRounds && !stopReason_) {
            stopReason_ = std::to_string(idleRounds_) + " rounds in a row returned nothing new.";
        }
    }
    roundFoundSomething_ = false;
    roundHadResult_ = false;
}

Json AiToolLoopGuard::toJson() const {
    Json calls = Json::array();
    // Each key is written once per counted call, so counts of 2 for a and 1 for b become [a, a,
    // b].
    for (const auto& key : callOrder_) {
        for (int i = 0; i < calls_.at(key); ++i) {
            calls.push_back(key);
        }
    }
    Json out = Json::object();
    out["calls"] = std::move(calls);
    out["evidence"] = evidenceOrder_;
    out["refusedRepeats"] = refusedRepeats_;
    out["idleRounds"] = idleRounds_;
    out["failureStreak"] = failureStreak_;
    out["roundFoundSomething"] = roundFoundSomething_;
    out["roundHadResult"] = roundHadResult_;
    out["stopReason"] = stopReason_ ? Json(*stopReason_) : Json(nullptr);
    return out;
}

void AiToolLoopGuard::restore(const Json& map) {
    auto require = [&](const char* key) -> const Json& {
        if (!map.is_object() || !map.contains(key)) {
            throw std::invalid_argument(std::string("Invalid tool loop guard field: ") + key);
        }
        return map.at(key);
    };
    auto integer = [&](const char* key) {
        const Json& value = require(key);
        if (!value.is_number_integer()) {
            throw std::invalid_argument(std::string("Invalid tool loop guard field: ") + key);
        }
        return value.get<int>();
    };
    auto boolean = [&](const char* key) {
        const Json& value = require(key);
        if (!value.is_boolean()) {
            throw std::invalid_argument(std::string("Invalid tool loop guard field: ") + key);
        }
        return value.get<bool>();
    };
    auto texts = [&](const char* key) {
        const Json& value = require(key);
        std::vector<std::string> out;
        if (!value.is_array()) {
            throw std::invalid_argument(std::string("Invalid tool loop guard field: ") + key);
        }
        for (const auto& item : value) {
            if (!item.is_string()) {
                throw std::invalid_argument(std::string("Invalid tool loop guard field: ") + key);
            }
            out.push_back(item.get<std::string>());
        }
        return out;
    };
    // Everything is read and checked before the first member changes, so a throw leaves the guard
    // as it was.
    const auto calls = texts("calls");
    const auto evidence = texts("evidence");
    const int refused = integer("refusedRepeats");
    const int idle = integer("idleRounds");
    const int streak = integer("failureStreak");
    const bool found = boolean("roundFoundSomething");
    const bool hadResult = boolean("roundHadResult");
    const Json& reason = require("stopReason");
    if (!reason.is_null() && !reason.is_string()) {
        throw std::invalid_argument("Invalid tool loop guard field: stopReason");
    }
    for (const auto& key : calls) {
        // Repetitions turn back into counts, and only the first one enters the order list: [a, a,
        // b] gives a the count 2 and one place.
        if (calls_[key]++ == 0) {
            callOrder_.push_back(key);
        }
    }
    for (const auto& line : evidence) {
        if (evidence_.insert(line).second) {
            evidenceOrder_.push_back(line);
        }
    }
    refusedRepeats_ = refused;
    idleRounds_ = idle;
    failureStreak_ = streak;
    roundFoundSomething_ = found;
    roundHadResult_ = hadResult;
    stopReason_ = reason.is_string() ? std::optional(reason.get<std::string>()) : std::nullopt;
}

}  // namespace kestrova::ai
