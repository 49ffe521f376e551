// Small pure helpers that the cloud sync import and the media download share when they read
// another device's row: lenient readers of payload values (any JSON kind may arrive), file
// extension normalisation, the newest-wins and own-device tests that recognise an echo of this
// device's own write, and the folder-cycle test of the parent re-link pass. None of them fails:
// an unexpected value gives the fallback or null.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/time/date_time.h"
#include "db/gen/media_assets.h"
#include "db/gen/rivers.h"
#include "db/query/sql_value.h"

namespace kestrova::db {

// A finite number, or a text holding one (surrounding white space ignored); else `fallback`.
double readFiniteDouble(const Json& value, double fallback);

// An integer as is, a real rounded half away from zero, a text that parses as an integer;
// anything else (and a real outside the 64-bit range) gives `fallback`.
std::int64_t readInt(const Json& value, std::int64_t fallback);

// Like readInt, but a real is cut toward zero and every miss gives null.
std::optional<std::int64_t> readNullableInt(const Json& value);

// The bytes of a non-empty Base64 text; null for any other value and for text that does not
// decode.
std::optional<Blob> bytesFromPayload(const Json& value);

// Trimmed, lower-cased, then only a-z and 0-9 kept (".JPG " gives "jpg"); null when nothing
// is left.
std::optional<std::string> normalizeFileExtension(const std::optional<std::string>& extension);

// The extension a MIME type is usually stored under, or null (owned by the media subsystem).
using MimeExtensionLookup =
    std::function<std::optional<std::string>(const std::optional<std::string>& mimeType)>;

// The extension under which a downloaded attachment is stored: the row's own normalised
// extension, else the one its MIME type suggests, else null.
std::optional<std::string> fileExtensionForAsset(const MediaAsset& asset,
                                                 const MimeExtensionLookup& extensionForMime);

// True when the incoming version is an older (or the same) state than the local one: the higher
// version wins; at equal versions the later update time wins; a tie is "not newer".
bool isIncomingNotNewer(const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                        const DateTime& localUpdatedAt, std::int64_t localVersion);

// True when the trimmed device id is not empty and equals this device's id exactly.
bool isOwnDeviceId(const std::optional<std::string>& deviceId, std::string_view currentDeviceId);

// Whether making `candidateParentId` the parent of `folderId` would make the folder its own
// ancestor. Walks up from the candidate through `foldersById`; stops (false) at a top-level
// folder, an unknown id, or a loop that does not pass through the folder.
bool wouldCreateRiverCycle(std::optional<std::int64_t> candidateParentId, std::int64_t folderId,
                           const std::unordered_map<std::int64_t, River>& foldersById);

// A decimal integer with optional sign (or "0x" hexadecimal), surrounding white space allowed;
// null when the text is anything else or does not fit in 64 bits.
std::optional<std::int64_t> parseIntegerText(std::string_view text);

}  // namespace kestrova::db
