/*
 * Shows the active chats as a searchable list, one row per conversation, and runs the row menus
 * and the archive dialog. The controller's watch fills chats_, and redraw() turns that, the search
 * text, the statuses and the clock into rows; pinning, renaming and the other actions are spawned
 * and never edit chats_ themselves. Callbacks that can fire later hold a shared Link instead of
 * the view, and the destructor empties it, so a late timer tick or dialog answer finds null and
 * does nothing. Host ports left empty get defaults built from this view.
 */
#include "features/ai/chat/widgets/ai_chat_recent_chats_view.h"

#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include "core/async/task.h"
#include "db/tables/ai_chat_watches.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"
#include "features/ai/chat/widgets/ai_chat_archived_dialog.h"
#include "features/ai/chat/widgets/ai_chat_list_dialogs.h"
#include "features/ai/chat/widgets/ai_chat_list_styles.h"
#include "features/ai/chat/widgets/ai_chat_list_toast.h"
#include "features/ai/chat/widgets/ai_chat_recent_row.h"

namespace kestrova::ai {
namespace {

// Ages read in minutes at the finest, so the list re-reads its clock twice a minute.
constexpr std::chrono::seconds kRecentChatsAgeRefresh{30};

// The button has an icon and no text, so the tooltip doubles as the name a screen reader
// announces.
void recentChatsIconButton(Gtk::Button& button, const char* icon, const char* tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_tooltip_text(tooltip);
    button.get_accessible()->set_name(tooltip);
}

}  // namespace

AiChatRecentChatsView::AiChatRecentChatsView(AiChatRecentChatsDeps deps,
                                             AiChatViewCallbacks callbacks)
    : deps_(std::move(deps)),
      callbacks_(std::move(callbacks)),
      link_(std::make_shared<Link>(Link{this})),
      toast_(std::make_unique<AiChatListToast>(deps_.timers)) {
    installAiChatListStyles();
    // Must come before periodic() below, which calls through deps_.timers without a check.
    if (!deps_.timers) {
        deps_.timers = mainLoopTimerSource();
    }
    // Only actions_ receives the completed ports. deps_.actionPorts stays as the host passed it,
    // so code reading it directly must still test each port for empty.
    actions_ = AiChatListActions::create(completePorts(deps_.actionPorts));

    search_.set_placeholder_text("Search chats");
    search_.get_accessible()->set_name("Search chats");
    search_.set_hexpand(true);
    search_.signal_search_changed().connect([this] { redraw(); });
    recentChatsIconButton(newChat_, "list-add-symbolic", "New chat");
    newChat_.signal_clicked().connect([this] {
        if (callbacks_.newChat) {
            callbacks_.newChat();
        }
    });
    recentChatsIconButton(archived_, "folder-download-symbolic", "Archived chats");
    archived_.signal_clicked().connect([this] { showArchivedChats(); });
    header_.set_border_width(8);
    header_.pack_start(search_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_end(archived_, Gtk::PACK_SHRINK);
    header_.pack_end(newChat_, Gtk::PACK_SHRINK);

    list_.get_style_context()->add_class("kv-ai-chat-list");
    list_.set_selection_mode(Gtk::SELECTION_NONE);
    list_.set_activate_on_single_click(true);
    // A row whose takeSwipe() returns true swallows the activation, so the conversation isn't
    // opened by it.
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* activated) {
        auto* row = dynamic_cast<AiChatRecentRow*>(activated);
        if (row == nullptr || row->takeSwipe()) {
            return;
        }
        if (callbacks_.openConversation) {
            callbacks_.openConversation(row->conversationId());
        }
    });
    empty_.set_text(kNoChatsFound);
    empty_.get_style_context()->add_class("kv-ai-chat-muted");
    empty_.set_vexpand(true);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    empty_.set_halign(Gtk::ALIGN_CENTER);
    listColumn_.pack_start(list_, Gtk::PACK_SHRINK);
    listColumn_.pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    // The box cannot scroll by itself, so GTK puts a viewport around it. The list and the empty
    // text share this one scrolled column, while the header stays outside it and keeps its place.
    scroll_.add(listColumn_);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.pack_start(header_, Gtk::PACK_SHRINK);
    column_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    root_.add(column_);
    // Under the search row, so the field stays usable while a notice shows.
    toast_->set_margin_top(44);
    root_.add_overlay(*toast_);
    root_.show_all();
    // Set after the show_all() above so that a later show_all() from a parent cannot bring up the
    // empty text over a filled list; from here on redraw() alone decides its visibility.
    empty_.set_no_show_all(true);
    redraw();

    // A status change alters only how rows look, so redrawing from the chats already held is
    // enough.
    if (deps_.status.listen) {
        statusListening_ = deps_.status.listen([link = link_] {
            if (link->view != nullptr) {
                link->view->redraw();
            }
        });
    }
    // Unlike a status change, this calls refresh(): the watch is started again and the archive may
    // have to close, which redraw() alone would not do.
    if (deps_.onSensitiveAccessChanged) {
        sensitiveListening_ = deps_.onSensitiveAccessChanged([link = link_] {
            if (link->view != nullptr) {
                link->view->refresh();
            }
        });
    }
    // Without the tick, an idle list would keep its old ages, since nothing else redraws it as
    // time passes. An age that turns over just after a tick is corrected about 30 seconds later.
    ageTimer_ = deps_.timers->periodic(kRecentChatsAgeRefresh, [link = link_] {
        if (link->view != nullptr) {
            link->view->redraw();
        }
    });
}

AiChatRecentChatsView::~AiChatRecentChatsView() {
    // Comes first so that anything set off by the teardown below already sees a dead link and does
    // not call into a half-destroyed view.
    link_->view = nullptr;
    ageTimer_.reset();
    subscription_.cancel();
    closeArchived();
    // The map owns the rows and the list box only shows them, so each is taken out of its parent
    // before clear() destroys it.
    for (auto& [id, row] : rowsById_) {
        list_.remove(*row);
    }
    rowsById_.clear();
}

// Fills only the ports the host left empty; a port that is set wins over the view's own. The
// defaults capture the link, so actions still running after the view is gone get a harmless
// answer: not shown, not confirmed, no name, no conversation.
AiChatListActionPorts AiChatRecentChatsView::completePorts(AiChatListActionPorts ports) {
    const std::shared_ptr<Link> link = link_;
    if (!ports.panelShown) {
        ports.panelShown = [link] {
            return link->view != nullptr && link->view->root_.get_mapped();
        };
    }
    if (!ports.notice) {
        ports.notice = [link](AiChatListNotice notice) {
            if (link->view != nullptr) {
                link->view->notify(std::move(notice));
            }
        };
    }
    if (!ports.confirm) {
        // A dead view answers false, so the question counts as declined. The link is read only
        // before the co_await: it lives in the lambda and not in the coroutine's frame, so nothing
        // after the suspension may rely on it.
        ports.confirm = [link](AiChatConfirmText text) -> Task<bool> {
            if (link->view == nullptr) {
                co_return false;
            }
            auto asking = confirmAiChatAction(link->view->window(), std::move(text));
            co_return co_await std::move(asking);
        };
    }
    if (!ports.askName) {
        // An empty optional means no name was given, which is distinct from an empty string.
        ports.askName = [link](std::string current) -> Task<std::optional<std::string>> {
            if (link->view == nullptr) {
                co_return std::nullopt;
            }
            auto asking = askAiChatName(link->view->window(), std::move(current));
            co_return co_await std::move(asking);
        };
    }
    if (!ports.shownConversation) {
        // Reads controller_ at each call, so a later setController() is picked up without
        // rebuilding the ports.
        ports.shownConversation = [link]() -> std::optional<std::string> {
            if (link->view == nullptr || !link->view->controller_) {
                return std::nullopt;
            }
            return link->view->controller_->conversationId();
        };
    }
    if (!ports.openFreshChat) {
        ports.openFreshChat = [link] {
            if (link->view != nullptr && link->view->callbacks_.newChat) {
                link->view->callbacks_.newChat();
            }
        };
    }
    return ports;
}

// Setting the same controller again keeps the running watch; refresh() is the way to force a new
// one. Null is accepted and empties the list through listen().
void AiChatRecentChatsView::setController(std::shared_ptr<AiChatSessionController> controller) {
    if (controller == controller_) {
        return;
    }
    controller_ = std::move(controller);
    listen();
}

void AiChatRecentChatsView::refresh() {
    listen();
    // A missing sensitiveHidden port counts as not hidden, so the dialog then stays open.
    if (dialog_ && deps_.actionPorts.sensitiveHidden && deps_.actionPorts.sensitiveHidden()) {
        // Hidden sensitive notes close the archive (it may list sensitive chats).
        closeArchived();
    }
}

void AiChatRecentChatsView::listen() {
    // Cancelled before anything else, so a previous controller's stream cannot overwrite chats_
    // after the switch. With a new controller the old chats stay on screen until its first list
    // arrives.
    subscription_.cancel();
    if (!controller_) {
        chats_.clear();
        redraw();
        return;
    }
    subscription_ =
        controller_->watchActiveChats().listen([link = link_](std::vector<db::AiChat> chats) {
            if (link->view != nullptr) {
                link->view->chats_ = std::move(chats);
                link->view->redraw();
            }
        });
}

DateTime AiChatRecentChatsView::now() const {
    return deps_.now ? deps_.now() : DateTime::now();
}

// Safe to call at any time, including before a controller is set: with no chats the sizes match at
// 0, no row is touched and the empty text appears.
void AiChatRecentChatsView::redraw() {
    const std::vector<db::AiChat> kept = filterAiChats(chats_, search_.get_text().raw());
    const bool docked = deps_.docked && deps_.docked();
    // Read once per pass, so all rows measure their age from the same instant.
    const DateTime clock = now();
    // The same chats in the same order (a status, an age or a title changed): rows are updated
    // in place; only a new order re-seats them.
    bool sameOrder = kept.size() == rowsById_.size();
    // Equal sizes make shown[i] valid for each i. With B, A, C on screen and A, B, C wanted, index
    // 0 already differs and the list is re-seated; a changed title alone leaves the order equal,
    // so no row leaves its parent.
    if (sameOrder) {
        const std::vector<AiChatRecentRow*> shown = rows();
        for (std::size_t i = 0; i < kept.size() && sameOrder; ++i) {
            sameOrder = shown[i]->conversationId() == kept[i].conversationId;
        }
    }
    if (!sameOrder) {
        // Only detaches the rows: rowsById_ still owns them, and the loop below appends those that
        // stay in their new order.
        for (Gtk::Widget* child : list_.get_children()) {
            list_.remove(*child);
        }
    }
    std::map<std::string, std::unique_ptr<AiChatRecentRow>> next;
    for (const db::AiChat& chat : kept) {
        std::unique_ptr<AiChatRecentRow> row;
        // Rows are kept by conversation, so a reordered list keeps each row's marks and light.
        if (auto found = rowsById_.find(chat.conversationId); found != rowsById_.end()) {
            // Moving the row into the new map keeps the widget itself. What remains in rowsById_
            // afterwards is exactly the rows no longer wanted.
            row = std::move(found->second);
            rowsById_.erase(found);
        } else {
            row = std::make_unique<AiChatRecentRow>(
                chat,
                AiRecentChatRowCallbacks{.open = callbacks_.openConversation,
                                         .act = [link = link_](AiConversationMenuAction action,
                                                               const db::AiChat& target) {
                                             if (link->view != nullptr) {
                                                 link->view->act(action, target);
                                             }
                                         }});
        }
        // Without a status source, each row gets the default status.
        const AiChatListStatus status =
            deps_.status.statusOf ? deps_.status.statusOf(chat.conversationId) : AiChatListStatus{};
        row->update(chat, formatAiChatAge(chat.updatedAt, clock), status, docked);
        if (!sameOrder) {
            list_.append(*row);
        }
        next.emplace(chat.conversationId, std::move(row));
    }
    // Whatever is left was removed from the list above and goes now.
    rowsById_ = std::move(next);
    list_.set_visible(!kept.empty());
    empty_.set_visible(kept.empty());
}

std::vector<AiChatRecentRow*> AiChatRecentChatsView::rows() const {
    std::vector<AiChatRecentRow*> out;
    // Follows the order on screen, whereas rowsById_ is sorted by id. The static cast holds
    // because redraw() is the only place that adds children and it adds only AiChatRecentRow.
    for (const Gtk::Widget* child : list_.get_children()) {
        out.push_back(const_cast<AiChatRecentRow*>(static_cast<const AiChatRecentRow*>(child)));
    }
    return out;
}

// Gives null also for a chat that exists but is filtered out by the search. The pointer is good
// only until a redraw drops that row.
AiChatRecentRow* AiChatRecentChatsView::row(const std::string& conversationId) const {
    const auto found = rowsById_.find(conversationId);
    return found == rowsById_.end() ? nullptr : found->second.get();
}

// Each action is spawned and not waited for; the row changes once the watched list or a status
// reports the result. A chat without a title starts its rename from an empty name.
void AiChatRecentChatsView::act(AiConversationMenuAction action, const db::AiChat& chat) {
    const std::string& id = chat.conversationId;
    switch (action) {
        case AiConversationMenuAction::pin:
            spawn(actions_->setPinned(id, true), "AI chat pin");
            break;
        case AiConversationMenuAction::unpin:
            spawn(actions_->setPinned(id, false), "AI chat unpin");
            break;
        case AiConversationMenuAction::rename:
            spawn(actions_->rename(id, chat.title.value_or("")), "AI chat rename");
            break;
        case AiConversationMenuAction::archive:
            spawn(actions_->archive(id), "AI chat archive");
            break;
        case AiConversationMenuAction::remove:
            spawn(actions_->remove(id), "AI chat delete");
            break;
        case AiConversationMenuAction::editModelSettings:
            break;  // not offered on a row
    }
}

void AiChatRecentChatsView::notify(AiChatListNotice notice) {
    // An undo needs its button: the list's own toast. Plain results go to the panel's toast.
    if (notice.actionLabel || !callbacks_.toast) {
        toast_->present(std::move(notice));
    } else {
        callbacks_.toast(notice.message, notice.isError);
    }
}

Gtk::Window* AiChatRecentChatsView::window() {
    return dynamic_cast<Gtk::Window*>(root_.get_toplevel());
}

void AiChatRecentChatsView::showArchivedChats() {
    // One archive dialog at a time: a second request brings the open one forward. Without a
    // database there is nothing to watch, so the request is ignored.
    if (dialog_ || !deps_.actionPorts.database) {
        if (dialog_) {
            dialog_->present();
        }
        return;
    }
    // Decided once, when the dialog opens; a later switch to hidden is handled by refresh(), which
    // closes it. With no sensitiveHidden port the inner test is false, so sensitive chats are
    // included.
    const bool includeSensitive =
        !(deps_.actionPorts.sensitiveHidden && deps_.actionPorts.sensitiveHidden());
    // The actions hold their own copy of actions_, not the view, and the age falls back to the
    // system clock once the view is gone.
    AiArchivedChatsActions actions{
        .restore =
            [a = actions_](const std::string& id) { spawn(a->restore(id), "AI chat restore"); },
        .remove = [a = actions_](const std::string& id) { spawn(a->remove(id), "AI chat delete"); },
        .removeAll = [a = actions_] { spawn(a->removeAllArchived(), "AI chats delete archived"); },
        .age =
            [link = link_](const DateTime& time) {
                return formatAiChatAge(time,
                                       link->view != nullptr ? link->view->now() : DateTime::now());
            }};
    dialog_ = std::make_unique<AiChatArchivedDialog>(
        window(), db::watchArchivedAiChats(*deps_.actionPorts.database, includeSensitive),
        std::move(actions));
    dialog_->signal_response().connect([link = link_](int) {
        // Released after the signal, not inside it.
        Glib::signal_idle().connect_once([link] {
            if (link->view != nullptr) {
                link->view->closeArchived();
            }
        });
    });
    dialog_->show();
}

// Does nothing when no dialog is open, so the destructor, refresh() and the delayed response
// handler can each call it without checking.
void AiChatRecentChatsView::closeArchived() {
    if (dialog_) {
        dialog_->hide();
        dialog_.reset();
    }
}

AiChatViewFactory aiChatRecentChatsViewFactory(AiChatRecentChatsDeps deps) {
    // Copies deps for each view instead of moving them out, so the factory can be called again for
    // another host.
    return [deps = std::move(deps)](const AiChatViewCallbacks& callbacks) {
        return std::make_unique<AiChatRecentChatsView>(deps, callbacks);
    };
}

}  // namespace kestrova::ai
