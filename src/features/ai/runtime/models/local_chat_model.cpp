/*
 * Builds the model catalogue by joining a table of constant rows with the digests compiled into
 * the build and the download hub's address. Every lookup goes through localChatModelCatalog, which
 * makes a new list each time, so callers own what they get and may move entries out of it. Offered
 * models are the catalogue filtered by platform, while lookups by id search all of it. The two
 * size formatters at the end turn byte counts into text for the user.
 */
#include "features/ai/runtime/models/local_chat_model.h"

#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string_view>

#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

using R = LocalModelRuntime;
using E = AiRatingEvidence;

// The table fills this by position, so the field order here and the value order in each entry must
// change together. Neighbours of the same type, such as memoryBase and fileSize or the two
// ratings, would swap without a compile error.
struct Row {
    const char* id;
    const char* displayName;
    const char* family;
    R runtime;
    LocalChatFormatKind format;
    // Also the key into the build's digests, so it has to match the name in the digest file
    // exactly, or the model ends up without a checksum.
    const char* fileName;
    // Starts with a slash, since it is appended to a hub address whose trailing slashes have been
    // removed.
    const char* path;
    std::int64_t memoryBase;
    std::int64_t fileSize;
    int context;
    // Multiplied by the window size and added to memoryBase to estimate memory. For minicpm5-1b at
    // 65536 tokens: 1342177280 + 65536 * 32768 = 3489660928 bytes, or 3.25 GiB.
    std::int64_t kvPerToken;
    int maxOutput;
    double billions;
    bool thinkingOptional;
    std::optional<double> temperature;
    std::optional<double> nonThinkingTemperature;
    bool images;
    bool speculative;
    std::set<std::string> platforms;
    // Leaves x86_64 out of the accepted architectures, so decideCompatibility refuses the model on
    // such a machine.
    bool armOnly;
    AiModelRating rating;
    AiModelRating ratingWithoutThinking;
};

// The names are compared as exact strings with kThisPlatform and the profile's platform, so a new
// set must use the same spelling. These sets are constructed during static initialisation, so the
// catalogue must not be built from another source file's static initialiser.
const std::set<std::string> kAllPlatforms{"ios", "macos", "linux", "windows"};
const std::set<std::string> kApple{"ios", "macos"};
const std::set<std::string> kDesktop{"macos", "linux", "windows"};
const std::set<std::string> kMac{"macos"};
// Stands in the last column for rows that carry no separate rating without thinking, among them
// the K2 Horizon rows, where thinking cannot be turned off.
const AiModelRating kUnrated{};

AiModelRating rated(int score, E evidence, const char* date) {
    return {score, evidence, date};
}

std::vector<Row> rows() {
    using F = LocalChatFormatKind;
    // The order here is the order callers see. Each path names a fixed revision of its repository,
    // so file name, size and path belong to one exact upload and have to be updated together,
    // along with the line in the digest file. On linux the platform sets leave four rows on offer:
    // the two MiniCPM5 and the two K2 Horizon models.
    return {
        {"minicpm5-1b",
         "Orvel",
         "MiniCPM5",
         R::llamaCpp,
         F::miniCpm5,
         "MiniCPM5-1B-Q8_0.gguf",
         "/openbmb/MiniCPM5-1B-GGUF/resolve/3d55fac80935ae6456986ad2384b5cbcc4d6c948/"
         "MiniCPM5-1B-Q8_0.gguf",
         1342177280,
         1153529216,
         65536,
         32768,
         4096,
         1.0,
         true,
         0.9,
         0.7,
         false,
         false,
         kAllPlatforms,
         false,
         rated(9, E::estimated, "2026-10-08"),
         rated(7, E::derived, "2026-10-08")},
        {"minicpm5-2b",
         "Orvel Plus",
         "MiniCPM5",
         R::llamaCpp,
         F::miniCpm5,
         "MiniCPM5-2B-Q8_0.gguf",
         "/openbmb/MiniCPM5-2B-GGUF/resolve/2079a22f3beaa4e306449978533478fe0522f4b3/"
         "MiniCPM5-2B-Q8_0.gguf",
         2791728742,
         2679710688,
         65536,
         53248,
         4096,
         2.5,
         true,
         1.0,
         std::nullopt,
         false,
         false,
         kAllPlatforms,
         false,
         rated(12, E::estimated, "2026-10-08"),
         rated(10, E::derived, "2026-10-08")},
        {"gemma-4-e2b",
         "Gemma 4 E2B",
         nullptr,
         R::liteRt,
         F::none,
         "gemma-4-E2B-it.litertlm",
         "/litert-community/gemma-4-E2B-it-litert-lm/resolve/"
         "b3ca0d2f076785a8f4b2219ddbd2bdb99954eae1/gemma-4-E2B-it.litertlm",
         1342177280,
         2588147712,
         32768,
         65536,
         2048,
         2.0,
         true,
         std::nullopt,
         std::nullopt,
         true,
         true,
         kApple,
         true,
         rated(8, E::supported, "2026-10-05"),
         rated(6, E::supported, "2026-10-05")},
        {"gemma-4-e4b",
         "Gemma 4 E4B",
         nullptr,
         R::liteRt,
         F::none,
         "gemma-4-E4B-it.litertlm",
         "/litert-community/gemma-4-E4B-it-litert-lm/resolve/"
         "2eee7ac325f20eb8c9ac1d0e972f7c84663062da/gemma-4-E4B-it.litertlm",
         2684354560,
         3659530240,
         32768,
         57344,
         4096,
         4.0,
         true,
         std::nullopt,
         std::nullopt,
         true,
         true,
         kApple,
         true,
         rated(9, E::supported, "2026-10-05"),
         rated(7, E::supported, "2026-10-05")},
        {"k2-horizon-3.7b",
         "K2 Horizon 3.7B",
         nullptr,
         R::llamaCpp,
         F::k2Horizon,
         "K2-Horizon-4B-Q8_0.gguf",
         "/IFM/K2-Horizon-3.7B-GGUF/resolve/1751cb49e31823f4401fc1d195db8a2c61a79783/"
         "K2-Horizon-4B-Q8_0.gguf",
         6442450944,
         5386404224,
         65536,
         147456,
         8192,
         3.7,
         false,
         1.0,
         std::nullopt,
         false,
         false,
         kDesktop,
         false,
         rated(16, E::estimated, "2026-10-13"),
         kUnrated},
        {"k2-horizon-7b",
         "K2 Horizon 7B",
         nullptr,
         R::llamaCpp,
         F::k2Horizon,
         "K2-Horizon-7B-Q8_0.gguf",
         "/IFM/K2-Horizon-7B-GGUF/resolve/9fb01f7b397994455262f4b8256e4e00e4949ea9/"
         "K2-Horizon-7B-Q8_0.gguf",
         10737418240,
         9573964160,
         65536,
         147456,
         8192,
         7.0,
         false,
         1.0,
         std::nullopt,
         false,
         false,
         kDesktop,
         false,
         rated(21, E::supported, "2026-10-14"),
         kUnrated},
        {"gemma-4-12b",
         "Gemma 4 12B",
         nullptr,
         R::liteRt,
         F::none,
         "gemma-4-12B-it.litertlm",
         "/litert-community/gemma-4-12B-it-litert-lm/resolve/"
         "7a0b1ce0ea821bcd01c5f72af84155e02191152f/gemma-4-12B-it.litertlm",
         8589934592,
         6883278368,
         65536,
         32768,
         6144,
         12.0,
         true,
         std::nullopt,
         std::nullopt,
         true,
         true,
         kMac,
         true,
         rated(14, E::supported, "2026-10-05"),
         rated(9, E::supported, "2026-10-05")},
        {"gemma-4-26b-a4b",
         "Gemma 4 26B A4B",
         nullptr,
         R::liteRt,
         F::none,
         "gemma-4-26B-A4B-it-gpu.litertlm",
         "/litert-community/gemma-4-26B-A4B-it-litert-lm/resolve/"
         "a6268756268ac3eab06333eb28f279cff56e9ea6/gemma-4-26B-A4B-it-gpu.litertlm",
         16642998272,
         15786524672,
         65536,
         24576,
         6144,
         26.0,
         true,
         std::nullopt,
         std::nullopt,
         false,
         false,
         kMac,
         true,
         rated(17, E::estimated, "2026-10-05"),
         kUnrated},
        {"gemma-4-31b",
         "Gemma 4 31B",
         nullptr,
         R::liteRt,
         F::none,
         "gemma-4-31B-it-gpu.litertlm",
         "/litert-community/gemma-4-31B-it-litert-lm/resolve/"
         "99617231e240b1cfa37cfa794f8dc6fe7fde6be2/gemma-4-31B-it-gpu.litertlm",
         20401094656,
         19217989632,
         65536,
         81920,
         6144,
         31.0,
         true,
         std::nullopt,
         std::nullopt,
         false,
         false,
         kMac,
         true,
         rated(15, E::supported, "2026-10-05"),
         kUnrated},
    };
}

// "<digest>  <file>" lines joined with "|", from the build's digest file.
std::map<std::string, std::string> publishedDigests() {
    std::map<std::string, std::string> digests;
    std::string_view all = KESTROVA_MODEL_DIGESTS;
    while (!all.empty()) {
        const auto end = all.find('|');
        // Without a further "|", end is npos and substr takes all the remaining text, so the last
        // line needs no separator after it.
        const std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view{} : all.substr(end + 1);
        const auto gap = line.find("  ");
        // A SHA-256 digest is 64 hex characters, so the two spaces must begin at index 64 and the
        // file name at 66. Lines of another shape, empty ones included, are skipped without an
        // error.
        if (gap == 64) {
            // emplace keeps the existing entry, so the first line wins when a file name appears
            // twice.
            digests.emplace(std::string(line.substr(gap + 2)), std::string(line.substr(0, 64)));
        }
    }
    return digests;
}

}  // namespace

std::optional<std::string> publishedModelDigest(const std::string& fileName) {
    const auto digests = publishedDigests();
    const auto found = digests.find(fileName);
    if (found == digests.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string modelHubUrl() {
    const char* overrideUrl = std::getenv("KESTROVA_MODEL_HUB_URL");
    // A variable that is set but empty counts as unset.
    std::string url = overrideUrl && *overrideUrl ? overrideUrl : KESTROVA_DEFAULT_MODEL_HUB_URL;
    // Removes all trailing slashes, so an address ending in "//" still joins a row's path with a
    // single slash.
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

std::vector<LocalChatModel> localChatModelCatalog() {
    const auto digests = publishedDigests();
    const std::string hub = modelHubUrl();
    std::vector<LocalChatModel> catalog;
    for (const Row& row : rows()) {
        LocalChatModel model;
        model.id = row.id;
        model.displayName = row.displayName;
        // Assigning a null pointer to a string is undefined, so rows without a family leave the
        // optional empty.
        if (row.family) {
            model.family = row.family;
        }
        model.fileName = row.fileName;
        model.downloadUrl = hub + row.path;
        model.memoryBaseBytes = row.memoryBase;
        model.fileSizeBytes = row.fileSize;
        // The default window and the upper limit both come from the row's one context value.
        model.contextTokens = row.context;
        model.maxContextTokens = row.context;
        model.kvCacheBytesPerToken = row.kvPerToken;
        model.maxOutputTokens = row.maxOutput;
        // The runtime alone decides both model type and file type: llama.cpp rows become general
        // GGUF models, and LiteRT rows become Gemma 4 models in the LiteRT-LM format. A row for
        // another kind of model would need its own columns.
        const bool gguf = row.runtime == R::llamaCpp;
        model.modelType = gguf ? LocalModelType::general : LocalModelType::gemma4;
        model.fileType = gguf ? LocalModelFileType::gguf : LocalModelFileType::liteRtLm;
        // A file without a published digest keeps an empty sha256 and still enters the catalogue.
        if (const auto it = digests.find(row.fileName); it != digests.end()) {
            model.sha256 = it->second;
        }
        model.speculativeDecoding = row.speculative;
        model.runtime = row.runtime;
        model.chatFormat = row.format;
        model.supportsThinking = true;
        model.thinkingOptional = row.thinkingOptional;
        model.temperature = row.temperature;
        model.nonThinkingTemperature = row.nonThinkingTemperature;
        model.supportsTools = true;
        model.supportsImages = row.images;
        model.platforms = row.platforms;
        // Both names of the 64-bit ARM architecture are listed because platforms report it
        // differently and the comparison is by exact string.
        model.architectures = row.armOnly ? std::set<std::string>{"arm64", "aarch64"}
                                          : std::set<std::string>{"arm64", "aarch64", "x86_64"};
        model.rating = row.rating;
        model.ratingWithoutThinking = row.ratingWithoutThinking;
        model.parameterBillions = row.billions;
        catalog.push_back(std::move(model));
    }
    return catalog;
}

std::vector<LocalChatModel> offeredLocalChatModels() {
    std::vector<LocalChatModel> offered;
    for (auto& model : localChatModelCatalog()) {
        if (model.platforms.contains(kThisPlatform)) {
            // The loop keeps the temporary catalogue alive until it ends, so entries can be moved
            // out instead of copied.
            offered.push_back(std::move(model));
        }
    }
    return offered;
}

LocalChatModel defaultLocalChatModel() {
    // Dereferenced without a check, so kDefaultLocalChatModelId must always name a row of the
    // table; renaming that row without the constant would read an empty optional. The search
    // covers the whole catalogue, so the default need not be among the models offered on this
    // platform.
    return *localChatModelForId(kDefaultLocalChatModelId);
}

std::optional<LocalChatModel> localChatModelForId(const std::optional<std::string>& id) {
    if (!id) {
        return std::nullopt;
    }
    // Only the ends are trimmed; the comparison is exact, so " minicpm5-1b " is found and
    // "MiniCPM5-1b" is not.
    const std::string wanted = trimmedText(*id);
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (auto& model : localChatModelCatalog()) {
        if (model.id == wanted) {
            // The loop variable is a reference, so without the move the whole entry would be
            // copied into the result.
            return std::move(model);
        }
    }
    return std::nullopt;
}

// Never fails on a stale or mistyped id. Callers that must tell an unknown id from the default use
// localChatModelForId.
LocalChatModel chatModelForId(const std::optional<std::string>& id) {
    auto found = localChatModelForId(id);
    return found ? std::move(*found) : defaultLocalChatModel();
}

std::string formatModelBytes(std::int64_t bytes) {
    // Units are powers of 1024 despite the GB and MB labels. 1073741824 bytes give "1.00 GB",
    // while one byte less falls to the other branch and rounds to "1024 MB".
    if (bytes > 1073741823) {
        return fmt::format("{:.2f} GB", static_cast<double>(bytes) / 1073741824.0);
    }
    return fmt::format("{:.0f} MB", static_cast<double>(bytes) / 1048576.0);
}

std::string formatDownloadedBytes(std::int64_t bytes) {
    // Rounds kilobytes up, so a download that has begun never shows zero: 1 byte gives (1 + 1023)
    // / 1024 = 1 KB, 1500 bytes give 2 KB, and 0 stays "0 KB".
    return bytes >= 1048576 ? formatModelBytes(bytes)
                            : std::to_string((bytes + 1023) / 1024) + " KB";
}

}  // namespace kestrova::ai
