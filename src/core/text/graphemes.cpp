#include "core/text/graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace kestrova::search {
namespace {

struct UTextCloser {
    void operator()(UText* t) const noexcept { utext_close(t); }
};

// Runs fn(start, end) over cluster byte ranges. ASCII text without CR splits per byte (a CR LF
// pair is the only multi-byte ASCII cluster), which keeps the common case off ICU.
template <typename Fn>
void forEachCluster(std::string_view text, Fn&& fn) {
    bool simple = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            simple = false;
            break;
        }
    }
    if (simple) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            fn(i, i + 1);
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> ut(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            fn(i, i + 1);
        }
        return;
    }
    it->setText(ut.get(), status);
    std::int32_t start = it->first();
    for (std::int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        fn(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        start = end;
    }
}

}  // namespace

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    forEachCluster(text,
                   [&](std::size_t a, std::size_t b) { out.emplace_back(text.substr(a, b - a)); });
    return out;
}

std::size_t firstGraphemeSize(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // Enough context for any cluster that matters here.
    const std::string_view head = text.substr(0, std::min<std::size_t>(text.size(), 64));
    std::size_t size = 0;
    forEachCluster(head, [&](std::size_t a, std::size_t b) {
        if (a == 0) {
            size = b;
        }
    });
    return size == 0 ? head.size() : size;
}

}  // namespace kestrova::search
