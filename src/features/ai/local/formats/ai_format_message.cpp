/*
 * Joins two pieces of split model output into one by appending each field, leaving both inputs
 * unchanged.
 */
#include "features/ai/local/formats/ai_format_message.h"

namespace kestrova::ai {

AiFilteredOutput AiFilteredOutput::merge(const AiFilteredOutput& later) const {
    AiFilteredOutput merged = *this;
    merged.text += later.text;
    merged.reasoning += later.reasoning;
    merged.calls.insert(merged.calls.end(), later.calls.begin(), later.calls.end());
    return merged;
}

}  // namespace kestrova::ai
