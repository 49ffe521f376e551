// Which memory stores (targets) a chat may read and write, decided afresh at every operation
// from the chat's side and whether sensitive notes are shown: a sensitive chat reads everything
// but writes only "sensitive", so what it learns never reaches a normal chat.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "db/tables/turn_history_scope.h"
#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {

using db::SensitiveSide;

// Per-target size limits in UTF-16 code units (entries plus 3 per separator). The refusal, the
// usage text and the view all read these.
inline constexpr std::size_t kMemoryTargetLimit = 2000;
inline constexpr std::size_t kUserTargetLimit = 1200;
inline constexpr std::size_t kSensitiveTargetLimit = 2000;

inline constexpr AiMemoryTarget kMemoryTargets[] = {AiMemoryTarget::memory, AiMemoryTarget::user,
                                                    AiMemoryTarget::sensitive};

std::size_t memoryTargetLimit(AiMemoryTarget target);
std::string_view memoryTargetLabel(AiMemoryTarget target);
std::optional<AiMemoryTarget> memoryTargetFromName(std::string_view name);

// A write this chat may not make; the message is meant for the model.
class SensitiveWriteRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct AiMemoryAccess {
    std::set<AiMemoryTarget> readable;
    std::set<AiMemoryTarget> writable;

    static AiMemoryAccess of(SensitiveSide side, bool sensitiveNotesShown);
    bool canRead(AiMemoryTarget t) const { return readable.contains(t); }
    bool canWrite(AiMemoryTarget t) const { return writable.contains(t); }
    std::string targetError() const;
    // None when the target is writable.
    std::optional<std::string> writeError(AiMemoryTarget target) const;
    bool operator==(const AiMemoryAccess&) const = default;
};

// The size of a target's entries: lengths plus 3 per separator.
std::size_t memoryEntriesSize(const std::vector<std::string>& entries);
// "12% — 240/2,000 chars".
std::string memoryUsageText(AiMemoryTarget target, const std::vector<std::string>& entries);

}  // namespace kestrova::ai
