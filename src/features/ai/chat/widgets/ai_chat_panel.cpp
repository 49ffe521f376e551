/*
 * Draws the chat for one host, such as a docked column, a page or a sheet, from state shared
 * through the feature. The constructor builds the views once; after that, listeners call
 * rebuild(), which binds the current controller, picks the visible page and refreshes the header
 * and the notices. Mapping and unmapping tell the state whether this panel is live. Rebuilds can
 * come often, so the offline suggestion and the interrupted notice keep their widgets while
 * nothing about them changed. featureGone() undoes the registrations and releases the views, and
 * the destructor runs it too.
 */
#include "features/ai/chat/widgets/ai_chat_panel.h"

#include "features/ai/chat/widgets/ai_chat_conversation_menu.h"

#include <gtkmm/spinner.h>

#include <cmath>

#include "core/state/provider_container.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/presentation/ai_chat_panel_texts.h"
#include "features/ai/chat/widgets/ai_chat_composer.h"
#include "features/ai/chat/widgets/ai_chat_consent_strip.h"
#include "features/ai/chat/widgets/ai_chat_setup_view.h"
#include "features/ai/chat/widgets/ai_chat_stand_ins.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"
#include "features/ai/cloud/widgets/cloud_usage_widgets.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/services/model_status_texts.h"

namespace kestrova::ai {
namespace {

Gtk::Button* iconButton(Gtk::Button& button, const char* icon, const char* tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_tooltip_text(tooltip);
    return &button;
}

// Only for boxes whose children were made with new: remove() does not free a widget, so it is
// deleted here, and a member widget must never be in such a box. get_children() returns a list of
// its own, so removing during the loop is fine.
void clearBox(Gtk::Box& box) {
    for (auto* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

// The label comes back unmanaged; the caller passes it through Gtk::manage() when packing it.
Gtk::Label* wrapped(const std::string& text) {
    auto* label = new Gtk::Label(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    return label;
}

}  // namespace

AiChatPanel::AiChatPanel(AiChatFeature& feature, AiChatHostKind kind, std::function<void()> onClose,
                         std::string closeTooltip)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      feature_(&feature),
      kind_(kind),
      onClose_(std::move(onClose)),
      closeTooltip_(std::move(closeTooltip)) {
    set_name("ai-chat-panel");
    feature_->addPanel(this);
    auto& state = feature_->state();
    buildHeader();

    const auto callbacks = feature_->callbacksFor(*this);
    openSettings_ = callbacks.openSettings;
    conversationAction_ = callbacks.conversationAction;
    consent_ = std::make_unique<AiChatConsentStrip>(callbacks.switchCloudConsent);
    const auto& views = feature_->options().views;
    conversation_ = views.conversation
                        ? views.conversation(callbacks)
                        : makeStandInConversation(callbacks, feature_->scrollOffsets());
    recentChats_ =
        views.recentChats ? views.recentChats(callbacks) : makeStandInRecentChats(callbacks);
    if (views.composer) {
        composer_ = views.composer(callbacks);
    } else {
        auto standIn = makeStandInComposer(
            callbacks,
            {.textChanged =
                 [this](const std::string& text) { feature_->state().setMessageText(text); },
             .currentText = [this] { return feature_->state().messageText(); }});
        // A second, non-owning pointer, taken before the move hands ownership to composer_. It
        // stays null for a supplied composer, which is how focusComposer() and rebuild() tell the
        // two apart.
        standInComposer_ = standIn.get();
        composer_ = std::move(standIn);
    }
    // The hover hint reaches the composer only if it is an AiChatComposer; for another type the
    // cast gives null and the hint is dropped.
    if (callbacks.composerDrop) {
        composerDrop_ = callbacks.composerDrop(composer_->widget(), [this](AiChatDropHint hint) {
            if (auto* composer = dynamic_cast<AiChatComposer*>(composer_.get())) {
                composer->setDropHover(hint);
            }
        });
    }

    setup_ = std::make_unique<AiChatSetupView>(
        feature_->container(),
        AiChatSetupView::Actions{
            .currentModelId =
                [this] {
                    // Without a controller there is no choice yet, which the setup view sees as an
                    // empty id.
                    const auto c = feature_->controller();
                    return c ? c->currentSettings().chatModelId : std::string();
                },
            .chooseModel =
                [this](const std::string& id) {
                    if (const auto c = feature_->controller()) {
                        spawn(c->setChatModel(id), "chat model choice");
                    }
                },
            .chooseCloud =
                [this] {
                    if (const auto c = feature_->controller()) {
                        spawn(c->setChatModel(kDefaultCloudChatModelId), "chat model choice");
                    }
                },
            // "See all AI models" and "Open chat settings" open the header's chat settings.
            .openChatSettings = openSettings_ ? std::function<void()>([this] { openSettings_(); })
                                              : std::function<void()>(),
            .close = {},
            .notify = feature_->options().toast});

    // rebuild() selects pages by these names, so they must match there. The stacks are nested:
    // body_ chooses between nothing, setup and chat, while middle_ swaps only the list and the
    // conversation, leaving the notices and the composer in place around both.
    middle_.add(recentChats_->widget(), "recent");
    middle_.add(conversation_->widget(), "conversation");
    middle_.set_vexpand(true);
    chat_.pack_start(notices_, Gtk::PACK_SHRINK);
    chat_.pack_start(middle_, Gtk::PACK_EXPAND_WIDGET);
    chat_.pack_start(interrupted_, Gtk::PACK_SHRINK);
    chat_.pack_start(composer_->widget(), Gtk::PACK_SHRINK);
    body_.add(empty_, "empty");
    body_.add(*setup_, "setup");
    body_.add(chat_, "chat");
    body_.set_vexpand(true);
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(*consent_, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

    // Listeners are connected only now that the views exist, because rebuild() uses consent_,
    // setup_ and usage_ without null checks.
    stateListeners_.push_back(state.addContentListener([this] { rebuild(); }));
    stateListeners_.push_back(state.addHostListener([this] { rebuild(); }));
    // The new value is ignored on purpose: rebuild() reads the providers again itself, so one
    // generic callback serves providers of different types.
    auto again = [this](const auto&) { rebuild(); };
    auto& container = feature_->container();
    subscriptions_.push_back(container.listen(localModelDownloadsProvider, again));
    subscriptions_.push_back(container.listen(cloudAiAvailableProvider, again));
    // A server address set in the setup view makes an own-server chat ready.
    subscriptions_.push_back(container.listen(ollamaEndpointProvider, again));
    subscriptions_.push_back(container.listen(offlineModelSuggestionDismissedProvider, again));
    try {
        unread_ = container.read(aiChatUnreadRepliesProvider);
        // The closure holds its own share of the flag, so a call that arrives after the panel is
        // destroyed finds false and returns before touching any member.
        unreadListener_ = unread_->addListener([this, alive = alive_] {
            if (*alive) {
                updateReplyDot();
            }
        });
    } catch (const std::exception&) {
        unread_.reset();  // no unread marks in this container: no dot
    }
    try {
        account_ = container.read(cloudAiAccountStateProvider);
    } catch (const std::exception&) {
        // No cloud account in this container: no circle and no consent row.
    }
    if (account_) {
        // Consent and credits change on the account's own reads.
        accountListener_ = account_->listen([this] { rebuild(); });
    }
    state.attachHost(this, false);
    // Every part first, then what this chat hides (a show_all() of the panel shows itself only).
    show_all_children();
    show();
    rebuild();
}

// The flag goes false before the teardown, so callbacks that check it do nothing while
// featureGone() runs.
AiChatPanel::~AiChatPanel() {
    *alive_ = false;
    featureGone();
}

// Runs its teardown once: feature_ is cleared on the way, and a later call, such as the
// destructor's, returns at the first test. The widget itself may live on afterwards, which is why
// the handlers test feature_ before using it.
void AiChatPanel::featureGone() {
    if (!feature_) {
        return;
    }
    feature_->removePanel(this);
    // Comes first among the releases because it also gives the views a null controller, and for
    // that they must still exist.
    bindController(nullptr);
    for (const int id : stateListeners_) {
        feature_->state().removeListener(id);
    }
    stateListeners_.clear();
    subscriptions_.clear();
    if (unread_) {
        unread_->removeListener(unreadListener_);
        unread_.reset();
    }
    if (account_) {
        account_->unlisten(accountListener_);
        account_.reset();
    }
    feature_->state().detachHost(this);
    // Cleared only after the listeners and the host are deregistered, since those steps reach the
    // state through this pointer.
    feature_ = nullptr;
    // The views call the feature: they go with it.
    for (auto* child : get_children()) {
        remove(*child);
    }
    conversation_.reset();
    recentChats_.reset();
    composerDrop_.reset();  // it lets go of the composer's widget first
    composer_.reset();
    standInComposer_ = nullptr;
    setup_.reset();
}

void AiChatPanel::buildHeader() {
    header_.set_name("ai-chat-panel-header");
    header_.set_margin_start(8);
    header_.set_margin_end(4);
    header_.set_margin_top(kind_ == AiChatHostKind::docked ? 8 : 4);
    header_.set_size_request(-1, 44);
    // On a page or sheet the arrow leaves the chat through onClose_; elsewhere, or when no
    // onClose_ was given, it goes back to the recent chats. The tooltip follows the host kind
    // alone.
    const bool hostBack = kind_ == AiChatHostKind::page || kind_ == AiChatHostKind::sheet;
    iconButton(back_, "go-previous-symbolic",
               hostBack ? (closeTooltip_.empty() ? "Back to note" : closeTooltip_.c_str())
                        : "Back to recent chats");
    back_.signal_clicked().connect([this] {
        if (!feature_) {
            return;
        }
        if (onClose_ && (kind_ == AiChatHostKind::page || kind_ == AiChatHostKind::sheet)) {
            onClose_();
        } else {
            feature_->state().backToRecentChats();
        }
    });
    title_.set_xalign(0);
    title_.get_style_context()->add_class("title");
    iconButton(newChat_, "list-add-symbolic", "New chat");
    newChat_.signal_clicked().connect([this] {
        if (feature_) {
            feature_->newChat();
        }
    });
    iconButton(recent_, "view-list-symbolic", "Recent chats");
    recent_.signal_clicked().connect([this] {
        if (feature_) {
            feature_->state().backToRecentChats();
        }
    });
    iconButton(settings_, "emblem-system-symbolic", "AI settings");
    settings_.set_name("ai-chat-settings-button");
    settings_.signal_clicked().connect([this] {
        if (openSettings_) {
            openSettings_();
        }
    });
    iconButton(options_, "view-more-symbolic", "Chat options");
    options_.set_name("ai-chat-options-button");
    options_.signal_clicked().connect([this] { showOptions(); });
    // Keeps the constructor's show_all_children() from revealing the button; rebuild() shows it
    // once a stored conversation is open.
    options_.set_no_show_all(true);
    iconButton(close_, "window-close-symbolic", "Close chat");
    close_.signal_clicked().connect([this] { close(); });
    usage_ = std::make_unique<CloudUsageCircle>(design::ThemeRuntime::instance().target().scheme);
    usage_->set_tooltip_text("Cloud AI usage");
    replyDot_.set_size_request(8, 8);
    replyDot_.set_halign(Gtk::ALIGN_END);
    replyDot_.set_valign(Gtk::ALIGN_START);
    replyDot_.set_margin_top(6);
    replyDot_.set_margin_end(6);
    replyDot_.set_no_show_all(true);
    replyDot_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        // The colour is looked up at each draw rather than kept, so the next redraw after a theme
        // change uses the new one.
        const auto colour =
            design::toRgba(design::ThemeRuntime::instance().target().scheme.primary);
        cr->set_source_rgba(colour.r, colour.g, colour.b, 1.0);
        // A circle of radius 4 around (4, 4) exactly fills the 8 by 8 size requested above.
        cr->arc(4, 4, 4, 0, 2 * M_PI);
        cr->fill();
        return true;
    });
    back_.set_name("ai-chat-back-button");
    backSlot_.add(back_);
    backSlot_.add_overlay(replyDot_);
    // Lets clicks on the dot go through to the back button beneath it.
    backSlot_.set_overlay_pass_through(replyDot_, true);
    header_.pack_start(backSlot_, Gtk::PACK_SHRINK);
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_start(*usage_, Gtk::PACK_SHRINK);
    header_.pack_start(newChat_, Gtk::PACK_SHRINK);
    header_.pack_start(recent_, Gtk::PACK_SHRINK);
    header_.pack_start(settings_, Gtk::PACK_SHRINK);
    header_.pack_start(options_, Gtk::PACK_SHRINK);
    // A page has no close button of its own, because its back arrow already calls onClose_.
    if (kind_ != AiChatHostKind::page) {
        header_.pack_start(close_, Gtk::PACK_SHRINK);
    }
}

// The menu's entries depend on whether the open chat is pinned, as last listed by
// bindController(); without a controller or a conversation id it counts as not pinned. The
// callback holds a copy of the action, so it does not need the panel when the choice is reported.
void AiChatPanel::showOptions() {
    if (!conversationAction_) {
        return;
    }
    // Reported after the menu closed: the choice may rebuild this header.
    optionsMenu_ = makeAiConversationMenu(
        aiConversationMenuActions(bound_ && bound_->conversationId() &&
                                  pinnedIds_.contains(*bound_->conversationId())),
        [act = conversationAction_](AiConversationMenuAction action) { act(action); });
    optionsMenu_->attach_to_widget(options_);
    optionsMenu_->show_all();
    optionsMenu_->popup_at_widget(&options_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST,
                                  nullptr);
}

// The panel's own handler takes precedence; the feature-wide one is asked only when the host gave
// none, so a close is never reported to both.
void AiChatPanel::close() {
    if (!feature_) {
        return;
    }
    if (onClose_) {
        onClose_();
    } else if (feature_->options().onClose) {
        feature_->options().onClose();
    }
}

// Being mapped is not enough: while a page is open, a docked panel still on screen is not live,
// and only a panel of the page kind can be.
bool AiChatPanel::live() const {
    return feature_ && get_mapped() && (kind_ == AiChatHostKind::page || !feature_->pageOpen());
}

// Reports changes only, so repeated calls cost nothing. panelShown() follows the turn to live,
// never the turn away from it, and comes after the state has been updated.
void AiChatPanel::reportLive() {
    if (!feature_) {
        return;
    }
    const bool now = live();
    if (now != reportedLive_) {
        reportedLive_ = now;
        feature_->state().updateHostEnabled(this, now);
        if (now) {
            feature_->panelShown(*this);
        }
    }
}

// The base class goes first here and in on_unmap(), because live() reads the mapped flag that it
// changes.
void AiChatPanel::on_map() {
    Gtk::Box::on_map();
    reportLive();
}

void AiChatPanel::on_unmap() {
    Gtk::Box::on_unmap();
    reportLive();
}

// Does not descend into the children, so a host's show_all() cannot bring back buttons that
// rebuild() has hidden.
void AiChatPanel::show_all_vfunc() {
    show();
}

// Must not be called after featureGone(), which releases the composer.
Gtk::Widget& AiChatPanel::composerWidget() {
    return composer_->widget();
}

void AiChatPanel::focusComposer() {
    if (!feature_) {
        return;
    }
    if (standInComposer_) {
        standInComposer_->focusField();
    } else {
        // A supplied composer has no known field to focus, so the focus moves as if by Tab to the
        // first child that takes it.
        composer_->widget().child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

// Called on every rebuild, so the same controller has to be a no-op: otherwise each rebuild would
// subscribe again and empty the lists of ids. On a real change the old listener and chat watch end
// before the new ones start, and the ids are cleared so that one controller's chats never mark
// another's. A null controller just unbinds.
void AiChatPanel::bindController(const std::shared_ptr<AiChatSessionController>& controller) {
    if (controller == bound_) {
        return;
    }
    if (bound_) {
        bound_->removeListener(controllerListener_);
    }
    bound_ = controller;
    listed_.cancel();
    listedIds_.clear();
    pinnedIds_.clear();
    if (bound_) {
        controllerListener_ = bound_->addListener([this, alive = alive_] {
            if (*alive) {
                rebuild();
            }
        });
        // The chats the recent list shows: a reply waiting in an archived or deleted chat
        // does not mark the back button.
        listed_ = bound_->watchActiveChats().listen(
            [this, alive = alive_](std::vector<db::AiChat> chats) {
                if (!*alive) {
                    return;
                }
                // Each delivery replaces both lists as a whole, so a chat that was unpinned or
                // left the active list drops out without further bookkeeping.
                listedIds_.clear();
                pinnedIds_.clear();
                for (const auto& chat : chats) {
                    listedIds_.push_back(chat.conversationId);
                    if (chat.pinnedAt) {
                        pinnedIds_.insert(chat.conversationId);
                    }
                }
                updateReplyDot();
            });
    }
    for (auto* view : {conversation_.get(), recentChats_.get(), composer_.get()}) {
        if (view) {
            view->setController(controller);
        }
    }
}

// The dot is a hint that going back leads to a waiting reply, so it appears only where the arrow
// leads to the chat list: in an open conversation, outside pages and sheets. It relies on
// showsConversation_, which rebuild() sets before calling this.
void AiChatPanel::updateReplyDot() {
    const bool toChats =
        showsConversation_ && kind_ != AiChatHostKind::page && kind_ != AiChatHostKind::sheet;
    const bool waiting =
        toChats && unread_ &&
        aiChatUnreadElsewhere(unread_->entries(), bound_ ? bound_->conversationId() : std::nullopt,
                              listedIds_);
    replyDot_.set_visible(waiting);
    // The dot is only drawn, so the button's description carries the same news to screen readers;
    // it is emptied again when nothing waits.
    if (auto accessible = back_.get_accessible()) {
        accessible->set_description(waiting ? "Reply waiting in another chat" : "");
    }
}

// Works out the whole panel from current state and may be called at any time, any number of times.
// It leaves early in three cases: the feature is gone, this host does not draw the chat, or the
// chosen model is not ready.
void AiChatPanel::rebuild() {
    if (!feature_) {
        return;
    }
    auto& state = feature_->state();
    // The panel stays in place but blank when the state gives the drawing to another host. This
    // path does not touch the controller binding, so its listeners stay connected.
    if (!state.drawsChat(this)) {
        body_.set_visible_child("empty");
        header_.set_visible(false);
        consent_->update(false, std::nullopt);
        return;
    }
    header_.set_visible(true);
    const auto controller = feature_->controller();
    bindController(controller);
    auto& container = feature_->container();
    // Without a controller, default settings stand in so the lines below need no special case;
    // ready is then false and the setup page shows.
    const auto settings = controller ? controller->currentSettings() : AiChatModelSettings{};
    const auto downloads = container.notifier(localModelDownloadsProvider);
    (void)container.read(localModelDownloadsProvider);
    const bool ready =
        controller && controller->isModelReady(downloads->stateFor(settings.chatModelId));
    const bool cloud = container.read(cloudAiAvailableProvider);
    usage_->update(cloud, account_ ? account_->snapshot() : std::nullopt);
    // The consent strip concerns cloud models only: with an on-device model chosen it is told
    // false even if cloud AI is available.
    consent_->update(cloud && isCloudChatModelId(settings.chatModelId),
                     account_ ? account_->consent() : std::nullopt);
    showsConversation_ = controller && controller->conversationViewOpen();
    back_.set_visible(showsConversation_ || kind_ == AiChatHostKind::page ||
                      kind_ == AiChatHostKind::sheet);
    updateReplyDot();
    // A new chat has no id, or an empty one, until it is stored; the options button stays hidden
    // until then because its actions need a conversation.
    const bool stored =
        controller && controller->conversationId() && !controller->conversationId()->empty();
    settings_.set_visible(static_cast<bool>(openSettings_));
    options_.set_visible(showsConversation_ && stored && conversationAction_);
    if (!ready) {
        body_.set_visible_child("setup");
        setup_->refresh();
        return;
    }
    body_.set_visible_child("chat");
    middle_.set_visible_child(showsConversation_ ? "conversation" : "recent");
    rebuildNotices(controller);
    rebuildInterrupted(controller);
    if (standInComposer_) {
        standInComposer_->setText(state.messageText());
    }
}

// Shows at most one notice, and a running download wins over the offline suggestion, which
// requires that no download is active. That is also why downloadActive can be passed as a plain
// false.
void AiChatPanel::rebuildNotices(const std::shared_ptr<AiChatSessionController>& controller) {
    auto& container = feature_->container();
    const auto active = container.read(activeLocalModelDownloadsProvider);
    const bool offline =
        active.empty() &&
        aiOfflineSuggestionShown(
            {.downloadActive = false,
             .cloudModelChosen =
                 controller && isCloudChatModelId(controller->currentSettings().chatModelId),
             .onDeviceInBuild = container.read(llamaAvailableProvider),
             .anyOnDeviceModelReady = container.read(anyLocalChatModelInstalledProvider),
             .dismissed = container.read(offlineModelSuggestionDismissedProvider)});
    // The panel rebuilds on every account read and model check: a suggestion made anew between
    // a press on "Add one" and its release would lose the click, so one still shown stays.
    if (offline && offlineShown_) {
        return;
    }
    // Remembered for the next call, so the suggestion is built again only after something else, or
    // nothing, stood in its place.
    offlineShown_ = offline;
    clearBox(notices_);
    if (!active.empty()) {
        const auto rows = downloadRows(active);
        const auto& first = active.front();
        const bool verifying = first.status == LocalModelDownloadStatus::verifying;
        auto* row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* spinner = new Gtk::Spinner();
        spinner->start();
        row->pack_start(*Gtk::manage(spinner), Gtk::PACK_SHRINK);
        // The banner names the first download, by its model id if there is no row for it, and
        // counts the others: three active downloads give 2. The list is not empty here, so the
        // subtraction cannot wrap round.
        auto* label =
            wrapped(aiChatDownloadBannerText(rows.empty() ? first.modelId : rows.front().name,
                                             verifying, first.percent, active.size() - 1));
        label->set_lines(2);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        row->pack_start(*Gtk::manage(label), Gtk::PACK_EXPAND_WIDGET);
        auto* bar = new Gtk::ProgressBar();
        if (verifying) {
            bar->pulse();
        } else {
            // The bar expects 0 to 1, so 42 percent becomes 0.42. Verifying has no fraction to
            // show and only pulses.
            bar->set_fraction(first.percent / 100.0);
        }
        notices_.set_name("ai-chat-download-banner");
        notices_.pack_start(*row, Gtk::PACK_SHRINK);
        notices_.pack_start(*bar, Gtk::PACK_SHRINK);
    } else if (offline) {
        auto* row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* label = wrapped(kOfflineSuggestionText);
        label->set_lines(4);
        auto* add = new Gtk::Button("Add one");
        add->set_name("ai-chat-offline-add-button");
        // The chat settings of this conversation (or of new chats) offer the on-device
        // models and their downloads; a host without them has nowhere to send it.
        add->set_visible(static_cast<bool>(openSettings_));
        // Needed because show_all() at the end would otherwise reveal the button that the line
        // above may have hidden.
        add->set_no_show_all(true);
        add->signal_clicked().connect([this] {
            if (openSettings_) {
                openSettings_();
            }
        });
        auto* dismiss = new Gtk::Button();
        iconButton(*dismiss, "window-close-symbolic", "Dismiss");
        dismiss->signal_clicked().connect([this] {
            feature_->container().notifier(offlineModelSuggestionDismissedProvider)->dismiss();
        });
        row->pack_start(*Gtk::manage(label), Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*Gtk::manage(add), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::manage(dismiss), Gtk::PACK_SHRINK);
        notices_.set_name("ai-chat-offline-suggestion");
        notices_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    notices_.set_margin_start(12);
    notices_.set_margin_end(12);
    notices_.show_all();
}

// The question a crash left without any reply row: the last message is the user's and nothing
// runs or waits to be recovered for it.
static std::optional<db::AiChatMessage> unansweredQuestion(
    const AiChatSessionController& controller) {
    if (!controller.isIdle() || controller.pendingRecovery() || !controller.conversationId()) {
        return std::nullopt;
    }
    const auto& messages = controller.messages();
    // Only the last row counts: once a row with another role follows the question, this case no
    // longer applies.
    if (messages.empty() || messages.back().role != "user") {
        return std::nullopt;
    }
    return messages.back();
}

// Chooses between three outcomes: the unanswered question when no run was saved and nothing
// generates, an empty hidden box when there is nothing to offer, and otherwise the saved run's
// reason with its buttons.
void AiChatPanel::rebuildInterrupted(const std::shared_ptr<AiChatSessionController>& controller) {
    const auto saved = controller ? controller->pendingRecovery() : std::nullopt;
    if (!saved && controller && !controller->isGenerating()) {
        if (const auto question = unansweredQuestion(*controller)) {
            showUnanswered(controller, *question);
            return;
        }
    }
    // A saved run can only come from a controller, so the second test is reached only when
    // controller is not null.
    if (!saved || controller->isGenerating()) {
        clearBox(interrupted_);
        interruptedShown_.clear();
        interruptedFor_.reset();
        interrupted_.hide();
        return;
    }
    const auto actions = aiInterruptedRunActions(*saved, controller->awaitingLease());
    const std::string reason = controller->recoveryReason().value_or(kReplyInterrupted);
    std::string shown = saved->turnId() + '\n' + saved->replyMessageId() + '\n' + reason + '\n' +
                        (actions.resume ? 'r' : '-') + (actions.regenerate ? 'g' : '-') +
                        (actions.discard ? 'd' : '-');
    // The string sums up what is displayed; resume and discard without regenerate, for instance,
    // end it in "r-d". If it matches, the widgets stay, and a click under way is not lost to a
    // rebuild. The controller is compared too, because the buttons are tied to the one they were
    // made for.
    if (shown == interruptedShown_ && interruptedFor_.lock() == controller) {
        return;
    }
    interruptedShown_ = std::move(shown);
    interruptedFor_ = controller;
    clearBox(interrupted_);
    auto* buttons = startInterrupted(reason);
    const auto add = [&](const char* label, std::function<void()> fn) {
        auto* button = Gtk::manage(new Gtk::Button(label));
        button->signal_clicked().connect(std::move(fn));
        buttons->add(*button);
    };
    // The buttons hold the controller weakly, so a notice left on screen does not keep it alive.
    // Each click also asks isIdle() anew, since a run may have started after the button was made.
    const std::weak_ptr<AiChatSessionController> weak = controller;
    if (actions.resume) {
        add("Resume", [weak] {
            if (auto c = weak.lock(); c && c->isIdle()) {
                spawn(c->resumePendingRun(), "resume interrupted run");
            }
        });
    }
    if (actions.regenerate) {
        const std::string messageId = saved->replyMessageId();
        add("Regenerate", [weak, messageId] {
            auto c = weak.lock();
            if (!c || !c->isIdle()) {
                return;
            }
            try {
                spawn(c->restartFrom(std::stoll(messageId)), "regenerate interrupted run");
            } catch (const std::exception&) {
                // A saved run without a readable reply id cannot be regenerated.
            }
        });
    }
    if (actions.discard) {
        add("Discard interrupted run", [weak] {
            if (auto c = weak.lock(); c && c->isIdle()) {
                spawn(c->discardPendingRecovery(), "discard interrupted run");
            }
        });
    }
    // startInterrupted already packed the buttons' box.
    interrupted_.show_all();
}

// Expects interrupted_ to be empty and leaves the final show_all() to the caller. The returned box
// belongs to interrupted_ and is valid until the next clearBox().
Gtk::FlowBox* AiChatPanel::startInterrupted(const std::string& text) {
    interrupted_.set_name("ai-chat-interrupted");
    interrupted_.set_margin_start(12);
    interrupted_.set_margin_end(12);
    // The notice fits the column it is in: the text wraps from a short minimum and the buttons
    // flow onto more lines, so it never widens the docked column.
    auto* label = wrapped(text);
    label->set_width_chars(10);
    label->set_max_width_chars(40);
    interrupted_.pack_start(*Gtk::manage(label), Gtk::PACK_SHRINK);
    auto* buttons = new Gtk::FlowBox();
    buttons->set_selection_mode(Gtk::SELECTION_NONE);
    buttons->set_column_spacing(6);
    buttons->set_row_spacing(6);
    buttons->set_min_children_per_line(1);
    buttons->set_max_children_per_line(3);
    buttons->set_homogeneous(false);
    interrupted_.pack_start(*Gtk::manage(buttons), Gtk::PACK_SHRINK);
    return buttons;
}

void AiChatPanel::showUnanswered(const std::shared_ptr<AiChatSessionController>& controller,
                                 const db::AiChatMessage& question) {
    // Shares interruptedShown_ with the saved-run notice, and the leading word marks which kind is
    // displayed. Question 42 gives "unanswered", a line break and "42".
    std::string shown = "unanswered\n" + std::to_string(question.id);
    if (shown == interruptedShown_ && interruptedFor_.lock() == controller) {
        return;
    }
    interruptedShown_ = std::move(shown);
    interruptedFor_ = controller;
    clearBox(interrupted_);
    auto* buttons = startInterrupted(kQuestionUnanswered);
    auto* again = Gtk::manage(new Gtk::Button("Send again"));
    const std::weak_ptr<AiChatSessionController> weak = controller;
    // The id and text are copied because question refers to a local of rebuildInterrupted(), gone
    // long before a click.
    again->signal_clicked().connect([weak, id = question.id, text = question.content] {
        if (auto c = weak.lock(); c && c->isIdle()) {
            spawn(c->restartFrom(id, text), "send unanswered question again");
        }
    });
    buttons->add(*again);
    interrupted_.show_all();
}

// A docked panel asks for no more than its minimum, so long content does not widen the column: a
// minimum of 260 and a natural width of 410 are reported as 260 and 260. Other hosts get the
// natural width unchanged.
void AiChatPanel::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    if (kind_ == AiChatHostKind::docked) {
        natural = minimum;
    }
}

}  // namespace kestrova::ai
