/*
 * Maps the case of UTF-8 text by one of two routes: pure ASCII is changed byte by byte, anything
 * else goes through ICU. The three public mappings differ only in the ICU function they hand to
 * mapWithIcu, and the comparisons fold both sides before looking at bytes. The ASCII route must
 * give what ICU would, since a comparison may take a different route for each side.
 */
#include "core/text/case.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/text/utf.h"

namespace kestrova::text {
namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};
using CaseMapPtr = std::unique_ptr<UCaseMap, CaseMapCloser>;

// One root-locale map shared by all threads: the utf8 functions only read it.
const UCaseMap* rootCaseMap() {
    // Opened on the first use and kept. If opening throws, the static stays uninitialised and the
    // next call tries again.
    static const CaseMapPtr map = [] {
        UErrorCode status = U_ZERO_ERROR;
        CaseMapPtr m(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
        if (U_FAILURE(status) || !m) {
            throw std::runtime_error(std::string("ICU case map unavailable: ") +
                                     u_errorName(status));
        }
        return m;
    }();
    return map.get();
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

using MapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string mapWithIcu(std::string_view input, MapFunction fn) {
    // ICU copies ill-formed bytes through; make them U+FFFD first so the result is UTF-8.
    std::string cleaned;
    // The view is pointed at the repaired copy, so that string is declared outside this block to
    // outlive the ICU calls.
    if (!isValidUtf8(input)) {
        cleaned = toWellFormedUtf8(input);
        input = cleaned;
    }
    // ICU counts in int32_t. A third of its maximum leaves room for the buffer of one and a half
    // times the input plus 16.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 3)) {
        throw std::length_error("text too long for case mapping");
    }
    const auto srcLength = static_cast<int32_t>(input.size());
    std::string out(input.size() + input.size() / 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = fn(rootCaseMap(), out.data(), static_cast<int32_t>(out.size()),
                             input.data(), srcLength, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU reports the full length needed, so the second attempt fits; the
            // extra byte is for the terminating NUL.
            out.assign(static_cast<std::size_t>(n) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("case mapping failed: ") + u_errorName(status));
        }
        // n leaves out the terminator, so this cuts the text to its exact length.
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    throw std::runtime_error("case mapping failed: result kept growing");
}

std::string asciiMap(std::string_view text, bool upper) {
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!upper && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

std::string toLower(std::string_view text) {
    return isAscii(text) ? asciiMap(text, false) : mapWithIcu(text, ucasemap_utf8ToLower);
}

std::string toUpper(std::string_view text) {
    return isAscii(text) ? asciiMap(text, true) : mapWithIcu(text, ucasemap_utf8ToUpper);
}

std::string foldCase(std::string_view text) {
    // For ASCII, default folding is the same as lower-casing.
    return isAscii(text) ? asciiMap(text, false) : mapWithIcu(text, ucasemap_utf8FoldCase);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Lengths cannot rule out a match beforehand: the Kelvin sign takes three bytes and folds to
    // the single byte "k".
    return foldCase(a) == foldCase(b);
}

bool containsIgnoreCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
}

}  // namespace kestrova::text
