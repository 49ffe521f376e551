// The editor's clipboard formats: the HTML of a copied range (an outer div carrying the exact
// blocks as Base64 body JSON plus readable block HTML), the image-only custom format, and the
// reader of pasted HTML, our own or foreign.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

inline constexpr std::string_view kEditorFragmentFormat = "app.kestrova.editor-fragment";
inline constexpr std::string_view kDocumentMarkerAttribute = "data-kestrova-document";
inline constexpr std::string_view kNodeCountAttribute = "data-kestrova-node-count";

// The range's blocks as they go on the clipboard: text blocks cut to the selection, without
// task ids.
std::vector<BlockPtr> clipboardBlocksForRange(const Document& document,
                                              const DocumentSelection& range);
std::string clipboardHtmlForRange(const Document& document, const DocumentSelection& range);
// The managed pictures a block shows: an image's asset (a "kestrova-media://asset/..." link
// only), an image row's assets in order (blank ones left out); nothing for other blocks.
std::vector<std::string> mediaReferencesOf(const Block& block);
std::vector<std::string> imageAssetIdsInRange(const Document& document,
                                              const DocumentSelection& range);
bool rangeConsistsOfImageBlocks(const Document& document, const DocumentSelection& range);

// A picture that pasted HTML carries in its own markup (an "img" whose address is a data: URL).
// It stands in the document as an image block without an address until its bytes are stored.
struct EmbeddedHtmlPicture {
    std::string nodeId;  // the stand-in image block
    std::string dataUrl;
};

// A paragraph of pasted HTML that pictures cut into pieces, kept whole: a picture left out joins
// the pieces around it again.
struct CutHtmlParagraph {
    AttributedText text;
    std::string blockType;
};
struct HtmlParagraphPiece {
    std::size_t paragraph = 0;  // in ClipboardHtml::cutParagraphs
    std::size_t start = 0;      // where in it the piece, or the picture, stands
    std::size_t end = 0;
};

struct ClipboardHtml {
    Document document;
    std::vector<EmbeddedHtmlPicture> pictures;  // in document order
    std::vector<CutHtmlParagraph> cutParagraphs;
    // By node id: the pieces of the cut paragraphs and the pictures that cut them.
    std::map<std::string, HtmlParagraphPiece> pieces;
};

// Reads pasted HTML, embedded pictures as stand-ins; the document may have no blocks. Links keep
// only safe schemes; images at any other address are left out.
ClipboardHtml readClipboardHtml(std::string_view html);
// The same without the stand-ins: for a paste that cannot store pictures.
Document documentFromClipboardHtml(std::string_view html);
// The document without the stand-ins of the pictures.
Document withoutPictureStandIns(const ClipboardHtml& pasted);
// The document with each stand-in replaced by the block `picture` gives for it, or left out when
// it gives none; the text a left-out picture stood in is one paragraph again, as it was.
Document assemblePastedHtml(const ClipboardHtml& pasted,
                            const std::function<BlockPtr(const std::string& nodeId)>& picture);

// True for the link schemes pasted content may keep: http, https, mailto and the app's own.
bool isAllowedPastedLink(std::string_view url);

}  // namespace kestrova::thought_editor
