/*
 * Builds the stateful parts of a chat bubble and the large picture dialog. The reasoning
 * disclosure turns a stored record into activity lines and an optional thinking text, each behind
 * its own toggle. The thumbnail starts with a placeholder, decodes on a worker and is told the
 * outcome through showThumbnail(). The draft card picks its layout once, at construction, and
 * reports presses through its actions; only its busy state changes afterwards. Work that may
 * finish late checks that its widget still exists before touching it.
 */
#include "features/ai/chat/widgets/ai_chat_bubble_parts.h"

#include <gdkmm/pixbufloader.h>
#include <gtkmm/dialog.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "core/async/task.h"
#include "core/async/worker_pool.h"

#include "core/text/whitespace.h"
#include "features/ai/chat/widgets/ai_chat_reply_body.h"

namespace kestrova::ai {

namespace {

// Used for the placeholder's size request and for the crop alike, so the picture that replaces the
// icon keeps the same size.
constexpr int kThumbWidth = 148;
constexpr int kThumbHeight = 108;

// Gives null for bytes that do not decode, as the loader reports bad data by throwing from write()
// or close(). Both the thumbnail and the large picture turn that null into the missing-image icon.
Glib::RefPtr<Gdk::Pixbuf> decodePicture(const std::vector<std::uint8_t>& bytes) {
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(bytes.data(), bytes.size());
        loader->close();
        return loader->get_pixbuf();
    } catch (const Glib::Error&) {
        return {};
    }
}

// Scaled to cover the box, then cut to it from the middle.
Glib::RefPtr<Gdk::Pixbuf> coverCrop(const Glib::RefPtr<Gdk::Pixbuf>& picture, int width,
                                    int height) {
    // The larger ratio covers the box on both sides. A 4000 × 3000 picture has ratios 0.037 and
    // 0.036, so it scales by 0.037 to 148 × 111, and the cut starts one pixel down, (111 - 108) /
    // 2.
    const double scale = std::max(static_cast<double>(width) / picture->get_width(),
                                  static_cast<double>(height) / picture->get_height());
    // Rounding must not leave a side shorter than the box, because the cut below cannot reach
    // outside the scaled picture.
    const int w = std::max(width, static_cast<int>(picture->get_width() * scale + 0.5));
    const int h = std::max(height, static_cast<int>(picture->get_height() * scale + 0.5));
    auto scaled = picture->scale_simple(w, h, Gdk::INTERP_BILINEAR);
    // The cut shares its pixels with the scaled picture and keeps that alive; the full-size
    // original is not held by it.
    return Gdk::Pixbuf::create_subpixbuf(scaled, (w - width) / 2, (h - height) / 2, width, height);
}

// A camera picture decodes for tens of milliseconds: on a worker, then shown if still there.
Task<void> decodeThumbnail(AiChatAttachmentImage* view, LifetimeToken alive,
                           std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    // The worker's lambda holds its own share of the bytes, so they last through decoding even if
    // the view has gone. Scaling happens here too, so only the small picture comes back.
    auto pending = runOnWorker([bytes] {
        const auto picture = bytes->empty() ? Glib::RefPtr<Gdk::Pixbuf>() : decodePicture(*bytes);
        return picture ? coverCrop(picture, kThumbWidth, kThumbHeight) : picture;
    });
    const Glib::RefPtr<Gdk::Pixbuf> thumbnail = co_await std::move(pending);
    // `view` is a plain pointer and may dangle after the wait; the token has to be asked before it
    // is used.
    if (alive) {
        view->showThumbnail(thumbnail);
    }
}

std::string reasoningHeadline(const AiMessageReasoning& reasoning) {
    return reasoning.headline();
}

}  // namespace

std::unique_ptr<AiReasoningDisclosure> AiReasoningDisclosure::make(
    const std::optional<std::string>& json) {
    // A record that yields nothing when parsed ends in null just like an empty one, so callers
    // have to check before packing the result.
    auto reasoning = AiMessageReasoning::tryParse(json);
    if (!reasoning) {
        return nullptr;
    }
    if (reasoning->visibleSteps().empty() && reasoning->thinking.empty()) {
        return nullptr;
    }
    return std::make_unique<AiReasoningDisclosure>(std::move(*reasoning));
}

// reasoning_ is declared before toggle_ and so is already filled when toggle_ asks it for the
// summary; swapping the two members would break this. The toggle does not flip itself: its
// callback changes the flag, then passes it to both the toggle and the revealer, which keeps them
// in step.
AiReasoningDisclosure::AiReasoningDisclosure(AiMessageReasoning reasoning)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2),
      reasoning_(std::move(reasoning)),
      toggle_(reasoning_.summaryParts(), false, [this] {
          stepsExpanded_ = !stepsExpanded_;
          toggle_.setExpanded(stepsExpanded_);
          reveal_.set_reveal_child(stepsExpanded_);
      }) {
    get_style_context()->add_class("kv-chat-reasoning");
    pack_start(toggle_, Gtk::PACK_SHRINK);
    inner_.set_margin_start(7);
    std::vector<AiActivityLineView> views;
    // The reply is finished, so a step is either failed or done and none is shown as running.
    // Missing optional texts become empty strings.
    for (const AiReasoningStep& step : reasoning_.visibleSteps()) {
        AiActivityLineView view;
        view.text = step.label;
        view.state = step.failed ? AiActivityLineState::failed : AiActivityLineState::done;
        view.tool = step.tool.value_or("");
        view.verb = step.verb.value_or("");
        view.preview = step.preview.value_or("");
        view.error = step.error;
        view.notes = step.notes;
        views.push_back(std::move(view));
    }
    lines_.setContent(std::move(views), {});
    inner_.pack_start(lines_, Gtk::PACK_SHRINK);
    // Without thinking text none of this is built and thinkingToggle() stays null, while the steps
    // still show.
    if (!reasoning_.thinking.empty()) {
        thinkingToggle_ =
            std::make_unique<AiDisclosureToggle>(reasoningHeadline(reasoning_), false, [this] {
                thinkingExpanded_ = !thinkingExpanded_;
                thinkingToggle_->setExpanded(thinkingExpanded_);
                thinkingReveal_.reveal(thinkingExpanded_);
            });
        inner_.pack_start(*thinkingToggle_, Gtk::PACK_SHRINK);
        thinking_.set_text(reasoning_.thinking);
        thinking_.set_selectable(true);
        thinking_.set_line_wrap(true);
        thinking_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        thinking_.set_width_chars(kWrappedTextMinChars);
        thinking_.set_xalign(0);
        thinking_.get_style_context()->add_class("kv-chat-reasoning-text");
        thinkingScroll_.add(thinking_);
        thinkingScroll_.get_style_context()->add_class("kv-chat-reasoning-box");
        thinkingReveal_.add(thinkingScroll_);
        thinkingReveal_.set_transition_duration(180);
        inner_.pack_start(thinkingReveal_, Gtk::PACK_SHRINK);
    }
    // The thinking revealer lies inside this one. Closing the outer part leaves thinkingExpanded_
    // alone, so the thinking text is found as it was left when the steps open again.
    reveal_.add(inner_);
    reveal_.set_transition_duration(180);
    pack_start(reveal_, Gtk::PACK_SHRINK);
    // This shows every child, so it has to come before the calls below that hide some of them
    // again.
    show_all_children();
    // With no steps the hidden lines take no room or spacing above the thinking toggle.
    lines_.set_visible(!lines_.empty());
    // Closed: nothing measures the thinking text until it opens.
    thinkingReveal_.reveal(false);
}

// Returns with the placeholder in place. Everything the decoder needs is copied, so `attachment`
// need not outlive this call.
AiChatAttachmentImage::AiChatAttachmentImage(const AiIngestedAttachment& attachment,
                                             std::function<void()> onTap) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("kv-chat-thumb");
    set_size_request(kThumbWidth, kThumbHeight);
    set_tooltip_text("View image");
    get_accessible()->set_name("View " + attachment.label + " full screen");
    image_.set_from_icon_name("image-loading-symbolic", Gtk::ICON_SIZE_DIALOG);
    image_.set_size_request(kThumbWidth, kThumbHeight);
    // An attachment without bytes becomes an empty vector, which goes the same way as undecodable
    // bytes and ends in the missing-image icon.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        attachment.bytes.value_or(std::vector<std::uint8_t>{}));
    // The token comes from guard_, which lives in this widget, so a result that arrives after the
    // widget is destroyed is dropped.
    spawn(decodeThumbnail(this, guard_.token(), std::move(bytes)), "decode a chat thumbnail");
    add(image_);
    signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
        }
    });
    show_all_children();
}

void AiChatAttachmentImage::showThumbnail(const Glib::RefPtr<Gdk::Pixbuf>& thumbnail) {
    // Set for success and failure alike; decoded_ tells which it was.
    settled_ = true;
    decoded_ = static_cast<bool>(thumbnail);
    if (thumbnail) {
        image_.set(thumbnail);
    } else {
        image_.set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
        get_style_context()->add_class("kv-chat-thumb-broken");
    }
}

// compact_ is decided here and never changed later. "Not now" and the compact row only report the
// wish through setDismissed, so the other layout takes a newly built card.
AiThoughtDraftPreviewCard::AiThoughtDraftPreviewCard(AiIngestedAttachment draft,
                                                     const AiChatViewCallbacks& callbacks,
                                                     AiThoughtDraftActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      draft_(std::move(draft)),
      actions_(std::move(actions)) {
    const bool saved = draft_.savedThoughtId.has_value();
    // Saved wins over dismissed: a draft that is both gets the full card with "Open note".
    compact_ = !saved && draft_.dismissed;
    // These widgets are not managed. owned_ keeps them for the card's lifetime and containers only
    // borrow them, so the returned pointer stays valid as long as the card does.
    const auto own = [this](auto widget) {
        auto* raw = widget.get();
        owned_.push_back(std::move(widget));
        return raw;
    };
    if (compact_) {
        get_style_context()->add_class("kv-chat-draft-compact");
        expand_ = std::make_unique<Gtk::Button>();
        expand_->set_relief(Gtk::RELIEF_NONE);
        auto* row = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* icon = own(std::make_unique<Gtk::Image>());
        icon->set_from_icon_name("x-office-document-symbolic", Gtk::ICON_SIZE_MENU);
        auto* label = own(std::make_unique<Gtk::Label>(draft_.label));
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_xalign(0);
        auto* notSaved = own(std::make_unique<Gtk::Label>("Not saved"));
        notSaved->get_style_context()->add_class("kv-chat-muted");
        auto* more = own(std::make_unique<Gtk::Image>());
        more->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*notSaved, Gtk::PACK_SHRINK);
        row->pack_start(*more, Gtk::PACK_SHRINK);
        expand_->add(*row);
        expand_->signal_clicked().connect([this] {
            if (actions_.setDismissed) {
                actions_.setDismissed(false);
            }
        });
        pack_start(*expand_, Gtk::PACK_SHRINK);
        show_all_children();
        // The compact card ends here, so primary_ and notNow_ stay null and their getters return
        // null.
        return;
    }
    get_style_context()->add_class("kv-chat-draft");
    auto* title = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* icon = own(std::make_unique<Gtk::Image>());
    icon->set_from_icon_name("x-office-document-symbolic", Gtk::ICON_SIZE_MENU);
    auto* heading = own(std::make_unique<Gtk::Label>());
    heading->set_markup("<b>Note preview</b>");
    title->pack_start(*icon, Gtk::PACK_SHRINK);
    title->pack_start(*heading, Gtk::PACK_SHRINK);
    if (saved) {
        auto* savedLabel = own(std::make_unique<Gtk::Label>("Saved"));
        savedLabel->get_style_context()->add_class("kv-chat-muted");
        title->pack_end(*savedLabel, Gtk::PACK_SHRINK);
    }
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* name = own(std::make_unique<Gtk::Label>());
    // The label goes into markup and must be escaped; a title such as Q&A would otherwise not
    // parse.
    name->set_markup("<b>" + Glib::Markup::escape_text(draft_.label) + "</b>");
    name->set_xalign(0);
    name->set_line_wrap(true);
    name->get_style_context()->add_class("kv-chat-draft-title");
    pack_start(*name, Gtk::PACK_SHRINK);
    // Content of nothing but whitespace gets no body, which avoids an empty gap above the buttons.
    if (!text::trim(draft_.content).empty()) {
        std::unique_ptr<Gtk::Widget> body = makeReplyBody(draft_.content, callbacks);
        // Packed before the move, since `body` is null once owned_ has it.
        pack_start(*body, Gtk::PACK_SHRINK);
        owned_.push_back(std::move(body));
    }
    auto* buttons = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6));
    primary_ = std::make_unique<Gtk::Button>();
    auto* primaryRow = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6));
    // One button serves both states. "Open note" goes through pressed() to actions_.save just as
    // "Save note" does, so that callback has to handle a draft that is already saved.
    primaryIcon_.set_from_icon_name(saved ? "go-next-symbolic" : "document-save-symbolic",
                                    Gtk::ICON_SIZE_BUTTON);
    primarySpinner_.set_size_request(14, 14);
    primaryRow->pack_start(primaryIcon_, Gtk::PACK_SHRINK);
    primaryRow->pack_start(primarySpinner_, Gtk::PACK_SHRINK);
    primaryRow->pack_start(*own(std::make_unique<Gtk::Label>(saved ? "Open note" : "Save note")),
                           Gtk::PACK_SHRINK);
    primary_->add(*primaryRow);
    primary_->get_style_context()->add_class("suggested-action");
    primary_->signal_clicked().connect([this] { pressed(); });
    buttons->pack_start(*primary_, Gtk::PACK_SHRINK);
    // A saved note cannot be put off, so notNow_ exists only for an unsaved draft.
    if (!saved) {
        notNow_ = std::make_unique<Gtk::Button>("Not now");
        notNow_->set_relief(Gtk::RELIEF_NONE);
        notNow_->signal_clicked().connect([this] {
            if (actions_.setDismissed) {
                actions_.setDismissed(true);
            }
        });
        buttons->pack_start(*notNow_, Gtk::PACK_SHRINK);
    }
    pack_start(*buttons, Gtk::PACK_SHRINK);
    show_all_children();
    // Comes after showing all children, which also shows the spinner; this leaves only the icon
    // visible.
    refreshBusy();
}

// Further presses are ignored until the running one reports back, and without a save action the
// button does nothing.
void AiThoughtDraftPreviewCard::pressed() {
    if (busy_ || !actions_.save) {
        return;
    }
    // Set before the call because save may run its callback at once. Set afterwards, the flag
    // would stay true and the button locked.
    busy_ = true;
    refreshBusy();
    // Only this callback ends the busy state, so save has to call it on failure too. It shares
    // alive_, which the destructor sets to false, and so a late call leaves a destroyed card
    // alone. It touches widgets and belongs on the main loop.
    actions_.save([this, alive = alive_] {
        if (*alive) {
            busy_ = false;
            refreshBusy();
        }
    });
}

// Derives the icon, spinner and button states from busy_ alone, so it can be called again at no
// harm.
void AiThoughtDraftPreviewCard::refreshBusy() {
    primaryIcon_.set_visible(!busy_);
    primarySpinner_.set_visible(busy_);
    if (busy_) {
        primarySpinner_.start();
    } else {
        primarySpinner_.stop();
    }
    if (primary_) {
        primary_->set_sensitive(!busy_);
    }
    // Null on a saved card. While a save runs, "Not now" is disabled as well, so the draft cannot
    // be dismissed halfway.
    if (notNow_) {
        notNow_->set_sensitive(!busy_);
    }
}

// Decodes on the calling thread, unlike the thumbnail, and returns the dialog already shown. No
// response handler is connected here, so the caller has to watch for the response and then release
// the dialog.
std::unique_ptr<Gtk::Dialog> makeAttachmentPicture(Gtk::Widget& from, const std::string& title,
                                                   const std::vector<std::uint8_t>& bytes) {
    // The topmost widget is no window when `from` is not placed in one; the limits below then
    // assume 800 × 600.
    auto* top = dynamic_cast<Gtk::Window*>(from.get_toplevel());
    auto dialog = std::make_unique<Gtk::Dialog>(title, true);
    if (top) {
        dialog->set_transient_for(*top);
        dialog->set_default_size(top->get_width(), top->get_height());
    }
    dialog->get_style_context()->add_class("kv-chat-picture");
    dialog->add_button("Close", Gtk::RESPONSE_CLOSE);
    auto* image = Gtk::make_managed<Gtk::Image>();
    const auto picture = decodePicture(bytes);
    const int maxW = std::max(200, (top ? top->get_width() : 800) - 48);
    const int maxH = std::max(200, (top ? top->get_height() : 600) - 120);
    if (picture) {
        // Never enlarges. In a 1048 × 720 window the limits are 1000 × 600: a 2000 × 1000 picture
        // scales by 0.5 to 1000 × 500, while one of 300 × 200 keeps its size.
        const double scale = std::min({1.0, static_cast<double>(maxW) / picture->get_width(),
                                       static_cast<double>(maxH) / picture->get_height()});
        // A very thin strip could shrink to zero, which cannot be scaled to: 10000 × 1 at 0.1
        // gives a height of 0, raised to 1.
        image->set(picture->scale_simple(
            std::max(1, static_cast<int>(picture->get_width() * scale)),
            std::max(1, static_cast<int>(picture->get_height() * scale)), Gdk::INTERP_BILINEAR));
    } else {
        image->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
    }
    dialog->get_content_area()->pack_start(*image, Gtk::PACK_EXPAND_WIDGET);
    dialog->show_all();
    return dialog;
}

}  // namespace kestrova::ai
