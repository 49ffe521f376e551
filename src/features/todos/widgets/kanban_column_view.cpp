/*
 * Builds the widgets for a board column and its cards, and reports what the user does to the
 * screen object, which carries out the changes. A press on a card becomes either a tap that opens
 * the note or, when held still long enough, a drag whose text payload a column decodes on drop.
 * During a drag the card's own column shows a pin zone, while other columns light up as drop
 * targets. Press, movement and drag flags on the card decide between these paths, so their order
 * of change matters.
 */
#include "features/todos/widgets/kanban_column_view.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/image.h>
#include <gtkmm/progressbar.h>

#include <cmath>
#include <cstdio>

#include "design/widgets/cairo_effects.h"
#include "features/todos/widgets/board_styles.h"
#include "features/todos/widgets/todo_overview_screen.h"
#include "notes/logic/river_colors.h"

namespace kestrova::todos {

namespace {

// Shared by the drag source and the drop side, which must name the same target to match. The
// same-app flag keeps drags from other programs out.
const std::vector<Gtk::TargetEntry> kCardTargets = {
    Gtk::TargetEntry("application/x-kestrova-kanban-thought", Gtk::TARGET_SAME_APP)};

constexpr double kSweepSeconds = 0.9;

}  // namespace

// wasDone is the done state shown before this build; together with the item's present state it
// decides whether the completion sweep plays.
KanbanCardView::KanbanCardView(TodoOverviewScreen& screen, KanbanCardItem item, bool wasDone)
    : screen_(screen), item_(std::move(item)) {
    set_name("kanban-card-" + std::to_string(item_.thought.id));
    box_.get_style_context()->add_class("kanban-card");
    box_.set_border_width(0);
    // A card with a checklist gets no checkbox, because its done state follows from the checklist
    // items.
    if (!item_.hasChecklist) {
        // Copied into the callback, so the screen receives the card as it was when this view was
        // built. The new checkbox value is ignored.
        const auto current = item_;
        auto onChanged = [this, current](bool) { screen_.toggleTask(current); };
        if (auto factory = screen_.checkboxFactory()) {
            checkbox_ = factory(item_.isDone, onChanged);
        } else {
            auto check = std::make_unique<Gtk::CheckButton>();
            // Set before the signal is connected; otherwise showing a done card would itself
            // report a toggle.
            check->set_active(item_.isDone);
            check->signal_toggled().connect([onChanged] { onChanged(true); });
            checkbox_ = std::move(check);
        }
        checkbox_->set_name("kanban-check-" + std::to_string(item_.thought.id));
        top_.pack_start(*checkbox_, Gtk::PACK_SHRINK);
    }
    const std::string title = cardTitle(item_.thought);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // Wraps inside the column's width (the label still fills it) instead of widening the column.
    title_.set_max_width_chars(14);
    // The title is user text inside Pango markup, so characters such as & and < must be escaped or
    // the markup would fail to parse.
    title_.set_markup(item_.isDone ? "<s><b>" + Glib::Markup::escape_text(title) + "</b></s>"
                                   : "<b>" + Glib::Markup::escape_text(title) + "</b>");
    top_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    const bool pinned = item_.thought.pinnedAt.has_value();
    pin_.set_relief(Gtk::RELIEF_NONE);
    pin_.set_size_request(30, 30);
    pin_.set_image_from_icon_name(pinned ? "view-pin-symbolic" : "view-pin-symbolic");
    pin_.set_tooltip_text(pinned ? "Unpin" : "Pin");
    // Keeps the closing show_all from revealing the button; it appears while the pointer is over
    // the card.
    pin_.set_no_show_all(true);
    pin_.signal_clicked().connect([this] { screen_.togglePinned(item_); });
    top_.pack_end(pin_, Gtk::PACK_SHRINK);
    box_.pack_start(top_, Gtk::PACK_SHRINK);
    if (pinned) {
        auto* pill = Gtk::make_managed<Gtk::Label>("Pinned");
        pill->set_halign(Gtk::ALIGN_START);
        pill->get_style_context()->add_class("kanban-pill");
        box_.pack_start(*pill, Gtk::PACK_SHRINK);
    }
    if (item_.hasChecklist) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        // hasChecklist guarantees a total above zero. The cast avoids integer division: 3 of 4
        // gives 0.75 rather than 0.
        bar->set_fraction(static_cast<double>(item_.stats.done) / item_.stats.total);
        bar->set_size_request(-1, 6);
        auto* count = Gtk::make_managed<Gtk::Label>(std::to_string(item_.stats.done) + "/" +
                                                    std::to_string(item_.stats.total));
        count->set_xalign(0);
        box_.pack_start(*bar, Gtk::PACK_SHRINK);
        box_.pack_start(*count, Gtk::PACK_SHRINK);
    }
    if (item_.isDone) {
        box_.set_opacity(0.65);
    }
    overlay_.add(box_);
    sweep_.set_no_show_all(true);
    sweep_.signal_draw().connect(sigc::mem_fun(*this, &KanbanCardView::drawSweep));
    overlay_.add_overlay(sweep_);
    // The sweep layer covers the card, so it must let pointer events through to the controls
    // underneath.
    overlay_.set_overlay_pass_through(sweep_, true);
    add(overlay_);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
               Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        pin_.show();
        return false;
    });
    signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
        // An inferior crossing means the pointer went into a child window, such as the pin
        // button's. Hiding the button then would take it away just as the user reaches for it.
        if (e->detail != GDK_NOTIFY_INFERIOR) {
            pin_.hide();
        }
        return false;
    });
    signal_button_press_event().connect(sigc::mem_fun(*this, &KanbanCardView::onPress));
    signal_motion_notify_event().connect(sigc::mem_fun(*this, &KanbanCardView::onMotion));
    signal_button_release_event().connect(sigc::mem_fun(*this, &KanbanCardView::onRelease));

    // The card's payload travels with the drag, which a long press starts (a quick move is a
    // scroll or a slip, not a drag); its place stays, faded.
    signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
        dragging_ = true;
        set_opacity(0.32);
        // Held in a member because the drag icon has to outlive this handler.
        feedback_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        feedback_->get_style_context()->add_class("kanban-card");
        feedback_->set_size_request(-1, -1);
        auto* handle = Gtk::make_managed<Gtk::Image>();
        handle->set_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_MENU);
        feedback_->pack_start(*handle, false, false);
        const KanbanThoughtDragPayload payload = dragPayloadOf(item_.thought, item_.isDone);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<b>" + Glib::Markup::escape_text(payload.label) + "</b>");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(22);  // at most 260 wide with its icons
        label->set_xalign(0);
        feedback_->pack_start(*label, true, true);
        for (const auto& [on, icon] : {std::pair{payload.isPinned, "view-pin-symbolic"},
                                       std::pair{payload.isDone, "object-select-symbolic"}}) {
            if (on) {
                auto* image = Gtk::make_managed<Gtk::Image>();
                image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
                feedback_->pack_start(*image, false, false);
            }
        }
        feedback_->show_all();
        gtk_drag_set_icon_widget(context->gobj(), GTK_WIDGET(feedback_->gobj()), 12, 12);
        // Only the card's own column offers the pin zone, and it needs the pinned state to choose
        // between pinning and unpinning. The lookup may yield no column.
        if (auto* column = screen_.columnView(item_.thought.riverId)) {
            column->setDraggingOwnCard(true, item_.thought.pinnedAt.has_value());
        }
    });
    signal_drag_data_get().connect([this](const Glib::RefPtr<Gdk::DragContext>&,
                                          Gtk::SelectionData& data, guint, guint) {
        data.set(data.get_target(), encodeDragPayload(dragPayloadOf(item_.thought, item_.isDone)));
    });
    // Runs when the drag ends, whether it was dropped or cancelled. The card's own look and flag
    // are restored before the screen is told.
    signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
        set_opacity(1);
        dragging_ = false;
        screen_.cardDragEnded(dragPayloadOf(item_.thought, item_.isDone));
    });

    // A card that turned done while shown plays the completion sweep once.
    if (!wasDone && item_.isDone) {
        sweep_.show();
        // Frame time is in microseconds, so 0.9 seconds is 900000: a frame 450000 after the first
        // gives a progress of 0.5. The start is taken from the first frame, so a delay before
        // drawing does not cut the animation short. Returning false removes the callback.
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const std::int64_t now = clock->get_frame_time();
            if (sweepStart_ < 0) {
                sweepStart_ = now;
            }
            sweepProgress_ = std::min(1.0, (now - sweepStart_) / (kSweepSeconds * 1e6));
            sweep_.queue_draw();
            if (sweepProgress_ >= 1) {
                sweepStart_ = -1;
                sweep_.hide();
                return false;
            }
            return true;
        });
    }
    show_all();
}

bool KanbanCardView::onPress(GdkEventButton* event) {
    // The extra events GTK sends for double and triple clicks have other types and are ignored, so
    // they do not restart the press.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    pressed_ = true;
    movedEarly_ = false;
    pressX_ = event->x;
    pressY_ = event->y;
    // If the pointer stays nearly still until this fires, the press becomes a drag. Release and
    // early movement both cancel it.
    pressTimer_ = Timer::oneShot(kDragPressDelay, [this] {
        if (pressed_ && !movedEarly_) {
            beginDrag();
        }
    });
    return false;
}

bool KanbanCardView::onMotion(GdkEventMotion* event) {
    // Small jitter below the system's drag threshold is tolerated. Going past it while the timer
    // still runs rules out a drag and also the tap on release.
    if (pressed_ && !dragging_ && pressTimer_.isActive() &&
        drag_check_threshold(static_cast<int>(pressX_), static_cast<int>(pressY_),
                             static_cast<int>(event->x), static_cast<int>(event->y))) {
        pressTimer_.cancel();
        movedEarly_ = true;
    }
    return false;
}

bool KanbanCardView::onRelease(GdkEventButton* event) {
    if (event->button != 1) {
        return false;
    }
    pressTimer_.cancel();
    // Worked out before the flags are cleared. A press that became a drag is no tap, since
    // beginDrag has already reset pressed_.
    const bool tap = pressed_ && !dragging_ && !movedEarly_;
    pressed_ = false;
    movedEarly_ = false;
    if (tap) {
        screen_.openThoughtDrawer(item_.thought.id);
    }
    return false;
}

void KanbanCardView::beginDrag() {
    // No event of its own: the drag takes the pointer as it is now, still held down.
    pressed_ = false;
    auto targets = Gtk::TargetList::create(kCardTargets);
    // The C function is called directly because it accepts a null event along with explicit
    // coordinates. The drag starts from the press point with button 1, and its move action matches
    // what the columns accept.
    gtk_drag_begin_with_coordinates(GTK_WIDGET(gobj()), targets->gobj(), GDK_ACTION_MOVE, 1,
                                    nullptr, static_cast<int>(pressX_), static_cast<int>(pressY_));
}

bool KanbanCardView::drawSweep(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double p = sweepProgress_;
    // Cubic ease-out makes the glow fade quickly at first. Strength starts at 0.45; at p = 0.5 the
    // ease is 0.875, leaving 0.125 * 0.45, about 0.056. At p = 1 it is zero and nothing is drawn.
    const double easeOut = 1 - std::pow(1 - p, 3);
    const double strength = std::clamp((1 - easeOut) * 0.45, 0.0, 1.0);
    if (strength <= 0) {
        return true;
    }
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const design::Argb accent = 0xFF4CAF50;
    const auto alpha = [&](double a) {
        // Puts the opacity in the top byte over the accent's RGB: 0.45 becomes 115, or 0x73.
        return (static_cast<design::Argb>(std::lround(a * 255)) << 24) | (accent & 0xFFFFFF);
    };
    design::cairo::setColor(cr, alpha(0.08));
    design::cairo::roundedRect(cr, 0, 0, w, h, 12);
    cr->fill();
    // The glow is strongest in the middle of the gradient and clear towards both ends, and the
    // last argument of sweepGradient grows from 0 to a full turn as p goes from 0 to 1.
    const design::Gradient stops = {{0.2, alpha(0)}, {0.5, alpha(strength)}, {0.8, alpha(0)}};
    cr->set_source(
        design::cairo::sweepGradient(w / 2, h / 2, std::hypot(w, h), stops, 0, p * 2 * M_PI));
    cr->set_line_width(2);
    design::cairo::roundedRect(cr, 1.5, 1.5, w - 3, h - 3, 12);
    cr->stroke();
    return true;
}

// previousDone holds the done states from before this derivation and justCompleted those cards
// that stay active although done. Both are read during construction and not kept.
KanbanColumnView::KanbanColumnView(TodoOverviewScreen& screen, const KanbanColumn& column,
                                   const std::set<std::int64_t>& justCompleted,
                                   const std::map<std::int64_t, bool>& previousDone)
    : design::MaxWidthBox(280, 0), screen_(screen), column_(column) {
    set_name("kanban-column-" +
             (column_.riverId ? std::to_string(*column_.riverId) : std::string("none")));
    set_size_request(280, -1);
    set_hexpand(false);
    installBoardStyles();
    panel_.get_style_context()->add_class("kanban-column");
    panel_.set_border_width(12);
    if (column_.finished) {
        set_opacity(0.55);
    }
    const ColumnSplit split = splitColumn(column_, justCompleted);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_markup("<b>" + Glib::Markup::escape_text(columnDisplayName(column_)) + "</b>");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(14);
    auto* dot = Gtk::make_managed<Gtk::Label>();
    if (column_.river) {
        const design::Argb c =
            home::riverDisplayColor(column_.river->id, column_.river->colorValue);
        // Room for "#", six digits and the terminator. The mask drops the alpha byte, so
        // 0xFF4CAF50 becomes "#4CAF50" and cannot overflow the buffer.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
        dot->set_markup(std::string("<span foreground=\"") + hex + "\">●</span>");
    } else {
        dot->set_text("●");
        dot->get_style_context()->add_class("dim-label");
    }
    head->pack_start(*dot, Gtk::PACK_SHRINK);
    head->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    // Counts the whole column, including finished cards that are folded away.
    head->pack_end(*Gtk::make_managed<Gtk::Label>(std::to_string(column_.cards.size())),
                   Gtk::PACK_SHRINK);
    header_.add(*head);
    header_.set_relief(Gtk::RELIEF_NONE);
    header_.get_style_context()->add_class("kanban-column-header");
    header_.signal_clicked().connect([this] { screen_.columnMenu(column_.river); });
    panel_.pack_start(header_, Gtk::PACK_SHRINK);
    panel_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    // An id without history reports its present state, so a card that is already done when first
    // shown does not play the sweep. One recorded as open and now done does.
    const auto wasDone = [&](std::int64_t id, bool done) {
        const auto it = previousDone.find(id);
        return it == previousDone.end() ? done : it->second;
    };
    for (const KanbanCardItem& card : split.active) {
        // cards_ owns the views, while the boxes merely display them. Active and finished cards
        // share this vector, which lets card() find both.
        cards_.push_back(
            std::make_unique<KanbanCardView>(screen_, card, wasDone(card.thought.id, card.isDone)));
        listArea_.pack_start(*cards_.back(), Gtk::PACK_SHRINK);
        active_.push_back(card.thought.id);
    }
    newNote_.set_image_from_icon_name("list-add-symbolic");
    newNote_.set_tooltip_text("New note");
    newNote_.set_relief(Gtk::RELIEF_NONE);
    newNote_.set_halign(Gtk::ALIGN_START);
    newNote_.get_style_context()->add_class("kanban-new-note");
    newNote_.signal_clicked().connect([this] { screen_.newNote(column_.river); });
    listArea_.pack_start(newNote_, Gtk::PACK_SHRINK);
    if (!split.finished.empty()) {
        toggleFinished_.set_label("Show finished Tasks & Projects");
        toggleFinished_.set_relief(Gtk::RELIEF_NONE);
        toggleFinished_.signal_clicked().connect([this] {
            showFinished_ = !showFinished_;
            toggleFinished_.set_label(showFinished_ ? "Hide finished Tasks & Projects"
                                                    : "Show finished Tasks & Projects");
            finishedBox_.set_visible(showFinished_);
        });
        listArea_.pack_start(toggleFinished_, Gtk::PACK_SHRINK);
        for (const KanbanCardItem& card : split.finished) {
            // Passing true keeps the sweep from playing on cards in the folded section.
            cards_.push_back(std::make_unique<KanbanCardView>(screen_, card, true));
            finishedBox_.pack_start(*cards_.back(), Gtk::PACK_SHRINK);
            finished_.push_back(card.thought.id);
        }
        // Keeps the section folded through the show_all below. The cards inside have already shown
        // themselves in their constructor, so making the box visible is enough to reveal them.
        finishedBox_.set_no_show_all(true);
        listArea_.pack_start(finishedBox_, Gtk::PACK_SHRINK);
    }
    listArea_.set_margin_start(10);
    listArea_.set_margin_end(10);
    listArea_.set_margin_top(4);
    panel_.pack_start(listArea_, Gtk::PACK_EXPAND_WIDGET);
    frame_.add(panel_);
    // Both hints float over the column, hidden until a drag needs them, and let events through so
    // they do not get in the way of what lies below.
    for (Gtk::Label* label : {&dropPill_, &pinZone_}) {
        label->set_no_show_all(true);
        label->set_valign(Gtk::ALIGN_START);
        label->set_margin_start(10);
        label->set_margin_end(10);
        label->set_margin_top(8);
        frame_.add_overlay(*label);
        frame_.set_overlay_pass_through(*label, true);
    }
    dropPill_.get_style_context()->add_class("kanban-drop-pill");
    pinZone_.get_style_context()->add_class("kanban-pin-zone");
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);

    // With all defaults on, GTK accepts matching drags, requests the data on drop and finishes the
    // drag itself. The motion handler can therefore return false and just update the hints.
    drag_dest_set(kCardTargets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, int, int y, guint) {
            int lx = 0, ly = 0;
            // The pointer's height arrives relative to the column, but the pin line is measured
            // from the top of the list area, below the header.
            translate_coordinates(listArea_, 0, y, lx, ly);
            if (draggingOwn_) {
                updatePinFlags(ly);
            } else {
                setDropHot(true);
            }
            return false;
        },
        false);
    signal_drag_leave().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, guint) { setDropHot(false); });
    signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                               const Gtk::SelectionData& data, guint, guint) {
        setDropHot(false);
        // Text that does not decode to a card payload is ignored. Folders are not compared here,
        // so the screen also receives a drop of the column's own card.
        if (const auto payload = decodeDragPayload(data.get_data_as_string())) {
            screen_.dropOnColumn(*payload, column_.river);
        }
    });
    show_all();
}

KanbanCardView* KanbanColumnView::card(std::int64_t thoughtId) {
    for (auto& c : cards_) {
        if (c->item().thought.id == thoughtId) {
            return c.get();
        }
    }
    return nullptr;
}

std::vector<std::int64_t> KanbanColumnView::activeIds() const {
    return active_;
}

std::vector<std::int64_t> KanbanColumnView::finishedIds() const {
    return finished_;
}

void KanbanColumnView::updatePinFlags(double yInListArea) {
    // When the area has no height there is no answer, and the previous flags stay in force.
    if (const auto flags = pinZoneFlags(yInListArea, listArea_.get_allocated_height())) {
        flags_ = *flags;
    }
    // A pinned card reacts below the line and an unpinned one above it, so the same pointer
    // position can be hot for one and not for the other.
    const bool hot = draggedPinned_ ? flags_.unpinHot : flags_.pinHot;
    pinZone_.set_text(hot ? (draggedPinned_ ? "Unpin thought?" : "Pin thought?") : "📌");
}

void KanbanColumnView::setDraggingOwnCard(bool dragging, bool pinned) {
    draggingOwn_ = dragging;
    draggedPinned_ = pinned;
    flags_ = {};
    // The zone is sized from the column's height at this moment and is not resized as the drag
    // goes on.
    pinZone_.set_size_request(-1, static_cast<int>(pinZoneHeight(get_allocated_height())));
    pinZone_.set_visible(dragging);
    // The far negative position is clamped to the top of the list, which gives the flags and the
    // hint text a defined start until motion events bring the real position.
    updatePinFlags(-1e9);
    if (!dragging) {
        pinZone_.hide();
    }
}

void KanbanColumnView::setDropHot(bool hot) {
    // Motion events repeat throughout a drag, and both leave and drop clear the state, so
    // unchanged calls return before touching the style.
    if (hot == dropHot_) {
        return;
    }
    dropHot_ = hot;
    dropPill_.set_visible(hot);
    auto style = panel_.get_style_context();
    if (hot) {
        style->add_class("kanban-drop-hot");
    } else {
        style->remove_class("kanban-drop-hot");
    }
}

}  // namespace kestrova::todos
