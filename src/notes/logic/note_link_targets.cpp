// Reading link targets out of note bodies, and the tolerant decoders that reading relies on.
#include <set>

#include "core/json/json_reader.h"
#include "core/text/percent.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "notes/logic/note_links.h"

namespace kestrova::notes {

std::string decodeComponentOrSelf(std::string_view text) {
    auto decoded = text::percentDecode(text);
    return decoded ? std::move(*decoded) : std::string(text);
}

std::optional<nlohmann::ordered_json> tryDecodeJson(std::string_view text) {
    auto decoded = readJsonOrDiscarded<nlohmann::ordered_json>(text);
    if (decoded.is_discarded() || decoded.is_null()) {
        return std::nullopt;
    }
    return decoded;
}

std::vector<std::string> noteLinkTargetsOf(
    const std::vector<std::optional<std::string_view>>& texts) {
    // The address alternative stops at what ends a link inside markdown or a JSON text value.
    static const text::Regex link(
        R"(\[\[[^\[\]]*?\|([^\[\]]+?)\]\]|kestrova:\/\/thought\/([^\s)\]"\\]+))");
    std::vector<std::string> targets;
    std::set<std::string> seen;
    for (const auto& t : texts) {
        if (!t || t->empty()) {
            continue;
        }
        for (const text::RegexMatch& m : link.findAll(*t)) {
            const std::string candidate =
                m.matched(1) ? std::string(m.group(1)) : decodeComponentOrSelf(m.group(2));
            std::string trimmed(text::trim(candidate));
            if (!trimmed.empty() && seen.insert(trimmed).second) {
                targets.push_back(std::move(trimmed));
            }
        }
    }
    return targets;
}

}  // namespace kestrova::notes
