// The strip above a pane's editor: the pane's tabs in a row that scrolls sideways (wheel
// included), sized by the tab width rule, taking dragged tabs and notes at the place the
// insertion mark shows; and at its right end the pane's actions: the "Tab options" menu (new,
// reopen and close tab, the recently closed notes) and a "New tab" button. It changes nothing
// itself: every event goes to its callbacks.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/widgets/layer_overlay.h"
#include "features/home_screen/logic/editor_tab_strip_rules.h"
#include "features/home_screen/logic/editor_workspace.h"
#include "features/home_screen/widgets/tab_long_press_drag.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::home {

inline constexpr int kEditorTabHeight = 32;
inline constexpr int kEditorTouchTabHeight = 44;
// A tab's title shows as its tooltip once the mouse has rested on it this long.
inline constexpr int kTabTooltipMillis = 700;
// Tabs take a new width or height over this long.
inline constexpr int kTabResizeMillis = 140;

// The tab being dragged in this workspace, while one is (drag data only arrives on drop).
struct TabDragRecord {
    std::optional<std::pair<std::int64_t, std::int64_t>> paneAndTab;
    // Told when a tab drag begins or ends.
    std::function<void()> changed;
};

struct EditorTabStripCallbacks {
    std::function<void(std::int64_t tabId)> select;
    std::function<void(std::int64_t tabId)> close;
    std::function<void(std::int64_t fromPaneId, std::int64_t tabId, int index)> tabDropped;
    std::function<void(std::int64_t thoughtId, int index)> noteDropped;
    std::function<void()> newTab;
    std::function<void()> closeActiveTab;
    std::function<void()> reopenClosedTab;
    std::function<void(std::int64_t thoughtId)> reopenClosedNote;
    std::function<std::vector<std::int64_t>()> recentlyClosed;
    std::function<std::optional<std::string>(std::int64_t thoughtId)> labelOf;
    // The note's label with its traits and sensitive flag (the tab's glyph and dot); when it
    // gives none the tab shows `labelOf`'s title, or nothing while labels load.
    std::function<std::optional<notes::ThoughtLabel>(std::int64_t thoughtId)> thoughtLabelOf;
    // Whether a note shows the sensitive dot (its own flag or its folder's).
    std::function<bool(const notes::ThoughtLabel&)> sensitiveMark;
    // The current festive event: a note its title names shows the event's mark on its tab.
    std::function<std::optional<std::string>()> festiveEvent;
};

class ThoughtGlyphIcon;

class EditorTabStrip : public Gtk::Box {
  public:
    EditorTabStrip(std::int64_t paneId, std::shared_ptr<TabDragRecord> drag,
                   EditorTabStripCallbacks callbacks);
    ~EditorTabStrip() override;

    // Shows the pane; the active tab is scrolled into view when it or the tab count changed.
    void showPane(const EditorPane& pane, bool focused, bool severalPanes);
    // The width the tabs take (or are heading to while they resize): drops and scrolling count
    // with it.
    double tabWidth() const { return tabWidth_; }
    // 44 after a finger or pen last touched the app, else 32.
    int tabHeight() const;
    std::optional<int> markIndex() const { return mark_; }
    // Whether a note from the list hovers the strip (its drop outline shows).
    bool noteDropArmed() const { return noteHover_; }
    // A note is being dragged from the list somewhere in the window: the drop outline shows
    // faintly on every strip.
    void setNoteDragInProgress(bool dragging);
    // The outline's opacity now and where it is heading (0, 0.6 or 1).
    double outlineOpacity() const { return outlineOpacity_; }
    double outlineTarget() const;
    // The drop at `x` in the tab row (as a real drop ends): a tab of a pane, or a note.
    void dropTabAt(std::int64_t fromPaneId, std::int64_t tabId, double x);
    void dropNoteAt(std::int64_t thoughtId, double x);
    // Where a drag at `x` would land (the insertion mark while hovering).
    std::optional<int> indexAt(double x, std::optional<std::int64_t> draggedFromPane,
                               std::optional<std::int64_t> draggedTab) const;
    Gtk::Menu& buildMenu();
    Gtk::Button& optionsButton() { return options_; }
    // The menu last built (null before the first).
    Gtk::Menu* menu() const { return menu_.get(); }
    Gtk::ScrolledWindow& scroller() { return scroll_; }
    // The tab's widget (the face of the tab), or null.
    Gtk::Widget* tabWidget(std::int64_t tabId) const;
    // The face the pointer carries while the tab is dragged: the tab drawn with a shadow, its
    // hot spot at `grab` inside the tab so the grabbed point stays under the pointer.
    Cairo::RefPtr<Cairo::ImageSurface> dragFace(std::int64_t tabId, double grabX,
                                                double grabY) const;

  private:
    // The parts of a tab that show its note's label, kept so that a new label (a save changes
    // the note's traits, a rename its title) updates them in place: rebuilding the row would lay
    // out the window again and draw the whole strip.
    struct TabFace {
        std::int64_t thoughtId = 0;
        Gtk::Button* select = nullptr;
        Gtk::Label* title = nullptr;
        ThoughtGlyphIcon* glyph = nullptr;
        bool sensitive = false;
        // What the tooltip shows once the mouse rests on the tab.
        std::shared_ptr<std::string> titleText;
    };
    struct FaceLabel {
        std::optional<notes::ThoughtLabel> label;
        std::string title;
        bool sensitive = false;
    };
    FaceLabel faceLabelOf(std::int64_t thoughtId) const;
    // Updates each tab's title and glyph from its label; false when a tab must be made anew
    // (its sensitive dot comes or goes).
    bool refreshFaces();
    void rebuild();
    // After the pointer kind changed: once no finger holds or carries a tab (the first touch
    // after a mouse must not lose the tab it landed on).
    void rebuildForPointer();
    std::unique_ptr<Gtk::Widget> makeTab(const EditorTab& tab, bool active);
    // makeTab's steps.
    Gtk::Button* makeTabSelect(const EditorTab& tab, bool active);
    void connectTabTitleTooltip(Gtk::Button& select, std::int64_t tabId,
                                std::shared_ptr<std::string> titleText);
    void selectFromTabPadding(Gtk::EventBox& tab, std::int64_t tabId);
    void makeTabDraggable(Gtk::Button& select, Gtk::EventBox& tab, std::int64_t tabId);
    Gtk::Button* makeTabClose(std::int64_t tabId, bool active);
    void packTab(Gtk::EventBox& tab, Gtk::Button& select, Gtk::Button& close, bool active);
    void revealActive(bool animate);
    void layoutTabs();
    // Heads the tabs to `tabWidth_` × tabHeight(): over 140 ms, easing out, once they are on
    // screen; at once without `animate`, before the first layout, or when the desktop asks for
    // no animations.
    void resizeTabs(bool animate = true);
    void applyShownSize();
    void revealAfterResizing();
    bool resizing() const { return resizeTick_ != 0; }
    // The title's tooltip of the tab under the mouse. GTK shows a tooltip only after its own
    // fixed hover delay (500 ms), counted from when the tooltip is set; so the title is set that
    // much short of 700 ms after the mouse came over the tab. A press, a drag or leaving drops
    // it, and a pressed tab stays quiet until the pointer leaves it (its rebuilt widget too); a
    // finger never sets it.
    void armTabTooltip(Gtk::Widget& select, std::int64_t tabId, const std::string& title);
    void disarmTabTooltip();
    bool onScroll(GdkEventScroll* event);
    bool drawMark(const Cairo::RefPtr<Cairo::Context>& cr);
    void drawOutline(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);
    void setNoteHover(bool hover);
    void fadeOutline();

    std::int64_t paneId_;
    std::shared_ptr<TabDragRecord> drag_;
    EditorTabStripCallbacks callbacks_;
    EditorPane pane_;
    bool focused_ = false;
    bool severalPanes_ = false;
    double tabWidth_ = kMaxTabWidth;
    // What the tabs request now (between the old and the new size while they resize).
    double shownWidth_ = kMaxTabWidth;
    double shownHeight_ = kEditorTabHeight;
    double resizeFromWidth_ = kMaxTabWidth;
    double resizeFromHeight_ = kEditorTabHeight;
    double resizeToWidth_ = kMaxTabWidth;
    double resizeToHeight_ = kEditorTabHeight;
    gint64 resizeBegan_ = 0;
    guint resizeTick_ = 0;
    // Whether the strip has had a real width yet (the first one is taken at once).
    bool laidOut_ = false;
    // A reveal asked for while the tabs resize (animated or not), done when the resize ends.
    std::optional<bool> revealAfterResize_;
    Gtk::Widget* tooltipTab_ = nullptr;
    sigc::connection tooltipTimer_;
    std::optional<std::int64_t> quietTab_;
    std::optional<int> mark_;
    bool noteHover_ = false;
    bool noteDragging_ = false;
    double outlineOpacity_ = 0;
    guint outlineTick_ = 0;

    design::LayerOverlay area_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, static_cast<int>(kTabGap)};
    Gtk::DrawingArea markLayer_;
    std::vector<std::unique_ptr<Gtk::Widget>> tabs_;
    std::vector<std::int64_t> tabIds_;  // beside tabs_
    std::vector<TabFace> faces_;        // beside tabs_
    // The tabs' long-press drags (fingers and pens), let go before their tabs.
    std::vector<std::unique_ptr<TabLongPressDrag>> longPresses_;
    // Where the pointer went down inside the tab last pressed.
    double grabX_ = 0;
    double grabY_ = 0;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button options_;
    Gtk::Button newTab_;
    std::unique_ptr<Gtk::Menu> menu_;
    guint revealTick_ = 0;
    sigc::connection pointerRebuild_;
    int modalityListener_ = 0;
};

}  // namespace kestrova::home
