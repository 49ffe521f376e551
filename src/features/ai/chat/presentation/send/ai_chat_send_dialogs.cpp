/*
 * Builds the modal GTK dialogs of the send flow and turns each one's response into a plain value
 * for the awaiting caller. The yes/no dialogs share one path: a button gives kAnswerYes or
 * kAnswerNo, and answerOf waits for it, hides the dialog and returns a bool. The attachment menu
 * and the file picker read their own responses and return none when nothing was chosen. Each
 * coroutine holds its dialog by shared_ptr, which has to last until the response is in.
 */
#include "features/ai/chat/presentation/send/ai_chat_send_dialogs.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "design/widgets/dialog_response.h"
#include "features/ai/cloud/widgets/cloud_account_widgets.h"

namespace kestrova::ai {
namespace {

// GTK's own responses, such as the one for closing the window, are negative, so they cannot be
// mistaken for either answer.
constexpr int kAnswerYes = 1;
constexpr int kAnswerNo = 0;
// The consent notice's share of its window's height, and how much of the window's width it
// leaves free at the sides (never narrower than the minimum).
constexpr double kConsentHeightShare = 0.88;
// A parent 1000 wide allows 968; one 340 wide would allow 308 and is raised to the minimum of 320.
constexpr int kConsentSideGap = 32;
constexpr int kConsentMinWidth = 320;

// For a widget that is not in a window, get_toplevel() gives the topmost ancestor, which may be no
// window; the cast then yields null. Callers take null as "no parent".
Gtk::Window* windowOf(Gtk::Widget* context) {
    if (context == nullptr) {
        return nullptr;
    }
    return dynamic_cast<Gtk::Window*>(context->get_toplevel());
}

// A modal, fixed-size dialog with no buttons: the widget packed into it must supply the answer.
// Without a parent window it is still built, just not tied to one.
std::shared_ptr<Gtk::Dialog> bareDialog(Gtk::Widget* context, const std::string& title) {
    auto dialog = std::make_shared<Gtk::Dialog>(title, true);
    if (Gtk::Window* parent = windowOf(context)) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_resizable(false);
    return dialog;
}

// Runs a dialog holding a widget that answers through a callback.
Task<bool> answerOf(std::shared_ptr<Gtk::Dialog> dialog) {
    // The `dialog` parameter lives in the coroutine's frame, which keeps the raw pointer valid
    // during the wait.
    auto responding = design::dialogResponse(dialog.get());
    const int response = co_await std::move(responding);
    dialog->hide();
    // Compared with yes exactly: a closed dialog answers with a negative number, which a mere
    // non-zero test would take as consent.
    co_return response == kAnswerYes;
}

// Captures a bare pointer because the callback goes to a widget inside the same dialog. A
// shared_ptr stored there would make the dialog keep itself alive.
std::function<void(bool)> answering(Gtk::Dialog* dialog) {
    return [dialog](bool yes) { dialog->response(yes ? kAnswerYes : kAnswerNo); };
}

// The label is managed, so the container it is packed into owns it. The width in characters gives
// the wrapping a measure; without one, long text would ask for a very wide dialog.
Gtk::Label* wrappedLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(56);
    return label;
}

}  // namespace

// Asks for consent to cloud AI; true only for the notice's yes. The notice is built, packed and
// shown, then measured, then fitted to the space, and this order matters because the fitting needs
// real sizes. cloudChatModels() must not be empty, since its first entry is used.
Task<bool> showCloudConsentSheet(Gtk::Widget* context, std::function<void(std::string)> openLink) {
    auto dialog = bareDialog(context, "Cloud AI");
    dialog->set_name("ai-cloud-consent");
    // The notice describes the default cloud model whichever is chosen: it is the one provider.
    auto* notice = Gtk::make_managed<CloudConsentNotice>(cloudChatModels().front(),
                                                         answering(dialog.get()), openLink);
    // Sized by the window it is asked over, as the app's other sheets are; a window too narrow
    // for the text's full measure narrows the notice with it.
    int width = -1;
    // Zero stands for an unknown height and -1 for an unlimited width until a window or a monitor
    // supplies something better.
    int height = 0;
    // Only a mapped window has an allocation worth measuring against. Otherwise the monitor's work
    // area gives the height, and the width stays unlimited.
    if (Gtk::Window* parent = windowOf(context); parent != nullptr && parent->get_mapped()) {
        width = std::max(kConsentMinWidth, parent->get_allocated_width() - kConsentSideGap);
        height = parent->get_allocated_height();
    } else if (auto display = Gdk::Display::get_default()) {
        // Some displays name no primary monitor, so the first one stands in.
        if (auto monitor = display->get_primary_monitor() ? display->get_primary_monitor()
                                                          : display->get_monitor(0)) {
            Gdk::Rectangle area;
            monitor->get_workarea(area);
            height = area.get_height();
        }
    }
    dialog->get_content_area()->pack_start(*notice, Gtk::PACK_EXPAND_WIDGET);
    // Must come before the measuring, as containers leave hidden children out of their size.
    dialog->get_content_area()->show_all();
    // The limits are the whole dialog's: what the dialog draws around the notice comes off them.
    int dialogWidth = 0, noticeWidth = 0, dialogHeight = 0, noticeHeight = 0, unused = 0;
    // The width uses the minimum and the height the natural size, which is why `unused` changes
    // place between the calls.
    dialog->get_preferred_width(dialogWidth, unused);
    notice->get_preferred_width(noticeWidth, unused);
    dialog->get_preferred_height(unused, dialogHeight);
    notice->get_preferred_height(unused, noticeHeight);
    // A height of 1000 gives a limit of 880. If the dialog's natural height is 700 and the
    // notice's 640, the 60 between them is taken off and the notice gets 820. With no height
    // known, the limit is 640.
    const int limit = height > 0 ? static_cast<int>(height * kConsentHeightShare) : 640;
    // The width loses the dialog's surround in the same way: 968 with 24 around the notice leaves
    // 944.
    notice->fitWithin(width > 0 ? width - std::max(0, dialogWidth - noticeWidth) : -1,
                      limit - std::max(0, dialogHeight - noticeHeight));
    // The first focusable widget would be a link at the end of the text, and the text would
    // scroll to it: the safe answer takes the focus instead, and the notice opens at its
    // heading. Escape closes the dialog, which answers as "Not now" does.
    dialog->set_focus(notice->notNowButton());
    auto answering = answerOf(dialog);
    co_return co_await std::move(answering);
}

// False covers both the question's "no" and closing the dialog, so a caller cannot tell them
// apart.
Task<bool> confirmTurnOffCloudAi(Gtk::Widget* context) {
    auto dialog = bareDialog(context, "Cloud AI");
    dialog->set_name("ai-cloud-turn-off");
    auto* question = Gtk::make_managed<TurnOffCloudAiQuestion>(answering(dialog.get()));
    dialog->get_content_area()->pack_start(*question, Gtk::PACK_SHRINK);
    dialog->get_content_area()->show_all();
    auto asking = answerOf(dialog);
    co_return co_await std::move(asking);
}

// `model` is a reference that is read when the warning is built, so the caller's object has to
// live at least until then. Closing the dialog counts as a refusal to send.
Task<bool> confirmSensitiveCloudSend(Gtk::Widget* context, const CloudChatModel& model) {
    auto dialog = bareDialog(context, "Sensitive notes");
    dialog->set_name("ai-sensitive-warning");
    auto* warning = Gtk::make_managed<SensitiveNotesWarning>(model, answering(dialog.get()));
    dialog->get_content_area()->pack_start(*warning, Gtk::PACK_SHRINK);
    dialog->get_content_area()->show_all();
    auto answering = answerOf(dialog);
    co_return co_await std::move(answering);
}

// Only builds the dialog and returns it without running it; confirmOpenUnusualLink does that. A
// null parent is allowed.
std::shared_ptr<Gtk::Dialog> makeOpenLinkDialog(Gtk::Window* parent, const std::string& uri) {
    auto dialog = std::make_shared<Gtk::Dialog>(kOpenLinkTitle, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_resizable(false);
    auto* content = dialog->get_content_area();
    content->set_border_width(20);
    content->set_spacing(10);
    auto* title = Gtk::make_managed<Gtk::Label>();
    // set_markup parses its text, so the title is escaped. The address below goes in as plain
    // label text, where "&" and "<" appear as they are.
    title->set_markup("<span size='large' weight='600'>" +
                      Glib::Markup::escape_text(kOpenLinkTitle) + "</span>");
    title->set_xalign(0);
    content->pack_start(*title, Gtk::PACK_SHRINK);
    content->pack_start(*wrappedLabel("This link is not a web page or an e-mail address. It may "
                                      "start another application on this computer."),
                        Gtk::PACK_SHRINK);
    // The whole address, selectable, so the user sees exactly what would be opened.
    auto* address = wrappedLabel(uri);
    address->set_selectable(true);
    // An address has few or no spaces to break at, so wrapping by word could not keep a long one
    // within the dialog.
    address->set_line_wrap_mode(Pango::WRAP_CHAR);
    address->get_style_context()->add_class("monospace");
    address->set_name("ai-link-address");
    content->pack_start(*address, Gtk::PACK_SHRINK);
    dialog->set_name("ai-open-link-dialog");
    // The buttons use the same ids as the callback widgets, which lets answerOf read this dialog
    // too.
    dialog->add_button("Cancel", kAnswerNo)->set_name("ai-open-link-cancel");
    Gtk::Button* open = dialog->add_button("Open", kAnswerYes);
    open->set_name("ai-open-link-open");
    open->get_style_context()->add_class("destructive-action");
    // Enter then means Cancel unless the focus has been moved to another button.
    dialog->set_default_response(kAnswerNo);
    content->show_all();
    return dialog;
}

// `uri` is taken by value, so the coroutine has its own copy whatever the caller does with the
// original.
Task<bool> confirmOpenUnusualLink(Gtk::Widget* context, std::string uri) {
    auto dialog = makeOpenLinkDialog(windowOf(context), uri);
    auto answering = answerOf(dialog);
    co_return co_await std::move(answering);
}

Task<std::optional<AiAttachmentAction>> showAiAttachmentOptions(Gtk::Widget* context) {
    auto dialog = bareDialog(context, "Attach");
    dialog->set_name("ai-attachment-options");
    auto* content = dialog->get_content_area();
    content->set_border_width(12);
    content->set_spacing(4);
    // One entry per row of the menu. A new action also needs a branch after the response below;
    // without it, choosing the row would return none.
    const struct {
        const char* title;
        const char* subtitle;
        const char* icon;
        AiAttachmentAction action;
    } rows[] = {
        {"Add image", "Send the image directly to on-device AI", "image-x-generic-symbolic",
         AiAttachmentAction::addImage},
        {"Add file", "Not supported by on-device AI yet", "text-x-generic-symbolic",
         AiAttachmentAction::addFile},
    };
    for (const auto& row : rows) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        box->pack_start(*Gtk::make_managed<Gtk::Image>(row.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR),
                        Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>(row.title);
        title->set_xalign(0);
        auto* subtitle = Gtk::make_managed<Gtk::Label>(row.subtitle);
        subtitle->set_xalign(0);
        subtitle->get_style_context()->add_class("dim-label");
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
        box->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        button->add(*box);
        button->set_name(row.action == AiAttachmentAction::addImage ? "ai-attach-image"
                                                                    : "ai-attach-file");
        // Offset by ten to keep the row ids clear of the yes and no answers above.
        const int id = 10 + static_cast<int>(row.action);
        // The bare pointer is enough, since the button belongs to the dialog and cannot be clicked
        // after it is gone.
        button->signal_clicked().connect([d = dialog.get(), id] { d->response(id); });
        content->pack_start(*button, Gtk::PACK_SHRINK);
    }
    content->show_all();
    auto responding = design::dialogResponse(dialog.get());
    const int response = co_await std::move(responding);
    dialog->hide();
    if (response == 10 + static_cast<int>(AiAttachmentAction::addImage)) {
        co_return AiAttachmentAction::addImage;
    }
    if (response == 10 + static_cast<int>(AiAttachmentAction::addFile)) {
        co_return AiAttachmentAction::addFile;
    }
    // Closing the menu ends here, as its response matches no row.
    co_return std::nullopt;
}

// Returns the chosen path only. The file is not opened or checked here, so the caller still has to
// test its size and its bytes.
Task<std::optional<std::string>> pickAiImageFile(Gtk::Widget* context) {
    auto chooser =
        std::make_shared<Gtk::FileChooserDialog>("Add image", Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (Gtk::Window* parent = windowOf(context)) {
        chooser->set_transient_for(*parent);
    }
    chooser->set_select_multiple(false);
    chooser->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser->add_button("Add", Gtk::RESPONSE_ACCEPT);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Images");
    // A file is listed when it matches any one rule. This rule covers what the installed pixbuf
    // loaders read, and the explicit types keep formats such as WebP choosable where no loader is
    // installed.
    filter->add_pixbuf_formats();
    for (const char* type : {"image/png", "image/jpeg", "image/webp", "image/gif", "image/bmp",
                             "image/tiff", "image/heic", "image/heif", "image/avif"}) {
        filter->add_mime_type(type);
    }
    chooser->add_filter(filter);
    auto responding = design::dialogResponse(chooser.get());
    const int response = co_await std::move(responding);
    chooser->hide();
    if (response != Gtk::RESPONSE_ACCEPT) {
        co_return std::nullopt;
    }
    // A chosen file without a local path gives an empty name, which is returned as none, just like
    // a cancelled choice.
    const std::string path = chooser->get_filename();
    co_return path.empty() ? std::nullopt : std::optional<std::string>(path);
}

}  // namespace kestrova::ai
