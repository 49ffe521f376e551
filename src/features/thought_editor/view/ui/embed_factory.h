// Makes the widgets the document view embeds at child anchors: one per embedded block kind
// (image, image row, table, rule, audio, file, video, an unknown stored block), the check box in
// front of a task's text, and the chip of an inline formula. The widgets read their block and
// only send requests back through the callbacks; they hold no editing rule.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string>

#include "document/document.h"

namespace kestrova::thought_editor::view {

struct EmbedCallbacks {
    // The check box asks for a new completed or cancelled state.
    std::function<void(const std::string& nodeId, bool completed)> setTaskCompleted;
    std::function<void(const std::string& nodeId, bool cancelled)> setTaskCancelled;
    // A click on an embedded block selects it whole.
    std::function<void(const std::string& nodeId)> selectBlock;
    // The transcription button of an audio block.
    std::function<void(const std::string& nodeId)> transcribeAudio;
    // The width the full-width embeds (rule, table) take; 0 when not known yet.
    std::function<int()> contentWidth;
    // Media blocks (image, image row, audio, file) get the host's widgets when it has them; a
    // card otherwise. `updateMediaWidget` answers false when the widget must be remade.
    std::function<Gtk::Widget*(const BlockPtr& block)> createMediaWidget;
    std::function<bool(Gtk::Widget& widget, const BlockPtr& block)> updateMediaWidget;
    // How far a block's lines are set in from the content's edge: an inline formula wider than
    // the rest of the line scrolls sideways within it.
    std::function<int(const Block& block)> lineIndentOf;
    // The font size (pixels) of a block's text, which its inline formulas take; 16 without it.
    std::function<double(const Block& block)> textSizeOf;
    // Tables are interactive when the view hosts them; a drawn grid otherwise.
    std::weak_ptr<struct InteractiveTableHost> tableHost;
};

class EmbedFactory {
  public:
    explicit EmbedFactory(EmbedCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

    // A managed widget for a block that is not a text block.
    Gtk::Widget* createBlockWidget(const Block& block);
    // The managed check box of a task line.
    Gtk::Widget* createTaskPrefix(const Block& task);
    // Brings a task prefix to the block's state (animating the change).
    void updateTaskPrefix(Gtk::Widget& prefix, const Block& task);
    // The managed chip of an inline placeholder at `offset` (UTF-16) of the block's text.
    Gtk::Widget* createPlaceholder(const Block& block, std::size_t offset);
    // Brings an embed to a newer node of its block in place; false when it must be remade.
    bool updateBlockWidget(Gtk::Widget& widget, const BlockPtr& block);
    // Full-width embeds follow the view's width.
    void resizeFullWidth(Gtk::Widget& widget, int width);

    const EmbedCallbacks& callbacks() const { return callbacks_; }

  private:
    EmbedCallbacks callbacks_;
};

}  // namespace kestrova::thought_editor::view
