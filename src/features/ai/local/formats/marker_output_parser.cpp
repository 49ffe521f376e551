/*
 * Cuts streamed model text at markers and sorts the stretches between them by the sink of the
 * current state. Each piece is appended to pending_, process() takes markers off its front one by
 * one, and emit() routes the text before them. add() and close() hand out what was collected and
 * leave out_ empty, so a caller gets each result once.
 */
#include "features/ai/local/formats/marker_output_parser.h"

#include <algorithm>
#include <utility>

#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

struct Found {
    std::size_t at = std::string::npos;
    const std::string* marker = nullptr;
};

Found earliest(const std::string& text, const std::vector<std::string>& markers) {
    Found best;
    for (const std::string& marker : markers) {
        const std::size_t at = text.find(marker);
        if (at == std::string::npos) {
            continue;
        }
        // best.marker is set whenever at == best.at, because at is not npos here and best.at
        // starts as npos.
        if (at < best.at || (at == best.at && marker.size() > best.marker->size())) {
            best = {at, &marker};
        }
    }
    return best;
}

// Length of the longest end of `text` that is a proper beginning of some marker.
std::size_t partialMarker(const std::string& text, const std::vector<std::string>& markers) {
    std::size_t longest = 0;
    for (const std::string& marker : markers) {
        // A whole marker is left out, since earliest() would have found it. For "abc</th" and
        // "</think>" the limit is 7 and k falls to 4, where "</th" matches.
        const std::size_t limit = std::min(marker.size() - 1, text.size());
        for (std::size_t k = limit; k > longest; --k) {
            if (text.compare(text.size() - k, k, marker, 0, k) == 0) {
                longest = k;
                break;
            }
        }
    }
    return longest;
}

}  // namespace

void MarkerOutputParser::emit(std::string_view text) {
    switch (sink()) {
        case Sink::reasoning:
            out_.reasoning += text;
            return;
        case Sink::call:
            callText_ += text;
            return;
        case Sink::discard:
            return;
        case Sink::visible:
            break;
    }
    if (!visibleStarted_) {
        text = text::trimLeft(text);
        if (text.empty()) {
            return;
        }
        visibleStarted_ = true;
    }
    const std::string_view core = text::trimRight(text);
    if (core.empty()) {
        held_ += text;
        return;
    }
    out_.text += held_;
    out_.text += core;
    held_.assign(text.substr(core.size()));
}

void MarkerOutputParser::process(bool final) {
    while (true) {
        const Found found = earliest(pending_, markers());
        if (found.marker != nullptr) {
            // A copy, so it does not depend on what onMarker() changes. emit() must run before
            // onMarker(), since the text before the marker belongs to the sink of the old state.
            const std::string marker = *found.marker;
            const std::string before = pending_.substr(0, found.at);
            pending_.erase(0, found.at + marker.size());
            emit(before);
            onMarker(marker);
            continue;
        }
        // At the end nothing can complete a marker any more, so the whole tail is ordinary text.
        const std::size_t keep = final ? 0 : partialMarker(pending_, markers());
        const std::string decided = pending_.substr(0, pending_.size() - keep);
        pending_.erase(0, pending_.size() - keep);
        emit(decided);
        return;
    }
}

AiFilteredOutput MarkerOutputParser::add(const std::string& chunk) {
    pending_ += chunk;
    process(false);
    return std::exchange(out_, {});
}

AiFilteredOutput MarkerOutputParser::close() {
    process(true);
    held_.clear();
    if (sink() == Sink::call) {
        onCloseInCall();
    }
    return std::exchange(out_, {});
}

}  // namespace kestrova::ai
