// The result of every note function: ok or a failure code, the text for the model, the notes
// it is about (as note maps) and where a listing or a read continues.
#pragma once

#include <optional>
#include <string>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

struct AiLibraryResult {
    bool ok = true;
    std::optional<std::string> code;
    std::string result;
    Json notes = Json::array();
    std::optional<int> nextOffset;
    std::optional<int> nextFromLine;

    static AiLibraryResult failure(std::string code, std::string message) {
        AiLibraryResult r;
        r.ok = false;
        r.code = std::move(code);
        r.result = std::move(message);
        return r;
    }
    // {"ok", "code"?, "recoverable"?, "result", "notes"?, "next_offset"?, "next_from_line"?}
    Json toJson() const;
};

// {"ok": false, "code", "recoverable": true, "result": message}.
Json recoverableToolError(const std::string& code, const std::string& message);

}  // namespace kestrova::ai
