#include "utils/date_time_input.h"

#include "core/text/regex.h"

namespace kestrova::utils {

std::optional<TypedTimeParts> matchTypedTime(std::string_view entry) {
    // Written for ASCII digits and a "$" that only matches at the very end of the entry.
    static const text::Regex pattern(R"(^(\d{1,2})(?:[:.]?(\d{2}))?\s*([ap]m?)?$)",
                                     {.syntax = text::RegexSyntax::EcmaScript});
    const std::optional<text::RegexMatch> m = pattern.search(entry);
    if (!m) {
        return std::nullopt;
    }
    TypedTimeParts parts;
    for (char c : m->group(1)) {
        parts.hour = parts.hour * 10 + (c - '0');
    }
    if (m->matched(2)) {
        parts.minutes = std::string(m->group(2));
    }
    if (m->matched(3)) {
        parts.marker = std::string(m->group(3));
    }
    return parts;
}

}  // namespace kestrova::utils
