// What a chat message carries besides its text: images the user added and note drafts the
// assistant wrote, with the JSON form of the message's attachments column and the helpers that
// turn them into model input.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

enum class AiIngestedAttachmentKind { image, thoughtDraft };

struct AiIngestedAttachment {
    std::string id;
    std::string label;
    std::string content;
    AiIngestedAttachmentKind kind = AiIngestedAttachmentKind::image;
    std::optional<std::string> mimeType;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::int64_t> riverId;
    std::optional<std::int64_t> savedThoughtId;
    bool dismissed = false;

    bool hasImageBytes() const {
        return kind == AiIngestedAttachmentKind::image && bytes && !bytes->empty();
    }
    AiIngestedAttachment copyWith(std::optional<bool> dismissed,
                                  std::optional<std::int64_t> savedThoughtId) const;
    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument for a value of the wrong type under a key.
    static AiIngestedAttachment fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const AiIngestedAttachment&, const AiIngestedAttachment&) = default;
};

// A message's attachments column as read: the attachments that decode, and every element that
// does not, kept as it was so writing the column back never loses it.
struct AiAttachmentColumn {
    std::vector<AiIngestedAttachment> attachments;
    std::vector<nlohmann::ordered_json> undecoded;
};

std::string encodeAttachmentList(const std::vector<AiIngestedAttachment>& attachments,
                                 const std::vector<nlohmann::ordered_json>& undecoded = {});
AiAttachmentColumn decodeAttachmentColumn(const std::optional<std::string>& text);
inline std::vector<AiIngestedAttachment> decodeAttachmentList(
    const std::optional<std::string>& text) {
    return decodeAttachmentColumn(text).attachments;
}

std::vector<LocalAiImageInput> attachmentImageInputs(
    const std::vector<AiIngestedAttachment>& attachments);
// "Attached local context:" and each attachment with content, capped at 16,000 characters.
std::string attachmentContextText(const std::vector<AiIngestedAttachment>& attachments);
// At most `limit` UTF-16 units unchanged; longer: that many, trailing white space off, then "…".
std::string capToolText(const std::string& text, std::size_t limit = 16000);
// The image type of the leading bytes, or none.
std::optional<std::string> sniffImageMimeType(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::ai
