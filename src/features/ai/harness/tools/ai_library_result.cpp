/*
 * Builds the JSON object a note function hands to the model, writing optional entries only when
 * they hold something.
 */
#include "features/ai/harness/tools/ai_library_result.h"

namespace kestrova::ai {

Json AiLibraryResult::toJson() const {
    Json j = Json::object();
    j["ok"] = ok;
    if (code)
        j["code"] = *code;
    // Each failure built here is marked recoverable; a success omits the key.
    if (!ok)
        j["recoverable"] = true;
    j["result"] = result;
    if (!notes.empty())
        j["notes"] = notes;
    if (nextOffset)
        j["next_offset"] = *nextOffset;
    if (nextFromLine)
        j["next_from_line"] = *nextFromLine;
    return j;
}

Json recoverableToolError(const std::string& code, const std::string& message) {
    Json j = Json::object();
    j["ok"] = false;
    j["code"] = code;
    j["recoverable"] = true;
    j["result"] = message;
    return j;
}

}  // namespace kestrova::ai
