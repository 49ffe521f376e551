// The "/todos" route's screen: the task board's columns side by side in a horizontal scroller,
// 280 px each, cards as widgets with their checkbox, pin action and completion sweep; a card
// dragged (press and hold) onto another column moves its note there, released in its own
// column's top fifth it pins; "New note" per column, the column menu and the editor sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "design/widgets/app_state_views.h"
#include "features/todos/logic/todo_board.h"
#include "features/todos/logic/todo_board_rules.h"
#include "features/todos/widgets/todo_host.h"

namespace kestrova::todos {

class KanbanColumnView;

class TodoOverviewScreen : public Gtk::Overlay {
  public:
    TodoOverviewScreen(ProviderContainer& container, TodoHost host);
    ~TodoOverviewScreen() override;

    const std::vector<KanbanColumn>& columns() const { return columns_; }
    KanbanColumnView* columnView(std::optional<std::int64_t> riverId);
    const CompletionMemory& memory() const { return memory_; }
    bool editorSheetOpen() const { return sheet_ != nullptr; }

    // The card actions (the views call them; tests may too).
    void toggleTask(const KanbanCardItem& card);
    void togglePinned(const KanbanCardItem& card);
    void dropOnColumn(const KanbanThoughtDragPayload& payload,
                      const std::optional<db::River>& river);
    void runPinAction(const KanbanThoughtDragPayload& payload, DropPinAction action);
    void openThoughtDrawer(std::int64_t thoughtId);
    void closeThoughtDrawer();
    void newNote(const std::optional<db::River>& river);
    void columnMenu(const std::optional<db::River>& river);
    // A card's drag ended: the pin rule decides when no other column took it.
    void cardDragEnded(const KanbanThoughtDragPayload& payload);
    const decltype(TodoHost::checkboxFactory)& checkboxFactory() const {
        return host_.checkboxFactory;
    }

  private:
    void listen();
    // "Try again" on the error view: the streams that failed are read again.
    void retry();
    void rebuild();

  public:
    void toast(TodoToast t);

  private:
    ProviderContainer& container_;
    TodoHost host_;
    LifetimeGuard guard_;
    CompletionMemory memory_;
    std::vector<ProviderSubscription> subscriptions_;
    std::vector<KanbanColumn> columns_;
    std::vector<std::unique_ptr<KanbanColumnView>> columnViews_;

    Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label title_{"Tasks"};
    std::unique_ptr<Gtk::Widget> headerActions_;
    Gtk::Stack body_;
    design::AppLoadingState loading_;
    design::AppErrorState error_{"", std::nullopt, [this] { retry(); }};
    Gtk::Label empty_{"No tasks yet."};
    Gtk::ScrolledWindow scroller_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 16};
    std::unique_ptr<Gtk::Widget> sheet_;
    bool dropAccepted_ = false;
    std::vector<db::Thought> thoughts_;
    std::vector<db::River> rivers_;
    int loaded_ = 0;
};

}  // namespace kestrova::todos
