// The note's document view: a GtkTextView over the headless editor. The editor's document is
// the one source of truth; the view renders it through the buffer binding and turns every
// buffer change, key and clipboard action into edit requests. Typing, input methods (preedit,
// dead keys), selection, caret motion, scrolling and accessibility are GtkTextView's own.
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/textview.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/editor.h"
#include "features/thought_editor/state/dead_key_ime_guard.h"

#include "document/formulas/cell_links.h"
#include "document/formulas/inline_calculator_editor.h"
#include "document/formulas/table_calculation.h"
#include "document/formulas/table_editor_operations.h"
#include "features/thought_editor/ai/ai_landed_text_style.h"
#include "features/thought_editor/view/clipboard_guard.h"
#include "features/thought_editor/view/document_layout.h"
#include "features/thought_editor/view/paste_sources.h"
#include "features/thought_editor/view/search_spotlight.h"
#include "features/thought_editor/view/ui/buffer_binding.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"
#include "features/thought_editor/view/ui/embed_factory.h"

namespace kestrova::thought_editor::code {
class CodeBlockChrome;
}

namespace kestrova::thought_editor {
struct PreparedTextPaste;
}

namespace kestrova::thought_editor::view {

struct WikiLinkInlineTarget;

// Files dragged in from the desktop: local paths, or the bytes of a dragged picture.
struct DroppedFiles {
    std::vector<std::string> paths;
    std::string imageMimeType;
    std::vector<std::uint8_t> imageBytes;
};

struct DocumentViewHooks {
    // A click on a link of the app's own schemes (notes, citations, media).
    std::function<void(const std::string& url)> openInternalLink;
    // The same with Control or Meta held: the note opens in a new pane (in place without it).
    std::function<void(const std::string& url)> openInternalLinkInNewPane;
    // Opens an address outside the app (default: the desktop's handler).
    std::function<void(const std::string& url)> openExternal;
    // The tooltip of a citation "[n]" under the pointer (its source's title); none: the address.
    std::function<std::optional<std::string>(int n)> citationTooltip;
    // Asked before opening a link of an unknown scheme; true opens it.
    std::function<bool(const std::string& url)> confirmUnknownLink;
    // True while the note's hidden text is locked: copy and cut then write nothing.
    std::function<bool()> contentHidden;
    // A short message for the user (the app's toast).
    std::function<void(const std::string& message)> showMessage;
    // Pasted blocks of the app's own fragment format may keep their pictures only when every one
    // of them belongs to this note (answered through the callback); without the check, or
    // answered false, such a paste goes on to the HTML, the picture's bytes and the text.
    std::function<void(const Document&, std::function<void(bool local)>)> fragmentAssetsAreLocal;
    // The forms of one managed picture for the clipboard (none when it cannot be read); without
    // it a copy carries no picture bytes.
    std::function<void(const std::string& assetId,
                       std::function<void(std::vector<ClipboardPicture>)>)>
        clipboardPicture;
    // After the buffer showed a content change of the editor, and after a change of only the
    // editor's selection.
    std::function<void()> documentChanged;
    std::function<void()> selectionChanged;
    // Undo and redo keys; without it they run the editor's own history.
    std::function<void(bool redo)> runHistory;
    // Typed text passes through this client (the dead-key guard) before it reaches the editor;
    // the view sets itself as the guard's client for as long as it lives.
    DeadKeyImeGuard* inputGuard = nullptr;

    // True while another caret popup (the slash menu, the "[[" panel) is shown: the calculator
    // then offers nothing, so only one popup offers itself at the caret.
    std::function<bool()> caretPopupShown;
    // The inline calculator's current settings (the defaults when not given).
    std::function<calculator::InlineCalculatorSettings()> calculatorSettings;
    // Widgets of media blocks; a plain card when not given.
    std::function<Gtk::Widget*(const BlockPtr& block)> createMediaWidget;
    std::function<bool(Gtk::Widget& widget, const BlockPtr& block)> updateMediaWidget;
    // Files on the clipboard (a picture, a copied file, HTML with pictures in its markup) are
    // pasted through this first; it calls back with false when it took nothing, and the text
    // paste follows.
    std::function<void(std::function<void(bool taken)>)> pasteFiles;
    // Files dropped from the desktop at a document position (none: no position there). Only
    // when given does the view take file and picture drops; text drops stay the view's own.
    std::function<void(DroppedFiles files, std::optional<DocumentPosition> at)> dropFiles;
    // The note picker of a link to another note in a table cell.
    std::function<void(std::function<void(std::optional<formulas::NotePickerEntry>)>)> pickNoteLink;
    // The wiki-link panel's keys, offered first inside a table cell; true when the panel took it.
    std::function<bool(GdkEventKey*)> handleWikiLinkKey;
    // A table cell's field became (or stopped being, null) the wiki-link panel's target.
    std::function<void(std::shared_ptr<WikiLinkInlineTarget>)> inlineTargetChanged;
    // A click in the room below the text (see `setRoomBelowText`); without it such a click
    // places the caret on the last line, as GtkTextView does.
    std::function<void()> tapBelowText;
    // The link under the pointer on every move over the text (none: no link there, or the
    // pointer left), its character's box in widget coordinates and whether Control or Meta is
    // held: the app's peek of a note link. Given, a note link shows no address tooltip.
    std::function<void(const std::string* url, const Gdk::Rectangle& box, bool modifierHeld)>
        linkHovered;
};

class CalculatorBar;
struct InteractiveTableHost;
class InteractiveTable;
class PastePreparer;
class LineStartPlaces;

class DocumentView : public Gtk::TextView, public DocumentLayout {
  public:
    // The editor must outlive the view.
    explicit DocumentView(Editor& editor, DocumentViewHooks hooks = {});
    ~DocumentView() override;
    DocumentView(const DocumentView&) = delete;
    DocumentView& operator=(const DocumentView&) = delete;

    Editor& editor() { return editor_; }
    const BufferBinding& binding() const { return *binding_; }
    // The buffer's text as the binding rendered it (the model's text plus anchors).
    bool composing() const { return !preedit_.empty(); }

    // Sends one batch of requests (the buffer's selection goes to the model first). Returns
    // false when no handler took a request; the document is then unchanged.
    bool submit(const std::vector<RequestPtr>& requests);
    // Pastes text at the caret as a paste from the clipboard does. A long markdown paste is read
    // into blocks on a thread first and lands on a later turn (`pastePending()` until then);
    // pastes land in the order given. `landPendingPastes` waits for them and lands them now.
    void pasteText(const std::string& text, bool parseMarkdown);
    bool pastePending() const;
    void landPendingPastes();
    // The buffer's selection as a document selection.
    std::optional<DocumentSelection> bufferSelection() const;
    // Draw-pass overlays: a drop line at a y (widget coordinates) and a spotlighted block.
    void setDropLine(std::optional<double> y);
    // A search jump's spotlight on a block: the veil, the plate and its sweep or stars run on
    // their own clock until the first selection the user makes fades them out.
    void setSpotlight(std::optional<std::string> nodeId);
    void revealSpotlight();
    // Brings the caret into the scroller around the view over the next frames, as little as
    // possible (typing, caret keys, a find step, an undo).
    void revealCaret();
    // The find bar's matches, each marked under the text and the current one stronger; an empty
    // list clears them.
    void setFindMarks(std::vector<DocumentSelection> matches, std::optional<std::size_t> current);
    const std::vector<DocumentSelection>& findMarks() const { return findMarks_; }
    const SearchSpotlightClock& spotlight() const { return spotlight_; }
    // Text the AI just wrote: a soft glow under each listed block (by node id); empty clears.
    void setLandedLooks(std::map<std::string, AiLandedTextLook> looks);
    const std::map<std::string, AiLandedTextLook>& landedLooks() const { return landedLooks_; }
    // The body text's colour in the current theme (the colour landed text settles into).
    design::Argb inkColor() const;
    // Re-reads the theme (the view follows the app theme by itself).
    void applyTheme();

    // The tables' operations and formula values, shared by every table of the note.
    formulas::TableEditorOperations& tableOperations() { return *tableOps_; }
    formulas::TableCalculationController& calculations() { return *calculations_; }
    // The calculator bar under the caret, while it shows a suggestion.
    CalculatorBar* calculatorBar() const;
    // The table cell being edited, kept across a step of the history, which replaces the
    // document: `resumeTableCell` edits it again (found by its id, else at its place) with the
    // caret at its end, and answers whether it could.
    struct EditedTableCell {
        std::string tableId;
        std::size_t tableOrdinal = 0;  // which of the note's tables, in order
        std::string cellId;
        formulas::TableCellAddress address;
    };
    std::optional<EditedTableCell> editedTableCell() const;
    bool resumeTableCell(const EditedTableCell& cell);
    InteractiveTable* tableFor(const EditedTableCell& cell) const;
    static constexpr int kResumeFrames = 240;
    // The caret at the start of the text block after a table, a new empty line there when none
    // follows it, and the keyboard with it.
    void leaveTable(const std::string& tableId);
    // A find match in a table cell (UTF-16 offsets in its text): the cell is selected and in
    // view; with `edit` it is edited with the match selected, so typing replaces it.
    void showTableMatch(const std::string& tableId, const std::string& cellId, std::size_t start,
                        std::size_t end, bool edit);
    void refreshCalculator();

    // DocumentLayout.
    std::optional<LayoutRect> caretRect() const override;
    std::vector<LayoutRect> selectionRects(const DocumentSelection& selection) const override;
    std::optional<std::string> blockAt(double x, double y) const override;
    std::optional<DocumentPosition> positionAt(double x, double y) const override;
    std::vector<BlockRect> blockRects() const override;
    // One block's rectangle, in sight or not (all its display segments).
    std::optional<LayoutRect> blockRectOf(const std::string& nodeId) const;

    // The address of the link on the character under a point of the view (widget coordinates)
    // when the character's box grown by `slop` on every side holds the point; none elsewhere.
    // `box`, when given, receives that character's box in widget coordinates.
    std::optional<std::string> linkAtPoint(double x, double y, double slop,
                                           Gdk::Rectangle* box = nullptr) const;
    // The pointer's tooltip over a link at a point of the view: its address, a citation's label
    // (its source's title through `citationTooltip`); none off links and over note links.
    std::optional<std::string> linkTooltipTextAt(int x, int y) const;
    // A pointer event's place in the view's own (widget) coordinates, whichever window it came
    // from: also the window of an embedded widget (a media card), which the text view's own
    // conversion does not know and would read as the buffer's top-left corner.
    std::pair<double, double> widgetPointOf(GdkWindow* window, double x, double y, double xRoot,
                                            double yRoot);
    // Opens a link as a click does: outside the app (web and mail at once, others after asking),
    // or a note, citation or media link inside it, in a new pane when asked and possible.
    void openLink(const std::string& url, bool newPane = false);
    // The next click's release opens no link (a press that became a hold already acted).
    void suppressNextLinkClick() { suppressLinkClick_ = true; }
    // Below the text, inside the scrolled view: a column as wide as the text for the host's
    // widgets (shown while it holds a visible child), then `emptyHeight` of room whose clicks go to
    // `tapBelowText`.
    Gtk::Box& footer();
    void setRoomBelowText(int emptyHeight);
    // Above the text, scrolling with it: a column as wide as the text for the host's widgets
    // (the note's title block); the text's top margin makes room for it.
    Gtk::Box& header();

  protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    std::pair<int, int> bufferPointOf(const GdkEventButton* event);
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    // While held segments are shown, the height asked is ahead of the text's (below).
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    // Drops of files and pictures from the desktop go to `dropFiles`.
    static constexpr guint kDropUris = 7001;
    static constexpr guint kDropImage = 7002;
    void acceptFileDrops();
    void dropLinks(const std::string& links, double x, double y);
    static void onInsertText(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length,
                             gpointer self);
    static void onDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end,
                              gpointer self);
    static void onMarkSet(GtkTextBuffer* buffer, GtkTextIter* location, GtkTextMark* mark,
                          gpointer self);
    // `replacing`: requests that must run in the same batch, first (the selection the text
    // view deleted before typing over it).
    void handleInsert(const Gtk::TextIter& at, const std::string& text,
                      std::vector<RequestPtr> replacing = {});
    // True when the delete was held back for the insert that follows it in the same user action.
    bool handleDelete(const Gtk::TextIter& start, const Gtk::TextIter& end);
    void submitHeldDelete();
    void onEditorChanged(const std::vector<ChangeEvent>& events);
    void onPreeditChanged(const std::string& preedit);
    void placeSelectionFromModel();
    void flushSelection();
    void copySelection(bool cut);
    // `parseMarkdown` false: only the plain text, line by line as paragraphs.
    void pasteClipboard(bool parseMarkdown = true);
    void pasteTextNow(std::string text, bool parseMarkdown,
                      std::shared_ptr<PreparedTextPaste> prepared);
    // Tries `sources` from `at` on until one of them pastes.
    void pasteFrom(std::vector<PasteSource> sources, std::size_t at, bool parseMarkdown);
    bool pasteDocument(Document document);
    bool handleClipboardKey(GdkEventKey* event);
    void writeClipboard(const ClipboardContent& content);
    // Writes a copy (with the picture's bytes when it has them) and, for a cut, deletes the
    // copied selection when it is still the editor's.
    // Writes the clipboard, cuts when the selection is still the copied one, and shows "Copied"
    // beside `copiedAt` (the caret when the copy was asked for); a cut that deletes nothing
    // shows nothing.
    void finishCopy(ClipboardContent content, const DocumentSelection& copied, bool cut,
                    std::optional<Gdk::Rectangle> copiedAt);
    void colourCode(const Block& block, const Gtk::TextIter& textStart);
    // Code block chrome: made, updated and removed for the blocks the events name (all blocks
    // when none are given; a long run of inserts without code is passed over), then placed at
    // each block's corner.
    void syncCodeChrome(const std::vector<ChangeEvent>* events,
                        std::span<const InsertedRun> runs = {});
    void placeCodeChrome();
    bool drawOverlays(const Cairo::RefPtr<Cairo::Context>& cr);
    // The blocks across `area` (buffer coordinates), each with its display segments in the
    // area; `wholeBlocks` gives the first and the last all of theirs, beyond the area too.
    std::vector<BlockRect> blockRectsIn(const Gdk::Rectangle& area, bool wholeBlocks) const;
    bool drawUnderlays(const Cairo::RefPtr<Cairo::Context>& cr);
    // The address of the link under the pointer as the view's tooltip.
    bool linkTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    bool reportLinkHover(GdkEventMotion* event);
    // The lit block's text rectangle (the caret's for an empty block).
    std::optional<LayoutRect> spotlightRect() const;
    void paintSpotlightVeil(const Cairo::RefPtr<Cairo::Context>& cr);
    void keepSpotlightTicking();
    void paintFindMarks(const Cairo::RefPtr<Cairo::Context>& cr);
    void paintLandedLooks(const Cairo::RefPtr<Cairo::Context>& cr);
    // The scroller the view lies in (through a viewport) and the widget it scrolls; none when
    // the text view scrolls itself.
    struct OuterScroller {
        Glib::RefPtr<Gtk::Adjustment> adjustment;
        Gtk::Widget* content = nullptr;
    };
    OuterScroller outerScroller();
    // The part of the text the user can see, in buffer coordinates: inside an outer scroller
    // the view's own visible rectangle is its whole (laid out) height.
    Gdk::Rectangle shownBufferRect() const;
    // True when GtkTextView would now cache its text in an offscreen surface too tall for the
    // display (below); the frame is then drawn after the next allocation.
    bool textOutgrewItsWindow();
    // Makes the deferred check boxes of the lines within a screen of the shown part, on the turn
    // after the draw that found them (a draw must not add children).
    void attachWidgetsNearShown();
    // True when the caret already shows (nothing moved). `caret` is caretRect() as it is now (the
    // reveal's tick has just asked; each ask lays out the caret's line again).
    bool revealCaretNow(const std::optional<LayoutRect>& caret);
    bool caretPastAllocation(const LayoutRect& caret) const;
    // Where the reveal found things on its last frame: it ends once they hold still.
    struct RevealGeometry {
        double value = -1;
        double upper = -1;
        int caretTop = -1;
        int caretHeight = -1;
        bool operator==(const RevealGeometry&) const = default;
    };
    RevealGeometry revealGeometry();
    // True when every line from the top of the shown part down to the caret's is laid out.
    bool linesLaidOutDownToCaret();
    void endReveal();
    // Page Up / Page Down in the outer scroller; false leaves the key to GtkTextView.
    bool moveCaretByPages(int count, bool extendSelection);
    void followCaretMoves();
    int contentWidth() const;
    // Where the text ends, in buffer coordinates.
    int textBottom();
    // Past the text's own bottom margin: the footer's part, then the room that ends the document.
    enum class BelowText { No, Footer, Room };
    BelowText belowTextAt(int bufferY);
    // Keeps the footer just below the text and the bottom margin holding it and the room below.
    void placeFooter();
    void placeHeader();
    void scheduleCalculatorRefresh();
    void acceptCalculatorResult(calculator::InlineCalculatorAcceptance acceptance, bool isAuto);
    void hideCalculator();
    bool handleCalculatorKey(GdkEventKey* event);
    calculator::InlineCalculatorSettings calculatorSettings() const;
    void tablesFollowSelection();
    LayoutRect widgetRect(const Gdk::Rectangle& bufferRect) const;

    Editor& editor_;
    DocumentViewHooks hooks_;
    bool suppressLinkClick_ = false;
    std::unique_ptr<EditorTagTable> tags_;
    std::unique_ptr<EmbedFactory> embeds_;
    std::unique_ptr<BufferBinding> binding_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    int listener_ = 0;
    gulong insertHandler_ = 0;
    gulong deleteHandler_ = 0;
    gulong markHandler_ = 0;
    gulong beginActionHandler_ = 0;
    gulong endActionHandler_ = 0;
    int userActionDepth_ = 0;
    // Typing over a selection: the text view deletes the selection, then inserts, in one user
    // action; both go to the editor as one batch (one undo step).
    struct HeldDelete {
        RequestPtr request;
        int start = 0;  // buffer offsets of the range
        int end = 0;
    };
    std::optional<HeldDelete> heldDelete_;
    std::optional<DocumentPosition> caretBeforeMove_;  // where a caret key found the caret
    bool stepsOverSegmentJoin(GtkMovementStep step, int count,
                              const std::optional<DocumentPosition>& before) const;
    // The input method's side of the view, as the dead-key guard sees it.
    class InputClient : public TextInputClient {
      public:
        explicit InputClient(DocumentView& view) : view_(view) {}
        std::optional<TextEditingValue> currentEditingValue() const override;
        void updateEditingValue(const TextEditingValue& value) override;
        void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) override;

      private:
        DocumentView& view_;
    };
    // A typed insert on its way through the guard: where it goes and what it replaces.
    struct PendingInput {
        int offset = 0;
        std::vector<RequestPtr> replacing;
    };
    InputClient inputClient_{*this};
    std::optional<PendingInput> pendingInput_;
    std::string preedit_;
    std::optional<std::string> composingBlock_;
    bool deferredComposingChange_ = false;
    std::string deferredBlock_;
    bool selectionDirty_ = false;
    int placingSelection_ = 0;
    // The caret a long paste left beyond what its slices have shown yet: placed once they are in.
    std::optional<DocumentSelection> pasteCaret_;
    int lastWidth_ = 0;
    static constexpr int kTextBottomMargin = 32;
    class FooterColumn;
    FooterColumn* footer_ = nullptr;  // a child of the view, made on the first ask
    sigc::connection placeFooter_;
    int footerX_ = -1;  // where it was last put
    int footerY_ = -1;
    int roomBelowText_ = 0;
    static constexpr int kTextTopMargin = 6;
    FooterColumn* header_ = nullptr;  // a child of the view, made on the first ask
    sigc::connection placeHeader_;
    int headerY_ = 1;  // where it was last put (above the text: never positive)
    // The height asked while held segments are shown: GtkTextView redraws all of itself on each
    // change of its allocation, so at full height in an outer scroller every segment shown laid out
    // the shown lines again (50-60 ms a turn in a 5 MB token). Asked ahead for what the held ones
    // will take (at least a step), the allocation changes a few times in all.
    static constexpr int kRevealHeightStep = 8000;
    mutable int revealHeight_ = 0;
    std::optional<int> appliedThemeMode_;
    std::map<std::string, std::string> detectedLanguages_;
    std::map<std::string, code::CodeBlockChrome*>
        chromes_;  // owned by the view  // code blocks without a stored one
    std::optional<double> dropLine_;
    SearchSpotlightClock spotlight_;
    guint spotlightTick_ = 0;
    guint revealTick_ = 0;
    int revealSettled_ = 0;
    RevealGeometry revealLast_;
    std::optional<DocumentPosition> revealCaretAt_;  // where the caret was when the reveal began
    sigc::connection revealUserScroll_;
    std::vector<DocumentSelection> findMarks_;
    std::map<std::string, AiLandedTextLook> landedLooks_;
    std::optional<std::size_t> currentFindMark_;
    sigc::connection themeConnection_;
    std::unique_ptr<formulas::TableCalculationController> calculations_;
    std::unique_ptr<formulas::TableEditorOperations> tableOps_;
    std::shared_ptr<InteractiveTableHost> tableHost_;  // after tableOps_: goes first
    CalculatorBar* calcBar_ = nullptr;                 // owned by the view
    std::optional<calculator::InlineCalculatorCandidate> calcCandidate_;
    std::optional<std::string> lastAutoInsertKey_;
    bool calcRefreshScheduled_ = false;
    sigc::connection attachWidgets_;
    std::unique_ptr<PastePreparer> pastePreparer_;  // made with the first paste
    // Where the marked lines (list items, quotes) start, kept between frames.
    std::unique_ptr<LineStartPlaces> lineStarts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
