// The bottom of every chat panel: the model bar, the pending edits, the attachments waiting to be
// sent, the message field with its attach and send buttons, the thinking selector and the context
// ring. It keeps no state of its own: the text goes to the controller as its unsent text, every
// action goes to the controller or to the panel's callbacks.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/chat/services/ai_chat_context_gauge.h"
#include "features/ai/chat/widgets/ai_bottom_sheet.h"
#include "features/ai/chat/widgets/ai_chat_composer_context.h"
#include "features/ai/chat/widgets/ai_chat_composer_model_bar.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"
#include "features/ai/chat/widgets/ai_thinking_selector.h"
#include "features/ai/cloud/widgets/cloud_usage_widgets.h"
#include "features/markdown_field/widgets/markdown_text_field.h"

namespace kestrova::ai {

// What the controls show for the active conversation, derived on every rebuild.
struct AiChatComposerFacts {
    std::vector<AiModelChoice> choices{};
    bool runsOnDevice = false;
    std::optional<CloudResponseVerification> verification{};
    std::optional<double> creditsUsed{};
    AiThinkingOptions thinking{};
    std::optional<AiThinkingLevel> thinkingLevel{};
    std::optional<std::string> textOnlyModel{};
    std::string modelLabel{};
    bool cloud = false;
    AiContextFigures figures{};
    bool hasUsage = false;
    int compactions = 0;
    // The cloud usage circle beside the ring: shown while cloud AI is available with a snapshot.
    bool cloudAvailable = false;
    std::optional<AiCreditSnapshot> creditSnapshot{};
    // With an own server set: the menu's line naming it and why it lists no models.
    std::optional<std::string> serverLabel{};
    std::optional<std::string> serverMessage{};
};

struct AiChatComposerSources {
    // The facts for the controller and the unsent text; unset: the settings' model as the
    // catalogue describes it, with the estimate for the next message.
    std::function<AiChatComposerFacts(const AiChatSessionController&, const std::string&)> facts;
    // The pending edits list placed above the attachments (made once, managed by the composer).
    std::function<Gtk::Widget*()> pendingEdits;
    // The panel's model choice; unset: the controller's, once the default settings are loaded.
    std::function<void(const std::string&)> selectModel;
    // Whether the panel is docked (Enter outside the wide layout then makes a new line).
    std::function<bool()> docked;
    // Every change of the message text, after the controller has it as its unsent text (the
    // chat feature's message field).
    std::function<void(const std::string&)> textChanged;
    // A press on the cloud usage circle (the cloud usage sheet).
    std::function<void()> openCloudUsage;
    // The menu's "Refresh" of the own server's models.
    std::function<void()> refreshServer;
    // Calls the callback whenever a fact read outside the controller changes (the own server's
    // listing arriving); the result is held while the composer lives.
    std::function<std::shared_ptr<void>(std::function<void()>)> watch;
};

// The facts from the controller's settings and the catalogue alone.
AiChatComposerFacts catalogueComposerFacts(const AiChatSessionController& controller,
                                           const std::string& text);

class AiChatComposer : public AiChatControllerView {
  public:
    AiChatComposer(AiChatViewCallbacks callbacks, AiChatComposerSources sources = {});
    ~AiChatComposer() override;

    Gtk::Widget& widget() override { return root_; }
    void setController(std::shared_ptr<AiChatSessionController> controller) override;

    // Rebuilds every control from the controller and the unsent text.
    void refresh();
    // The send button's press: stop, dictation notice or send, by state.
    void sendOrStop();

    // For tests and the panel.
    home::MarkdownTextField& field() { return field_; }
    Gtk::Button& sendButton() { return send_; }
    Gtk::Button& attachButton() { return attach_; }
    AiChatModelBar& modelBar() { return modelBar_; }
    AiContextUsageIndicator& contextIndicator() { return indicator_; }
    const AiSendButtonState& sendState() const { return sendState_; }
    bool showsThinkingSelector() const { return thinking_.get_visible(); }
    AiThinkingSelector& thinkingSelector() { return thinking_; }
    class AiThinkingSlider* thinkingSlider() {
        return thinkingSlider_;
    }
    bool showsCloudUsage() const { return usage_.get_visible(); }
    std::vector<std::string> chipLabels() const;
    Gtk::Box& chips() { return chips_; }
    // Opens the context sheet; the sheet while it is open.
    void openContextSheet();
    AiContextUsageSheet* contextSheet() { return sheet_; }
    // The sheet's own window while it is open.
    AiBottomSheet* contextSheetWindow() { return sheetWindow_.get(); }
    // A dragged note or image over the composer: the pill saying what the drop adds, and the
    // tint (the panel's drop target calls it; none hides them).
    void setDropHover(AiChatDropHint hint);
    bool showsDropPill() const { return pill_.get_visible(); }

  private:
    bool onKey(GdkEventKey* event);
    void styleDropHover();
    // Controller changes rebuild on the main loop, never inside the click that caused them.
    void queueRefresh();
    void tellTextChanged(const std::string& text);
    void rebuildChips(const std::vector<AiIngestedAttachment>& attachments);
    void rebuildThinking(const AiChatComposerFacts& facts);
    std::unique_ptr<Gtk::Widget> makeThinkingSlider(const AiThinkingOptions& options,
                                                    AiThinkingLevel level, bool enabled,
                                                    std::function<void(AiThinkingLevel)> onChanged);
    void chooseModel(const std::string& id);

    AiChatViewCallbacks callbacks_;
    AiChatComposerSources sources_;
    std::shared_ptr<AiChatSessionController> controller_;
    int listener_ = 0;
    AiChatComposerFacts facts_;
    AiSendButtonState sendState_;
    bool enterDown_ = false;
    bool settingText_ = false;
    LifetimeGuard alive_;
    Glib::RefPtr<Gtk::CssProvider> dropCss_;
    sigc::connection themeChanged_;
    sigc::connection refreshIdle_;
    std::shared_ptr<void> watching_;

    Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 6};
    AiChatModelBar modelBar_;
    Gtk::Box pill_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image pillIcon_;  // the add-photo sign, for images only
    Gtk::Label pillText_;
    Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Box fieldRow_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Button attach_;
    Gtk::Overlay fieldOverlay_;
    Gtk::Label hint_;
    Gtk::ScrolledWindow fieldScroll_;
    home::MarkdownTextField field_;
    Gtk::Button send_;
    Gtk::Spinner spinner_;
    Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 6};
    AiThinkingSelector thinking_;
    class AiThinkingSlider* thinkingSlider_ = nullptr;
    AiContextUsageIndicator indicator_;
    CloudUsageCircle usage_;
    AiContextUsageSheet* sheet_ = nullptr;
    std::unique_ptr<AiBottomSheet> sheetWindow_;
};

std::unique_ptr<AiChatControllerView> makeAiChatComposer(const AiChatViewCallbacks& callbacks,
                                                         AiChatComposerSources sources = {});

}  // namespace kestrova::ai
