// The archived chats dialog: its own search, a framed list of archived chats with "Restore" and
// a delete button each, "Delete all archived" and "Done". It follows a watched query, so a
// restored or deleted chat leaves with the query's next result.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/stream_subscription.h"
#include "db/gen/ai_chats.h"

namespace kestrova::ai {

class AiArchivedChatRowView;

struct AiArchivedChatsActions {
    std::function<void(const std::string& conversationId)> restore{};
    std::function<void(const std::string& conversationId)> remove{};
    std::function<void()> removeAll{};
    std::function<std::string(const DateTime& time)> age{};
};

class AiChatArchivedDialog : public Gtk::Dialog {
  public:
    AiChatArchivedDialog(Gtk::Window* parent, Stream<std::vector<db::AiChat>> archived,
                         AiArchivedChatsActions actions);
    ~AiChatArchivedDialog() override;

    Gtk::SearchEntry& search() { return search_; }
    const Gtk::Label& emptyText() const { return empty_; }
    // The shown rows' titles, in order.
    std::vector<std::string> shownTitles() const;
    Gtk::Button* restoreButton(const std::string& title);
    Gtk::Button* deleteButton(const std::string& title);
    Gtk::Button& deleteAll() { return deleteAll_; }
    Gtk::Button& done() { return done_; }
    bool loaded() const { return loaded_; }

  private:
    void redraw();

    AiArchivedChatsActions actions_;
    std::vector<db::AiChat> chats_;
    std::vector<std::unique_ptr<AiArchivedChatRowView>> rows_;
    bool loaded_ = false;
    StreamSubscription subscription_;
    Gtk::SearchEntry search_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Frame frame_;
    Gtk::ListBox list_;
    Gtk::Label empty_;
    Gtk::Button deleteAll_;
    Gtk::Button done_{"Done"};
    sigc::connection searchChanged_;
};

}  // namespace kestrova::ai
