/*
 * Connects the chat's state to the window: it makes the panels, supplies the database reads,
 * starts sending and opening of chats as coroutines, and places the drawer and the page over the
 * root overlay. The constructor packs closures over this object into the dependencies of
 * AiChatFeatureState, which uses them to open, close and focus surfaces. Drawer and page need
 * root_ to be set first. Work on several panels goes through the shared panels_ list, and alive_
 * tells an idle callback queued by panelShown whether the object still exists.
 */
#include "features/ai/chat/widgets/ai_chat_feature.h"

#include <glibmm/main.h>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "db/database_provider.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/markdown/ai_markdown_citations.h"
#include "features/ai/chat/presentation/ai_chat_coordinator_runs.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/chat/widgets/ai_reply_notice_view.h"

namespace kestrova::ai {
namespace {

// The controller is taken by value, so the coroutine holds it until the submission has finished
// even if the session lets go of it.
Task<void> submitText(std::shared_ptr<AiChatSessionController> controller, std::string text) {
    auto pending = controller->submit(std::move(text));
    co_await std::move(pending);
}

AiChatFeatureReads databaseReads(ProviderContainer& container) {
    AiChatFeatureReads reads;
    std::shared_ptr<db::AppDatabase> database;
    try {
        // A failed read of the provider leaves the three functions empty; otherwise each of them
        // shares ownership of the database.
        database = container.read(databaseProvider);
    } catch (const std::exception&) {
        return reads;  // no database: nothing is announced
    }
    // The id is taken by value because the coroutine can outlast the caller's string.
    reads.latestAssistantStatus = [database](std::string conversationId)
        -> Task<std::optional<std::pair<std::int64_t, std::string>>> {
        // Taking the first value of the watch turns it into a single read.
        auto pending = db::watchLatestAssistantStatus(*database, std::move(conversationId)).first();
        const auto status = co_await std::move(pending);
        if (!status) {
            co_return std::nullopt;
        }
        co_return std::make_pair(status->id, status->status);
    };
    reads.chat = [database](std::string conversationId) -> Task<std::optional<AiChatNoticeChat>> {
        auto pending = db::getAiChatByConversationId(*database, std::move(conversationId));
        const auto chat = co_await std::move(pending);
        if (!chat) {
            co_return std::nullopt;
        }
        // A chat without a title is passed on with an empty one, while a missing chat gives no
        // value at all.
        co_return AiChatNoticeChat{chat->title.value_or(""), chat->archived, chat->deleted};
    };
    reads.messageContent = [database](std::int64_t id) -> Task<std::optional<std::string>> {
        auto pending = db::getAiChatMessageById(*database, id);
        const auto message = co_await std::move(pending);
        co_return message ? std::optional<std::string>(message->content) : std::nullopt;
    };
    return reads;
}

// Widgets taken out of the overlay go once the handler that closed them has returned.
void destroyLater(std::unique_ptr<Gtk::Widget> widget) {
    // The idle slot has to be copyable, so the widget moves into a shared pointer. The callback
    // does nothing; the widget is destroyed when the slot is released after it.
    if (widget) {
        Glib::signal_idle().connect_once(
            [held = std::shared_ptr<Gtk::Widget>(std::move(widget))] {});
    }
}

}  // namespace

AiChatFeature::AiChatFeature(ProviderContainer& container, AiChatFeatureOptions options)
    : container_(container),
      options_(std::move(options)),
      notices_(std::make_shared<AiReplyNoticeView>()) {
    send = [](std::shared_ptr<AiChatSessionController> controller, std::string text) {
        if (controller) {
            spawn(submitText(std::move(controller), std::move(text)), "chat send");
        }
    };
    AiChatFeatureState::Dependencies deps;
    deps.container = &container_;
    deps.runs =
        std::make_shared<AiChatCoordinatorRuns>(container_.read(aiChatRunCoordinatorProvider));
    deps.reads = databaseReads(container_);
    deps.noticeOverlay = notices_;
    deps.shell.snackbar = options_.toast;
    deps.shell.openAiSurface = [this] {
        // In a narrow window the drawer is the surface to open. When the layout is wide, or the
        // drawer is open already, the request goes to the host's own function if there is one.
        if (!wide_ && !drawerOpen()) {
            toggleDrawer();
        } else if (options_.openAiSurface) {
            options_.openAiSurface();
        }
    };
    deps.shell.closeRoutesAboveHome = [this] { closePage(); };
    deps.shell.pushChatPage = [this] { openPage(); };
    deps.shell.focusMessageField = [this] { focusComposer(); };
    deps.buildPanel = [this](std::function<void()> onClose) -> std::unique_ptr<Gtk::Widget> {
        return makePanel(AiChatHostKind::sheet, std::move(onClose));
    };
    // Without a layout function the window counts as wide. The value must be known before the
    // state is made, as it is part of its first inputs.
    wide_ = !options_.wideLayout || options_.wideLayout();
    state_ = std::make_unique<AiChatFeatureState>(std::move(deps),
                                                  AiChatFeatureInputs{wide_, {}, handle_});
}

AiChatFeature::~AiChatFeature() {
    *alive_ = false;
    // The order matters: queued work is told through alive_, then the panels are told, then drawer
    // and page leave the overlay and are destroyed, and the state is disposed of last, so a panel
    // on its way out still finds it. The loop walks a copy, which stays valid if a panel changes
    // panels_.
    const auto panels = panels_;
    for (auto* panel : panels) {
        panel->featureGone();
    }
    if (root_) {
        for (auto* w : {drawer_.get(), page_.get()}) {
            if (w && w->get_parent() == root_) {
                root_->Gtk::Container::remove(*w);
            }
        }
    }
    drawer_.reset();
    page_.reset();
    notices_->setRoot(nullptr);
    state_->dispose();
}

void AiChatFeature::setRootOverlay(Gtk::Overlay* overlay) {
    // Without an overlay toggleDrawer and openPage have nowhere to put a panel and open nothing.
    root_ = overlay;
    notices_->setRoot(overlay);
}

std::unique_ptr<AiChatPanel> AiChatFeature::makePanel(AiChatHostKind kind,
                                                      std::function<void()> onClose,
                                                      std::string closeTooltip) {
    return std::make_unique<AiChatPanel>(*this, kind, std::move(onClose), std::move(closeTooltip));
}

std::shared_ptr<AiChatSessionController> AiChatFeature::controller() const {
    const auto& session = state_->session();
    return session ? session->controller() : nullptr;
}

std::shared_ptr<AiChatScrollOffsets> AiChatFeature::scrollOffsets() const {
    return container_.read(aiChatScrollOffsetsProvider);
}

void AiChatFeature::setWideLayout(bool wide) {
    if (wide == wide_) {
        return;
    }
    wide_ = wide;
    state_->update({wide_, {}, handle_});
    // The drawer stands in only for narrow windows.
    if (wide_ && drawer_) {
        toggleDrawer();
    }
}

void AiChatFeature::toggleDrawer() {
    // An open drawer is closed. The panel's own close callback leads here, so the widget is only
    // taken out now and destroyed on a later turn; moving it out leaves drawer_ null at once.
    if (drawer_) {
        if (root_ && drawer_->get_parent() == root_) {
            root_->Gtk::Container::remove(*drawer_);
        }
        destroyLater(std::move(drawer_));
        return;
    }
    if (!root_) {
        return;
    }
    auto panel = makePanel(AiChatHostKind::drawer, [this] { toggleDrawer(); });
    panel->set_name("ai-chat-drawer");
    panel->set_halign(Gtk::ALIGN_END);
    const int width = root_->get_allocated_width();
    // The drawer leaves 40 px of the window free, within 280 to 420: a width of 360 gives 320, 800
    // gives 420, and 300 would give 260 and is raised to 280.
    panel->set_size_request(std::min(420, std::max(280, width - 40)), -1);
    panel->get_style_context()->add_class("background");
    root_->add_overlay(*panel);
    panel->show_all();
    drawer_ = std::move(panel);
    focusComposer();
}

void AiChatFeature::openPage() {
    if (page_ || !root_) {
        return;
    }
    auto panel = makePanel(
        AiChatHostKind::page, [this] { closePage(); }, "Back");
    panel->set_name("ai-chat-page");
    panel->get_style_context()->add_class("background");
    root_->add_overlay(*panel);
    // page_ is set before show_all, so code that runs while the panel is being mapped already sees
    // the page as open.
    page_ = std::move(panel);
    page_->show_all();
    coverChanged();
}

void AiChatFeature::closePage() {
    if (!page_) {
        return;
    }
    if (root_ && page_->get_parent() == root_) {
        root_->Gtk::Container::remove(*page_);
    }
    // The move leaves page_ null, so the panels asked next to report themselves find the page
    // gone.
    destroyLater(std::move(page_));
    coverChanged();
}

void AiChatFeature::panelShown(const AiChatPanel& panel) {
    // Keeps the chat on one surface: a sheet closes the drawer and the docked column, while a
    // drawer or docked panel closes the live sheets. The kind is copied because the panel may be
    // gone when the idle callback runs.
    const AiChatHostKind kind = panel.kind();
    if (kind == AiChatHostKind::page) {
        return;  // the page covers the others and gives the chat back when it goes
    }
    // After the mapping that reported it: the other surface goes once this one is on screen.
    Glib::signal_idle().connect_once([this, alive = alive_, kind] {
        if (!*alive) {
            return;
        }
        if (kind == AiChatHostKind::sheet) {
            if (drawer_) {
                toggleDrawer();
            }
            if (options_.closeDockedColumn) {
                options_.closeDockedColumn();
            }
            return;
        }
        // The sheets are collected first, since closing one may change panels_ during the walk.
        std::vector<AiChatPanel*> sheets;
        for (auto* other : panels_) {
            if (other->kind() == AiChatHostKind::sheet && other->live()) {
                sheets.push_back(other);
            }
        }
        for (auto* sheet : sheets) {
            sheet->close();
        }
    });
}

void AiChatFeature::coverChanged() {
    // Walks a copy, so a panel that changes panels_ while reporting does not break the loop.
    const auto panels = panels_;
    for (auto* panel : panels) {
        panel->reportLive();
    }
}

namespace {

Task<std::optional<AiCitedThought>> thoughtCitedIn(std::weak_ptr<AiChatSessionController> chat,
                                                   std::string key) {
    // The weak pointer keeps a waiting citation from holding a closed chat alive. Once locked, the
    // controller is held until the lookup ends; if it is gone, the answer is no thought.
    const auto controller = chat.lock();
    if (!controller) {
        co_return std::nullopt;
    }
    auto finding = controller->citedThought(std::move(key));
    co_return co_await std::move(finding);
}

Task<std::optional<std::string>> citationLabelIn(std::weak_ptr<AiChatSessionController> chat,
                                                 std::string key) {
    auto labelling = resolveAiThoughtCitationLabel(
        std::move(key), [chat](std::string k) { return thoughtCitedIn(chat, std::move(k)); });
    co_return co_await std::move(labelling);
}

}  // namespace

AiChatViewCallbacks AiChatFeature::callbacksFor(AiChatPanel& panel) {
    AiChatViewCallbacks c;
    c.openLink = options_.openLink;
    c.openThought = options_.openThought;
    c.toast = options_.toast;
    c.send = [this](std::string text) {
        // The text is handed over before the stored message text is emptied.
        if (send) {
            send(controller(), std::move(text));
        }
        state_->refreshContent([this] { state_->setMessageText(""); });
    };
    c.stop = [this] {
        if (const auto controller = this->controller()) {
            spawn(controller->stop(), "chat stop");
        }
    };
    // Refers to the panel itself, so these callbacks must not be used after it is destroyed.
    c.wideLayout = [&panel] { return panel.kind() == AiChatHostKind::docked; };
    c.openConversation = [this](const std::string& id) { openConversation(id); };
    c.newChat = [this] { newChat(); };
    c.messageTextChanged = [this](const std::string& text) { state_->setMessageText(text); };
    c.resolveCitationLabel = [this](std::string key) {
        // The controller is looked up for each request and passed on as a weak pointer.
        return citationLabelIn(controller(), std::move(key));
    };
    // Runs last, so the host can replace any callback set above.
    if (options_.adjustCallbacks) {
        options_.adjustCallbacks(panel, c);
    }
    return c;
}

namespace {

// A row or "New chat" shows the conversation view of the session it opens.
Task<void> openInView(Task<std::shared_ptr<AiChatFeatureSession>> open) {
    // When opening yields no session, the view stays as it was.
    if (auto session = co_await std::move(open)) {
        session->setConversationViewOpen(true);
    }
}

}  // namespace

void AiChatFeature::newChat() {
    // No id asks for a new conversation instead of a stored one.
    spawn(openInView(state_->runs().openConversation(std::nullopt)), "new chat");
}

void AiChatFeature::openConversation(const std::string& conversationId) {
    spawn(openInView(state_->runs().openConversation(conversationId)), "open chat");
}

void AiChatFeature::focusComposer() {
    // The first panel that draws the chat takes the focus; if none does, nothing happens.
    for (auto* panel : panels_) {
        if (state_->drawsChat(panel)) {
            panel->focusComposer();
            return;
        }
    }
}

}  // namespace kestrova::ai
