// The routed editor page of one note: a title field, the cloud-change controls and the document
// view, all over one ThoughtEditorState. The state loads the note with its draft applied, writes
// drafts and saves, keeps the undo history and the cloud versions; the page mirrors the title
// field into it, reports focus and scrolling, and rebuilds the document view when the state
// swaps its document.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/timer_source.h"
#include "core/log/performance_profiler.h"
#include "design/widgets/centred_scroll_column.h"
#include "design/widgets/chrome_widgets.h"
#include "design/widgets/layer_overlay.h"
#include "design/widgets/shrinking_row.h"
#include "design/widgets/surfaces.h"
#include "features/thought_editor/state/insight_source_import.h"
#include "features/thought_editor/state/link_hold.h"
#include "features/thought_editor/state/note_action_flows.h"
#include "features/thought_editor/state/note_links.h"
#include "features/thought_editor/state/thought_editor_state.h"
#include "features/thought_editor/view/ui/ai_editor_layer.h"
#include "features/thought_editor/view/ui/block_drag_controller.h"
#include "features/thought_editor/view/ui/cloud_change_bar.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/editor_body_surface.h"
#include "features/thought_editor/view/ui/email_copy_buttons.h"
#include "features/thought_editor/view/ui/fade_slot.h"
#include "features/thought_editor/view/ui/find_bar.h"
#include "features/thought_editor/view/ui/hosted_editor.h"
#include "features/thought_editor/view/ui/note_actions_menu.h"
#include "features/thought_editor/view/ui/save_failure_badge.h"
#include "features/thought_editor/view/ui/schedule_chips_row.h"
#include "features/thought_editor/view/ui/selection_toolbar.h"
#include "features/thought_editor/view/ui/slash_menu_popup.h"
#include "features/thought_editor/view/ui/title_field.h"
#include "features/thought_editor/view/ui/wiki_link_panel.h"

namespace kestrova::thought_editor::view {

struct ThoughtEditorPageOptions {
    // The caret goes into the document once the note is shown.
    bool focusOnOpen = false;
    // A blank note the workspace just created: the title takes the focus instead.
    bool focusTitle = false;
    // True while sensitive notes are hidden: a sensitive note's text never reaches the clipboard.
    std::function<bool()> vaultHidden;
    // Made just before a note is marked sensitive; the returned step runs after the mark and
    // says what happened (the first mark on a device without a PIN offers to set one).
    std::function<std::function<Task<void>()>(Gtk::Widget& page)> beginSensitiveMark;
    // Before a note's sensitive flag comes off while sensitive notes are hidden: asks to show
    // them (the unlock); true once they are shown.
    std::function<Task<bool>(Gtk::Widget& page)> ensureSensitiveShown;
    // Calls back whenever the sensitive-notes lock opens or closes, for as long as the returned
    // token lives: a note the lock hides gives way to "Note not found".
    std::function<std::shared_ptr<void>(std::function<void()>)> watchVault;
    // The app's toast, shown over the page.
    std::function<void(Gtk::Widget&, const std::string&)> toast;
    // The page opened another note in place (a note link, back or forward): the host follows.
    std::function<void(std::int64_t thoughtId)> onNavigateToThought;
    // Opens a note in a new pane (a link clicked with Control or Meta held); without it such
    // links open in place.
    std::function<void(std::int64_t thoughtId)> onOpenThought;
    // The widgets and pickers of media blocks, made once per page over its editor state; without
    // it media blocks show as cards and the picture and file commands are not offered.
    struct MediaHost {
        std::function<Gtk::Widget*(const BlockPtr&)> createWidget;
        std::function<bool(Gtk::Widget&, const BlockPtr&)> updateWidget;
        std::function<void(Gtk::Widget& parent, bool imagesOnly)> pickAndInsert;
        // Pastes files from the clipboard, and HTML whose pictures are in its markup (stored,
        // then pasted with its text); answers false through the callback when it took none.
        std::function<void(std::function<void(bool)>)> pasteFiles;
        // One picture's clipboard forms (MIME type and bytes) for a copy of a range; answers an
        // empty list when it cannot be read.
        std::function<void(const std::string& assetId,
                           std::function<void(std::vector<ClipboardPicture>)>)>
            clipboardPicture;
        // Whether the pictures (asset ids) of a pasted fragment all belong to this note.
        std::function<void(std::vector<std::string> assetIds, std::function<void(bool)>)>
            assetsAreLocal;
        // Files dropped from the desktop onto the note.
        std::function<void(DroppedFiles, std::optional<DocumentPosition>)> dropFiles;
        // The note's export to PDF, given the title field's text.
        std::function<void(Gtk::Widget& parent, const std::string& title)> exportPdf;
        // Hands the media widgets the page's block drag (a long press on a card picks its
        // block up at the pointer's screen place).
        std::function<void(
            std::function<bool(const std::string& nodeId, double xRoot, double yRoot)>)>
            setStartBlockDrag;
        // The state replaced its editor (a new document arrived): the media widgets follow it.
        std::function<void(Editor& editor)> editorReplaced;
        // The block drag picked up a block (its node id) or put it down (none): a card shows
        // that it is being carried.
        std::function<void(const std::string* nodeId)> blockDragged;
        // What the pointer carries instead of the preview text while a media block is dragged:
        // its card, drawn; null for any other block.
        std::function<Cairo::RefPtr<Cairo::ImageSurface>(const std::string& nodeId)> blockDragImage;
    };
    std::function<std::shared_ptr<MediaHost>(ThoughtEditorState& state)> mediaHost;
    // The inline calculator's settings as they are now (the defaults when not given).
    std::function<calculator::InlineCalculatorSettings()> calculatorSettings;
    // The note search behind the "[[" panel, and its recommended notes (see WikiLinkPanelHost).
    WikiLinkSearch wikiLinkSearch;
    RecommendedLinks recommendedLinks;
    // The app's note picker behind "Link a note", the slash link command and a table cell's
    // link: `done` gets the chosen note's id once the picker has closed, or none when it was
    // dismissed. `excludedId` is the open note. Without it the page shows its own dialog.
    std::function<void(std::int64_t excludedId,
                       std::function<void(std::optional<std::int64_t>)> done)>
        pickNoteToLink;
    // Shown inside a pane or panel (not a route of its own): marking the note sensitive while
    // sensitive notes are hidden leaves a routed editor only.
    bool embedded = false;
    // The source note's pane beside its insight: the menu offers "Remove" (as source) in place
    // of the actions that belong to a note of its own; `leaveEditor` then closes the pane's
    // screen.
    bool isSourcePane = false;
    // An embedded editor's "Full screen": the note in the routed editor; no button without it.
    std::function<void(std::int64_t thoughtId)> openFullScreen;
    // The "Star map" action: shown while `starMapShown` says the star map view is on; its icon
    // (a managed widget of a size, a stock icon when not given); `openStarMap` opens the map
    // focused on the note once it is saved. No action without `openStarMap`.
    std::function<bool()> starMapShown;
    // Paints the "Star map" tile's glyph (a stock icon when unset).
    design::AppContextualActionButton::GlyphPainter starMapGlyph;
    std::function<void(std::int64_t thoughtId)> openStarMap;
    // The "Process" action: the note's processing pane (move it, make it a task, pin it); the
    // pending edits are saved first. No action without it.
    std::function<void(const db::Thought& note)> processNote;
    // Closes a routed editor (after a delete); nothing when not given.
    std::function<void()> leaveEditor;
    // A toast with an action (Undo) over the page, and the app's toast that outlives the page
    // (archive and delete); both fall back to `toast` with the message alone.
    std::function<void(Gtk::Widget&, const EditorToast&)> actionToast;
    std::function<void(const EditorToast&)> rootToast;
    // The folders that are sensitive now.
    std::function<std::set<std::int64_t>()> sensitiveFolders;
    // Makes the note's folder the home screen's selected folder and goes home (the breadcrumb).
    std::function<void(std::optional<std::int64_t> folderId)> showFolder;
    // Asks for a web address for the selection; a dialog over the page when not given.
    std::function<void(std::function<void(std::string)>)> askLink;
    // The schedule chips' writes; no chips row without it.
    notes::TaskMetadataRepository* taskMetadata = nullptr;
    // The chips' sheets and pickers (dialogs when not given; see ScheduleChipsHost).
    std::function<Task<std::optional<DateEditAction>>(std::string, bool)> askDateEdit;
    std::function<Task<std::optional<DateTime>>(std::optional<DateTime>)> pickDateTime;
    std::function<Task<bool>()> confirmRestore;
    std::function<Task<std::optional<ReminderEdit>>(std::optional<DateTime>, std::string)>
        editReminder;
    // The insight store's calls behind dropping a source onto its insight.
    InsightSourcePorts insightSources;
    // The insights views (managed widgets that show themselves when they have something to
    // show): the chip on a source note, given its insight and what a tap does, and the list of
    // sources under an insight's document. Neither is shown without its factory.
    std::function<Gtk::Widget*(std::int64_t insightId, std::function<void()> open)>
        insightSourceChip;
    std::function<Gtk::Widget*(std::int64_t insightId)> insightSourcesSection;
    // The peek of the note links in the text, made for each document view: told of the link
    // under the pointer on every move (none: no link). Without it a note link's tooltip is
    // its address.
    using LinkHover =
        std::function<void(const std::string* url, const Gdk::Rectangle& box, bool modifierHeld)>;
    std::function<LinkHover(Gtk::Widget& view)> linkPeek;
    // The handle of a companion view (the twin editor) on this editor; none by default.
    ThoughtEditorController* controller = nullptr;
    // The copy button after an e-mail address (a managed widget); a plain one when not given.
    EmailCopyButtonFactory emailCopyButton;
    // Asks before a delete; a dialog over the page when not given.
    std::function<Task<bool>(DeleteDialogText)> confirmDelete;
    // AI in the editor: the AI sheet (Ctrl+J), AI formatting and applied AI edits.
    AiEditorOptions ai;
    // The festive layer's answers to a seasonal word typed at the end of a block; nothing
    // happens without them.
    struct FestiveHooks {
        // Calls the festive cat to a point of the window (the caret's).
        std::function<void(double x, double y)> callCat;
        // Shows one boo ghost in `overlay`, rising from `x`, `y` (overlay coordinates); it
        // removes itself when its animation ends.
        std::function<void(Gtk::Overlay& overlay, double x, double y)> showBooGhost;
    };
    FestiveHooks festive;
};

class ThoughtEditorPage : public Gtk::Box, public home::HostedEditor {
  public:
    // A user scroll counts as come to rest after this long without movement.
    static constexpr int kScrollRestMs = 150;
    static constexpr int kRoomBelowDocument = 120;  // empty room under the note, a click away
    // Frames after the load, with the page holding its height, that the scroll restore waits
    // for the layout to be tall enough.
    static constexpr int kScrollRestoreFrames = 12;
    // However long the page goes on growing after the load, the restore ends after this many.
    static constexpr int kScrollRestoreMaxFrames = 600;
    // Frames a search jump waits at most for its block's place (a long note laid out).
    static constexpr int kSpotlightFrames = 240;
    // A restored place is gone to once the layout kept its height over this many polls, or after
    // two minutes of growth; the restore gives up after twice that without its lines.
    static constexpr int kRestorePollMs = 50;
    static constexpr int kRestoreStillPolls = 3;
    static constexpr int kRestoreMaxPolls = 2400;

    ThoughtEditorPage(std::int64_t thoughtId, ThoughtEditorServices services,
                      ThoughtEditorPageOptions options = {});
    ~ThoughtEditorPage() override;

    ThoughtEditorState& state() { return *state_; }
    DocumentView* documentView() { return view_.get(); }
    TitleField& titleEntry() { return title_; }
    CloudChangeBar& cloudChangeBar() { return *cloudBar_; }
    FindBar& findBar() { return *findBar_; }
    SlashMenuPopup* slashMenu() { return slashMenu_.get(); }
    WikiLinkPanel* wikiLinkPanel() { return wikiPanel_.get(); }
    BlockDragController* blockDrag() { return drag_.get(); }
    // The dragged content's preview over the page: its text, or the image a media block gives.
    const Gtk::Label& dragCard() const { return dragCard_; }
    const Gtk::Image& dragImage() const { return dragImage_; }
    SelectionToolbar* selectionToolbar() { return selectionToolbar_.get(); }
    EmailCopyButtons* emailCopyButtons() { return emails_.get(); }
    ScheduleChipsRow* scheduleChips() { return chips_.get(); }
    design::AppTransparentIconButton& leaveButton() { return leave_; }
    Gtk::Label& breadcrumb() { return crumb_; }
    // The folder's waves, or the home icon for a note without a folder, in the folder colour.
    Gtk::Image& breadcrumbIcon() { return crumbIcon_; }
    Gtk::Box& titleLinks() { return titleLinks_; }
    design::AppTransparentIconButton& linkNoteButton() { return linkNote_; }
    // "Link a note": a picked note is linked at the caret (its title as the text).
    void insertNoteLink();
    // The note a link goes to, from the app's picker or the page's own dialog.
    void pickLinkTarget(std::function<void(std::optional<formulas::NotePickerEntry>)> done);
    void insertNoteLinkTo(const db::Thought& note);
    // A source note dropped at `y` (document view coordinates) on its insight: its blocks go
    // before or after the block there, ending with the linked citation.
    void importInsightSource(const db::Thought& source, double y);
    // A dragged source hovering the document (its drag payload): whether it is taken; the
    // document shows its drop outline while it is.
    bool hoverInsightSource(const std::string& payload);
    void endInsightSourceHover();
    bool insightDropOutlined() const { return insightOutline_; }
    // The drop of a dragged source at `y` (document view coordinates): the source is read and
    // imported when it is this insight's.
    void dropInsightSource(const std::string& payload, double y);
    const NoteNavigationStacks& navigation() const { return navigation_; }
    design::AppTransparentIconButton& backButton() { return back_; }
    design::AppTransparentIconButton& forwardButton() { return forward_; }
    design::AppTransparentIconButton& undoButton() { return undo_; }
    design::AppTransparentIconButton& redoButton() { return redo_; }
    design::AppTransparentIconButton& actionsButton() { return actions_; }
    design::AppTransparentIconButton& fullScreenButton() { return fullScreen_; }
    // The status text shown instead of the note ("Loading...", "Note not found", an error), or "".
    std::string statusText() const;
    // The title the header shows over that status ("Loading...", "Not Found", "Error"), or "".
    std::string statusTitle() const;
    NoteActionsMenu& actionsMenu() { return *actionsMenu_; }
    AiEditorLayer& ai() { return *ai_; }
    // Runs one action of the menu on the note as the menu read it.
    void runNoteAction(NoteAction action, const db::Thought& note);
    // Title and body as one text on the clipboard ("Nothing to copy" when both are empty).
    void copyNote();

    design::AppTransparentIconButton& exportButton() { return export_; }
    // The floating "Saving" badge: shown while the note has changes not stored yet.
    FadeSlot& savingBadge() { return saving_; }
    // Sides of the header's buttons: the routed editor's bar, an embedded editor's slim header,
    // and the compact "Link a note" and "Full screen".
    static constexpr double kHeaderButton = 40;
    static constexpr double kEmbeddedHeaderButton = 32;
    static constexpr double kCompactHeaderButton = 30;
    SaveFailureBadge& saveFailureBadge() { return *failureBadge_; }
    // A pane hosting the page hears of every note it opens in place (its tab follows).
    void setNavigationListener(std::function<void(std::int64_t)> listener) override {
        navigationListener_ = std::move(listener);
    }
    bool focusText() override;
    bool focusTitle() override;
    // Opens another note in this page, remembered on the back stack.
    void navigateToThought(std::int64_t thoughtId);
    void navigateBack();
    void navigateForward();
    // A note link, citation or other address of the app's own schemes; `newPane` opens the note
    // through `onOpenThought` when the host gives it.
    void openInternalLink(const std::string& url, bool newPane = false);
    // A finger or pen pressed, moved or lifted at a point of the document view (widget
    // coordinates): holding a link 500 ms shows its address (a citation: its source) for 2 s;
    // lifting over the held citation opens its source. A mouse only ends a hold.
    void linkPointerPressed(double x, double y, bool isMouse);
    void linkPointerMoved(double x, double y);
    void linkPointerReleased(double x, double y);
    // The link tooltip's text while it shows (hover tooltips are the view's own).
    std::optional<std::string> linkTooltipText() const;
    // Looks for a "/" trigger at the caret and shows or hides the slash menu (after each key and
    // document change; tests call it directly).
    void updateSlashMenu();
    // The slash menu and the "[[" panel follow the caret (scheduled once per idle).
    void updateCaretPopups();
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    bool hasUnsavedChanges() const { return state_->hasUnsavedChanges(); }
    // Saves the note now (in the background).
    void saveNow();

    // A click in the area below the document: the caret goes to the end of the last block, or
    // into a new paragraph after it when that block is code or not text.
    void tapBelowDocument();
    void dropView();  // takes the document view out of the page and frees it

    // Runs after every note shown, and again when a pane brings the shown note forward (a
    // search jump is taken then).
    void setOnShown(std::function<void()> onShown) { onShown_ = std::move(onShown); }
    // The text of each top-level block, in order.
    std::vector<std::string> blockTexts() const;
    // Lights the block at `index` and scrolls it into view once it is laid out.
    void spotlightBlock(std::size_t index);

  private:
    void onStateChange(EditorStateChange change);
    // The constructor's steps, in the order it takes them.
    void buildTitleField();
    void buildHeader();
    void buildTitleBlock();
    void buildScheduleChips();
    void buildFindBar();
    void buildScroller();
    void buildOverlay();  // the layers over the text and the body's surface under it
    void buildDragPreview();
    void buildLinkTooltip();
    void buildSavingBadge();
    void connectStateAndLoad();
    // The row under the title shows while the insight chip or the schedule chips do.
    void showPillsRow();
    void rebuildView();
    void dropViewHelpers();
    // The view's steps: what it calls back through, then the helpers that work on it.
    DocumentViewHooks documentViewHooks();
    void addMediaHooks(DocumentViewHooks& hooks);
    void connectViewSignals();
    void attachCaretPopups();  // the slash menu and the "[[" panel
    void attachBlockDrag();
    void attachSelectionHelpers();  // the e-mail buttons and the selection toolbar
    // Closes a routed editor once, however many reasons come (a delete here and its row).
    void leaveOnce();
    // A status screen in place of the note: its title in the header and its text in the body;
    // both empty shows the note again.
    void showMessage(const std::string& title, const std::string& text);
    // The breadcrumb's name, icon and colour (the folder's stored one, else the primary colour).
    void paintBreadcrumb(const std::optional<std::string>& folderName,
                         std::optional<std::int64_t> folderColor);
    void showTitleFromState();
    void onTitleChanged();
    bool onKeyPress(GdkEventKey* event);
    void onScrolled();
    // The caret moved or the text changed: the note's place is remembered once that comes to
    // rest, as after a scroll.
    void rememberPlaceSoon();
    // Brings the scroll offset back within the text when it lies past its end; whether it did.
    bool keepScrollInRange();
    void restoreScroll();
    // Goes to a place in the text once its lines are in (a long note's load fills in slices).
    void restorePlace(const ScrollPlace& place);
    // The text place shown now: the restore's target while one is on its way; not settled until
    // the open note's stored place was asked for.
    ScrollPlaceReading shownPlace() const;
    void dropFocus();
    // The title takes the keyboard, and the keys held for the note.
    void takeTitleFocus();
    void showNavigationButtons();
    void showSaveState();
    // The header's button sizes and colours (the accent follows the theme; a step that would
    // undo or redo a change that came by sync takes the highlight colour).
    void paintHeaderButtons();
    void showToast(const std::string& message);
    // Ctrl+D and Escape: closes the find bar; `unfocus` also drops the keyboard focus. True when
    // the key was used.
    bool dismissPopups(bool unfocus);
    bool onSlashKey(GdkEventKey* event);
    void scheduleSlashMenuUpdate();
    void applySlashCommand(const SlashCommand& command);
    void runSlashCommand(const SlashCommand& command);
    // A table the slash menu just made: its first cell takes the typing.
    void editFirstCell(const std::string& tableId);
    // Undo or redo from the keys or the header buttons, then the caret back in view.
    void stepHistory(bool redo);
    // The find bar searched or stepped: its matches are marked and a match it selected shows.
    void onFindChanged(const std::optional<DocumentSelection>& made);
    void buildNoteActions();
    void buildAi();
    void shareNote();
    Task<void> openInStarMap(std::int64_t thoughtId);
    Task<void> processNote(db::Thought note);
    void showDragPreview(const std::string* text, const Cairo::RefPtr<Cairo::ImageSurface>& image,
                         double x, double y);
    void buildChrome();
    void scheduleEmailRefresh();
    void showBreadcrumb();
    void showTitleLinks();
    void askForLink(std::function<void(std::string)> answer);
    // Ctrl+K: links the selected text of the note, or the edited table cell's text, to an
    // address asked for in a dialog. False when the focus is not in the note's text.
    bool insertLinkAtSelection();
    void attachLinkHold();
    void announceNavigation(std::int64_t thoughtId);
    void applyVaultGate();
    // The body's page colour: the theme's editor surface, tinted while the cloud's version shows.
    void applySurface();
    void attachInsightSourceDrop();
    // The source chip under the title and the sources list under the document follow the row.
    void refreshInsightViews();
    void openCitation(int n);
    // The label of citation [n] of the open note: its source's title once known (looked up the
    // first time it is asked for), "Source [n]" until then and when no source holds it.
    std::string citationLabel(int n);
    void holdFired();
    // After the next frame, the typed word's answer at the caret (thought_editor_page_festive).
    void answerFestiveWord(FestiveWord word);
    void showLinkTooltip(double x, double y, const std::string& label);
    void hideLinkTooltip();

    ThoughtEditorPageOptions options_;
    notes::ThoughtsRepository* thoughts_ = nullptr;
    db::AppDatabase* database_ = nullptr;
    std::shared_ptr<TimerSource> timers_;  // the editor's clock, also the backlinks reload's
    std::unique_ptr<ThoughtEditorState> state_;
    design::ShrinkingRow header_{6};
    design::AppTransparentIconButton back_{design::AppIcon::back, "Back", "Back"};
    design::AppTransparentIconButton forward_{design::AppIcon::forward, "Forward", "Forward"};
    NoteNavigationStacks navigation_;
    TitleField title_;
    // The title and its links at the top of the text, scrolling with it (the view's header).
    Gtk::Box titleBlock_{Gtk::ORIENTATION_VERTICAL, 0};
    // Floats over the text below the header (it takes no room in the header's row).
    FadeSlot saving_{std::chrono::milliseconds(200)};
    Gtk::Box savingPill_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image savingIcon_;
    Gtk::Label
        savingText_;  // the embedded editor's pill says "Saving"; the routed one's is an icon
    std::unique_ptr<SaveFailureBadge> failureBadge_;
    design::AppTransparentIconButton undo_{design::AppIcon::undo, "Undo", "Undo"};
    design::AppTransparentIconButton redo_{design::AppIcon::redo, "Redo", "Redo"};
    // The tooltips last set on the two buttons (as made: their plain names).
    std::string undoTip_ = "Undo";
    std::string redoTip_ = "Redo";
    design::AppTransparentIconButton actions_{design::AppIcon::moreActions, "Note actions",
                                              "Note actions"};
    design::AppTransparentIconButton fullScreen_{design::AppIcon::fullScreen, "Full screen",
                                                 "Full screen"};
    design::AppTransparentIconButton leave_{design::AppIcon::back, "Back", "Back"};
    Gtk::EventBox crumbBox_;
    Gtk::Box crumbRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image crumbIcon_;
    Gtk::Label crumb_;
    Glib::RefPtr<Gtk::CssProvider> crumbCss_;
    design::AppTransparentIconButton linkNote_{design::AppIcon::noteLink, "Link a note",
                                               "Link a note"};
    Gtk::Box titleLinks_{Gtk::ORIENTATION_HORIZONTAL, 6};  // one button per web address
    std::optional<std::int64_t> crumbFolder_;
    std::uint64_t crumbGeneration_ = 0;
    std::unique_ptr<NoteActionsMenu> actionsMenu_;
    std::shared_ptr<NoteActionsHost> actionsHost_;

    design::AppTransparentIconButton export_{design::AppIcon::exportDocument, "Export as PDF",
                                             "Export as PDF"};
    std::unique_ptr<CloudChangeBar> cloudBar_;
    std::unique_ptr<FindBar> findBar_;
    // The page under the body, square-cornered in the editor surface colour.
    EditorBodySurface surface_;
    sigc::connection surfaceTheme_;
    // The scroller, and the caret popups over it; its layers stay put through a key's relayout.
    design::LayerOverlay overlay_;
    Gtk::ScrolledWindow scroller_;
    // The document's capped, centred column, the scroller's content (owned by it). The view
    // scrolls itself inside it, so GtkTextView lays out only what shows: at its full height in a
    // viewport, a change of every line (a theme, a width) laid out a whole long note at once.
    Gtk::Bin* reading_ = nullptr;
    Gtk::Label message_;
    Gtk::Label statusTitle_;  // in the header, where the title stands while a status shows
    std::unique_ptr<DocumentView> view_;
    // The current view's link peek; goes before the view it watches.
    ThoughtEditorPageOptions::LinkHover linkPeek_;
    std::unique_ptr<SlashMenuPopup> slashMenu_;
    std::unique_ptr<WikiLinkPanel> wikiPanel_;
    std::unique_ptr<BlockDragController> drag_;
    std::unique_ptr<SelectionToolbar> selectionToolbar_;
    std::unique_ptr<EmailCopyButtons> emails_;
    std::unique_ptr<ScheduleChipsRow> chips_;
    std::unique_ptr<AiEditorLayer> ai_;
    sigc::connection emailRefresh_;
    Gtk::Label dragCard_;   // the dragged content's preview, over the page
    Gtk::Image dragImage_;  // or, for a media block, its card as an image
    LinkHold linkHold_;
    bool insightOutline_ = false;
    Gtk::Box insightChipSlot_{Gtk::ORIENTATION_HORIZONTAL};
    // The title block's row of pills and chips (the insight chip, then the schedule chips), 14
    // under the title; shown while either holds something.
    Gtk::Box pillsRow_{Gtk::ORIENTATION_VERTICAL, 6};
    std::vector<sigc::connection> pillsFollow_;  // dropped first: the row's parts go at the end
    Gtk::Box insightSectionSlot_{Gtk::ORIENTATION_VERTICAL};
    std::optional<std::int64_t> chipInsight_;     // the insight the chip shows
    std::optional<std::int64_t> sectionInsight_;  // the insight the sources list shows
    // Source titles of citations by (insight, number), and the look-ups under way.
    std::map<std::pair<std::int64_t, int>, std::string> citationTitles_;
    std::set<std::pair<std::int64_t, int>> citationLookups_;
    // The payload of the source hovering now (asked for once per drag), and a drop under way.
    std::optional<std::string> hoveringSource_;
    bool droppingSource_ = false;
    double sourceDropY_ = 0;
    sigc::connection holdTimer_;
    sigc::connection linkTooltipTimer_;
    Gtk::Label linkTooltip_;  // the long-press tooltip, over the page
    guint spotlightTick_ = 0;
    // The match the find bar selected last: the selection toolbar keeps off it.
    std::optional<DocumentSelection> findSelection_;
    std::function<void()> onShown_;
    std::function<void(std::int64_t)> navigationListener_;
    std::shared_ptr<void> vaultWatch_;
    bool vaultGated_ = false;
    sigc::connection slashUpdate_;
    int stateListener_ = 0;
    bool settingTitle_ = false;
    bool focusedOnce_ = false;
    bool focusTextWhenShown_ = false;   // asked for before the note's text was there
    bool focusTitleWhenShown_ = false;  // the same for the title
    // A note was shown (its going away closes a routed editor), and the editor was closed.
    bool shownNote_ = false;
    bool left_ = false;
    sigc::connection scrollRest_;
    sigc::connection loadRetry_;  // the next read of a note that could not be read
    guint restoreTick_ = 0;
    int restoreFrames_ = 0;
    std::optional<ScrollPlace> restoring_;  // the place a restore is bringing back
    sigc::connection restorePoll_;
    bool restoreInterrupted_ = false;  // a scroll of the user's came first
    std::int64_t restoredNote_ = 0;    // the note whose stored place was last asked for
    std::shared_ptr<ThoughtEditorPageOptions::MediaHost> media_;
    // The open note's timed work, held for as long as the note is open here.
    const DebugWorkHandle* work_ = &debugPerformanceProfiler().beginWork("thought editor");
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
