// What AI brings to one editor page: the AI sheet with its edge glow (Ctrl+J and the note
// actions menu open it), accepted AI edits applied to the open note, the AI formatting run with
// its review panel, aurora band and input block, and the landed-text glow. The page owns one
// and hands it its overlay, state and document view.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>

#include "features/thought_editor/ai/ai_landed_text_style.h"
#include "features/thought_editor/ai/ai_markdown_format_run.h"
#include "features/thought_editor/ai/ai_thought_edit_applier.h"
#include "features/thought_editor/ai/thought_ai_chat_status.h"
#include "features/thought_editor/view/ui/ai_format_aurora.h"
#include "features/thought_editor/view/ui/ai_format_review_panel.h"
#include "features/thought_editor/view/ui/thought_ai_overlay.h"

namespace kestrova::thought_editor::view {

class DocumentView;

// The app's side of AI in the editor; each part is off while its port is unset.
struct AiEditorOptions {
    // The chat panel in its sheet host, and what the sheet reports and hears on closing.
    ThoughtAiSheetHost sheet{};
    // The formatting run's model, request and dialogs; no "AI-format" without `requestFor`.
    AiMarkdownFormatPorts format{};
    // The app's container (offer list) and landed-text register.
    ProviderContainer* container = nullptr;
    ai::AiLandedText* landed = nullptr;
};

struct AiEditorLayerHost {
    Gtk::Overlay* overlay = nullptr;
    Gtk::Widget* editorView = nullptr;  // what the sheet covers (out of focus while open)
    std::function<DocumentView*()> documentView;
    std::function<void(const EditorToast&)> toast;
};

class AiEditorLayer {
  public:
    AiEditorLayer(ThoughtEditorState& state, AiEditorOptions options, AiEditorLayerHost host);
    ~AiEditorLayer();
    AiEditorLayer(const AiEditorLayer&) = delete;
    AiEditorLayer& operator=(const AiEditorLayer&) = delete;

    bool chatAvailable() const { return static_cast<bool>(options_.sheet.content); }
    bool formatAvailable() const;
    ThoughtAiOverlay& sheet() { return *overlay_; }
    AiMarkdownFormatRun* formatRun() { return format_.get(); }
    AiFormatReviewPanel* reviewPanel() { return panel_.get(); }
    AiFormatAurora* aurora() { return aurora_.get(); }
    AiThoughtEditApplier* editApplier() { return applier_.get(); }
    // The input block over the body while a run generates.
    Gtk::EventBox& inputBlock() { return shield_; }

    // Ctrl+J: the sheet opens (or closes). True when the key was used.
    bool toggleSheet();
    // Escape: the sheet closes; else `beforeFormat` (what the host closes first) may take it;
    // else a formatting run stops or is discarded.
    bool handleEscape(const std::function<bool()>& beforeFormat = {});
    // A user selection change and a switch to another note start the reveal of landed text.
    void revealLanded();
    // The document view was rebuilt: the landed glow is drawn again on the new one.
    void viewRebuilt();

  private:
    // The glow follows the chat of the note open now.
    void followChatStatus();
    void formatChanged();
    void landedChanged();
    void paintLanded();

    ThoughtEditorState& state_;
    AiEditorOptions options_;
    AiEditorLayerHost host_;
    std::unique_ptr<ThoughtAiOverlay> overlay_;
    std::unique_ptr<ThoughtAiChatStatus> chatStatus_;
    std::unique_ptr<AiThoughtEditApplier> applier_;
    std::unique_ptr<AiMarkdownFormatRun> format_;
    std::unique_ptr<AiFormatReviewPanel> panel_;
    std::unique_ptr<AiFormatAurora> aurora_;
    std::unique_ptr<AiLandedTextStylePhase> landedPhase_;
    Gtk::EventBox shield_;
    int formatListener_ = 0;
    int landedListener_ = 0;
    guint landedTick_ = 0;
    std::int64_t landedThought_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
