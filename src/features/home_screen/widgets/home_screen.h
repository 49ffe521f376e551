// The home route's screen: the notes under date sections with their inline folders, the folder
// sidebar (or, narrower, a rail), the editor pane, and the database states that stand in for the
// list while the notes cannot be shown. Desktop windows get columns with a resizable list (its
// width remembered); under the layout breakpoint the list fills the window and a note or the
// folders open as a page of their own.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/state/provider_container.h"
#include "design/widgets/app_state_views.h"
#include "design/widgets/chrome_widgets.h"
#include "design/widgets/layer_overlay.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/home_screen/logic/desktop_columns.h"
#include "features/home_screen/logic/pull_to_search.h"
#include "features/home_screen/logic/row_exit_motion.h"
#include "features/home_screen/logic/scroll_offsets.h"
#include "features/home_screen/services/home_capture_session.h"
#include "features/home_screen/services/home_moves.h"
#include "features/home_screen/widgets/context_card.h"
#include "features/home_screen/widgets/crumb_bar.h"
#include "features/home_screen/widgets/database_state_views.h"
#include "features/home_screen/widgets/editor_pane.h"
#include "features/home_screen/widgets/editor_workspace_view.h"
#include "features/home_screen/widgets/folder_options_menu.h"
#include "features/home_screen/widgets/folder_sidebar.h"
#include "features/home_screen/widgets/glass_process_button.h"
#include "features/home_screen/widgets/home_bulk_host.h"
#include "features/home_screen/widgets/home_host.h"
#include "features/home_screen/widgets/multi_processing_pane.h"
#include "features/home_screen/widgets/note_list_view.h"
#include "features/home_screen/widgets/phone_folders_page.h"
#include "features/home_screen/widgets/phone_folders_slide.h"
#include "features/home_screen/widgets/phone_list_fades.h"
#include "features/home_screen/widgets/pin_strip.h"
#include "features/home_screen/widgets/processing_pane.h"
#include "features/home_screen/widgets/processing_popover_motion.h"
#include "features/home_screen/widgets/processing_sheet.h"
#include "features/home_screen/widgets/pull_to_search_indicator.h"
#include "features/home_screen/widgets/recent_notes_drawer.h"
#include "features/home_screen/widgets/search_pulse_button.h"
#include "notes/logic/thought_multi_selection.h"

namespace kestrova::home {

// The width the user last dragged the list to. Without one the list is a share of the middle
// (a quarter at first, never under 280 while the middle has room).
inline constexpr const char* kListWidthKey = "home_desktop_thought_list_width_v1";
// The list pane stops here while its handle is dragged.
inline constexpr int kMinListWidth = static_cast<int>(kListDragMin);

// What the home route carries: a note to open (a notification's, a link's, a file's), the AI chat
// to open, a new note to start.
struct HomeRouteTarget {
    std::optional<std::int64_t> thoughtId;
    // The note's folder (none: Home), selected first when the note is revealed in the list.
    std::optional<std::int64_t> folderId;
    bool revealInList = true;
    bool openAi = false;
    bool compose = false;
    // The note's text takes the keyboard: it was in a note of the home this one replaces.
    bool takeKeyboard = false;
};

class HomeScreen : public Gtk::Box {
  public:
    static constexpr const char* kName = "HomeScreen";
    HomeScreen(ProviderContainer& container, HomeHost host);
    ~HomeScreen() override;

    // The layout last applied.
    bool desktopLayout() const { return desktop_; }
    bool wideDesktop() const { return wide_; }

    NoteListView& list() { return list_; }
    FolderSidebar& sidebar() { return sidebar_; }
    // The phone's folders page (shown only on the phone layout, while it is the page).
    PhoneFoldersPage& phoneFolders() { return phoneFolders_; }
    // The editor of the focused pane (the start pane while nothing is open).
    EditorPaneView& editorPane() { return editor_.focusedEditor(); }
    EditorWorkspaceView& workspace() { return editor_; }
    DesktopContextCard& contextCard() { return card_; }
    Gtk::Paned& split() { return split_; }
    // The state shown in the main column: "content", "loading" or "error".
    std::string mainState() const { return body_.get_visible_child_name(); }
    DatabaseLoadingView* loadingView() { return loading_.get(); }
    NotesLoadErrorView* errorView() { return error_.get(); }

    // Applies the route's target once the screen has drawn its first frame (home_screen_route.cpp):
    // with reveal the note's folder is selected, the list shown and scrolled to the note, which
    // opens in the editor; then the composer's new note and the AI chat, when asked for.
    void applyRouteTarget(HomeRouteTarget target);
    // Built over the home shown, this one covers it only once laid out: a click meanwhile lands
    // in a note of that home, which goes soon after. Until the target runs, such a click gives
    // the target's note the keyboard and the keys typed after it.
    void takeKeyboardFromReplacedHome(Gtk::Window& window);

    // Actions (also reached through the keyboard, buttons and the list).
    void newNote();
    // `title`: a blank note made for typing, whose title takes the keyboard.
    void openThought(std::int64_t thoughtId, bool focus = false, bool title = false);
    // In a new tab of the focused pane (its own tab when the note is open already), focused.
    void openThoughtInNewTab(std::int64_t thoughtId);
    // The desktop's note list beside the editor, as its hide and show buttons switch it.
    bool thoughtListShown() const { return !columns_.flags.listHidden; }
    void toggleThoughtList();
    void promptNewFolder(std::optional<std::int64_t> parentId);
    // Shows a folder (none: Home), asking to show sensitive notes first when it may be a sensitive
    // one and they are hidden; `expandRiverId` opens in the tree unless it is the one shown.
    void openRiver(std::optional<std::int64_t> river,
                   std::optional<std::int64_t> expandRiverId = std::nullopt);
    void openFolderDetails(std::int64_t riverId);
    void moveNotes(std::vector<std::int64_t> ids, std::optional<std::int64_t> target);
    // Puts a folder inside another (none: at the top level, shown in Home), with Undo.
    void moveFolder(std::int64_t folderId, std::optional<std::int64_t> target);
    // A note dropped onto another note (home_screen_absorb.cpp): it and the rest of its group
    // become sources of the target, which turns into an insight; snackbar with Undo.
    void absorbInto(std::int64_t draggedId, std::int64_t targetId);
    // Pins the dropped notes (the group of the dragged one), with Undo for a single note.
    void pinNotes(std::vector<std::int64_t> ids);
    PinStrip& pinStrip() { return pinStrip_; }
    HomeCaptureSession& captureSession() { return *capture_; }
    // The capture box, when the host gave one.
    CaptureComposerView* composer() { return composer_.get(); }
    // Puts the keyboard in the capture field (the quick-capture action).
    void focusComposer();

    // The processing pane open beside a row (null while none is).
    ProcessingPaneView* processingPane() { return processing_; }
    ProcessingSheet* processingSheet() { return processingSheet_.get(); }
    ProcessingPopoverMotion* processingMotion() { return processingMotion_.get(); }
    // The dimming behind the processing pane while it is open (sheet: a layer over the list).
    bool processingScrimShown() const;
    Gtk::EventBox* processingScrim() { return processingScrim_.get(); }
    // Replaces the date and reminder dialogs (tests).
    using DateTimePicker = std::function<Task<std::optional<DateTime>>(std::optional<DateTime>)>;
    using ReminderEditor = std::function<Task<std::optional<notes::ReminderEdit>>(
        std::optional<std::string>, std::optional<DateTime>)>;
    void setProcessingPickers(DateTimePicker pickDateTime, ReminderEditor editReminder);
    // The bulk processing pane of the multi-selection (null while none is open).
    MultiProcessingPane* bulkPane() { return bulk_; }
    GlassProcessButton& processButton() { return processButton_; }
    CrumbBar& crumbs() { return crumbs_; }
    // "Couldn't load your rivers" with "Try again", shown in a folder view the folders failed.
    design::AppErrorState& foldersError() { return foldersError_; }
    FolderOptionsMenuButton& folderMenu() { return folderMenu_; }
    // The list's title; a click opens the selected folder's details.
    Gtk::EventBox& titleTap() { return titleTap_; }
    // Made when first opened (or asked for): while closed it is never shown.
    RecentNotesDrawer& recentNotes();
    // Opens the recent notes drawer over the screen.
    void openRecentNotes();
    // A touchpad or touch scroll of the list (home_screen_pull.cpp): past the top it pulls the
    // search ring; letting go while armed opens the search. True when the pull took it.
    bool onListTouchScroll(double dy, bool stop);
    PullToSearchIndicator& pullIndicator() { return pullIndicator_; }
    // The header's search button (the rail layout and the phone; the sidebar has its field).
    SearchPulseButton& searchButton() { return searchButton_; }
    // The search, as the search buttons and the pull open it.
    void handleSearchTap();
    // Rows leaving the list (home_screen_exits.cpp): a move or archive about to happen marks its
    // notes, so their rows play that exit; an archive dims its rows at once.
    void markMoving(const std::vector<std::int64_t>& ids);
    void predictArchive(const std::vector<std::int64_t>& ids);
    // A row's own pane moves its note away: the row dims like a move before the list changes.
    void predictExit(const std::vector<std::int64_t>& ids, ExitKind kind);
    // Withdraws the marks of a write that failed.
    void clearExitMarks(const std::vector<std::int64_t>& ids);
    std::optional<RowMotion> rowMotion(std::int64_t thoughtId) const;
    bool rowLeaving(std::int64_t thoughtId) const { return exits_.isExiting(thoughtId); }
    bool stepBack();
    // Applies the layout for a window of this size.
    void applyLayout(int width, int height);

    // The desktop columns (home_screen_columns.cpp): the state and what the last layout showed.
    const DesktopColumnState& columnState() const { return columns_; }
    const DesktopColumns& columnsShown() const { return columnsShown_; }
    // Changes the columns (one layout, then the flags are saved 180 ms after the last change);
    // `change` answers whether it closed the chat.
    void updatePaneFlags(const std::function<bool(DesktopColumnState&)>& change);
    // Ctrl+J and the rail's chat entry: opens or closes the docked chat column.
    void toggleChat();
    Gtk::Box& chatColumn() { return chatColumn_; }
    // The phone's AI drawer (home_screen_phone_ai.cpp): the chat over the screen from the right.
    bool phoneAiOpen() const { return phoneAiOpen_; }
    void setPhoneAiOpen(bool open);
    Gtk::Button& phoneAiButton() { return aiButton_; }
    Gtk::Widget& phoneAiEdge() { return aiEdge_; }
    // The chat handle's drag, as the pointer gives it (tests drive it through these too).
    void dragChat(double dx);
    void releaseChat();
    Gtk::Widget& listColumn() { return listColumn_; }
    Gtk::Widget& cardColumn() { return cardColumn_; }

  private:
    NoteListCallbacks makeListCallbacks();
    // Note rows (home_screen_rows.cpp). Row actions: 0 archive, 1 pin, 2 unpin; group actions:
    // 0 archive, 1 pin, 2 unpin.
    void wireRowActions(NoteListCallbacks& callbacks);
    std::shared_ptr<HomeBulkHost> bulkHost();
    void runRowAction(std::int64_t id, int action);
    void runGroupAction(std::vector<std::int64_t> ids, int action);
    void deleteNotes(std::vector<std::int64_t> ids);
    void processThought(std::int64_t id);
    // The processing pane (home_screen_processing.cpp).
    notes::ProcessingPorts processingPorts();
    void followProcessing(std::optional<std::int64_t> thoughtId);
    void listenToProcessing();
    // The bulk processing pane (home_screen_bulk.cpp).
    void openBulkPane();
    void closeBulkPane();
    void listenToBulkRequests();
    // The context card follows the note of the focused pane's active tab.
    void followOpenNote();
    void showThoughtMenu(std::int64_t id, const GdkEventButton* event);
    FolderSidebarActions makeSidebarActions();
    void buildLayout();
    // buildLayout's steps, in order.
    void buildSidebarFoot();
    void packContent();
    void buildListHeader();
    void buildListColumn();
    void buildFoldersError();
    void retryFolders();
    void buildEditorColumn();
    void buildSplit();
    void rememberListWidth();
    void buildColumns();
    void buildChatHandle();
    // The list's width as the middle area has room for it: the width the user gave it, narrowed
    // while the editor beside it would get less than its minimum.
    void fitListWidth();
    // The rail's and the sidebar's "Star map" entries, shown while the star map view is on.
    void buildStarMapLaunchers();
    // The narrow desktop's rail (home_screen_rail.cpp): built once, its entries shown and marked
    // as the layout, the optional views, the selection and the chat column call for.
    void buildRail();
    void applyRail();
    void pushRoute(const std::string& name);
    void launchStarMap(Gtk::Widget& launcher);
    // Shows the columns the current window and flags call for.
    void applyColumns();
    DesktopColumns computeColumns() const;
    bool aiEnabled() const;
    void openChatFromAskLine();
    void savePaneFlagsNow();
    void buildComposer();
    // The capture field's text saved as the window closes, or kept in a copy when the database
    // refuses it: true once it is one or the other.
    Task<bool> saveCaptureAtClose();
    // The keys typed for a new note the database could not make, kept as text off the database.
    void keepTypedForNewNote(std::exception_ptr failure);
    void listen();
    void scheduleRefresh();
    // The refresh at the next idle, whole or (when only saved notes changed) of their rows.
    void queueRefresh();
    void refresh();
    // The shown list again with the notes of `data_` in place of those it was composed from, when
    // they are the same notes in the same order (a save changed rows, nothing else): no new
    // composition. False when the list must be composed again.
    bool patchListedRows();
    void refreshBody();
    void onThoughtClicked(std::int64_t id, NoteClick click);
    // Hands a character typed into the list to the note open in the focused pane (held for it
    // while it loads); false when no note is open there to take it.
    bool typeIntoOpenNote(GdkEventKey* event);
    bool onKey(GdkEventKey* event);
    void onHierarchyChanged(Gtk::Widget* previous);
    // show_all shows the parts of every layout; the current one is applied again at once.
    void show_all_vfunc() override;
    void recordScrollOffset();
    void saveScrollOffsets();
    void restoreScrollOffset();
    void startSlowTimer();
    // The downloading-notes card in place of the empty state while the first download runs.
    void applyDownloadingCard();
    void stopSlowTimer();
    void retryLoad();
    // The editor panes that fit with the note list out of the way ("Open beside" hides it to
    // make that room).
    int paneRoomWithoutList() const;
    void recoverDatabase();
    // The recovery itself, once confirmed: its progress and failure stand in the loading view.
    void runRecovery();
    // Shows a phone page at once (ends a slide of the folders page).
    void showPhonePage(const char* page);
    void applyPhonePage(const char* page);
    // The folders page slides in and out over the list.
    void openPhoneFolders();
    void closePhoneFolders();
    void buildPhoneFoldersSlide();
    void buildPhoneAi();
    void applyPhoneAi();
    // The chat panel back into the desktop's column from the phone drawer.
    void takeChatBack();
    void snackbar(HomeSnackbar message);
    void dropIfBlank(std::optional<std::int64_t> thoughtId);
    std::optional<std::int64_t> selectedRiver() const;
    // The folder of a note the list shows (none: Home); outer none when it shows no such note.
    std::optional<std::optional<std::int64_t>> folderOfListedNote(std::int64_t id) const;
    std::vector<std::int64_t> openIds() const;
    std::string titleOf(std::int64_t thoughtId) const;
    // The note's tab label ("Untitled" without a title); none when the note is not in the list.
    std::optional<std::string> labelOf(std::int64_t thoughtId) const;

    ProviderContainer& container_;
    HomeHost host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Layout.
    design::LayerOverlay root_;
    Gtk::Stack body_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL};
    FolderSidebar sidebar_;
    PhoneFoldersPage phoneFolders_;
    std::optional<HomeViews> destinationsFor_;
    Gtk::Box rail_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Paned split_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box listColumn_{Gtk::ORIENTATION_VERTICAL};
    // The list's header: on the phone the app bar's height (48 on a small window, else 56); on
    // the desktop the list column's header at its natural height.
    design::TranslucentAppBar listHeader_{std::nullopt, 6};
    Gtk::Button foldersButton_;
    Gtk::Label listTitle_;
    // The selected folder's title opens its details; plain for Home.
    Gtk::EventBox titleTap_;
    std::optional<std::int64_t> titleFolder_;
    Gtk::Label listCount_;
    Gtk::Button newNoteButton_;
    SearchPulseButton searchButton_;
    FolderOptionsMenuButton folderMenu_;
    CrumbBar crumbs_;
    PinStrip pinStrip_;
    NoteListView list_;
    design::LayerOverlay listOverlay_;
    // Above the list: its header, the crumbs and the hidden-notes notice. On the phone it lies
    // over the list, which scrolls beneath it under the top fade, and the composer lies over the
    // list's foot on its backdrop; on the desktop both stand in the column.
    PhoneTopFade listTop_;
    HomeComposerBackdrop composerBackdrop_;
    double composerReserve_ = 0;
    void placeListChrome();
    bool placeOverList(Gtk::Widget* child, Gdk::Rectangle& at);
    Gdk::Rectangle pinStripPlace(int width) const;
    // The reserve the composer's layout asks for now (0 off the phone), and its application.
    double wantedComposerReserve() const;
    void applyComposerReserve();
    GlassProcessButton processButton_;
    PullToSearchIndicator pullIndicator_;
    PullToSearch pull_;
    sigc::connection pullIdle_;
    // Exits: the notes of the view as last shown, the copies of notes leaving it (with their
    // place), the marks that choose an exit, and the frame tick while anything moves.
    std::shared_ptr<NoteListData> withExits(const std::shared_ptr<NoteListData>& next,
                                            bool sameView);
    void tickExits();
    // Opens the landing folder once per screen, when no folder is selected yet; a landing folder
    // that no longer exists is forgotten.
    void applyLandingRiver();
    // The sidebar's and the rail's "Home" look selected while the shown folder is the saved
    // desktop home folder, and lead back to it.
    void applyHomeEntryLook();
    void showHomeFolder();
    bool landingApplied_ = false;
    // The route's target until the first frame; the note to scroll to once the list shows it.
    void runRouteTarget(const HomeRouteTarget& target);
    std::optional<HomeRouteTarget> routeTarget_;
    sigc::connection routeTargetDraw_;
    sigc::connection replacedHomeFocus_;
    std::optional<std::int64_t> revealPending_;
    RowExitAnimator exits_;
    std::shared_ptr<const std::vector<db::Thought>> shownNotes_;
    std::shared_ptr<const std::vector<db::Thought>> staleNotes_;
    struct Leaving {
        db::Thought thought;
        std::size_t index = 0;
    };
    std::map<std::int64_t, Leaving> leaving_;
    std::set<std::int64_t> moveMarks_;
    std::set<std::int64_t> archiveMarks_;
    std::map<std::int64_t, sigc::connection> predictionTimers_;
    sigc::connection exitTick_;
    // The note receiving an absorb now (one at a time) and when its highlight ends.
    void absorbSources(std::vector<std::int64_t> sources, const db::Thought& target);
    void endAbsorbHighlight(std::int64_t targetId, int afterMs);
    sigc::connection absorbHighlight_;
    Gtk::Box editorColumn_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button backButton_;
    Gtk::Box editorRow_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box cardColumn_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow cardScroll_;
    DesktopContextCard card_;
    EditorWorkspaceView editor_;
    std::unique_ptr<RecentNotesDrawer> recentNotes_;
    // The session outlives the box that shows it.
    std::unique_ptr<HomeCaptureSession> capture_;
    std::unique_ptr<CaptureComposerView> composer_;
    std::unique_ptr<DatabaseLoadingView> loading_;
    std::unique_ptr<NotesLoadErrorView> error_;
    bool desktop_ = true;
    bool wide_ = true;
    DesktopColumnState columns_;
    DesktopColumns columnsShown_;
    sigc::connection paneFlagsSave_;
    Gtk::Button hideListButton_;
    Gtk::Button showListButton_;
    // The header's status glyphs (the model download ring first) again at the sidebar's foot,
    // shown while the list column, whose header holds them, is hidden.
    Gtk::Widget* sidebarStatus_ = nullptr;
    Gtk::Button showRightButton_;
    Gtk::Button hideCardButton_;
    std::unique_ptr<Gtk::Widget> askLine_;
    Gtk::Button hideChatButton_;
    Gtk::Button railNewNote_;
    Gtk::Button railNewFolder_;
    Gtk::Button railHome_;
    Gtk::Button railRecent_;
    Gtk::Button railTasks_;
    Gtk::Button railCalendar_;
    Gtk::Button railSettings_;
    Gtk::Button railChatButton_;
    HomeViews views_;
    Gtk::Button railStarMapButton_;
    std::shared_ptr<StarMapStartHost> starMapHost_;
    StarMapLaunchSequence starMapLaunch_;
    Gtk::Box chatColumn_{Gtk::ORIENTATION_VERTICAL};
    // The chat column with its split handle in front: dragged left it widens, let go under 216
    // it closes.
    Gtk::Box chatDock_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::EventBox chatHandle_;
    Gtk::DrawingArea chatGrip_;
    double chatDragX_ = 0;
    bool chatDragging_ = false;
    std::unique_ptr<Gtk::Widget> chatContent_;
    bool layoutKnown_ = false;
    int layoutWidth_ = 0;  // the size the layout was last worked out for
    int layoutHeight_ = 0;
    std::string phonePage_ = "list";
    std::unique_ptr<PhoneFoldersSlide> foldersSlide_;
    Gtk::Button aiButton_;
    Gtk::Revealer aiDrawer_;
    Gtk::Box aiDrawerBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button aiClose_;
    Gtk::EventBox aiEdge_;
    bool phoneAiOpen_ = false;
    sigc::connection phoneAiHide_;
    std::vector<Glib::RefPtr<Gtk::GestureDrag>> phoneAiGestures_;

    // State read from the holders.
    // The latest inputs from the holders. Never the list's own data: the list's entries point into
    // the vectors it was composed from, so those are replaced only by a new composition.
    std::shared_ptr<NoteListData> data_;
    std::set<std::int64_t> showAll_;
    ThoughtMultiSelection selection_;
    bool notesHaveValue_ = false;
    // The list's whole count and whether the notes held are all of it (the first screenful of a
    // start is not).
    std::size_t notesTotal_ = 0;
    bool notesComplete_ = true;
    bool notesLoading_ = true;
    std::exception_ptr notesError_;
    bool recovering_ = false;
    cloud_sync::DbRecoveryState recoveryState_;  // dbRecoveryStateProvider's, app-wide
    // The folders query failed: a folder view shows "Couldn't load your rivers" instead.
    bool foldersFailed_ = false;
    design::AppErrorState foldersError_{"Couldn't load your rivers", std::nullopt,
                                        [this] { retryFolders(); }};

    // The list's offset per view, kept across starts; the view the list shows and the one whose
    // offset was applied last.
    ScrollOffsets scrollOffsets_;
    std::optional<std::int64_t> listView_;
    std::optional<std::optional<std::int64_t>> restoredView_;
    sigc::connection scrollSave_;

    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection refreshIdle_;
    // What the queued refresh owes: everything, or only rows of saved notes.
    bool wholeRefresh_ = false;
    bool rowsPatched_ = false;
    sigc::connection slowTimer_;
    sigc::connection windowKey_;
    sigc::connection widthSave_;
    // The list's width as the user left it (remembered across starts); what shows may be less.
    std::optional<int> listWanted_;  // the user's dragged width; none: the share
    bool listDragging_ = false;
    int listFittedFor_ = -1;  // the middle width the list was last fitted to
    sigc::connection listFit_;
    std::unique_ptr<Gtk::Menu> rowMenu_;
    std::unique_ptr<Gtk::Popover> processingPopover_;
    // The popover's own entrance and animated close (gone before the popover).
    std::unique_ptr<ProcessingPopoverMotion> processingMotion_;
    std::unique_ptr<ProcessingSheet> processingSheet_;  // narrow windows
    // Dims the list behind the sheet; a press on it closes the sheet.
    std::unique_ptr<Gtk::EventBox> processingScrim_;
    ProcessingPaneView* processing_ = nullptr;  // owned by the popover or the sheet
    std::optional<std::vector<db::River>> processingFolders_;
    bool processingFoldersFailed_ = false;
    std::unique_ptr<Gtk::Dialog> bulkDialog_;
    MultiProcessingPane* bulk_ = nullptr;  // owned by the dialog
    Gtk::Box downloadingFrame_;
    std::unique_ptr<Gtk::Widget> downloadingCard_;
    // Home lists only the empty state: the first download runs and nothing but untouched
    // welcome notes is here yet.
    bool welcomeNotesHidden_ = false;
    DateTimePicker pickDateTime_;
    ReminderEditor editReminder_;
};

}  // namespace kestrova::home
