#include "features/thought_editor/media/media_preview.h"

#include <glib.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/media/media_types.h"

namespace kestrova::media {
namespace {

constexpr std::string_view kDocx =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

std::string lowerTrimmed(const std::optional<std::string>& value) {
    return value ? text::toLower(text::trim(*value)) : std::string();
}

// Refuses archives whose document part would unpack to more than this.
constexpr zip_uint64_t kMaxDocumentXml = 16ull * 1024 * 1024;

}  // namespace

AttachmentPreviewKind attachmentPreviewKind(const std::optional<std::string>& extension,
                                            const std::optional<std::string>& mimeType) {
    const std::string m = lowerTrimmed(mimeType);
    const std::string e = normalizeFileExtension(extension).value_or("");
    if (m == "application/pdf" || e == "pdf") {
        return AttachmentPreviewKind::pdf;
    }
    if (m == kDocx || e == "docx") {
        return AttachmentPreviewKind::docxText;
    }
    if (m.starts_with("text/") || m == "application/json" || m == "application/xml" ||
        m == "application/yaml" || m == "application/x-yaml" || m == "application/rtf") {
        return AttachmentPreviewKind::plainText;
    }
    for (const char* text :
         {"txt", "md", "markdown", "csv", "log", "json", "xml", "yaml", "yml", "rtf"}) {
        if (e == text) {
            return AttachmentPreviewKind::plainText;
        }
    }
    return AttachmentPreviewKind::unsupported;
}

std::string unescapeXmlEntities(const std::string& input) {
    static const std::vector<std::pair<std::string_view, std::string_view>> kEntities{
        {"&amp;", "&"},  {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""},
        {"&apos;", "'"}, {"&#10;", "\n"}, {"&#13;", "\r"}, {"&#9;", "\t"}};
    std::string out;
    std::size_t i = 0;
    while (i < input.size()) {
        bool replaced = false;
        if (input[i] == '&') {
            for (const auto& [entity, value] : kEntities) {
                if (std::string_view(input).substr(i).starts_with(entity)) {
                    out += value;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += input[i++];
        }
    }
    return out;
}

std::string textOfBytes(std::span<const std::uint8_t> bytes) {
    gchar* valid = g_utf8_make_valid(reinterpret_cast<const gchar*>(bytes.data()),
                                     static_cast<gssize>(bytes.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

namespace {

// One pass over the document part: paragraph, row and cell ends, tabs and breaks become text
// layout, every other tag goes. A '<' with no '>' after it is text. Linear in the input, so a
// crafted document cannot make the preview crawl.
std::string docxLayoutText(std::string_view xml) {
    std::string out;
    out.reserve(xml.size() / 2);
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t open = xml.find('<', i);
        if (open == std::string_view::npos) {
            out.append(xml.substr(i));
            break;
        }
        out.append(xml.substr(i, open - i));
        const std::size_t close = xml.find('>', open + 1);
        if (close == std::string_view::npos) {
            out.append(xml.substr(open));
            break;
        }
        const std::string_view tag = xml.substr(open, close - open + 1);
        i = close + 1;
        if (tag.size() == 2) {
            out.append(tag);  // "<>" is no tag
        } else if (tag.starts_with("<w:tab") && tag.ends_with("/>")) {
            out += '\t';
        } else if (tag.starts_with("<w:br") && tag.ends_with("/>")) {
            out += '\n';
        } else if (tag == "</w:p>") {
            out += "\n\n";
        } else if (tag == "</w:tr>") {
            out += '\n';
        } else if (tag == "</w:tc>") {
            out += '\t';
        }
    }
    return out;
}

// No-break spaces become spaces, three or more line breaks two, two or more tabs one.
std::string tidyDocxText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            out += ' ';
            i += 2;
        } else if (text[i] == '\n' || text[i] == '\t') {
            const char c = text[i];
            std::size_t run = 0;
            while (i < text.size() && text[i] == c) {
                ++run;
                ++i;
            }
            out.append(c == '\n' ? std::min<std::size_t>(run, 2) : 1, c);
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> extractDocxText(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> owner(archive, [](zip_t* z) { zip_discard(z); });
    // The stated size decides before anything is inflated: a part that claims more than the
    // cap (a zip bomb from another device) is not unpacked at all, and one that lies about its
    // size is read only up to what it claimed, then fails its checksum.
    zip_stat_t stat;
    if (zip_stat(archive, "word/document.xml", 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxDocumentXml) {
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen(archive, "word/document.xml", 0);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> xml(stat.size);
    const zip_int64_t read = zip_fread(file, xml.data(), stat.size);
    const bool extra = read >= 0 && static_cast<zip_uint64_t>(read) == stat.size && [&] {
        std::uint8_t probe = 0;
        return zip_fread(file, &probe, 1) != 0;
    }();
    zip_fclose(file);
    if (read < 0 || extra) {
        return std::nullopt;
    }
    xml.resize(static_cast<std::size_t>(read));
    try {
        const std::string text =
            tidyDocxText(unescapeXmlEntities(docxLayoutText(textOfBytes(xml))));
        const std::string trimmed(text::trim(text));
        return trimmed.empty() ? std::nullopt : std::optional(trimmed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kestrova::media

namespace kestrova::media {

PreparedAttachmentPreview prepareAttachmentPreview(std::span<const std::uint8_t> bytes,
                                                   const std::optional<std::string>& extension,
                                                   const std::optional<std::string>& mimeType) {
    PreparedAttachmentPreview out;
    out.kind = attachmentPreviewKind(extension, mimeType);
    if (out.kind == AttachmentPreviewKind::plainText) {
        // The preview shows the start of a text file; a huge log must not be laid out whole.
        constexpr std::size_t kMaxTextPreview = 1024 * 1024;
        std::size_t size = std::min(bytes.size(), kMaxTextPreview);
        if (size < bytes.size()) {
            while (size > 0 && (bytes[size] & 0xC0) == 0x80) {
                --size;  // back to the start of the character the cap fell into
            }
        }
        out.text = textOfBytes(bytes.first(size));
    } else if (out.kind == AttachmentPreviewKind::docxText) {
        out.text = extractDocxText(bytes);
        if (!out.text) {
            out.kind = AttachmentPreviewKind::unsupported;
        }
    }
    return out;
}

}  // namespace kestrova::media
