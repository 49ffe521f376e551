#include "features/home_screen/widgets/home_screen.h"

#include "design/chrome/chrome_metrics.h"

#include <gtkmm/image.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "design/widgets/drawing_layer.h"
#include "features/festive/widgets/festive_spots.h"
#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/logic/shortcut_label.h"
#include "features/home_screen/providers/capture_at_close.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/list_display_flags.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::home {

namespace {

constexpr int kWidthSaveMs = 400;

Gtk::Button& flatIcon(Gtk::Button& button, const char* icon, const std::string& tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
    button.set_tooltip_text(tooltip);
    return button;
}

}  // namespace

NoteListCallbacks HomeScreen::makeListCallbacks() {
    NoteListCallbacks c;
    c.thoughtClicked = [this](std::int64_t id, NoteClick click) { onThoughtClicked(id, click); };
    c.typedIntoList = [this](GdkEventKey* event) { return typeIntoOpenNote(event); };
    c.folderSelected = [this](std::int64_t id) {
        container_.notifier(notes::selectedRiverIdProvider)->select(id);
    };
    c.folderToggled = [this](std::int64_t id) {
        container_.notifier(notes::expandedRiverIdsProvider)->toggle(id);
    };
    c.folderExpanded = [this](std::int64_t id) {
        container_.notifier(notes::expandedRiverIdsProvider)->expand(id);
    };
    c.folderMenu = [this](std::int64_t id) { openFolderDetails(id); };
    c.showMoreToggled = [this](std::int64_t id) {
        if (showAll_.erase(id) == 0) {
            showAll_.insert(id);
        }
        scheduleRefresh();
    };
    c.dragTargets = [this](std::int64_t id) { return resolveThoughtActionTargets(selection_, id); };
    if (host_.filesDroppedOnList) {
        c.filesDropped = [this](ListFileDrop drop) {
            drop.folderId = container_.read(notes::selectedRiverIdProvider);
            host_.filesDroppedOnList(*this, std::move(drop));
        };
    }
    c.notesDropped = [this](std::vector<std::int64_t> ids, std::int64_t riverId) {
        moveNotes(std::move(ids), riverId);
    };
    c.folderDropped = [this](std::int64_t folder, std::int64_t target) {
        moveFolder(folder, target);
    };
    c.noteDroppedOnNote = [this](std::int64_t dragged, std::int64_t target) {
        absorbInto(dragged, target);
    };
    c.dragStateChanged = [this](bool dragging) {
        pinStrip_.setDragging(dragging);
        editor_.setNoteDragInProgress(dragging);
    };
    c.touchScroll = [this](double dy, bool stop) { return onListTouchScroll(dy, stop); };
    c.rowMotion = [this](std::int64_t id) { return rowMotion(id); };
    wireRowActions(c);
    return c;
}

FolderSidebarActions HomeScreen::makeSidebarActions() {
    FolderSidebarActions a;
    a.newNote = [this] { newNote(); };
    a.search = [this] { handleSearchTap(); };
    a.newFolder = [this] { promptNewFolder(std::nullopt); };
    a.recentNotes = [this] { openRecentNotes(); };
    a.aiChat = [this] { toggleChat(); };
    a.starMapIcon = [this](double size) { return makeStarMapIcon(container_, size); };
    a.starMap = [this](Gtk::Widget& entry) { launchStarMap(entry); };
    a.tasks = [this] { pushRoute("todos"); };
    a.calendar = [this] { pushRoute("calendar"); };
    a.settings = [this] { pushRoute("settings"); };
    a.select = [this](std::optional<std::int64_t> id) {
        if (desktop_ && columns_.flags.listHidden) {
            updatePaneFlags([](DesktopColumnState& s) {
                showHiddenThoughtList(s);
                return false;
            });
        }
        if (!id) {
            showHomeFolder();
            return;
        }
        container_.notifier(notes::selectedRiverIdProvider)->select(id);
    };
    a.toggle = [this](std::int64_t id) {
        container_.notifier(notes::expandedRiverIdsProvider)->toggle(id);
    };
    a.folderMenu = [this](std::int64_t id, Gtk::Widget&) { openFolderDetails(id); };
    a.notesDropped = [this](std::vector<std::int64_t> ids, std::optional<std::int64_t> river) {
        moveNotes(std::move(ids), river);
    };
    a.folderDropped = [this](std::int64_t folder, std::optional<std::int64_t> target) {
        moveFolder(folder, target);
    };
    a.noteFolder = [this](std::int64_t id) { return folderOfListedNote(id); };
    return a;
}

std::optional<std::optional<std::int64_t>> HomeScreen::folderOfListedNote(std::int64_t id) const {
    return list_.listedFolderOf(id);
}

HomeScreen::HomeScreen(ProviderContainer& container, HomeHost host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      host_(std::move(host)),
      sidebar_(makeSidebarActions(), "New note (" + shortcutLabel({"n", true}) + ")",
               shortcutLabel({"o", true})),
      phoneFolders_(container,
                    PhoneFoldersActions{
                        .openFolder =
                            [this](std::optional<std::int64_t> id) {
                                container_.notifier(notes::selectedRiverIdProvider)->select(id);
                                closePhoneFolders();
                            },
                        .openNote =
                            [this](std::int64_t id) {
                                showPhonePage("list");
                                openThought(id, true);
                            },
                        .newFolder = [this] { promptNewFolder(std::nullopt); },
                    }),
      folderMenu_(FolderOptionsActions{
          .newFolder = [this](std::optional<std::int64_t> parent) { promptNewFolder(parent); },
          .settings = [this](std::int64_t id) { openFolderDetails(id); },
      }),
      crumbs_(CrumbActions{
          .select =
              [this](std::optional<std::int64_t> id) {
                  container_.notifier(notes::selectedRiverIdProvider)->select(id);
              },
          .details = [this](std::int64_t id) { openFolderDetails(id); },
          .drop = [this](std::vector<std::int64_t> ids,
                         std::optional<std::int64_t> river) { moveNotes(std::move(ids), river); },
          .moveFolder = [this](std::int64_t folder,
                               std::optional<std::int64_t> target) { moveFolder(folder, target); },
          .noteFolder = [this](std::int64_t id) { return folderOfListedNote(id); },
      }),
      pinStrip_([this](std::vector<std::int64_t> ids) { pinNotes(std::move(ids)); }),
      list_(makeListCallbacks()),
      processButton_(
          [this] { container_.notifier(notes::multiProcessingRequestProvider)->set(true); }),
      card_(container,
            [this](std::int64_t id) {
                // A listed note opens in a tab: its own when it has one, else a new one.
                editor_.workspace().apply(
                    [id](const EditorWorkspace& w) { return w.openThought(id); });
            }),
      editor_(container,
              EditorWorkspaceViewPorts{
                  .factory = host_.editorFactory,
                  .newNote = [this] { newNote(); },
                  .titleOf = [this](std::int64_t id) { return titleOf(id); },
                  .labelOf = [this](std::int64_t id) { return labelOf(id); },
                  .searchNotes =
                      [this] {
                          if (host_.openSearch) {
                              host_.openSearch();
                          }
                      },

                  .changed = [this] { followOpenNote(); },
              },
              container.read(notes::editorWorkspaceProvider)),
      data_(std::make_shared<NoteListData>()) {
    set_name(kName);
    buildLayout();
    buildPhoneFoldersSlide();
    buildPhoneAi();
    buildComposer();
    if (auto prefs = container_.read(preferencesStoreProvider)) {
        if (auto stored = decodeScrollOffsets(prefs->getString(kScrollOffsetsKey).value_or(""))) {
            scrollOffsets_ = std::move(*stored);
        }
    }
    list_.adjustment()->signal_value_changed().connect([this] { recordScrollOffset(); });
    list_.canvas().signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (!restoredView_) {
            auto alive = std::weak_ptr<bool>(alive_);
            Glib::signal_idle().connect_once(
                [this, alive] {
                    if (alive.lock()) {
                        restoreScrollOffset();
                    }
                },
                Glib::PRIORITY_HIGH_IDLE);
        }
    });
    listen();
    listenToProcessing();
    listenToBulkRequests();
    subscriptions_.push_back(container_.listen(
        thoughtListAccentEnabledProvider, [this](const bool& on) { list_.setAccent(on); }, true));
    signal_hierarchy_changed().connect(sigc::mem_fun(*this, &HomeScreen::onHierarchyChanged));
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        int w = get_allocated_width();
        int h = get_allocated_height();
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            window->get_size(w, h);
        }
        // After this allocation: switching layouts inside it would allocate again at once.
        const bool desktop = isWideLayout(w, h);
        const bool wide = isWideDesktop(w, h);
        // The header's height follows the compact test too.
        const bool compactChanged =
            isCompactLayout(w, h) != isCompactLayout(layoutWidth_, layoutHeight_);
        if (!layoutKnown_ || desktop != desktop_ || wide != wide_ || compactChanged) {
            auto alive = std::weak_ptr<bool>(alive_);
            Glib::signal_idle().connect_once(
                [this, alive, w, h] {
                    if (alive.lock()) {
                        applyLayout(w, h);
                        scheduleRefresh();  // the list's folder rows depend on the layout
                    }
                },
                Glib::PRIORITY_HIGH_IDLE);
        } else if (desktop_ && computeColumns() != columnsShown_) {
            auto alive = std::weak_ptr<bool>(alive_);
            Glib::signal_idle().connect_once(
                [this, alive] {
                    if (alive.lock()) {
                        applyColumns();
                    }
                },
                Glib::PRIORITY_HIGH_IDLE);
        }
    });
    show_all();
    // The wide desktop until the first allocation says otherwise.
    applyLayout(kDesktopMinWidth, kDesktopMinShortestSide + 200);
    layoutKnown_ = false;
    body_.set_visible_child("content");
    refreshBody();
    if (host_.startInComposer) {
        auto alive = std::weak_ptr<bool>(alive_);
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) {
                focusComposer();
            }
        });
    }
}

HomeScreen::~HomeScreen() {
    *alive_ = false;
    replacedHomeFocus_.disconnect();
    if (auto atClose = container_.read(captureAtCloseProvider); atClose && atClose->owner == this) {
        *atClose = {};
    }
    if (composer_) {
        if (auto* parent = composer_->get_parent()) {
            parent->remove(*composer_);
        }
        composer_.reset();
    }

    processing_ = nullptr;
    // The popover's motion goes first: it takes its frame callback off the popover.
    processingMotion_.reset();
    processingPopover_.reset();
    processingSheet_.reset();
    closeBulkPane();
    if (scrollSave_.connected()) {
        saveScrollOffsets();
    }
    if (paneFlagsSave_.connected()) {
        savePaneFlagsNow();
    }
    scrollSave_.disconnect();
    refreshIdle_.disconnect();
    slowTimer_.disconnect();
    windowKey_.disconnect();
    widthSave_.disconnect();
    listFit_.disconnect();
    pullIdle_.disconnect();
    phoneAiHide_.disconnect();
    exitTick_.disconnect();
    absorbHighlight_.disconnect();
    for (auto& [id, timer] : predictionTimers_) {
        timer.disconnect();
    }
    // A note left blank in the pane stays: work started now could not finish once the app
    // stops its main loop. It is dropped when it is next opened and left.
    subscriptions_.clear();
}

void HomeScreen::buildLayout() {
    root_.add(body_);
    pack_start(root_, Gtk::PACK_EXPAND_WIDGET);
    body_.add(content_, "content");

    buildRail();
    buildSidebarFoot();
    packContent();
    buildListHeader();
    buildListColumn();
    buildEditorColumn();
    buildSplit();
    rememberListWidth();
    buildColumns();
}

void HomeScreen::buildSidebarFoot() {
    // The cloud icon, at the foot of the rail and of the wide layout's sidebar.
    if (host_.syncIndicator) {
        if (auto indicator = host_.syncIndicator()) {
            rail_.pack_end(*Gtk::manage(indicator.release()), Gtk::PACK_SHRINK);
        }
    }
    // The wide layout's foot: the cloud icon and, while the list is hidden, the status glyphs.
    auto* foot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    foot->set_halign(Gtk::ALIGN_START);
    foot->set_margin_start(8);
    if (auto indicator = host_.syncIndicator ? host_.syncIndicator() : nullptr) {
        foot->pack_start(*Gtk::manage(indicator.release()), Gtk::PACK_SHRINK);
    }
    if (auto status = host_.headerStatus ? host_.headerStatus() : nullptr) {
        sidebarStatus_ = Gtk::manage(status.release());
        sidebarStatus_->set_no_show_all(true);
        sidebarStatus_->set_valign(Gtk::ALIGN_CENTER);
        foot->pack_start(*sidebarStatus_, Gtk::PACK_SHRINK);
    }
    sidebar_.pack_end(*foot, Gtk::PACK_SHRINK);
    // The eye that shows and hides sensitive notes; it appears only once a PIN is set.
    auto* sidebarEye = Gtk::make_managed<sensitive::SensitiveEyeButton>(container_);
    sidebarEye->set_halign(Gtk::ALIGN_START);
    sidebarEye->set_margin_start(8);
    sidebar_.pack_end(*sidebarEye, Gtk::PACK_SHRINK);
    rail_.pack_end(*Gtk::make_managed<sensitive::SensitiveEyeButton>(container_), Gtk::PACK_SHRINK);
}

void HomeScreen::packContent() {
    content_.pack_start(sidebar_, Gtk::PACK_SHRINK);
    content_.pack_start(rail_, Gtk::PACK_SHRINK);
    content_.pack_start(phoneFolders_, Gtk::PACK_EXPAND_WIDGET);
    // Shown only as the phone's page: a window's show_all must not count it in the first size.
    phoneFolders_.set_no_show_all(true);
    content_.pack_start(split_, Gtk::PACK_EXPAND_WIDGET);
}

void HomeScreen::buildListHeader() {
    // The level above the list: a chevron and "Folders" in the accent colour.
    {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        auto* chevron = Gtk::make_managed<Gtk::Image>();
        chevron->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<span size='13000'>Folders</span>");
        box->pack_start(*chevron, Gtk::PACK_SHRINK);
        box->pack_start(*label, Gtk::PACK_SHRINK);
        foldersButton_.add(*box);
        foldersButton_.set_relief(Gtk::RELIEF_NONE);
        foldersButton_.get_style_context()->add_class("flat");
        foldersButton_.get_accessible()->set_name("Folders");
    }
    foldersButton_.set_name("home-header-folders-button");
    foldersButton_.signal_clicked().connect([this] { openPhoneFolders(); });
    listTitle_.set_xalign(0);
    listTitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    listCount_.set_name("home-note-count");
    listCount_.get_style_context()->add_class("dim-label");
    flatIcon(newNoteButton_, "document-new-symbolic",
             "New note (" + shortcutLabel({"n", true}) + ")");
    newNoteButton_.set_name("home-new-note-button");
    newNoteButton_.signal_clicked().connect([this] { newNote(); });
    listHeader_.set_name("home-list-header");
    listHeader_.set_border_width(8);
    listHeader_.pack_start(foldersButton_, Gtk::PACK_SHRINK);
    titleTap_.set_visible_window(false);
    titleTap_.add(listTitle_);
    titleTap_.set_name("home-list-title");
    titleTap_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    titleTap_.signal_button_press_event().connect([this](GdkEventButton* e) {
        if (e->button == 1 && titleFolder_) {
            listTitle_.set_opacity(0.55);  // pressed
        }
        return false;
    });
    titleTap_.signal_button_release_event().connect([this](GdkEventButton* e) {
        listTitle_.set_opacity(1.0);
        if (e->button == 1 && titleFolder_) {
            openFolderDetails(*titleFolder_);
            return true;
        }
        return false;
    });
    listHeader_.setTitle(titleTap_);
    listHeader_.pack_start(listCount_, Gtk::PACK_SHRINK);
    if (host_.headerStatus) {
        if (auto status = host_.headerStatus()) {
            listHeader_.pack_start(*Gtk::manage(status.release()), Gtk::PACK_SHRINK);
        }
    }
    searchButton_.signal_clicked().connect([this] { handleSearchTap(); });
    searchButton_.set_no_show_all(true);
    listHeader_.addAction(searchButton_);
    listHeader_.addAction(aiButton_);
    listHeader_.addAction(newNoteButton_);
    listHeader_.addAction(folderMenu_);  // the header's last action
}

// The list's column: the header, the crumbs and the notice above the list and its overlays.
void HomeScreen::buildListColumn() {
    listColumn_.set_name("home-list-column");
    listTop_.set_name("home-list-top");
    listTop_.pack_start(listHeader_, Gtk::PACK_SHRINK);
    listTop_.pack_start(crumbs_, Gtk::PACK_SHRINK);
    // The one-time notice that sensitive notes now stay hidden (no height once dismissed).
    auto* hiddenNotice = Gtk::make_managed<sensitive::SensitiveHiddenNotice>(container_);
    hiddenNotice->set_margin_start(8);
    hiddenNotice->set_margin_end(8);
    listTop_.pack_start(*hiddenNotice, Gtk::PACK_SHRINK);
    listColumn_.pack_start(listTop_, Gtk::PACK_SHRINK);
    listOverlay_.add(list_);
    // The phone's shade under the composer, lowest of the layers.
    composerBackdrop_.set_no_show_all(true);
    design::addDrawingLayer(listOverlay_, composerBackdrop_);
    listOverlay_.signal_get_child_position().connect(
        sigc::mem_fun(*this, &HomeScreen::placeOverList), false);
    buildFoldersError();
    processButton_.set_halign(Gtk::ALIGN_END);
    processButton_.set_valign(Gtk::ALIGN_END);
    processButton_.set_margin_end(18);
    processButton_.set_margin_bottom(18);
    listOverlay_.add_overlay(processButton_);
    design::addDrawingLayer(listOverlay_, pullIndicator_);
    // The pin line lies over the list's top and moves no row; the pointer passes through it.
    listOverlay_.add_overlay(pinStrip_);
    listOverlay_.set_overlay_pass_through(pinStrip_, true);
    listColumn_.pack_start(listOverlay_, Gtk::PACK_EXPAND_WIDGET);
    listColumn_.set_size_request(kMinListWidth, -1);
}

// Over the list when the folders cannot be read: the app's error view with a retry.
void HomeScreen::buildFoldersError() {
    foldersError_.set_name("home-folders-error");
    foldersError_.show_all();
    foldersError_.set_no_show_all(true);
    foldersError_.hide();
    listOverlay_.add_overlay(foldersError_);
}

void HomeScreen::retryFolders() {
    container_.invalidate(notes::riversStreamProvider);
}

// The editor beside the list, with the phone's back button above it and the card column after.
void HomeScreen::buildEditorColumn() {
    flatIcon(backButton_, "go-previous-symbolic", "Back");
    backButton_.set_name("phone-editor-back");
    backButton_.set_halign(Gtk::ALIGN_START);
    backButton_.signal_clicked().connect([this] { showPhonePage("list"); });
    editorColumn_.pack_start(backButton_, Gtk::PACK_SHRINK);
    editorRow_.pack_start(editor_, Gtk::PACK_EXPAND_WIDGET);
    // The card asks for 260 px but never for a minimum: a window may still shrink past the
    // layout breakpoint, where the column hides.
    card_.set_size_request(260, -1);
    cardScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    cardScroll_.set_propagate_natural_width(true);
    cardScroll_.set_propagate_natural_height(true);
    cardScroll_.set_shadow_type(Gtk::SHADOW_NONE);
    cardScroll_.add(card_);
    cardColumn_.set_hexpand(false);  // the card's own expanding title must not widen the column
    cardColumn_.set_margin_start(8);
    cardColumn_.set_margin_end(10);
    cardColumn_.set_margin_top(10);
    cardColumn_.pack_start(cardScroll_, Gtk::PACK_SHRINK);
    editorRow_.pack_start(cardColumn_, Gtk::PACK_SHRINK);
    festive::registerCatSpot(cardColumn_, festive::CatSpotKind::scratch);
    editorColumn_.pack_start(editorRow_, Gtk::PACK_EXPAND_WIDGET);
}

// The split between the list and the editor, with its handle's tooltip.
void HomeScreen::buildSplit() {
    split_.set_name("desktop-split-handle");
    split_.pack1(listColumn_, false, false);
    split_.pack2(editorColumn_, true, false);
    split_.set_wide_handle(false);
    // The list's handle explains itself; the panes' own tooltips stay theirs.
    split_.set_has_tooltip(true);
    split_.signal_query_tooltip().connect(
        [this](int x, int, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const int at = split_.get_position();
            if (keyboard || !listColumn_.get_visible() || x < at - 2 || x > at + 8) {
                return false;
            }
            tooltip->set_text("Drag to resize the notes, or keep dragging to hide them");
            return true;
        });
}

// The list's width: the one the user dragged it to, remembered across starts, restored now and
// kept when the user drags the handle; without one the list takes its share of the middle
// (fitted once the middle has a width).
void HomeScreen::rememberListWidth() {
    if (auto prefs = container_.read(preferencesStoreProvider)) {
        if (const auto stored = prefs->getInt(kListWidthKey)) {
            listWanted_ = std::max(static_cast<int>(*stored), kMinListWidth);
        }
    }
    split_.set_position(listWanted_.value_or(static_cast<int>(kListFloor)));
    split_.signal_button_press_event().connect(
        [this](GdkEventButton* e) {
            // The handle's own press; a click in the list or a pane bubbles up here too.
            const auto handle = split_.get_handle_window();
            listDragging_ = e->button == 1 && handle && e->window == handle->gobj();
            return false;
        },
        false);
    split_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() == listFittedFor_) {
            return;
        }
        listFittedFor_ = allocation.get_width();
        // After this layout pass: a new position lays the row out again.
        listFit_.disconnect();
        listFit_ = Glib::signal_idle().connect([this] {
            fitListWidth();
            return false;
        });
    });
    split_.property_position().signal_changed().connect([this] {
        // A wider list leaves less room beside it: the card gives way rather than run past the
        // window's edge.
        if (desktop_ && layoutKnown_ && computeColumns() != columnsShown_) {
            applyColumns();
        }
        // Only the user's drag sets the width to remember: a list narrowed for a small window
        // comes back to it as the window grows.
        if (!listDragging_ || !desktop_ || split_.get_position() < kMinListWidth) {
            return;
        }
        listWanted_ = split_.get_position();
        widthSave_.disconnect();
        widthSave_ = Glib::signal_timeout().connect(
            [this] {
                if (auto prefs = container_.read(preferencesStoreProvider); prefs && listWanted_) {
                    prefs->setInt(kListWidthKey, *listWanted_);
                }
                return false;
            },
            kWidthSaveMs);
    });
}

void HomeScreen::fitListWidth() {
    if (!desktop_ || listDragging_ || !listColumn_.get_visible()) {
        return;
    }
    DesktopColumnState wanted = columns_;
    if (listWanted_) {
        wanted.explicitListWidth = *listWanted_;
    } else {
        wanted.explicitListWidth.reset();
    }
    const int fitted =
        static_cast<int>(std::lround(listWidthFor(split_.get_allocated_width(), true, wanted)));
    if (fitted != split_.get_position()) {
        split_.set_position(fitted);
    }
}

void HomeScreen::applyLayout(int width, int height) {
    layoutKnown_ = true;
    layoutWidth_ = width;
    layoutHeight_ = height;
    desktop_ = isWideLayout(width, height);
    wide_ = isWideDesktop(width, height);
    if (composer_) {
        composer_->setEmbedded(desktop_);
    }
    sidebar_.set_visible(desktop_ && wide_);
    phoneFolders_.set_visible(!desktop_ && phonePage_ == "folders");
    rail_.set_visible(desktop_ && !wide_);
    cardColumn_.set_visible(desktop_ && wide_);
    foldersButton_.set_visible(!desktop_);
    searchButton_.set_visible(!wide_ || !desktop_);
    searchButton_.set_tooltip_text(desktop_ ? "Search (" + shortcutLabel({"o", true}) + ")"
                                            : "Search");
    folderMenu_.set_visible(!desktop_);
    backButton_.set_visible(!desktop_);
    // The phone's bar is exactly its toolbar height, its actions centred in it; the desktop
    // list column's header is as tall as its content with room around it.
    if (desktop_) {
        listHeader_.set_size_request(-1, -1);
        listHeader_.set_border_width(8);
        listHeader_.set_margin_start(0);
        listHeader_.set_margin_end(0);
    } else {
        listHeader_.set_size_request(
            -1, static_cast<int>(design::homeAppBarHeight(width, height)
                                     .value_or(design::kTranslucentAppBarHeight)));
        listHeader_.set_border_width(0);
        listHeader_.set_margin_start(8);
        listHeader_.set_margin_end(8);
    }
    if (desktop_) {
        split_.set_visible(true);
        listColumn_.set_visible(true);
        editorColumn_.set_visible(true);
    } else {
        split_.set_visible(phonePage_ != "folders");
        listColumn_.set_visible(phonePage_ == "list");
        editorColumn_.set_visible(phonePage_ == "editor");
    }
    if (foldersSlide_) {
        foldersSlide_->setPageActive(!desktop_ && phonePage_ == "folders");
        // Kept while the page moves: a drag that started on it must not lose its grab.
        foldersSlide_->edge().set_visible(!desktop_ &&
                                          (phonePage_ == "list" || foldersSlide_->moving()));
    }
    placeListChrome();
    applyColumns();
    applyPhoneAi();
}

void HomeScreen::placeListChrome() {
    const bool over = !desktop_;
    // Shown first: showing an overlay's child raises its window over those added before it, and
    // the shade belongs under the composer.
    composerBackdrop_.set_visible(over && composer_);
    listTop_.setFaded(over);
    if (over != (listTop_.get_parent() == &listOverlay_)) {
        if (auto* parent = listTop_.get_parent()) {
            parent->remove(listTop_);
        }
        if (over) {
            listTop_.set_valign(Gtk::ALIGN_START);
            listOverlay_.add_overlay(listTop_);
            // The pin line lies over the bar: a drag finds the topmost child under it.
            listOverlay_.reorder_overlay(pinStrip_, -1);
        } else {
            listTop_.set_valign(Gtk::ALIGN_FILL);
            listColumn_.pack_start(listTop_, Gtk::PACK_SHRINK);
            listColumn_.reorder_child(listTop_, 0);
        }
    }
    if (composer_ && over != (composer_->get_parent() == &listOverlay_)) {
        if (auto* parent = composer_->get_parent()) {
            parent->remove(*composer_);
        }
        if (over) {
            composer_->set_valign(Gtk::ALIGN_END);
            listOverlay_.add_overlay(*composer_);
        } else {
            composer_->set_valign(Gtk::ALIGN_FILL);
            listColumn_.pack_end(*composer_, Gtk::PACK_SHRINK);
        }
    }
    // The pull indicator shows below the header that now lies over the list's top.
    pullIndicator_.set_margin_top(
        over ? static_cast<int>(design::homeAppBarHeight(layoutWidth_, layoutHeight_)
                                    .value_or(design::kTranslucentAppBarHeight))
             : 0);
    applyComposerReserve();
}

// The composer's shade follows the composer's room; the list keeps the top's height and that room
// clear at its ends.
bool HomeScreen::placeOverList(Gtk::Widget* child, Gdk::Rectangle& at) {
    if (child == &listTop_) {
        // Asked as the overlay places its children: the padding follows the top's height
        // without a resize of its own.
        int minimum = 0;
        int natural = 0;
        listTop_.get_preferred_height_for_width(listOverlay_.get_allocated_width(), minimum,
                                                natural);
        list_.setPadding(natural, composerReserve_);
        return false;
    }
    const int width = listOverlay_.get_allocated_width();
    const int height = listOverlay_.get_allocated_height();
    if (child == &pinStrip_) {
        at = pinStripPlace(width);
        return true;
    }
    if (child != &composerBackdrop_) {
        return false;
    }
    const int shade = static_cast<int>(composerBackdropHeight(composerReserve_));
    at = Gdk::Rectangle(0, std::max(0, height - shade), width, std::min(shade, height));
    return true;
}

// Across the list's full width: on the desktop the top of the list body, 32 high; on the phone
// 42 high with its foot at the app bar's, over the bar's lower part.
Gdk::Rectangle HomeScreen::pinStripPlace(int width) const {
    if (desktop_) {
        return Gdk::Rectangle(0, 0, width, kDesktopPinLineHeight);
    }
    const double bar = design::homeAppBarHeight(layoutWidth_, layoutHeight_)
                           .value_or(design::kTranslucentAppBarHeight);
    const int top = std::max(0, static_cast<int>(bar) - kPinLineHeight);
    return Gdk::Rectangle(0, top, width, kPinLineHeight);
}

double HomeScreen::wantedComposerReserve() const {
    if (desktop_ || !composer_ || !capture_) {
        return 0;
    }
    const ComposerLayout& layout = capture_->layout();
    return phoneComposerReserve(layout.hasHotbar, layout.hasReminderContext,
                                layout.hasReminderSuggestion);
}

void HomeScreen::applyComposerReserve() {
    const double reserve = wantedComposerReserve();
    if (desktop_) {
        list_.setPadding(0, 0);
    }
    if (reserve == composerReserve_) {
        return;
    }
    composerReserve_ = reserve;
    // The process button stays clear of the composer.
    processButton_.set_margin_bottom(18 + static_cast<int>(reserve));
    listOverlay_.queue_resize();
}

void HomeScreen::openRecentNotes() {
    int w = get_allocated_width();
    int h = get_allocated_height();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        window->get_size(w, h);
    }
    recentNotes().open(w);
}

RecentNotesDrawer& HomeScreen::recentNotes() {
    if (!recentNotes_) {
        recentNotes_ = std::make_unique<RecentNotesDrawer>(container_, [this](std::int64_t id) {
            // On the desktop a tab of the focused pane; elsewhere the note's page.
            openThought(id, true);
        });
        root_.add_overlay(*recentNotes_);
        // Below the overlays made since, as if it had been made with the screen.
        root_.reorder_overlay(*recentNotes_, 0);
    }
    return *recentNotes_;
}

void HomeScreen::showPhonePage(const char* page) {
    if (foldersSlide_) {
        foldersSlide_->stop(std::string(page) == "folders");
    }
    applyPhonePage(page);
}

void HomeScreen::applyPhonePage(const char* page) {
    phonePage_ = page;
    int w = get_allocated_width();
    int h = get_allocated_height();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        window->get_size(w, h);
    }
    applyLayout(w, h);
}

}  // namespace kestrova::home
