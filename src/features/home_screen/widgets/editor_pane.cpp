/*
 * Fills a home screen pane with either a note's editor or a start pane of actions, a daily tip and
 * an optional star map backdrop. open() is the switch: it takes down the old editor, then packs
 * the start layer or a new editor, so one of the two is in the pane at a time. The start pane's
 * buttons follow the hosts delivered by a provider listener, which are kept and read again on each
 * click. Opening the star map fades the start content out, and the launch sequence's callback
 * brings it back. The editor, the listener and the fade callback are released explicitly in the
 * destructor.
 */
#include "features/home_screen/widgets/editor_pane.h"

#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/keyboard_focus.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/festive_providers.h"

#include "features/home_screen/logic/editor_tab_strip_rules.h"
#include "features/home_screen/logic/shortcut_label.h"
#include "features/home_screen/widgets/note_drag.h"
#include "features/home_screen/widgets/star_map_launcher.h"
#include "features/thought_editor/view/ui/hosted_editor.h"

namespace kestrova::home {

namespace {

// A shortcut in a small rounded box.
Gtk::Label* keycap(const std::string& keys) {
    auto* label = Gtk::make_managed<Gtk::Label>(keys);
    label->get_style_context()->add_class("keycap");
    label->set_valign(Gtk::ALIGN_CENTER);
    return label;
}

// Fills a button with an icon, a bold label and, when there is a shortcut, its keycap. The label
// is escaped because it goes in as markup: a plain "&" would otherwise break it.
void startAction(Gtk::Button& button, const char* icon, const std::string& label,
                 const std::string& keys, bool primary) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_markup("<b>" + Glib::Markup::escape_text(label) + "</b>");
    box->pack_start(*image, Gtk::PACK_SHRINK);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    if (!keys.empty())
        box->pack_start(*keycap(keys), Gtk::PACK_SHRINK, 1);
    button.add(*box);
    button.get_style_context()->add_class(primary ? "start-action-primary" : "start-action");
}

}  // namespace

// Keeps only a reference to the content and reads its opacity while drawing, so the content must
// outlive the pool; in the pane it is declared before it.
StartContentPool::StartContentPool(Gtk::Widget& content) : content_(content) {
    set_name("editor-start-pool");
    // Without a window of its own, the event box paints straight over what lies beneath, so the
    // backdrop shows through the faint rim.
    set_visible_window(false);
    set_app_paintable(true);
    add(content);
}

bool StartContentPool::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double strength = content_.get_opacity();
    // The rings need room to shrink: at 40 pixels or less either way, the pool is left out and
    // only the content is drawn.
    if (w > 2 * kSoftEdge && h > 2 * kSoftEdge && strength > 0) {
        const auto surface = design::ThemeRuntime::instance().drawn().scheme.surface;
        // A blur drawn as rounded rings that thicken inwards: faint at the rim, nearly the
        // surface itself under the words.
        constexpr int kRings = 10;
        // Insets run 0, 2, 4 up to 18 pixels, with corner radii from 48 down to 30. The rings
        // overlap, so at full strength the rim has one layer of 0.17 while the middle has ten,
        // which add up to 1 - 0.83^10, about 0.84.
        for (int i = 0; i < kRings; ++i) {
            const double inset = kSoftEdge * i / kRings;
            design::cairo::roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset,
                                       std::max(kRadius - inset, 8.0));
            design::cairo::setColor(cr, design::withOpacity(surface, strength * 0.17));
            cr->fill();
        }
    }
    // The children are drawn last, so the words lie on top of the rings.
    return Gtk::EventBox::on_draw(cr);
}

// Builds the start pane once, from the inside out: content, pool, scroller, then layer. Nothing is
// packed into the pane itself until showStart() at the end, and the editor's own containers are
// joined up by the first open() of a note.
EditorPaneView::EditorPaneView(ProviderContainer& container, EditorFactory factory,
                               std::function<void()> newNote,
                               std::function<void(std::int64_t thoughtId)> noteDropped,
                               std::function<void()> searchNotes)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      factory_(std::move(factory)),
      newNote_(std::move(newNote)),
      searchNotes_(std::move(searchNotes)) {
    set_name(kName);
    set_hexpand(true);
    set_vexpand(true);
    start_.set_name("editor-start-pane");
    start_.set_margin_start(28);
    start_.set_margin_end(28);
    start_.set_margin_top(24);
    start_.set_margin_bottom(28);
    startTitle_.set_markup("<big><b>Nothing open</b></big>");
    startTitle_.set_xalign(0);
    startHint_.set_text("Pick a note from the sidebar, or start here.");
    startHint_.get_style_context()->add_class("dim-label");
    startHint_.set_xalign(0);
    startHint_.set_line_wrap(true);
    startHint_.set_margin_top(4);
    startAction(startNew_, "list-add-symbolic", "New note", shortcutLabel({"n", true}), true);
    startNew_.set_name("start-new-note");
    startNew_.signal_clicked().connect([this] {
        if (newNote_) {
            newNote_();
        }
    });
    startAction(startSearch_, "system-search-symbolic", "Search notes", shortcutLabel({"o", true}),
                false);
    startSearch_.set_name("start-search-notes");
    startSearch_.signal_clicked().connect([this] {
        if (searchNotes_) {
            searchNotes_();
        }
    });
    startAction(startAskAi_, "chat-message-new-symbolic", "Ask AI", "", false);
    startAskAi_.set_name("start-ask-ai");
    startAskAi_.signal_clicked().connect([this] {
        // The host is looked up at the click, not captured here, so a host that came or went since
        // is respected.
        if (hosts_.aiChat)
            hosts_.aiChat->openChat();
    });
    {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
        auto icon = makeStarMapIcon(container_, 18);
        icon->set_valign(Gtk::ALIGN_CENTER);
        // The box takes over the icon: release() gives up the unique pointer and manage() lets the
        // container delete it.
        box->pack_start(*Gtk::manage(icon.release()), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>();
        text->set_markup("<b>Star map</b>");
        box->pack_start(*text, Gtk::PACK_SHRINK);
        startStarMap_.add(*box);
        startStarMap_.get_style_context()->add_class("start-action");
    }
    startStarMap_.set_name("start-star-map");
    startStarMap_.signal_clicked().connect([this] { openStarMap(); });
    // A wrapping row: a narrow pane never has to widen for it.
    startActions_.set_margin_top(20);
    startActions_.set_selection_mode(Gtk::SELECTION_NONE);
    startActions_.set_column_spacing(8);
    startActions_.set_row_spacing(8);
    startActions_.set_max_children_per_line(4);
    // One to four buttons a row: a minimum of one lets the row fold down to a single column.
    startActions_.set_min_children_per_line(1);
    startActions_.set_halign(Gtk::ALIGN_FILL);
    startActions_.set_homogeneous(false);
    startActions_.add(startNew_);
    startActions_.add(startSearch_);
    startActions_.add(startAskAi_);
    startActions_.add(startStarMap_);
    start_.pack_start(startTitle_, Gtk::PACK_SHRINK);
    start_.pack_start(startHint_, Gtk::PACK_SHRINK);
    start_.pack_start(startActions_, Gtk::PACK_SHRINK);
    // One tip a day, the same all day.
    if (const auto tip = tipOfTheDay(startPaneTips(), dayOfYear())) {
        tipRow_.set_name("editor-start-tip");
        tipRow_.set_margin_top(22);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
        icon->get_style_context()->add_class("dim-label");
        auto* text = Gtk::make_managed<Gtk::Label>(tip->text);
        text->set_line_wrap(true);
        text->set_xalign(0);
        text->set_max_width_chars(60);
        // The low minimum lets the tip wrap in a narrow pane, while the 60-character limit above
        // keeps its lines short in a wide one.
        text->set_width_chars(12);
        text->get_style_context()->add_class("dim-label");
        tipRow_.pack_start(*icon, Gtk::PACK_SHRINK);
        tipRow_.pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        if (!tip->shortcut.empty())
            tipRow_.pack_start(*keycap(tip->shortcut), Gtk::PACK_SHRINK);
        start_.pack_start(tipRow_, Gtk::PACK_SHRINK);
    }
    start_.show_all();
    // Scrolls when the pane is too small, and never makes the pane wider.
    startScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
    startPool_.set_valign(Gtk::ALIGN_CENTER);
    startPool_.set_halign(Gtk::ALIGN_CENTER);
    startPool_.show();
    startScroll_.add(startPool_);
    startScroll_.set_shadow_type(Gtk::SHADOW_NONE);
    startScroll_.show_all();
    // The star map's quiet copy glows under the content, taking no pointer.
    if (const auto pieces = container_.read(starMapPiecesProvider); pieces.backdrop) {
        backdrop_ = pieces.backdrop();
    }
    // With a backdrop, the scroller is an overlay above it and still takes the pointer; without
    // one, the scroller is the layer's main child.
    if (backdrop_) {
        Gtk::Widget& under = backdrop_->widget();
        under.set_hexpand(true);
        under.set_vexpand(true);
        under.set_can_focus(false);
        startLayer_.add(under);
        under.show();
        startLayer_.add_overlay(startScroll_);
        startLayer_.set_overlay_pass_through(startScroll_, false);
    } else {
        startLayer_.add(startScroll_);
    }
    startLayer_.set_name("editor-start-layer");
    startLayer_.show();
    // Runs after the show_all calls above, which would otherwise show the two optional buttons
    // again. It also settles them before listening starts, in case the listener can't be set up.
    updateStartActions();
    listenToHosts();
    // With the default handling, GTK itself accepts the drag, highlights the pane and finishes the
    // drop, so the handler below only has to read the data.
    drag_dest_set(noteDragTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    signal_drag_data_received().connect(
        [noteDropped = std::move(noteDropped)](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                               const Gtk::SelectionData& data, guint, guint) {
            const auto ids = noteDragIds(data);
            if (!ids.empty() && noteDropped) {
                // The first note of a group opens here; the pane holds one note.
                const std::int64_t id = ids.front();
                // Opening waits until the drag's own handling has returned, since it can replace
                // the widgets in this pane. The idle call holds copies of the callback and the id,
                // not the pane.
                Glib::signal_idle().connect_once([noteDropped, id] { noteDropped(id); });
            }
        });
    showStart();
}

EditorPaneView::~EditorPaneView() {
    lifetime_.dispose();
    // The listener and the fade callback both capture this, so they are stopped before the members
    // go.
    hostsListener_.close();
    if (fadeTick_ != 0)
        start_.remove_tick_callback(fadeTick_);
    // The editor belongs to its unique pointer, not to the viewport, so it is detached before
    // either is destroyed.
    if (editor_ && editor_->get_parent() == &editorViewport_) {
        editorViewport_.remove();
    }
}

void EditorPaneView::listenToHosts() {
    try {
        hostsListener_ = container_.listen(
            startPaneHostsProvider,
            [this](const StartPaneHosts& hosts) {
                hosts_ = hosts;
                updateStartActions();
            },
            true);
    } catch (const std::exception& error) {
        // A failure here leaves the hosts as they were, and the pane works on with the actions
        // those allow.
        g_warning("start pane hosts unavailable: %s", error.what());
    }
}

// Only "Ask AI" and "Star map" depend on the hosts; the other two buttons are left as they are.
void EditorPaneView::updateStartActions() {
    const auto actions = startPaneActions(hosts_);
    const auto shows = [&](StartPaneActionKind kind) {
        return std::find(actions.begin(), actions.end(), kind) != actions.end();
    };
    // A flow box shows its children through their slots.
    const auto place = [](Gtk::Button& button, bool shown) {
        // Kept out of any show_all of the window around them.
        button.set_no_show_all(true);
        // Hiding the button alone would leave its slot in the row as an empty gap, so both change
        // together.
        if (auto* slot = button.get_parent()) {
            slot->set_no_show_all(true);
            slot->set_visible(shown);
        }
        button.set_visible(shown);
    };
    place(startAskAi_, shows(StartPaneActionKind::askAi));
    place(startStarMap_, shows(StartPaneActionKind::starMap));
}

void EditorPaneView::openStarMap() {
    // A second click while the map is opening does nothing.
    if (!hosts_.starMap || launch_.underWay())
        return;
    // The pane's own box is the launch rectangle: the map grows out of the whole start pane.
    launch_.launch(
        startLayer_, hosts_.starMap,
        [this] {
            if (backdrop_)
                backdrop_->setLaunching(false);
        },
        [this] { setStartContentVisible(true); });
    // Turns the content off at the start of the launch; the last callback above turns it on again,
    // and the one before it ends the backdrop's launching state.
    setStartContentVisible(false);
    if (backdrop_)
        backdrop_->setLaunching(true);
}

// Fades the start content in or out. The flag holds where the fade is heading, not what is on
// screen, so asking twice for the same state leaves a running fade alone.
void EditorPaneView::setStartContentVisible(bool visible) {
    if (visible == startVisible_)
        return;
    startVisible_ = visible;
    // Left out of pointer and accessibility while hidden.
    start_.set_sensitive(visible);
    // A fade under way is dropped, and the new one starts from the opacity it had reached, so
    // turning back midway makes no jump.
    if (fadeTick_ != 0) {
        start_.remove_tick_callback(fadeTick_);
        fadeTick_ = 0;
    }
    const double target = visible ? 1.0 : 0.0;
    // Without motion, or with the content not on screen, the end value is set at once.
    if (design::ThemeRuntime::reducedMotion() || !start_.get_mapped()) {
        start_.set_opacity(target);
        return;
    }
    // 180 ms, easing out.
    const double from = start_.get_opacity();
    const gint64 began = g_get_monotonic_time();
    fadeTick_ =
        start_.add_tick_callback([this, from, target, began](const Glib::RefPtr<Gdk::FrameClock>&) {
            // At 90 ms t is 0.5 and the eased part 0.875, so a fade from 1 to 0 stands at 0.125.
            const double t = std::min(1.0, (g_get_monotonic_time() - began) / 180000.0);
            start_.set_opacity(from + (target - from) * (1 - std::pow(1 - t, 3)));
            if (t < 1)
                return true;
            fadeTick_ = 0;
            return false;
        });
}

void EditorPaneView::showStart() {
    // The layer stays a member when taken out of the pane, so it is packed again only when it has
    // no parent.
    if (startLayer_.get_parent() == nullptr) {
        pack_start(startLayer_, Gtk::PACK_EXPAND_WIDGET);
    }
}

// Shows the given note, or the start pane for none. The same note keeps its editor, with its
// cursor and unsaved text, and at most takes the keyboard. Any other note gets a new editor, and
// the old one is destroyed before the new one is made, so what it saves on its way out comes
// first.
void EditorPaneView::open(std::optional<std::int64_t> thoughtId, bool focus, bool title) {
    if (thoughtId == thoughtId_ && editor_) {
        if (focus) {
            focusEditor(title);
        }
        return;
    }
    // The keyboard was in the note that goes (Ctrl+W closed its tab): the note shown next takes
    // it, or the words typed next would reach no widget at all.
    bool hadKeyboard = false;
    if (editor_) {
        // Asked before the editor is removed, because a widget taken out of the window loses the
        // keyboard.
        hadKeyboard = design::keyboardWithin(*editor_);
        editorViewport_.remove();
        editor_.reset();  // the stand-in saves as it goes
    }
    focus = focus || hadKeyboard;
    thoughtId_ = thoughtId;
    if (!thoughtId) {
        if (editorDecor_.get_parent() == this) {
            remove(editorDecor_);
        }
        showStart();
        return;
    }
    if (startLayer_.get_parent() == this) {
        remove(startLayer_);
    }
    // The plain editor serves both when no factory was given and when the factory returns null.
    editor_ = factory_ ? factory_(*thoughtId) : makePlainNoteEditor(container_, *thoughtId);
    if (!editor_) {
        editor_ = makePlainNoteEditor(container_, *thoughtId);
    }
    if (auto* hosted = dynamic_cast<HostedEditor*>(editor_.get())) {
        hosted->setNavigationListener([this](std::int64_t id) {
            // Only the id changes, since the editor has already moved to the other note. A later
            // open() with that id then finds it showing and builds nothing.
            thoughtId_ = id;
            if (navigated_) {
                navigated_(id);
            }
        });
    }
    // These containers are nested once, by the first note, and then reused: decor, scroller,
    // viewport, editor. Later notes only swap the viewport's child.
    if (editorViewport_.get_parent() == nullptr) {
        // Scrolls sideways only; with no vertical scrolling here, the scroller takes its height
        // from the editor.
        editorScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        editorViewport_.set_shadow_type(Gtk::SHADOW_NONE);
        editorScroll_.add(editorViewport_);
    }
    editorViewport_.add(*editor_);
    if (editorScroll_.get_parent() == nullptr) {
        editorDecor_.add(editorScroll_);
    }
    if (editorDecor_.get_parent() != this) {
        pack_start(editorDecor_, Gtk::PACK_EXPAND_WIDGET);
    }
    // The cobweb level is read once as the note opens; nothing here listens for later changes.
    editorDecor_.noteLoaded(*thoughtId, festive::festiveRowMarks(
                                            container_.read(festive::festiveProvider), std::nullopt,
                                            container_.read(festive::cobwebLevelsProvider))
                                            .cobwebLevel(*thoughtId));
    editorDecor_.show();
    editorScroll_.show();
    editorViewport_.show();
    editor_->show_all();
    // Focus comes last, when the editor is inside the pane and shown; a widget outside a window
    // can't take the keyboard.
    if (focus) {
        focusEditor(title);
    }
}

// Needs an open editor, which open() makes sure of before calling.
void EditorPaneView::focusEditor(bool title) {
    // A note editor puts the keys in its text (a blank note's in its title); the first control
    // of another editor (a stand-in) takes them.
    auto* hosted = dynamic_cast<HostedEditor*>(editor_.get());
    // With title set, the title is tried first and the text next if that is refused; without it,
    // only the text. When neither takes the keys, or the editor is not a hosted one, GTK moves the
    // focus to the first control.
    if (hosted == nullptr || !((title && hosted->focusTitle()) || hosted->focusText())) {
        editor_->child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

}  // namespace kestrova::home
