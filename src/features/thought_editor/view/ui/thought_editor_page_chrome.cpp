// The page's header around the title (the Back button of a routed editor, the folder breadcrumb
// that fades as the note scrolls, "Link a note"), the floating selection toolbar's hooks and the
// Add link dialog.
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "design/theme/theme_css.h"
#include "design/widgets/theme_runtime.h"
#include "document/formulas/cell_links.h"
#include "features/thought_editor/state/editor_toolbar.h"
#include "features/thought_editor/state/wiki_link_panel.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

// Sets up the header's widgets and their handlers, then paints them once with what is known so
// far. The breadcrumb starts as "no folder" and gets its real name and colour from showBreadcrumb.
void ThoughtEditorPage::buildChrome() {
    leave_.setOnPressed([this] {
        if (options_.leaveEditor) {
            options_.leaveEditor();
        }
    });
    leave_.set_margin_start(8);
    // Keeps a show_all on a parent from revealing the button, so the visibility set on the next
    // line stands.
    leave_.set_no_show_all(true);
    leave_.set_visible(!options_.embedded && options_.leaveEditor != nullptr);

    // The limit of two lines takes effect only together with wrapping and ellipsizing.
    // WRAP_WORD_CHAR also lets a single long word break.
    crumb_.set_lines(2);
    crumb_.set_line_wrap(true);
    crumb_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    crumb_.set_ellipsize(Pango::ELLIPSIZE_END);
    crumb_.set_xalign(0);
    crumbIcon_.set_pixel_size(18);
    // One provider serves both icon and label, so paintBreadcrumb recolours them by reloading it.
    // It must exist before the first paintBreadcrumb call below. In GTK 3 a provider added to a
    // style context doesn't reach child widgets, hence it is added to each part.
    crumbCss_ = Gtk::CssProvider::create();
    for (Gtk::Widget* part :
         {static_cast<Gtk::Widget*>(&crumbIcon_), static_cast<Gtk::Widget*>(&crumb_)}) {
        part->get_style_context()->add_class("kv-breadcrumb");
        part->get_style_context()->add_provider(crumbCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    paintBreadcrumb(std::nullopt, std::nullopt);
    crumbRow_.pack_start(crumbIcon_, false, false);
    crumbRow_.pack_start(crumb_, false, false);
    crumbRow_.set_margin_start(4);
    crumbRow_.set_margin_end(4);
    crumbRow_.set_margin_top(5);
    crumbRow_.set_margin_bottom(5);
    crumbBox_.add(crumbRow_);
    crumbBox_.get_style_context()->add_class("kv-breadcrumb-box");
    crumbBox_.add_events(Gdk::BUTTON_PRESS_MASK);
    crumbBox_.signal_button_press_event().connect([this](GdkEventButton*) {
        // A routed editor only, and not once the breadcrumb has faded away.
        if (options_.embedded || !options_.showFolder ||
            !breadcrumbTakesTaps(crumbBox_.get_opacity())) {
            return false;
        }
        // An empty crumbFolder_ is passed on as it is and stands for a note in no folder.
        // Returning true ends the press here; false above lets it travel on to the parents.
        options_.showFolder(crumbFolder_);
        return true;
    });

    linkNote_.setOnPressed([this] { insertNoteLink(); });
    linkNote_.set_margin_end(4);
    // The routed editor's bar takes the full-size buttons; an embedded editor's slim header
    // smaller ones. "Link a note" and "Full screen" are compact in both.
    const double bar = options_.embedded ? kEmbeddedHeaderButton : kHeaderButton;
    for (auto* button : {&leave_, &back_, &forward_, &undo_, &redo_, &actions_, &export_}) {
        button->setSize(bar);
        button->set_valign(Gtk::ALIGN_CENTER);
    }
    for (auto* button : {&linkNote_, &fullScreen_}) {
        button->setSize(kCompactHeaderButton);
        button->set_valign(Gtk::ALIGN_CENTER);
    }
    design::ThemeRuntime::instance().signalChanged().connect(
        sigc::mem_fun(*this, &ThoughtEditorPage::paintHeaderButtons));
    // The signal reports only later changes, so the first painting is done by hand.
    paintHeaderButtons();
}

void ThoughtEditorPage::paintHeaderButtons() {
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    actions_.setColor(scheme.primary);
    const UndoRedoAvailability available = state_->undoRedoAvailability();
    const design::Argb cloud = design::withOpacity(scheme.secondary, 0.96);
    // A step that would undo or redo a change that came by sync glows in its colour.
    const design::Argb glow = design::withOpacity(scheme.secondary, 0.75);
    // The synced mark counts only while the step can be taken: undoCloud with canUndo false leaves
    // the button plain.
    for (auto [button, synced] : {std::pair{&undo_, available.undoCloud && available.canUndo},
                                  std::pair{&redo_, available.redoCloud && available.canRedo}}) {
        // Both outcomes are written each time, so an empty value clears the colour and glow of an
        // earlier call.
        button->setColor(synced ? std::optional(cloud) : std::nullopt);
        button->setGlow(synced ? std::optional(glow) : std::nullopt);
    }
}

void ThoughtEditorPage::paintBreadcrumb(const std::optional<std::string>& folderName,
                                        std::optional<std::int64_t> folderColor) {
    crumb_.set_text(breadcrumbLabel(folderName));
    crumbIcon_.set_from_icon_name(folderName ? "waves-symbolic" : "go-home-symbolic",
                                  Gtk::ICON_SIZE_BUTTON);
    // The pixel size takes precedence over the icon size passed just above.
    crumbIcon_.set_pixel_size(18);
    // The folder's own colour, fully opaque; without one the theme's primary colour.
    const std::string color =
        folderColor ? design::cssColor(static_cast<design::Argb>(*folderColor) | 0xFF000000u)
                    : std::string("@theme_selected_bg_color");
    // Loading replaces the provider's former rules, so colours don't pile up. A stored colour of
    // 0x0033AA55 has become 0xFF33AA55 by now, whatever alpha it was saved with.
    crumbCss_->load_from_data(".kv-breadcrumb { color: " + color +
                              "; font-size: 16px; font-weight: 600; }");
}

// Reads the current note's folder and paints its name and colour when the database answers. Until
// then the former breadcrumb stays, but crumbFolder_, which a tap opens, is already the new one.
void ThoughtEditorPage::showBreadcrumb() {
    const auto& row = state_->currentThought();
    crumbFolder_ = row ? row->riverId : std::nullopt;
    // Raised before the early return as well, so a read still under way is outdated even when the
    // note now has no folder. If read 5 answers after read 6 has begun, its number no longer
    // matches and it is dropped.
    const std::uint64_t generation = ++crumbGeneration_;
    if (!crumbFolder_ || database_ == nullptr) {
        paintBreadcrumb(std::nullopt, std::nullopt);
        return;
    }
    struct Folder {
        std::string name;
        std::optional<std::int64_t> color;
    };
    auto load = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive, db::AppDatabase* db,
                   std::int64_t folder, std::uint64_t generation) -> Task<void> {
        // Declared outside the try, so a failed read leaves it empty and the breadcrumb is painted
        // as if there were no folder, just as for a folder that no longer exists.
        std::optional<Folder> found;
        try {
            auto reading = db->run([db, folder](db::Session& s) -> std::optional<Folder> {
                const auto& t = db->rivers();
                const auto river = s.selectSingleOrNull(t, {.where = t.id.equals(folder)});
                return river ? std::optional(Folder{river->name, river->colorValue}) : std::nullopt;
            });
            found = co_await std::move(reading);
        } catch (const std::exception& e) {
            g_warning("reading the note's folder failed: %s", e.what());
        }
        // The flag comes first in the test, because the page pointer may not be followed once the
        // page is gone.
        if (*alive && generation == page->crumbGeneration_) {
            page->paintBreadcrumb(found ? std::optional(found->name) : std::nullopt,
                                  found ? found->color : std::nullopt);
        }
    };
    spawn(load(this, alive_, database_, *crumbFolder_, generation), "reading the folder name");
}

void ThoughtEditorPage::insertNoteLink() {
    if (!view_) {
        return;
    }
    const auto& selection = state_->editor().selection();
    if (!selection) {
        showToast("Place the caret to insert a link");
        return;
    }
    if (thoughts_ == nullptr) {
        return;
    }
    // A copy, since the editor's own selection can change while the picker has the focus.
    const auto kept = *selection;
    auto done = [this, alive = alive_, kept](std::optional<formulas::NotePickerEntry> entry) {
        if (!*alive || !entry || !view_) {
            return;
        }
        // Only id, syncId and title are filled in. If insertNoteLinkTo or the helpers it calls
        // come to need another field, it has to be set here too.
        db::Thought note;
        note.id = entry->id;
        note.syncId = entry->syncId;
        note.title = entry->title;
        // Back to the selection the picker took the focus from.
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = kept;
        // Must come before the next call, which takes its place from the editor's current
        // selection.
        view_->submit({place});
        insertNoteLinkTo(note);
    };
    pickLinkTarget(std::move(done));
}

// Puts the note's title in place of the selection and links it. This takes two submits: the title
// has to be in the document before the caret behind it can be read and the link's range worked
// out. A note is not linked to itself.
void ThoughtEditorPage::insertNoteLinkTo(const db::Thought& note) {
    if (!view_ || note.id == state_->activeThoughtId()) {
        return;
    }
    const auto selection = state_->editor().selection();
    const auto block = selection ? state_->document().byId(selection->extent.nodeId) : nullptr;
    if (!block || !block->isTextBlock() ||
        !state_->document().byId(selection->base.nodeId)->isTextBlock()) {
        showToast("Place the caret in text to insert a link");
        return;
    }
    const std::string label = wikiLinkRowTitle(note);
    std::vector<RequestPtr> requests;
    // The insertion works at a caret, so a selected range is deleted first within the same submit.
    if (!selection->isCollapsed()) {
        requests.push_back(std::make_shared<DeleteSelectionRequest>());
    }
    auto insert = std::make_shared<InsertPlainTextAtCaretRequest>();
    insert->text = label;
    requests.push_back(insert);
    view_->submit(requests);
    // The inserted title carries the link; the caret stays after it.
    const auto after = state_->editor().selection();
    if (!after) {
        return;
    }
    const std::size_t end = after->extent.offset;
    const std::size_t length = text::toUtf16(label).size();
    auto link = std::make_shared<AddAttributionsRequest>();
    // Counts back from the caret by the label's length in UTF-16 units, where an emoji such as 😀
    // counts as 2. With "Plan" inserted and the caret at 10 the range is 6 to 10. The min keeps
    // the unsigned subtraction from wrapping below zero.
    link->range = DocumentSelection{{after->extent.nodeId, end - std::min(end, length)},
                                    {after->extent.nodeId, end}};
    // The address is built from the note's target text, not from the label shown.
    link->attributions = {Attribution::link(wikiLinkAddress(wikiLinkTargetText(note)))};
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed(after->extent);
    view_->submit({link, place});
    view_->grab_focus();
}

// Returns whether the key was used here; false leaves it to others. A focused table cell is looked
// for first, because then the focus is on a widget inside the view and the is_focus test below
// would turn it away.
bool ThoughtEditorPage::insertLinkAtSelection() {
    if (!view_) {
        return false;
    }
    // A table cell being edited takes the link into its own text.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        // Climbs from the focused widget through its parents until it meets a table, the view
        // itself or the top of the tree.
        for (Gtk::Widget* w = window->get_focus(); w != nullptr && w != view_.get();
             w = w->get_parent()) {
            if (auto* table = dynamic_cast<InteractiveTable*>(w)) {
                table->insertLinkIntoCell();
                return true;
            }
        }
    }
    if (!view_->is_focus()) {
        return false;
    }
    const auto selection = state_->editor().selection();
    if (!selection || selection->isCollapsed()) {
        return true;  // nothing to link; the key is still the editor's
    }
    // The selection is held by value, as asking moves the focus away and the link must go on the
    // text selected when the key was pressed.
    askForLink([this, held = *selection](std::string typed) {
        if (!view_) {
            return;
        }
        // The answer is taken as typed (no scheme is added), and only when it is an address.
        if (const auto address = formulas::cleanedLinkAddress(typed)) {
            auto link = std::make_shared<AddAttributionsRequest>();
            link->range = held;
            link->attributions = {Attribution::link(*address)};
            auto place = std::make_shared<ChangeSelectionRequest>();
            place->selection = held;
            view_->submit({link, place});
        } else if (!(state_->editor().selection() == held)) {
            // What was typed is no address, so no link is added and only a selection that has
            // moved is put back.
            auto place = std::make_shared<ChangeSelectionRequest>();
            place->selection = held;
            view_->submit({place});
        }
        view_->grab_focus();
    });
    return true;
}

// Passes the typed text to the answer, through the askLink option when there is one, else through
// a small dialog. The dialog's text is trimmed, and its answer is called only for "Add" with
// something typed; cancelling calls nothing.
void ThoughtEditorPage::askForLink(std::function<void(std::string)> answer) {
    if (options_.askLink) {
        options_.askLink(std::move(answer));
        return;
    }
    auto dialog = std::make_shared<Gtk::Dialog>("Add link", true);
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        dialog->set_transient_for(*window);
    }
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_placeholder_text("https://example.com");
    // Enter in the entry triggers the default response set below, the same as pressing "Add".
    entry->set_activates_default(true);
    entry->set_input_purpose(Gtk::INPUT_PURPOSE_URL);
    dialog->get_content_area()->pack_start(*entry, false, false);
    dialog->get_content_area()->set_margin_start(12);
    dialog->get_content_area()->set_margin_end(12);
    dialog->get_content_area()->set_margin_top(12);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Add", Gtk::RESPONSE_OK);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    dialog->signal_response().connect([dialog, entry, answer, alive = alive_](int response) {
        // Read into a string of its own before the dialog is hidden, so the idle handler has no
        // need of the entry.
        const std::string typed(text::trim(entry->get_text().raw()));
        dialog->hide();
        // Let go of the dialog on the next idle, never inside its own signal.
        Glib::signal_idle().connect_once([dialog, answer, alive, response, typed]() mutable {
            if (*alive && response == Gtk::RESPONSE_OK && !typed.empty()) {
                answer(typed);
            }
            dialog.reset();
        });
    });
    dialog->show_all();
}

}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {

// Inserts a source note's blocks at the height y of the view. The place is worked out at once, but
// the citation number is waited for, so the target is kept as a node id and a side and looked up
// again afterwards.
void ThoughtEditorPage::importInsightSource(const db::Thought& source, double y) {
    if (!view_ ||
        !acceptsInsightSource(source, state_->activeThoughtId(),
                              state_->isPreviewingRemoteChange()) ||
        !options_.insightSources.ensureCitationNumber) {
        return;
    }
    const auto at = view_->positionAt(8, y);
    if (!at) {
        return;
    }
    bool after = true;
    for (const auto& block : view_->blockRects()) {
        if (block.nodeId == at->nodeId) {
            // The block's middle decides the side. For a block at 100 with height 40, a y of 119
            // inserts before it and 120 after it. If the block has no rectangle in the list, the
            // source goes after it.
            after = y >= block.rect.y + block.rect.height / 2;
        }
    }
    // All that is needed later is passed by value. The editor pointer is only compared, never
    // followed, so it may belong to an editor that is gone.
    auto run = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive, db::Thought source,
                  std::string nodeId, bool after, std::int64_t noteId,
                  const Editor* editor) -> Task<void> {
        try {
            auto numbering = page->options_.insightSources.ensureCitationNumber(source.id);
            const int n = co_await std::move(numbering);
            // Nothing is written once the page shows another note, editor or a cloud preview.
            if (!*alive || page->state_->activeThoughtId() != noteId ||
                &page->state_->editor() != editor || page->state_->isPreviewingRemoteChange() ||
                !page->view_) {
                co_return;
            }
            // Blocks may have moved or gone during the wait, so the index is taken only now. If
            // the target block is gone, nothing is inserted.
            const auto index = page->state_->document().indexOf(nodeId);
            if (!index) {
                co_return;
            }
            std::vector<RequestPtr> requests;
            // Each block takes the next index, which keeps the source's order: after a block at
            // index 2, three blocks go to 3, 4 and 5.
            std::size_t next = *index + (after ? 1 : 0);
            for (auto& block : sourceImportNodes(source, n)) {
                auto insert = std::make_shared<InsertNodeRequest>();
                insert->index = next++;
                insert->block = std::move(block);
                requests.push_back(insert);
            }
            // One submit carries all the blocks. No wait lies between the checks above and this
            // call, so they still hold.
            page->view_->submit(requests);
            // The source is taken into the insight once its text is in the draft, also when the
            // page went meanwhile: the port outlives it.
            const auto markIngested = page->options_.insightSources.markSourceIngested;
            auto drafting = page->state_->writeDraft();
            // If writing the draft throws, the marking below is skipped and the source is not
            // recorded as taken in.
            co_await std::move(drafting);
            if (markIngested) {
                auto marking = markIngested(source.id);
                co_await std::move(marking);
            }
        } catch (const std::exception& e) {
            if (*alive) {
                page->showToast(std::string("Could not import source: ") + e.what());
            }
        }
    };
    spawn(
        run(this, alive_, source, at->nodeId, after, state_->activeThoughtId(), &state_->editor()),
        "importing an insight source");
}

}  // namespace kestrova::thought_editor::view

#include "document/title_link_utils.h"

namespace kestrova::thought_editor::view {

// Rebuilds the row of link buttons from the title's present text. All old buttons go first, so
// calling it again leaves no duplicates.
void ThoughtEditorPage::showTitleLinks() {
    // get_children returns a list of its own, so removing widgets during the loop doesn't disturb
    // it.
    for (auto* child : titleLinks_.get_children()) {
        titleLinks_.remove(*child);  // managed: removing frees it
    }
    const auto matches = externalLinkMatches(title_.get_text().raw());
    for (const auto& match : matches) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_image_from_icon_name("web-browser-symbolic", Gtk::ICON_SIZE_MENU);
        button->set_label(match.text);
        // GTK settings can hide images in buttons that also have a label; this keeps the icon in
        // view.
        button->set_always_show_image(true);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_focus_on_click(false);
        button->set_tooltip_text(match.address);
        button->get_style_context()->add_class("kv-title-link");
        // The address is copied into the handler because matches ends with this method while the
        // button stays.
        button->signal_clicked().connect([this, address = match.address] {
            // Only web addresses are found in a title: they open outside the app.
            GError* error = nullptr;
            auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
            // GTK accepts a null parent window here. On failure it fills in error, which has to be
            // freed before the toast is shown.
            if (!gtk_show_uri_on_window(window != nullptr ? window->gobj() : nullptr,
                                        address.c_str(), GDK_CURRENT_TIME, &error)) {
                g_clear_error(&error);
                showToast("Unable to open link");
            }
        });
        titleLinks_.pack_start(*button, false, false);
    }
    // Without links the whole row is hidden. show_all_children reveals the new buttons but not the
    // row itself, so it doesn't undo this.
    titleLinks_.set_visible(!matches.empty());
    titleLinks_.show_all_children();
}

}  // namespace kestrova::thought_editor::view
