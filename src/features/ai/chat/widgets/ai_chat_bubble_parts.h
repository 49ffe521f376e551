// The pieces of a message bubble that keep state of their own: the reasoning disclosure of a
// finished reply, an image thumbnail that opens the full-window preview, and the preview card of
// a note the assistant drafted.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/models/ai_message_reasoning.h"
#include "features/ai/chat/widgets/ai_activity_lines.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"

namespace kestrova::ai {

class AiReasoningDisclosure : public Gtk::Box {
  public:
    // Null when the record has nothing to show (no visible step and no thinking text).
    static std::unique_ptr<AiReasoningDisclosure> make(const std::optional<std::string>& json);
    explicit AiReasoningDisclosure(AiMessageReasoning reasoning);

    std::string summary() const { return toggle_.labelText(); }
    AiDisclosureToggle& stepsToggle() { return toggle_; }
    AiDisclosureToggle* thinkingToggle() { return thinkingToggle_.get(); }
    AiActivityLines& lines() { return lines_; }
    bool stepsExpanded() const { return stepsExpanded_; }
    bool thinkingExpanded() const { return thinkingExpanded_; }

  private:
    AiMessageReasoning reasoning_;
    bool stepsExpanded_ = false;
    bool thinkingExpanded_ = false;
    AiDisclosureToggle toggle_;
    Gtk::Revealer reveal_;
    Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL, 4};
    AiActivityLines lines_{180, false};
    std::unique_ptr<AiDisclosureToggle> thinkingToggle_;
    AiLazyRevealer thinkingReveal_;
    AiWrappedTextScroll thinkingScroll_{280};
    Gtk::Label thinking_;
};

// A 148 by 108 thumbnail, cropped to fill, decoded off the main loop; the broken-image box when
// the bytes do not decode.
class AiChatAttachmentImage : public Gtk::Button {
  public:
    AiChatAttachmentImage(const AiIngestedAttachment& attachment, std::function<void()> onTap);
    bool settled() const { return settled_; }
    bool decoded() const { return decoded_; }
    // The decoder's answer (none: the bytes are no picture).
    void showThumbnail(const Glib::RefPtr<Gdk::Pixbuf>& thumbnail);

  private:
    Gtk::Image image_;
    bool settled_ = false;
    bool decoded_ = false;
    LifetimeGuard guard_;
};

struct AiThoughtDraftActions {
    std::function<void(std::function<void()> done)> save;
    std::function<void(bool dismissed)> setDismissed;
};

class AiThoughtDraftPreviewCard : public Gtk::Box {
  public:
    AiThoughtDraftPreviewCard(AiIngestedAttachment draft, const AiChatViewCallbacks& callbacks,
                              AiThoughtDraftActions actions);
    ~AiThoughtDraftPreviewCard() override { *alive_ = false; }
    bool busy() const { return busy_; }
    bool compact() const { return compact_; }
    Gtk::Button* primaryButton() { return primary_.get(); }
    Gtk::Button* notNowButton() { return notNow_.get(); }
    Gtk::Button* expandButton() { return expand_.get(); }

  private:
    void pressed();
    void refreshBusy();

    AiIngestedAttachment draft_;
    AiThoughtDraftActions actions_;
    bool busy_ = false;
    bool compact_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<Gtk::Button> primary_;
    std::unique_ptr<Gtk::Button> notNow_;
    std::unique_ptr<Gtk::Button> expand_;
    Gtk::Image primaryIcon_;
    Gtk::Spinner primarySpinner_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
};

// The view's own full-window picture: the image fitted to the window, Escape or Close answers
// it; the caller keeps it until then.
std::unique_ptr<Gtk::Dialog> makeAttachmentPicture(Gtk::Widget& from, const std::string& title,
                                                   const std::vector<std::uint8_t>& bytes);

}  // namespace kestrova::ai
