#include <cmath>

#include "core/text/utf.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"

namespace kestrova::retrieval {

int EstimatedTokenBudget::estimate(std::string_view text) {
    double sum = 0.0;
    std::size_t run = 0;
    auto close = [&] {
        if (run > 0) {
            sum += run <= 6 ? 1.0 : 1.0 + std::ceil(static_cast<double>(run - 6) / 2.8);
            run = 0;
        }
    };
    for (const auto cp : text::CodePoints(text)) {
        const char32_t c = cp.codePoint;
        if (c >= '0' && c <= '9') {
            close();
            sum += 1;
        } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            close();
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128) {
            ++run;
        } else {
            close();
            sum += 2;
        }
    }
    close();
    return static_cast<int>(sum);
}

std::string prefixedText(std::string_view prefix, std::string_view text) {
    if (prefix.empty()) {
        return std::string(text);
    }
    std::string out(prefix);
    out += "\n\n";
    out += text;
    return out;
}

std::string AiChunk::embeddingText() const {
    return prefixedText(prefix, text);
}

std::string AiChunk::headingPathText() const {
    std::string out;
    for (std::size_t i = 0; i < headingPath.size(); ++i) {
        if (i > 0) {
            out += " \xE2\x80\xBA ";
        }
        out += headingPath[i];
    }
    return out;
}

}  // namespace kestrova::retrieval
