// Pasted HTML whose pictures are written into its markup (data: URLs, as browsers and office
// programs copy pictures they hold in memory): each picture is decoded and stored as a pasted
// picture file is, then the blocks go in at the caret together, in one step.
#include <map>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/media/picture_data_url.h"
#include "features/thought_editor/media/ui/media_embeds.h"

namespace kestrova::media {

namespace {

using thought_editor::BlockPtr;
using thought_editor::ClipboardHtml;
using thought_editor::Document;
using thought_editor::Editor;

struct Refusals {
    int unsupported = 0;
    int damaged = 0;
    int unsaved = 0;
    std::vector<std::int64_t> tooLarge;

    int count() const { return unsupported + damaged + unsaved; }
};

// What the user reads for pictures left out; the oversized ones get the file-size notice.
std::string refusalMessage(const Refusals& r) {
    const int n = r.count();
    const std::string what = n == 1 ? "a picture" : std::to_string(n) + " pictures";
    if (r.unsupported == n) {
        return "Couldn't paste " + what + ": notes keep PNG, JPEG, GIF, WebP, TIFF, HEIC, BMP " +
               "and ICO pictures";
    }
    if (r.damaged == n) {
        return "Couldn't paste " + what + ": " + (n == 1 ? "its" : "their") + " data is damaged";
    }
    if (r.unsaved == n) {
        return "Couldn't paste " + what + ": " + (n == 1 ? "it" : "they") + " could not be saved";
    }
    return "Couldn't paste " + what;
}

// At the selection; without one, at the end of the last text block.
bool pasteAtCaret(Editor& editor, Document document) {
    if (document.empty()) {
        return false;
    }
    std::vector<thought_editor::RequestPtr> requests;
    if (!editor.selection()) {
        const auto point = mediaInsertionPoint(editor.document(), std::nullopt);
        if (!point) {
            return false;
        }
        auto place = std::make_shared<thought_editor::ChangeSelectionRequest>();
        place->selection = thought_editor::DocumentSelection::collapsed(*point);
        requests.push_back(place);
    }
    auto paste = std::make_shared<thought_editor::PasteEditorDocumentAtSelectionRequest>();
    paste->document = std::move(document);
    requests.push_back(paste);
    try {
        editor.execute(requests);
        return true;
    } catch (const std::exception& e) {
        debugLog("Could not paste pictures with their text", {}, e.what());
        return false;
    }
}

}  // namespace

void MediaEmbeds::pasteHtmlWithPictures(ClipboardHtml pasted) {
    auto run = [](MediaEmbeds* self, std::shared_ptr<bool> alive, MediaInsertionPorts ports,
                  ClipboardHtml pasted) -> Task<void> {
        std::map<std::string, StoredImage> stored;
        Refusals refused;
        for (auto& picture : pasted.pictures) {
            PictureDataUrl decoded = decodePictureDataUrl(picture.dataUrl);
            std::string().swap(picture.dataUrl);  // its bytes are held decoded from here on
            switch (decoded.problem) {
                case PictureDataUrlProblem::none:
                    break;
                case PictureDataUrlProblem::tooLarge:
                    refused.tooLarge.push_back(decoded.byteCount);
                    continue;
                case PictureDataUrlProblem::unsupportedType:
                    ++refused.unsupported;
                    continue;
                case PictureDataUrlProblem::notDataUrl:
                case PictureDataUrlProblem::damaged:
                    ++refused.damaged;
                    continue;
            }
            try {
                auto storing = storeImageAttachment(ports, std::move(*decoded.file));
                if (auto image = co_await std::move(storing)) {
                    stored.emplace(picture.nodeId, std::move(*image));
                }
            } catch (const std::exception& e) {
                debugLog("Could not store a pasted picture", {}, e.what());
                ++refused.unsaved;
            }
        }
        // A picture left out leaves the text it stood in as it was, one paragraph.
        Document document =
            thought_editor::assemblePastedHtml(pasted, [&](const std::string& nodeId) -> BlockPtr {
                const auto it = stored.find(nodeId);
                return it != stored.end() ? it->second.block : nullptr;
            });
        Editor* editor = *alive ? self->context_.editor : nullptr;
        const bool placed = editor != nullptr && pasteAtCaret(*editor, std::move(document));
        if (!placed) {
            for (auto& [id, image] : stored) {
                auto discarding = discardStoredImage(ports, std::move(image));
                co_await std::move(discarding);
            }
        }
        if (!*alive) {
            co_return;
        }
        if (refused.count() > 0 && ports.toast) {
            ports.toast(refusalMessage(refused), true);
        }
        if (!refused.tooLarge.empty()) {
            self->refuseTooLarge(std::move(refused.tooLarge));
        }
    };
    spawn(run(this, alive_, insertionPorts(), std::move(pasted)), "pasted pictures");
}

}  // namespace kestrova::media
