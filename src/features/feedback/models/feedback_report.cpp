/*
 * Builds the mail's texts from the report's fields, computing them anew on each call. The subject
 * comes from the first line of the problem or idea, clipped by user-perceived characters, and the
 * body is a list of sections joined by blank lines. The preview and the mailto: link both use
 * these two results, so they show the same words; only the link changes line ends and
 * percent-encodes.
 */
#include "features/feedback/models/feedback_report.h"

#include <unicode/ubrk.h>

#include <memory>
#include <vector>

#include "core/text/percent.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::feedback {
namespace {

constexpr std::size_t kMaxSubjectCharacters = 60;

// The first `max` user-perceived characters, so an emoji or a combining sequence is never cut;
// nullopt when the text is not longer than that.
std::optional<std::string> firstGraphemes(const std::string& line, std::size_t max) {
    const std::u16string units = text::toUtf16(line);
    UErrorCode status = U_ZERO_ERROR;
    // The iterator refers to the text in `units` without copying it, so `units` must be declared
    // first and stay unchanged while the iterator lives.
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> it(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()),
                  static_cast<int32_t>(units.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status) || !it) {
        // Without ICU's rules, code units are the safest count (the clip keeps pairs whole).
        if (units.size() <= max) {
            return std::nullopt;
        }
        return text::utf16Substring(line, 0, max);
    }
    std::size_t count = 0;
    int32_t boundary = ubrk_first(it.get());
    int32_t cut = 0;
    while ((boundary = ubrk_next(it.get())) != UBRK_DONE) {
        // The cut is noted at character `max` but used only once another follows. With max 60, a
        // text of 60 characters runs to the end and returns nullopt, while one of 61 returns the
        // first 60. Boundaries count UTF-16 units, so the cut is made in `units`, not in `line`.
        ++count;
        if (count == max) {
            cut = boundary;
        } else if (count > max) {
            return text::fromUtf16(
                std::u16string_view(units).substr(0, static_cast<std::size_t>(cut)));
        }
    }
    return std::nullopt;
}

std::string labelled(const char* label, const std::string& value) {
    // A blank field gives an empty string, label included, which body() then skips.
    const std::string_view trimmed = text::trim(value);
    return trimmed.empty() ? std::string() : std::string(label) + ":\n" + std::string(trimmed);
}

std::string toCrlf(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Dropping this "\r" keeps an existing "\r\n" from becoming "\r\r\n". A "\r" with no "\n"
        // after it is copied as it is.
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            continue;  // the "\n" that follows adds the pair
        }
        if (in[i] == '\n') {
            out += "\r\n";
        } else {
            out += in[i];
        }
    }
    return out;
}

}  // namespace

const char* frequencyLabel(ProblemFrequency frequency) {
    switch (frequency) {
        case ProblemFrequency::EveryTime:
            return "Every time";
        case ProblemFrequency::Sometimes:
            return "Sometimes";
        case ProblemFrequency::Once:
            return "Once";
    }
    return "";
}

std::string FeedbackReport::subject() const {
    const bool problem = kind == FeedbackKind::Problem;
    const std::string prefix = problem ? "Kestrova problem" : "Kestrova idea";
    const std::string fallback = problem ? "Kestrova problem report" : "Kestrova idea";
    const std::string_view source = text::trim(problem ? whatHappened : idea);
    // The source is trimmed before its first line is taken, so leading blank lines cannot empty
    // the subject: "\n\nMap is blank\nSince today" gives "Map is blank".
    std::string line(text::trim(source.substr(0, std::min(source.find('\n'), source.size()))));
    if (line.empty()) {
        return fallback;
    }
    if (auto cut = firstGraphemes(line, kMaxSubjectCharacters)) {
        // A blank left at the cut is removed before the ellipsis, which comes on top of the 60
        // characters.
        line = std::string(text::trimRight(*cut)) + "\u2026";
    }
    return prefix + ": " + line;
}

std::string FeedbackReport::body() const {
    std::vector<std::string> sections;
    if (kind == FeedbackKind::Problem) {
        sections.push_back(labelled("What happened", whatHappened));
        sections.push_back(labelled("What I expected", expected));
        sections.push_back(labelled("Steps", steps));
        if (frequency) {
            sections.push_back(std::string("How often: ") + frequencyLabel(*frequency));
        }
    } else {
        sections.emplace_back(text::trim(idea));
    }
    if (deviceDetails) {
        std::string block = "Device details";
        for (const auto& line : deviceDetails->lines()) {
            block += "\n" + line;
        }
        sections.push_back(std::move(block));
    }
    if (errorLog) {
        sections.push_back(errorLog->header() + "\n" + errorLog->text);
    }
    std::string out;
    for (const auto& section : sections) {
        if (section.empty()) {
            continue;
        }
        // The separator goes in only between sections that have text, so skipped ones leave no
        // extra gap.
        if (!out.empty()) {
            out += "\n\n";
        }
        out += section;
    }
    return out;
}

std::string FeedbackReport::previewText() const {
    std::string out = std::string("To: ") + kSupportEmail + "\nSubject: " + subject();
    const std::string text = body();
    if (!text.empty()) {
        out += "\n\n" + text;
    }
    return out;
}

std::string FeedbackReport::mailtoUri() const {
    // Line ends are converted first because toCrlf looks for raw "\n" characters, which encoding
    // replaces. Encoding also keeps a typed "&" from starting a new parameter.
    return std::string("mailto:") + kSupportEmail +
           "?subject=" + text::percentEncodeComponent(toCrlf(subject())) +
           "&body=" + text::percentEncodeComponent(toCrlf(body()));
}

}  // namespace kestrova::feedback
