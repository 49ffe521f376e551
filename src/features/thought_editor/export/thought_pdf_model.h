// The print model of one note: plain blocks and styled runs, images as bytes, other media as
// labelled cards, and the sources of an insight. Built from the editor document, laid out by the
// PDF renderer; it holds no editor types.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/time/date_time.h"
#include "document/document.h"

namespace kestrova::pdf {

struct PdfNoLink {
    friend bool operator==(const PdfNoLink&, const PdfNoLink&) = default;
};
struct PdfWebLink {
    std::string url;
    friend bool operator==(const PdfWebLink&, const PdfWebLink&) = default;
};
struct PdfWikiLink {
    std::string target;
    friend bool operator==(const PdfWikiLink&, const PdfWikiLink&) = default;
};
using PdfLink = std::variant<PdfNoLink, PdfWebLink, PdfWikiLink>;

// A formula in the text; the run's text is its source with delimiters.
struct PdfMath {
    std::string tex;
    bool display = false;
    friend bool operator==(const PdfMath&, const PdfMath&) = default;
};

struct PdfInline {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool code = false;
    PdfLink link = PdfNoLink{};
    std::optional<PdfMath> math = std::nullopt;
    friend bool operator==(const PdfInline&, const PdfInline&) = default;
};
using PdfInlines = std::vector<PdfInline>;
using Bytes = std::vector<std::uint8_t>;

struct PdfHeading {
    int level = 1;
    PdfInlines inlines;
};
struct PdfParagraph {
    PdfInlines inlines;
};
struct PdfListItem {
    PdfInlines inlines;
    bool ordered = false;
    int indent = 0;
    std::optional<int> ordinal;
};
struct PdfTask {
    PdfInlines inlines;
    bool isComplete = false;
    int indent = 0;
};
struct PdfBlockquote {
    PdfInlines inlines;
};
struct PdfCodeBlock {
    std::string code;
};
struct PdfTable {
    std::vector<std::vector<PdfInlines>> rows;
    bool hasHeader = false;
};
struct PdfDivider {};
struct PdfImage {
    Bytes bytes;
};
struct PdfImageRow {
    std::optional<Bytes> leftBytes;
    std::optional<Bytes> rightBytes;
    int splitPercent = 50;
};
enum class PdfAttachmentKind { audio, video, file };
struct PdfAttachment {
    PdfAttachmentKind kind = PdfAttachmentKind::file;
    std::string label;
};

using PdfDocBlock =
    std::variant<PdfHeading, PdfParagraph, PdfListItem, PdfTask, PdfBlockquote, PdfCodeBlock,
                 PdfTable, PdfDivider, PdfImage, PdfImageRow, PdfAttachment>;

struct PdfSourceEntry {
    std::optional<int> citationNumber;
    std::string title;
    std::optional<std::string> quote;
};

struct PdfDocModel {
    std::string title;
    DateTime createdAt;
    std::vector<PdfDocBlock> blocks;
    std::vector<PdfSourceEntry> sources;
};

using ImageBytesByAsset = std::map<std::string, Bytes>;

PdfDocModel buildPdfDocModel(DateTime createdAt, const thought_editor::Document& document,
                             const ImageBytesByAsset& images, std::vector<PdfSourceEntry> sources,
                             const std::string& title);
PdfInlines inlinesOf(const thought_editor::AttributedText& text);
bool isThoughtLink(const std::string& address);
// Title, else preview, else the body's first 80 characters (with "…"), else "Untitled source".
std::string pdfSourceTitle(const std::optional<std::string>& title,
                           const std::optional<std::string>& preview,
                           const std::optional<std::string>& plainBody);

}  // namespace kestrova::pdf
