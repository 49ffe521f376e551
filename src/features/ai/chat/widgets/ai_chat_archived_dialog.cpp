/*
 * Shows the archived chats as a searchable list and hands each button press to the caller's
 * actions. Two things drive the list, a result from the watched query and a change of the search
 * text, and both end in redraw(), which builds every row anew from chats_ and the current search.
 * No action touches chats_: a press only calls out, and the list changes when the stream delivers
 * again. Each row copies what it needs from its chat, so it does not depend on the vector it was
 * built from.
 */
#include "features/ai/chat/widgets/ai_chat_archived_dialog.h"

#include <gtkmm/image.h>

#include "design/aurora/aurora_tokens.h"
#include "design/widgets/marks.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"

namespace kestrova::ai {
namespace {

// The inner widgets are managed and go with the button. The button is managed too, so the caller
// has to pack it into a container, which then owns it.
Gtk::Button* archivedIconTextButton(const std::string& icon, const std::string& text) {
    auto* button = Gtk::manage(new Gtk::Button());
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    box->pack_start(*image, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::manage(new Gtk::Label(text)), Gtk::PACK_SHRINK);
    button->add(*box);
    button->set_relief(Gtk::RELIEF_NONE);
    return button;
}

}  // namespace

// One archived chat: title and sensitive mark over "Archived · <age>", then Restore and delete.
class AiArchivedChatRowView : public Gtk::ListBoxRow {
  public:
    // Reads everything it needs from `chat` during construction. The reference points into a local
    // list of redraw() and is dead once that returns.
    AiArchivedChatRowView(const db::AiChat& chat, const AiArchivedChatsActions& actions)
        : title_(aiChatDisplayTitle(chat.title)),
          dot_(std::nullopt, std::nullopt, std::string(design::kSensitiveDotLabel)) {
        // Only the two buttons act; a click elsewhere on the row activates nothing.
        set_activatable(false);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_border_width(8);
        auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* title = Gtk::manage(new Gtk::Label(title_));
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        line->pack_start(*title, Gtk::PACK_SHRINK);
        // The dot is a member, not a managed widget. For a chat that is not sensitive it is never
        // packed and simply goes with the row.
        if (chat.isSensitive) {
            dot_.set_valign(Gtk::ALIGN_CENTER);
            line->pack_start(dot_, Gtk::PACK_SHRINK);
        }
        auto* age = Gtk::manage(new Gtk::Label(
            "Archived · " + (actions.age ? actions.age(chat.updatedAt) : std::string())));
        age->set_xalign(0);
        age->get_style_context()->add_class("kv-ai-chat-subtle");
        text->pack_start(*line, Gtk::PACK_SHRINK);
        text->pack_start(*age, Gtk::PACK_SHRINK);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        restore_ = archivedIconTextButton("folder-open-symbolic", "Restore");
        remove_ = Gtk::manage(new Gtk::Button());
        remove_->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
        remove_->set_relief(Gtk::RELIEF_NONE);
        remove_->set_tooltip_text("Delete chat");
        remove_->get_accessible()->set_name("Delete chat");
        remove_->set_valign(Gtk::ALIGN_CENTER);
        restore_->set_valign(Gtk::ALIGN_CENTER);
        // The handlers outlive both `chat` and `actions`, so they take copies of the id and of the
        // callbacks. An unset callback makes the press do nothing.
        const std::string id = chat.conversationId;
        restore_->signal_clicked().connect([restore = actions.restore, id] {
            if (restore) {
                restore(id);
            }
        });
        remove_->signal_clicked().connect([remove = actions.remove, id] {
            if (remove) {
                remove(id);
            }
        });
        // Packing from the end puts the first one outermost, so delete sits at the edge and
        // Restore beside it.
        row->pack_end(*remove_, Gtk::PACK_SHRINK);
        row->pack_end(*restore_, Gtk::PACK_SHRINK);
        add(*row);
        show_all();
    }
    const std::string& title() const { return title_; }
    Gtk::Button* restoreButton() { return restore_; }
    Gtk::Button* deleteButton() { return remove_; }

  private:
    // Kept beside the label because the dialog finds rows by this text.
    std::string title_;
    design::SensitiveDot dot_;
    Gtk::Button* restore_ = nullptr;
    Gtk::Button* remove_ = nullptr;
};

// Builds the dialog from top to bottom and subscribes last, so a result finds every widget in
// place whenever it arrives.
AiChatArchivedDialog::AiChatArchivedDialog(Gtk::Window* parent,
                                           Stream<std::vector<db::AiChat>> archived,
                                           AiArchivedChatsActions actions)
    : actions_(std::move(actions)) {
    set_title("Archived chats");
    set_modal(true);
    if (parent != nullptr) {
        set_transient_for(*parent);
        // At most 540 × 620, smaller on a small window.
        int w = 0;
        int h = 0;
        parent->get_size(w, h);
        // A parent of 500 × 500 gives 468 × 468, and one of 1200 × 900 gives the full 540 × 620.
        // The lower bounds win on a very small parent: a width of 300 leaves 268, which is raised
        // to 320, wider than the parent itself.
        set_default_size(std::min(540, std::max(320, w - 32)),
                         std::min(620, std::max(360, h - 32)));
    } else {
        set_default_size(540, 620);
    }
    Gtk::Box* body = get_content_area();
    body->set_spacing(10);
    body->set_border_width(16);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    auto* title = Gtk::manage(new Gtk::Label("Archived chats"));
    title->get_style_context()->add_class("kv-dialog-title");
    title->set_xalign(0);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->get_accessible()->set_name("Close");
    // A response does not hide a GTK dialog by itself; the code that shows the dialog has to act
    // on it. This button answers CLOSE and "Done" answers OK.
    close->signal_clicked().connect([this] { response(Gtk::RESPONSE_CLOSE); });
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    header->pack_end(*close, Gtk::PACK_SHRINK);
    body->pack_start(*header, Gtk::PACK_SHRINK);

    search_.set_placeholder_text("Search archived chats");
    search_.get_accessible()->set_name("Search archived chats");
    searchChanged_ = search_.signal_search_changed().connect([this] { redraw(); });
    body->pack_start(search_, Gtk::PACK_SHRINK);

    list_.set_selection_mode(Gtk::SELECTION_NONE);
    frame_.get_style_context()->add_class("kv-ai-chat-archive-frame");
    frame_.add(list_);
    // Without sideways scrolling the rows must fit the width, which is why their titles ellipsize.
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    // A scrolled window takes a single child, so the framed list and the empty text share this
    // box.
    auto* stack = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    stack->pack_start(frame_, Gtk::PACK_SHRINK);
    empty_.get_style_context()->add_class("kv-ai-chat-muted");
    empty_.set_vexpand(true);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    stack->pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
    scroll_.add(*stack);
    body->pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);

    auto* bottom = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* sweepBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* sweep = Gtk::manage(new Gtk::Image());
    sweep->set_from_icon_name("edit-clear-all-symbolic", Gtk::ICON_SIZE_BUTTON);
    sweepBox->pack_start(*sweep, Gtk::PACK_SHRINK);
    sweepBox->pack_start(*Gtk::manage(new Gtk::Label("Delete all archived")), Gtk::PACK_SHRINK);
    deleteAll_.add(*sweepBox);
    deleteAll_.set_relief(Gtk::RELIEF_NONE);
    deleteAll_.get_style_context()->add_class("kv-ai-chat-danger");
    deleteAll_.signal_clicked().connect([this] {
        if (actions_.removeAll) {
            actions_.removeAll();
        }
    });
    done_.get_style_context()->add_class("suggested-action");
    done_.signal_clicked().connect([this] { response(Gtk::RESPONSE_OK); });
    bottom->pack_start(deleteAll_, Gtk::PACK_SHRINK);
    bottom->pack_end(done_, Gtk::PACK_SHRINK);
    body->pack_start(*bottom, Gtk::PACK_SHRINK);

    // Until the first result arrives the list counts as empty.
    redraw();
    // Each result replaces the whole list. loaded_ tells an archive known to be empty from one
    // whose first result is still to come.
    subscription_ = archived.listen([this](std::vector<db::AiChat> chats) {
        chats_ = std::move(chats);
        loaded_ = true;
        redraw();
    });
    show_all_children();
}

AiChatArchivedDialog::~AiChatArchivedDialog() {
    // The search listener goes first, then the query.
    searchChanged_.disconnect();
    subscription_.cancel();
    // The rows belong to rows_, which is declared before list_ and therefore destroyed after it.
    // They are detached here so that the list does not go down with rows it does not own still
    // inside.
    for (const auto& row : rows_) {
        list_.remove(*row);
    }
}

// Rows are detached before rows_ destroys them. Pointers handed out earlier by restoreButton() or
// deleteButton() are invalid after this.
void AiChatArchivedDialog::redraw() {
    for (const auto& row : rows_) {
        list_.remove(*row);
    }
    rows_.clear();
    const std::vector<db::AiChat> kept = filterAiChats(chats_, search_.get_text().raw());
    for (const db::AiChat& chat : kept) {
        rows_.push_back(std::make_unique<AiArchivedChatRowView>(chat, actions_));
        // The row has already shown itself and its children in its constructor, so appending is
        // enough. The list only borrows it.
        list_.append(*rows_.back());
    }
    frame_.set_visible(!kept.empty());
    empty_.set_visible(kept.empty());
    // Passes the count of all archived chats, not of the kept ones, so the text can tell an empty
    // archive from a search without a match: with three chats and no match it gets 3.
    empty_.set_text(archivedChatsEmptyText(chats_.size()));
}

std::vector<std::string> AiChatArchivedDialog::shownTitles() const {
    std::vector<std::string> titles;
    for (const auto& row : rows_) {
        titles.push_back(row->title());
    }
    return titles;
}

// Looks only among the rows the search left, comparing the display title exactly. With equal
// titles the upper row wins; null means no such row is shown.
Gtk::Button* AiChatArchivedDialog::restoreButton(const std::string& title) {
    for (const auto& row : rows_) {
        if (row->title() == title) {
            return row->restoreButton();
        }
    }
    return nullptr;
}

// Follows the same matching rules as restoreButton(), and its pointer likewise lasts only until
// the next redraw.
Gtk::Button* AiChatArchivedDialog::deleteButton(const std::string& title) {
    for (const auto& row : rows_) {
        if (row->title() == title) {
            return row->deleteButton();
        }
    }
    return nullptr;
}

}  // namespace kestrova::ai
