#include "db/tables/row_import_helpers.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "core/text/base64.h"
#include "core/text/case.h"
#include "core/text/number_text.h"
#include "core/text/whitespace.h"

namespace kestrova::db {
namespace {

// 2^63: the first double outside the signed 64-bit range.
constexpr double kInt64Limit = 9223372036854775808.0;

bool fitsInt64(double value) {
    return std::isfinite(value) && value < kInt64Limit && value >= -kInt64Limit;
}

// An integer JSON value, when it fits in 64 bits.
std::optional<std::int64_t> jsonInteger(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> parseIntegerText(std::string_view text) {
    std::string_view s = text::trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    // Parsed as unsigned so that INT64_MIN, whose magnitude has no positive twin, still fits.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    constexpr auto kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > kMaxPositive + 1) {
            return std::nullopt;
        }
        return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

double readFiniteDouble(const Json& value, double fallback) {
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? d : fallback;
    }
    if (value.is_string()) {
        const auto parsed = text::parseNumber(value.get_ref<const std::string&>());
        if (parsed && std::isfinite(*parsed)) {
            return *parsed;
        }
    }
    return fallback;
}

std::int64_t readInt(const Json& value, std::int64_t fallback) {
    if (value.is_number_integer()) {
        return jsonInteger(value).value_or(fallback);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // llround rounds halves away from zero.
        return fitsInt64(d) ? static_cast<std::int64_t>(std::llround(d)) : fallback;
    }
    if (value.is_string()) {
        return parseIntegerText(value.get_ref<const std::string&>()).value_or(fallback);
    }
    return fallback;
}

std::optional<std::int64_t> readNullableInt(const Json& value) {
    if (value.is_number_integer()) {
        return jsonInteger(value);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!fitsInt64(d)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (value.is_string()) {
        return parseIntegerText(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<Blob> bytesFromPayload(const Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    text::Base64DecodeOptions options;
    options.paddingOptional = true;
    return text::base64Decode(value.get_ref<const std::string&>(), options);
}

std::optional<std::string> normalizeFileExtension(const std::optional<std::string>& extension) {
    if (!extension) {
        return std::nullopt;
    }
    const std::string lowered = text::toLower(text::trim(*extension));
    std::string out;
    out.reserve(lowered.size());
    for (const char c : lowered) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
        }
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> fileExtensionForAsset(const MediaAsset& asset,
                                                 const MimeExtensionLookup& extensionForMime) {
    if (auto own = normalizeFileExtension(asset.fileExtension)) {
        return own;
    }
    if (extensionForMime) {
        return extensionForMime(asset.mimeType);
    }
    return std::nullopt;
}

bool isIncomingNotNewer(const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                        const DateTime& localUpdatedAt, std::int64_t localVersion) {
    if (incomingVersion != localVersion) {
        return incomingVersion < localVersion;
    }
    return !incomingUpdatedAt.isAfter(localUpdatedAt);
}

bool isOwnDeviceId(const std::optional<std::string>& deviceId, std::string_view currentDeviceId) {
    if (!deviceId) {
        return false;
    }
    const std::string_view trimmed = text::trim(*deviceId);
    return !trimmed.empty() && trimmed == currentDeviceId;
}

bool wouldCreateRiverCycle(std::optional<std::int64_t> candidateParentId, std::int64_t folderId,
                           const std::unordered_map<std::int64_t, River>& foldersById) {
    if (!candidateParentId) {
        return false;
    }
    if (*candidateParentId == folderId) {
        return true;
    }
    std::unordered_set<std::int64_t> visited;
    std::optional<std::int64_t> current = candidateParentId;
    while (current) {
        if (!visited.insert(*current).second) {
            return false;
        }
        if (*current == folderId) {
            return true;
        }
        const auto it = foldersById.find(*current);
        if (it == foldersById.end()) {
            return false;
        }
        current = it->second.parentRiverId;
    }
    return false;
}

}  // namespace kestrova::db
