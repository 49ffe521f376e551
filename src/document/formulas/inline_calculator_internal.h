#pragma once
// What the inline calculator's own files share and nobody else uses: compiled patterns and
// small text helpers.

#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::calculator {

// A compiled pattern, built once; matching works on valid UTF-8 only (inputs are sanitised).
class Pattern {
  public:
    explicit Pattern(const char* pattern, bool caseless = false)
        : regex_(g_regex_new(pattern,
                             static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE |
                                                             (caseless ? G_REGEX_CASELESS : 0)),
                             static_cast<GRegexMatchFlags>(0), nullptr),
                 &g_regex_unref) {}

    // Groups 0..n of a match, or none.
    std::optional<std::vector<std::string>> match(std::string_view text) const {
        const std::string s(text);
        GMatchInfo* raw = nullptr;
        const bool found =
            g_regex_match(regex_.get(), s.c_str(), static_cast<GRegexMatchFlags>(0), &raw);
        const std::unique_ptr<GMatchInfo, decltype(&g_match_info_free)> info(raw,
                                                                             &g_match_info_free);
        if (!found) {
            return std::nullopt;
        }
        std::vector<std::string> groups;
        for (int i = 0; i < g_match_info_get_match_count(info.get()); ++i) {
            gchar* g = g_match_info_fetch(info.get(), i);
            groups.emplace_back(g ? g : "");
            g_free(g);
        }
        return groups;
    }

    // Where group `group` of a match ends, in bytes, or none.
    std::optional<std::size_t> groupEnd(std::string_view text, int group) const {
        const std::string s(text);
        GMatchInfo* raw = nullptr;
        const bool found =
            g_regex_match(regex_.get(), s.c_str(), static_cast<GRegexMatchFlags>(0), &raw);
        const std::unique_ptr<GMatchInfo, decltype(&g_match_info_free)> info(raw,
                                                                             &g_match_info_free);
        gint begin = -1;
        gint end = -1;
        if (!found || !g_match_info_fetch_pos(info.get(), group, &begin, &end) || end < 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(end);
    }

  private:
    std::unique_ptr<GRegex, decltype(&g_regex_unref)> regex_;
};

inline std::string lowerAscii(std::string s) {
    for (char& c : s) {
        c = g_ascii_tolower(c);
    }
    return s;
}

// Whether a conversion target names inches (their answers keep three decimals).
bool isInchUnit(std::string_view target);

}  // namespace kestrova::calculator
