/*
 * Plain GTK views of the chat panel: the conversation, the composer and the recent chats, handed
 * out by three factories that return only their interfaces. Each view keeps a copy of the
 * callbacks and gets its session controller through setController, which accepts null and can be
 * called again. The conversation and the composer redraw when the controller notifies its
 * listeners, while the recent list follows the controller's stream of active chats. Links, sends,
 * stops and opened chats go back out through the callbacks; the views do not change the session
 * themselves.
 */
#include "features/ai/chat/widgets/ai_chat_stand_ins.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <glibmm/markup.h>

#include <regex>

#include "core/async/frame.h"
#include "core/async/stream_subscription.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"

namespace kestrova::ai {
namespace {

// Markdown links of a reply ("[label](uri)") as Pango links, the rest escaped; the panel's link
// callback decides what a tap opens.
std::string linkedMarkup(const std::string& text) {
    // Static, so the pattern is compiled once. A label cannot hold a closing bracket or a line
    // break, and an address ends at the first closing parenthesis: "[x](a(b)c)" links to "a(b" and
    // leaves "c)" as text.
    static const std::regex link(R"(\[([^\]\n]+)\]\(([^)\s]+)\))");
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
        const auto& match = *it;
        // Each stretch between links is escaped on its own, since a bare ampersand or angle
        // bracket would make Pango reject the whole line. For "a [b](c) & d" the pieces are "a ",
        // the link b to c, and " & d" with its ampersand escaped.
        out += Glib::Markup::escape_text(std::string(from, match[0].first));
        out += "<a href=\"" + Glib::Markup::escape_text(match[2].str()) + "\">" +
               Glib::Markup::escape_text(match[1].str()) + "</a>";
        from = match[0].second;
    }
    // The rest after the last link, or the whole text when there was no link.
    out += Glib::Markup::escape_text(std::string(from, text.cend()));
    return out;
}

// Follows a controller's listeners for as long as the view holds it.
class ControllerFollower {
  public:
    // The callbacks capture the view, so the listener has to be gone before the view is. Both
    // views declare their follower after the widgets it redraws, so it is destroyed before them.
    ~ControllerFollower() { reset(); }
    void follow(std::shared_ptr<AiChatSessionController> controller, std::function<void()> fn) {
        // The old listener is removed first, while controller_ still names the controller its id
        // belongs to. The new callback is not run here, so callers draw once themselves after
        // following.
        reset();
        controller_ = std::move(controller);
        if (controller_) {
            listener_ = controller_->addListener(std::move(fn));
        }
    }
    void reset() {
        if (controller_) {
            controller_->removeListener(listener_);
        }
        controller_.reset();
    }
    const std::shared_ptr<AiChatSessionController>& get() const { return controller_; }

  private:
    std::shared_ptr<AiChatSessionController> controller_;
    // Means something only while controller_ is set.
    int listener_ = 0;
};

// Lets the scroll memory read and move a GTK adjustment through its own position interface.
class AdjustmentPosition final : public AiChatScrollPosition {
  public:
    explicit AdjustmentPosition(Glib::RefPtr<Gtk::Adjustment> adjustment)
        : adjustment_(std::move(adjustment)) {}
    // The page size is zero until the scrolled window has been given its size.
    bool hasExtents() const override { return adjustment_->get_page_size() > 0; }
    double offset() const override { return adjustment_->get_value(); }
    double maxExtent() const override {
        // The upper bound covers the whole content, so the furthest offset is that minus one page:
        // 1000 high in a 400 page gives 600. Content shorter than the page gives 0, not a negative
        // offset.
        return std::max(0.0, adjustment_->get_upper() - adjustment_->get_page_size());
    }
    void jumpTo(double offset) override { adjustment_->set_value(offset); }
    // An adjustment cannot tell who moved it; the conversation reports scroll events to the memory
    // itself.
    bool userScrolling() const override { return false; }

  private:
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
};

class StandInConversation final : public AiChatControllerView {
  public:
    // position_ is built from scroll_'s adjustment here, so scroll_ must stay declared before it.
    StandInConversation(const AiChatViewCallbacks& callbacks,
                        std::shared_ptr<AiChatScrollOffsets> offsets)
        : callbacks_(callbacks), position_(scroll_.get_vadjustment()) {
        scroll_.set_name("ai-chat-stand-in-conversation");
        scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list_.set_margin_start(12);
        list_.set_margin_end(12);
        scroll_.add(list_);
        auto adjustment = scroll_.get_vadjustment();
        memory_ = std::make_unique<AiChatScrollMemory>(
            std::move(offsets), position_,
            [](std::function<void()> fn) { afterFrame(std::move(fn)); }, std::nullopt);
        // GTK sends value_changed when the offset moves and changed when the bounds or the page
        // size do, so the memory hears of scrolling and of new content separately. Both handlers
        // use memory_ and are connected after it is made.
        adjustment->signal_value_changed().connect([this] { memory_->offsetChanged(); });
        adjustment->signal_changed().connect([this] { memory_->metricsChanged(); });
        scroll_.signal_scroll_event().connect(
            [this](GdkEventScroll*) {
                // Runs before GTK's own handler, so the memory knows of the user's scroll before
                // the offset moves. Returning false lets the event go on and scroll the view.
                memory_->userScrollStarted();
                return false;
            },
            false);
    }
    Gtk::Widget& widget() override { return scroll_; }
    void setController(std::shared_ptr<AiChatSessionController> controller) override {
        follower_.follow(std::move(controller), [this] { render(); });
        render();
    }

  private:
    // Rebuilds all lines on each notification instead of patching them. The labels come from plain
    // new, so taking one out of the box does not free it and the delete is needed.
    void render() {
        for (auto* child : list_.get_children()) {
            list_.remove(*child);
            delete child;
        }
        const auto& c = follower_.get();
        // The memory is told of the conversation before its lines are added, and is given none
        // when there is no controller.
        memory_->setConversation(c ? c->conversationId() : std::nullopt);
        if (!c) {
            return;
        }
        for (const auto& message : c->messages()) {
            std::string text = message.content;
            // While a reply streams, its text so far replaces the content of the message with the
            // same id; the other messages keep theirs.
            if (const auto& streaming = c->streamingReply();
                streaming && streaming->messageId == message.id) {
                text = streaming->text;
            }
            // Every role other than "user" is shown as AI.
            addLine(message.role == "user" ? "You" : "AI", text);
        }
        list_.show_all();
    }
    void addLine(const std::string& who, const std::string& text) {
        auto* label = new Gtk::Label();
        label->set_markup(Glib::Markup::escape_text(who + ": ") + linkedMarkup(text));
        // The handler claims the link even when openLink is unset, so a press then does nothing.
        label->signal_activate_link().connect(
            [this](const Glib::ustring& uri) {
                if (callbacks_.openLink) {
                    callbacks_.openLink(uri);
                }
                return true;  // never the toolkit's own opener
            },
            false);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_selectable(true);
        label->set_margin_top(6);
        list_.pack_start(*label, Gtk::PACK_SHRINK);
    }

    AiChatViewCallbacks callbacks_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
    AdjustmentPosition position_;
    std::unique_ptr<AiChatScrollMemory> memory_;
    ControllerFollower follower_;
};

class StandInComposer final : public AiChatStandInComposer {
  public:
    StandInComposer(const AiChatViewCallbacks& callbacks, AiChatStandInComposerBinding binding)
        : callbacks_(callbacks), binding_(std::move(binding)) {
        box_.set_name("ai-chat-stand-in-composer");
        box_.set_margin_start(8);
        box_.set_margin_end(8);
        box_.set_margin_bottom(8);
        entry_.set_placeholder_text("Ask anything");
        entry_.set_hexpand(true);
        send_.set_label("Send");
        box_.pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
        box_.pack_start(send_, Gtk::PACK_SHRINK);
        entry_.signal_changed().connect([this] {
            // GTK sends changed for text set by code too. The flag lets only the user's edits
            // through, so setText is not echoed to its caller.
            if (!updating_ && binding_.textChanged) {
                binding_.textChanged(entry_.get_text());
            }
        });
        entry_.signal_activate().connect([this] { sendOrStop(); });
        send_.signal_clicked().connect([this] { sendOrStop(); });
    }
    Gtk::Widget& widget() override { return box_; }
    void setController(std::shared_ptr<AiChatSessionController> controller) override {
        follower_.follow(std::move(controller), [this] { renderButton(); });
        renderButton();
    }
    void setText(const std::string& text) override {
        // Setting equal text would still move the cursor. If typing "hi" leads the owner to set
        // "hi" back, the cursor stays where the user left it.
        if (entry_.get_text() == text) {
            return;
        }
        // The changed signal runs inside set_text, so the flag needs to be up only around this
        // call.
        updating_ = true;
        entry_.set_text(text);
        updating_ = false;
    }
    void focusField() override { entry_.grab_focus(); }

  private:
    void renderButton() {
        const auto& c = follower_.get();
        send_.set_label(c && c->isGenerating() ? "Stop" : "Send");
    }
    // Shared by the button and Enter, so Enter also stops a running reply. The controller is asked
    // at the press rather than the button's label being trusted.
    void sendOrStop() {
        const auto& c = follower_.get();
        if (c && c->isGenerating()) {
            if (callbacks_.stop) {
                callbacks_.stop();
            }
            return;
        }
        const std::string text = entry_.get_text();
        // Text of only spaces, tabs or line breaks is not sent; other text goes out untrimmed. The
        // field is not cleared here, so that is left to a setText from outside.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos || !callbacks_.send) {
            return;
        }
        callbacks_.send(text);
    }

    AiChatViewCallbacks callbacks_;
    AiChatStandInComposerBinding binding_;
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Entry entry_;
    Gtk::Button send_;
    ControllerFollower follower_;
    bool updating_ = false;
};

class StandInRecentChats final : public AiChatControllerView {
  public:
    explicit StandInRecentChats(const AiChatViewCallbacks& callbacks) : callbacks_(callbacks) {
        scroll_.set_name("ai-chat-stand-in-recent");
        scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list_.set_margin_start(8);
        list_.set_margin_end(8);
        scroll_.add(list_);
    }
    Gtk::Widget& widget() override { return scroll_; }
    void setController(std::shared_ptr<AiChatSessionController> controller) override {
        // The same controller again keeps the running subscription and the list, with no flash of
        // the empty text.
        if (controller == controller_) {
            return;
        }
        controller_ = std::move(controller);
        // The old subscription is dropped before the list is emptied, and the placeholder stands
        // until the new stream gives its first list, or for good when there is no controller.
        chats_.reset();
        render({});
        if (controller_) {
            chats_.emplace(controller_->watchActiveChats().listen(
                [this](std::vector<db::AiChat> chats) { render(chats); }));
        }
    }

  private:
    void render(const std::vector<db::AiChat>& chats) {
        for (auto* child : list_.get_children()) {
            list_.remove(*child);
            delete child;
        }
        if (chats.empty()) {
            auto* empty = new Gtk::Label("No chats yet. Ask a question below.");
            empty->set_margin_top(24);
            empty->get_style_context()->add_class("dim-label");
            list_.pack_start(*empty, Gtk::PACK_SHRINK);
        }
        for (const auto& chat : chats) {
            // A missing title and an empty one both become "Untitled chat".
            const std::string title = chat.title.value_or("");
            auto* row = new Gtk::Button(title.empty() ? "Untitled chat" : title);
            row->set_relief(Gtk::RELIEF_NONE);
            // The button makes its own label, reached here as its child. The list never scrolls
            // sideways, so without the ellipsis a long title would force the panel wider.
            if (auto* label = dynamic_cast<Gtk::Label*>(row->get_child())) {
                label->set_xalign(0);
                label->set_ellipsize(Pango::ELLIPSIZE_END);
            }
            // The id is captured by value, since the list of chats ends before a press can come.
            row->signal_clicked().connect([this, id = chat.conversationId] {
                if (callbacks_.openConversation) {
                    callbacks_.openConversation(id);
                }
            });
            list_.pack_start(*row, Gtk::PACK_SHRINK);
        }
        list_.show_all();
    }

    AiChatViewCallbacks callbacks_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
    std::shared_ptr<AiChatSessionController> controller_;
    // Declared last, so it is destroyed before the list its callback fills and before the view
    // lets go of the controller.
    std::optional<StreamSubscription> chats_;
};

}  // namespace

std::unique_ptr<AiChatControllerView> makeStandInConversation(
    const AiChatViewCallbacks& callbacks, std::shared_ptr<AiChatScrollOffsets> offsets) {
    return std::make_unique<StandInConversation>(callbacks, std::move(offsets));
}

// Returns a wider interface than the other two, as the panel also sets the composer's text and
// focuses its field.
std::unique_ptr<AiChatStandInComposer> makeStandInComposer(const AiChatViewCallbacks& callbacks,
                                                           AiChatStandInComposerBinding binding) {
    return std::make_unique<StandInComposer>(callbacks, std::move(binding));
}

// Takes no scroll offsets, so this list's position is not remembered.
std::unique_ptr<AiChatControllerView> makeStandInRecentChats(const AiChatViewCallbacks& callbacks) {
    return std::make_unique<StandInRecentChats>(callbacks);
}

}  // namespace kestrova::ai
