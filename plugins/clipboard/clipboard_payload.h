// What the app offers in a selection (the clipboard, or a drag it started): plain text, a URI
// list and verbatim formats, with the toolkit target list that announces them and the answer to
// a request for one target.
#pragma once

#include "clipboard/clipboard_formats.h"
#include "engine/plugins/clipboard.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::plugin {

class SelectionPayload {
  public:
    // From a clipboard entry; "invalid_argument" when it holds nothing or an undecodable image.
    static PlatformResult<SelectionPayload> fromContent(const ClipboardContent& content);
    static SelectionPayload fromDrag(const DragPayload& payload);

    bool empty() const { return !text_ && uris_.empty() && data_.empty(); }
    // A new target list (the caller unrefs it) whose infos `serve` understands.
    GtkTargetList* targets() const;
    // Fills `selection` for the target announced with `info`.
    void serve(GtkSelectionData* selection, guint info) const;

  private:
    std::optional<std::string> text_;
    std::vector<std::string> uris_;
    std::vector<ClipboardData> data_;
};

}  // namespace kestrova::platform::plugin
