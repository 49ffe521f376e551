/*
 * Gathers what is offered to other programs into one payload, announces it as numbered targets and
 * later answers requests by those numbers. The number is the link between targets() and serve():
 * small ones are positions in `data_`, two reserved ones mean text and URIs. The payload must
 * therefore stay unchanged while its targets are announced.
 */
#include "clipboard/clipboard_payload.h"

#include "common/gobject_ptr.h"

namespace kestrova::platform::plugin {

namespace {

// Infos at or above these stand for the text and URI targets; lower ones index `data_`.
constexpr guint kTextInfo = 0x10000;
constexpr guint kUriInfo = 0x10001;

void addData(std::vector<ClipboardData>& data, std::string format, Bytes bytes) {
    for (const auto& entry : data) {
        if (entry.format == format)
            return;  // the first of a format wins
    }
    data.push_back({std::move(format), std::move(bytes)});
}

}  // namespace

PlatformResult<SelectionPayload> SelectionPayload::fromContent(const ClipboardContent& content) {
    SelectionPayload payload;
    payload.text_ = content.text;
    if (content.image) {
        const auto& image = *content.image;
        std::string mime =
            image.mimeType.empty() ? sniffImageMimeType(image.bytes) : std::string(image.mimeType);
        // Decoding happens even for an image already in PNG, which is how unreadable bytes are
        // refused before anything is offered.
        auto png = toPng(image.bytes);
        if (!png) {
            return PlatformError{"invalid_argument", "The image could not be decoded", 0};
        }
        // A JPEG is offered as "image/jpeg" and then "image/png"; an image of unrecognised type is
        // offered as the converted PNG alone.
        if (!mime.empty() && mime != "image/png")
            addData(payload.data_, mime, image.bytes);
        // The original PNG bytes stay as they were; other types are offered as PNG too.
        addData(payload.data_, "image/png", mime == "image/png" ? image.bytes : *png);
    }
    if (content.html) {
        addData(payload.data_, "text/html", Bytes(content.html->begin(), content.html->end()));
    }
    // Added last, so an entry named "text/html" or "image/png" is dropped when the content's own
    // HTML or image has already filled that format.
    for (const auto& entry : content.data) {
        if (entry.format.empty()) {
            return PlatformError{"invalid_argument", "A clipboard format has no name", 0};
        }
        addData(payload.data_, entry.format, entry.bytes);
    }
    // An empty string in `text` still counts as content, because the test is whether the optional
    // is set.
    if (payload.empty()) {
        return PlatformError{"invalid_argument", "There is nothing to put on the clipboard", 0};
    }
    return payload;
}

SelectionPayload SelectionPayload::fromDrag(const DragPayload& drag) {
    SelectionPayload payload;
    payload.text_ = drag.text;
    for (const auto& path : drag.files) {
        GError* raw = nullptr;
        GStringPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
        GErrorPtr error(raw);
        // The conversion fails for a path that is not absolute. Such files are skipped without an
        // error, so a drag payload can end up empty.
        if (uri)
            payload.uris_.emplace_back(uri.get());
    }
    for (const auto& entry : drag.data) {
        if (!entry.format.empty())
            addData(payload.data_, entry.format, entry.bytes);
    }
    return payload;
}

GtkTargetList* SelectionPayload::targets() const {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (!uris_.empty())
        gtk_target_list_add_uri_targets(list, kUriInfo);
    for (guint i = 0; i < data_.size(); ++i) {
        gtk_target_list_add(list, gdk_atom_intern(data_[i].format.c_str(), FALSE), 0, i);
    }
    if (text_)
        gtk_target_list_add_text_targets(list, kTextInfo);
    return list;
}

// With two data entries, info 1 serves the second and info 2 matches nothing, which leaves the
// selection unset.
void SelectionPayload::serve(GtkSelectionData* selection, guint info) const {
    if (info == kTextInfo && text_) {
        gtk_selection_data_set_text(selection, text_->c_str(), static_cast<gint>(text_->size()));
    } else if (info == kUriInfo && !uris_.empty()) {
        std::vector<gchar*> list;
        for (const auto& uri : uris_)
            list.push_back(const_cast<gchar*>(uri.c_str()));
        // The toolkit finds the end of the array by this null. The other pointers borrow from
        // `uris_`.
        list.push_back(nullptr);
        gtk_selection_data_set_uris(selection, list.data());
    } else if (info < data_.size()) {
        const auto& entry = data_[info];
        // The 8 is the number of bits per unit, so the length counts bytes.
        gtk_selection_data_set(selection, gdk_atom_intern(entry.format.c_str(), FALSE), 8,
                               entry.bytes.data(), static_cast<gint>(entry.bytes.size()));
    }
}

}  // namespace kestrova::platform::plugin
