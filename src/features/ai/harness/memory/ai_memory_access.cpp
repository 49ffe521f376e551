/*
 * Decides which memory targets a chat may read and write, and words the refusals that follow from
 * it. AiMemoryAccess::of picks the rights; targetError and writeError explain a refusal from them.
 * memoryEntriesSize is the shared measure behind both the limit check in AiAgentMemory and the
 * usage text, so the two agree on how full a target is.
 */
#include "features/ai/harness/memory/ai_memory_access.h"

#include <cmath>
#include <vector>

#include "core/text/utf.h"

namespace kestrova::ai {
namespace {

// Gives "" when nothing is writable, so both callers check writable first.
std::string quotedWritable(const AiMemoryAccess& access) {
    std::string out;
    for (const auto target : kMemoryTargets) {
        if (access.canWrite(target)) {
            out += (out.empty() ? "\"" : " or \"") + memoryTargetKey(target) + "\"";
        }
    }
    return out;
}

std::string grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right so that the earlier positions stay valid: 1234567 gets a comma at 4,
    // then at 1, giving 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

}  // namespace

std::size_t memoryTargetLimit(AiMemoryTarget target) {
    switch (target) {
        case AiMemoryTarget::user:
            return kUserTargetLimit;
        case AiMemoryTarget::sensitive:
            return kSensitiveTargetLimit;
        case AiMemoryTarget::memory:
            break;
    }
    return kMemoryTargetLimit;
}

std::string_view memoryTargetLabel(AiMemoryTarget target) {
    switch (target) {
        case AiMemoryTarget::user:
            return "USER PROFILE (who the user is)";
        case AiMemoryTarget::sensitive:
            return "SENSITIVE MEMORY (what you remember from sensitive chats)";
        case AiMemoryTarget::memory:
            break;
    }
    return "MEMORY (what you remember)";
}

std::optional<AiMemoryTarget> memoryTargetFromName(std::string_view name) {
    for (const auto target : kMemoryTargets) {
        if (memoryTargetKey(target) == name) {
            return target;
        }
    }
    return std::nullopt;
}

// Readable targets come first, writable second. In each case the writable ones are also readable,
// and applyNow depends on that when it dereferences writeError for an unreadable target. The
// sensitive side can read normal memory but not write it.
AiMemoryAccess AiMemoryAccess::of(SensitiveSide side, bool sensitiveNotesShown) {
    using T = AiMemoryTarget;
    if (side == SensitiveSide::normal) {
        return {{T::memory, T::user}, {T::memory, T::user}};
    }
    if (sensitiveNotesShown) {
        return {{T::memory, T::user, T::sensitive}, {T::sensitive}};
    }
    return {{T::memory, T::user}, {}};
}

std::string AiMemoryAccess::targetError() const {
    if (writable.empty()) {
        return "Memory cannot be changed in this chat right now.";
    }
    return "target must be " + quotedWritable(*this) + ".";
}

std::optional<std::string> AiMemoryAccess::writeError(AiMemoryTarget target) const {
    if (canWrite(target)) {
        return std::nullopt;
    }
    // Checked before the read-only answer, so a target the chat cannot read is not described as
    // read-only.
    if (!canRead(target)) {
        return targetError();
    }
    if (writable.empty()) {
        return "Memory cannot be changed in this chat right now.";
    }
    return "\"" + memoryTargetKey(target) +
           "\" is read-only in this chat. This chat is sensitive, and what it learns must not "
           "reach chats that are not. Save to " +
           quotedWritable(*this) + " instead.";
}

std::size_t memoryEntriesSize(const std::vector<std::string>& entries) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Each entry after the first adds 3, so entries of 10 and 20 UTF-16 units count as 33.
        size += text::utf16Length(entries[i]) + (i > 0 ? 3 : 0);
    }
    return size;
}

std::string memoryUsageText(AiMemoryTarget target, const std::vector<std::string>& entries) {
    const std::size_t size = memoryEntriesSize(entries);
    const std::size_t limit = memoryTargetLimit(target);
    // Computed in double so that integer division does not cut the share before rounding: 1234 of
    // a limit of 2000 is 61.7 and prints "62% — 1,234/2,000 chars".
    const auto percent = static_cast<std::size_t>(
        std::round(static_cast<double>(size) * 100.0 / static_cast<double>(limit)));
    return grouped(percent) + "% — " + grouped(size) + "/" + grouped(limit) + " chars";
}

}  // namespace kestrova::ai
