/*
 * Turns what is known about an attachment, such as its name, extension, MIME type, media kind,
 * byte count or length in milliseconds, into the text and icon shown for it. The title, label and
 * icon functions normalize their inputs first, then test the extension before the MIME type, so
 * the more specific hint wins and the MIME type fills in when the extension is missing or not
 * listed. The icon is chosen in two steps: a kind first, then a themed name for it. No function
 * keeps state, so calls may come in any order.
 */
#include "features/thought_editor/media/attachment_labels.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/media/media_types.h"

namespace kestrova::media {
namespace {

// A missing value and a blank one both become the empty string, which matches none of the MIME
// tests below.
std::string lowerTrimmed(const std::optional<std::string>& value) {
    return value ? text::toLower(text::trim(*value)) : std::string();
}

bool isOneOf(const std::string& value, std::initializer_list<std::string_view> set) {
    for (auto item : set) {
        if (value == item) {
            return true;
        }
    }
    return false;
}

constexpr std::string_view kDocx =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

}  // namespace

std::string attachmentDisplayTitle(const std::optional<std::string>& fileName,
                                   const std::optional<std::string>& assetExtension,
                                   const std::optional<std::string>& assetMimeType,
                                   std::string_view mediaType) {
    // A name made only of whitespace counts as missing, so the title never comes out blank.
    if (fileName && !text::trim(*fileName).empty()) {
        return std::string(text::trim(*fileName));
    }
    const std::string kind = text::toLower(text::trim(mediaType));
    const std::string base = kind == "audio"   ? "voice-note"
                             : kind == "image" ? "image"
                                               : "attachment";
    // The extension beats the MIME type here: an audio asset with extension "m4a" and type
    // "text/plain" becomes "voice-note.m4a".
    if (auto ext = normalizeFileExtension(assetExtension)) {
        return base + "." + *ext;
    }
    const std::string mime = lowerTrimmed(assetMimeType);
    // Stays "bin" when the MIME type is missing or is none of the four below, so a built title
    // still ends in an extension.
    std::string ext = "bin";
    if (mime == "application/pdf") {
        ext = "pdf";
    } else if (mime == "application/msword") {
        ext = "doc";
    } else if (mime == kDocx) {
        ext = "docx";
    } else if (mime == "text/plain") {
        ext = "txt";
    }
    return base + "." + ext;
}

std::optional<std::string> extensionOfName(const std::optional<std::string>& name) {
    if (!name) {
        return std::nullopt;
    }
    const std::string n(text::trim(*name));
    const auto dot = n.rfind('.');
    // "README" has no dot, ".profile" has it first and "notes." has it last, so all three give
    // nothing. "backup.tar.gz" gives "gz", because the search runs from the end.
    if (dot == std::string::npos || dot == 0 || dot + 1 == n.size()) {
        return std::nullopt;
    }
    return normalizeFileExtension(n.substr(dot + 1));
}

std::string attachmentKindLabel(const std::optional<std::string>& extension,
                                const std::optional<std::string>& mimeType) {
    const auto ext = normalizeFileExtension(extension);
    // A missing extension becomes "" and falls through the comparisons. The optional itself is
    // kept for the last fallback, which must know whether there was one.
    const std::string e = ext.value_or("");
    const std::string mime = lowerTrimmed(mimeType);
    if (e == "pdf")
        return "PDF";
    if (isOneOf(e, {"doc", "docx"}))
        return "Word document";
    if (isOneOf(e, {"xls", "xlsx"}))
        return "Spreadsheet";
    if (isOneOf(e, {"ppt", "pptx"}))
        return "Presentation";
    if (e == "csv")
        return "CSV";
    if (e == "txt")
        return "Text file";
    if (isOneOf(e, {"md", "markdown"}))
        return "Markdown";
    if (e == "json")
        return "JSON";
    if (e == "xml")
        return "XML";
    if (isOneOf(e, {"yaml", "yml"}))
        return "YAML";
    if (e == "zip")
        return "ZIP archive";
    // Reached only when the extension matched nothing above, so "csv" sent as "text/plain" is
    // still labelled CSV.
    if (mime == "application/pdf")
        return "PDF";
    if (mime == "application/msword" || mime == kDocx)
        return "Word document";
    if (mime.starts_with("text/"))
        return "Text file";
    // An unlisted extension serves as its own label, but only after the MIME tests: "log" with
    // "text/plain" gives "Text file", while "log" without a type gives "LOG".
    if (ext)
        return text::toUpper(*ext);
    return "Attachment";
}

AttachmentIcon attachmentKindIcon(const std::optional<std::string>& extension,
                                  const std::optional<std::string>& mimeType) {
    const std::string e = normalizeFileExtension(extension).value_or("");
    const std::string mime = lowerTrimmed(mimeType);
    if (e == "pdf")
        return AttachmentIcon::pdf;
    if (isOneOf(e, {"doc", "docx", "rtf"}))
        return AttachmentIcon::document;
    if (isOneOf(e, {"xls", "xlsx", "csv"}))
        return AttachmentIcon::table;
    if (isOneOf(e, {"ppt", "pptx"}))
        return AttachmentIcon::slideshow;
    if (e == "zip")
        return AttachmentIcon::archive;
    // This list is wider than the one for labels: "log" gets the text icon from its extension
    // alone, with no MIME type needed.
    if (isOneOf(e, {"json", "xml", "yaml", "yml", "md", "markdown", "txt", "log"})) {
        return AttachmentIcon::text;
    }
    if (mime == "application/pdf")
        return AttachmentIcon::pdf;
    if (mime.starts_with("text/"))
        return AttachmentIcon::text;
    return AttachmentIcon::paperclip;
}

const char* attachmentIconName(AttachmentIcon icon) {
    switch (icon) {
        case AttachmentIcon::pdf:
            return "x-office-document-symbolic";
        case AttachmentIcon::document:
            return "x-office-document-symbolic";
        case AttachmentIcon::table:
            return "x-office-spreadsheet-symbolic";
        case AttachmentIcon::slideshow:
            return "x-office-presentation-symbolic";
        case AttachmentIcon::archive:
            return "package-x-generic-symbolic";
        case AttachmentIcon::text:
            return "text-x-generic-symbolic";
        case AttachmentIcon::paperclip:
            // Leaves the switch for the shared return below, which also gives a value outside the
            // enumerators a usable name.
            break;
    }
    return "mail-attachment-symbolic";
}

std::string formatByteSize(std::int64_t count) {
    if (count < 1024) {
        return fmt::format("{} B", count);
    }
    static constexpr std::array<const char*, 4> kUnits{"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(count);
    std::size_t divisions = 0;
    // The loop stops at the last unit, so larger counts stay in TB: 5120 TB is printed as such. A
    // count of 1024 or more divides at least once, which keeps the index below from going under
    // zero.
    while (value >= 1024 && divisions < kUnits.size()) {
        value /= 1024;
        ++divisions;
    }
    const char* unit = kUnits[divisions - 1];
    // One decimal below 100, none from there on: 1536 bytes give "1.5 KB" and 153600 give "150
    // KB".
    return value < 100 ? fmt::format("{:.1f} {}", value, unit)
                       : fmt::format("{:.0f} {}", value, unit);
}

std::string formatPlaybackDuration(std::int64_t milliseconds) {
    // Part seconds are dropped, not rounded, and negative times become zero: 3725999 ms is 3725
    // seconds, shown as "62:05".
    const std::int64_t seconds = std::max<std::int64_t>(0, milliseconds / 1000);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace kestrova::media
