#include "features/ai/harness/common/ai_memory_access.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

AiMemoryAccess memoryAccessFor(SensitiveSide side, bool sensitiveNotesShown) {
    using T = AiMemoryTarget;
    if (side == SensitiveSide::normal)
        return {{T::memory, T::user}, {T::memory, T::user}};
    // A sensitive chat never writes ordinary memory, and writes nothing while hidden.
    if (sensitiveNotesShown)
        return {{T::memory, T::user, T::sensitive}, {T::sensitive}};
    return {{T::memory, T::user}, {}};
}

std::string clipForTitlePrompt(std::string_view text) {
    const std::string trimmed(text::jsTrim(text));
    if (text::utf16Length(trimmed) <= 1200)
        return trimmed;
    return text::utf16Substring(trimmed, 0, 1200) + "…";
}

}  // namespace kestrova::ai
