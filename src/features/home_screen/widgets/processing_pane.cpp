/*
 * Shows one note's processing controls: toggles, status chips, a folder picker and a move button,
 * inside a turning coloured outline. Presses start the controller's tasks; the controller holds
 * the values and calls back into refresh(), which sets the toggles, chips and move button from
 * them. Folders come separately through setFolders(), and until a list is there the picker gives
 * way to a line of text and moving is off. The outline is drawn after the children, from the same
 * values and folders, and a tick callback repaints its edges while the pane is mapped.
 */
#include "features/home_screen/widgets/processing_pane.h"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "core/async/task.h"
#include "core/text/utf.h"
#include "design/theme/theme_css.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/logic/processing_outline.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::home {

namespace {

// The order is shared by the icons, the accents, the cases of the press handler and the active
// flags in refresh(); a new or moved entry has to change in all of them. The labels also form the
// buttons' widget names.
constexpr const char* kToggleLabels[] = {"Task", "Due", "Reminder", "Event", "Pin"};
constexpr double kActionSize = 72;

struct StatusChip {
    std::string text;
    bool schedule = false;  // a start or an end: drawn in the event colour
};

// The status chips from the pane's current values.
std::vector<StatusChip> statusChips(const notes::ProcessingValues& v, const DateTime& now) {
    std::vector<StatusChip> chips;
    // A done task shows when it was completed if that time is known and plain "Done" if not; any
    // other status reads "Open".
    if (v.isTask) {
        chips.push_back(
            {v.taskStatus == "done"
                 ? (v.taskCompletedAt ? relativeTimeLabel("Completed", *v.taskCompletedAt, now)
                                      : std::string("Done"))
                 : std::string("Open")});
    }
    if (v.dueDate) {
        chips.push_back({dueStatusLabel(*v.dueDate, now)});
    }
    if (v.reminderAt) {
        std::string text = relativeTimeLabel("Reminds", *v.reminderAt, now);
        if (v.reminderContext) {
            std::string context = *v.reminderContext;
            // Counted in UTF-16 units, cut on a character boundary.
            if (text::utf16Length(context) > 72) {
                context = text::utf16Substring(context, 0, 69);
                context.append("...");
            }
            text.append(": ").append(context);
        }
        chips.push_back({text});
    }
    if (v.startDate) {
        chips.push_back({"Starts " + weekdayTimeLabel(*v.startDate), true});
    }
    if (v.endDate) {
        chips.push_back({"Ends " + weekdayTimeLabel(*v.endDate), true});
    }
    return chips;
}

}  // namespace

ProcessingPaneView::ProcessingPaneView(db::Thought thought, notes::ProcessingPorts ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      controller_(
          std::make_unique<notes::ProcessingPaneController>(std::move(thought), std::move(ports))) {
    set_name(kName);
    set_border_width(14);
    set_size_request(420, 520);
    // Connected to run after the default handler, so the outline lies over the children instead of
    // under them.
    signal_draw().connect(sigc::mem_fun(*this, &ProcessingPaneView::drawOutline), true);
    // One round every 3.6 s while shown; standing still under reduced motion.
    signal_map().connect([this] {
        // The zero check keeps a second callback from being added. The animation setting is read
        // here at mapping, so turning it on while the pane is shown starts no frames until the
        // next map.
        if (outlineTick_ == 0 && Gtk::Settings::get_default()->property_gtk_enable_animations()) {
            outlineTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
                // Only the band along the edges turns: redrawing the whole pane each frame
                // redrew every button in it too. The band holds the rounded corners' stroke.
                const int w = get_allocated_width();
                const int h = get_allocated_height();
                // The wide stroke comes furthest in at the corners: its centre line has radius 18
                // around a point 18.8 px from both edges, so its inner side lies at 18.8 - 16.3 ×
                // 0.707, about 7.3 px. A wider stroke, deeper inset or larger radius in
                // drawOutline() may need a wider band.
                constexpr int kBand = 10;
                queue_draw_area(0, 0, w, kBand);
                queue_draw_area(0, h - kBand, w, kBand);
                queue_draw_area(0, 0, kBand, h);
                queue_draw_area(w - kBand, 0, kBand, h);
                return true;
            });
        }
    });
    signal_unmap().connect([this] {
        // Stops the frames while the pane is not on screen; the id goes back to zero so that the
        // next map can start them again.
        if (outlineTick_ != 0) {
            remove_tick_callback(outlineTick_);
            outlineTick_ = 0;
        }
    });
    const std::string headerText = notes::previewOrTitle(controller_->thought());
    title_.set_text(headerText);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_lines(3);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_visible(!headerText.empty());
    // Keeps show_all() below from bringing back a title hidden for being empty.
    title_.set_no_show_all(true);
    close_.set_image_from_icon_name("window-close-symbolic");
    close_.set_relief(Gtk::RELIEF_NONE);
    close_.set_tooltip_text("Close");
    close_.set_size_request(40, 40);
    close_.set_name("processing-close");
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_end(close_, Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);

    // Round labelled buttons, one 72 tile each, their rings filled while the note has what they
    // stand for; the row of five fits the pane's width.
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    const design::AppIcon icons[] = {design::AppIcon::task, design::AppIcon::due,
                                     design::AppIcon::reminder, design::AppIcon::calendar,
                                     design::AppIcon::pin};
    const design::Argb accents[] = {theme.semantic.taskColor, theme.semantic.overdueColor,
                                    theme.scheme.primary, theme.semantic.eventColor,
                                    theme.scheme.primary};
    toggleRow_.set_spacing(4);
    toggleRow_.set_halign(Gtk::ALIGN_CENTER);
    for (int i = 0; i < 5; ++i) {
        toggles_[i] = std::make_unique<design::AppContextualActionButton>(
            icons[i], kToggleLabels[i], accents[i], kActionSize);
        design::AppContextualActionButton& b = *toggles_[i];
        b.set_name(std::string("processing-") + kToggleLabels[i]);
        b.setTileWidth(kActionSize);
        b.setFillColor(design::withOpacity(theme.scheme.surfaceContainerHighest, 0.28));
        b.setOnPressed([this, i] {
            auto& c = *controller_;
            switch (i) {
                case 0:
                    spawn(c.toggleTask(), "processing task");
                    break;
                case 1:
                    spawn(c.toggleDue(), "processing due");
                    break;
                case 2:
                    spawn(c.editReminder(), "processing reminder");
                    break;
                case 3:
                    spawn(c.toggleEvent(), "processing event");
                    break;
                default:
                    // presentedAsSheet_ is read at the press, not when the button is built, so a
                    // value set after construction counts.
                    spawn(c.togglePin(presentedAsSheet_), "processing pin");
                    break;
            }
            // The controller shows the outcome (setChanged); a pin in a sheet may have closed
            // the pane by now.
        });
        toggleRow_.pack_start(b, Gtk::PACK_SHRINK);
    }
    pack_start(toggleRow_, Gtk::PACK_SHRINK);
    pack_start(chips_, Gtk::PACK_SHRINK);
    heading_.set_xalign(0);
    heading_.set_opacity(0.7);
    pack_start(heading_, Gtk::PACK_SHRINK);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(picker_);
    picker_.setScroller(&scroller_);
    scroller_.set_vexpand(true);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    foldersNote_.set_no_show_all(true);
    pack_start(foldersNote_, Gtk::PACK_SHRINK);
    moveContent_.set_halign(Gtk::ALIGN_CENTER);
    moveContent_.pack_start(spinner_, Gtk::PACK_SHRINK);
    moveContent_.pack_start(moveLabel_, Gtk::PACK_SHRINK);
    spinner_.set_no_show_all(true);
    move_.add(moveContent_);
    move_.set_name("processing-move");
    move_.signal_clicked().connect(
        [this] { spawn(controller_->moveThought(), "processing move"); });
    pack_start(move_, Gtk::PACK_SHRINK);
    controller_->setChanged([this] { refresh(); });
    // refresh() has to come after show_all(), which shows the move button's label whatever the
    // state; refresh() then decides between label and spinner.
    show_all();
    refresh();
}

ProcessingPaneView::~ProcessingPaneView() {
    // The callback captures this, so it is cleared before the members are destroyed and the
    // controller can no longer reach refresh() on a dying pane.
    controller_->setChanged({});
}

// No list and no failure means still loading. A failure wins even when a list is passed with it.
// The refresh afterwards matters for the move button, which depends on the list as well as on the
// controller.
void ProcessingPaneView::setFolders(std::optional<std::vector<db::River>> folders, bool failed) {
    folders_ = std::move(folders);
    foldersFailed_ = failed;
    fillFolders();
    refresh();
}

void ProcessingPaneView::fillFolders() {
    // An empty list still counts as listed: the picker is shown, not the loading text.
    const bool listed = folders_.has_value() && !foldersFailed_;
    scroller_.set_visible(listed);
    foldersNote_.set_visible(!listed);
    foldersNote_.set_text(foldersFailed_ ? "Unable to load folders" : "Loading folders…");
    // Without a usable list the picker is emptied, so it keeps no folders from an earlier one.
    picker_.setFolders(listed ? *folders_ : std::vector<db::River>{});
}

// Goes through the picker's own tap, so a choice made from code takes the picker's path and gives
// its result. It is refused while the folders are loading or have failed.
bool ProcessingPaneView::chooseDestination(std::optional<std::int64_t> riverId) {
    if (!folders_ || foldersFailed_) {
        return false;
    }
    return picker_.tap(riverId);
}

std::vector<std::string> ProcessingPaneView::chipTexts() const {
    std::vector<std::string> texts;
    for (const Gtk::Widget* child : chips_.get_children()) {
        // The unchecked cast holds because refresh() puts nothing but labels into chips_; another
        // kind of child there would break it.
        texts.push_back(static_cast<const Gtk::Label*>(child)->get_text());
    }
    return texts;
}

void ProcessingPaneView::styleScheduleChip(Gtk::Label& chip) {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    const PaneChipColors colors =
        paneChipColors(theme, paneAccentColor(theme, theme.semantic.eventColor));
    // One provider serves the start and end chips and is reloaded at every call, so the colours
    // follow the theme drawn at the last refresh. It is added to the chip's own style context,
    // which leaves the other chips alone although the selector names their shared class.
    if (!eventChipCss_) {
        eventChipCss_ = Gtk::CssProvider::create();
    }
    eventChipCss_->load_from_data(
        "label.processing-chip { background-color: " + design::cssColor(colors.fill) +
        "; border: 1px solid " + design::cssColor(colors.border) +
        "; color: " + design::cssColor(colors.text) +
        "; border-radius: 999px; padding: 2px 10px; font-weight: 600; }");
    chip.get_style_context()->add_provider(eventChipCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    chip.get_style_context()->add_class("processing-chip-schedule");
}

void ProcessingPaneView::refresh() {
    const notes::ProcessingValues& v = controller_->values();
    updating_ = true;
    // In the order of kToggleLabels. Either date alone lights Event, so a note with just an end
    // counts as one.
    const bool active[] = {v.isTask, v.dueDate.has_value(), v.reminderAt.has_value(),
                           v.startDate || v.endDate, v.isPinned};
    for (int i = 0; i < 5; ++i) {
        toggles_[i]->setSelected(active[i]);
    }
    toggles_[4]->setLabel(v.isPinned ? "Unpin" : "Pin");
    // get_children() returns a separate vector, so removing while looping does not upset the loop.
    // The chips are managed widgets and go away once removed, so no pointer to one may be kept
    // across a refresh.
    for (Gtk::Widget* child : chips_.get_children()) {
        chips_.remove(*child);
    }
    for (const StatusChip& status : statusChips(v, DateTime::now())) {
        auto* chip = Gtk::make_managed<Gtk::Label>(status.text);
        chip->set_ellipsize(Pango::ELLIPSIZE_END);
        chip->get_style_context()->add_class("processing-chip");
        if (status.schedule) {
            styleScheduleChip(*chip);
        }
        chips_.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    chips_.show_all();
    // The picker shows the chosen destination.
    picker_.setCurrent(v.selectedRiverId);
    // All three must hold: even when the controller would allow the move, the button stays
    // insensitive while folders load or after they failed.
    move_.set_sensitive(controller_->canMove() && folders_ && !foldersFailed_);
    // Spinner and label take turns inside the button, so exactly one of them is visible.
    spinner_.set_visible(v.isMoving);
    moveLabel_.set_visible(!v.isMoving);
    if (v.isMoving) {
        spinner_.start();
    }
    updating_ = false;
}

bool ProcessingPaneView::drawOutline(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    if (w <= 0 || h <= 0) {
        // Both exits return false, so that any further draw handlers still run.
        return false;
    }
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    const auto colors =
        paneOutlineColors(theme, controller_->thought(), controller_->values(), folders_);
    const double turn = paneOutlineTurn(
        g_get_monotonic_time(), !Gtk::Settings::get_default()->property_gtk_enable_animations());
    design::Gradient stops;
    // At least 1, so an empty colour list does not divide by zero; it then gives a single stop of
    // colour 0.
    const std::size_t n = std::max<std::size_t>(1, colors.size());
    // Runs one past the last colour and wraps round to the first, so the ring closes without a
    // seam: three colours give stops at 0, 1/3, 2/3 and 1, coloured 0, 1, 2 and 0.
    for (std::size_t i = 0; i <= colors.size(); ++i) {
        stops.push_back({static_cast<double>(i) / static_cast<double>(n),
                         colors.empty() ? 0 : colors[i % colors.size()]});
    }
    cr->save();
    // A soft edge under a crisp line, for the blurred stroke of the design. The edge's sweep has
    // its colours' opacity scaled, which is what painting its stroke with that opacity shows.
    for (const auto& [width, alpha] : {std::pair{3.4, 0.35}, std::pair{1.5, 1.0}}) {
        // Each pass scales a fresh copy; scaling stops itself would carry the first pass's 0.35
        // into the second. A colour of opacity 0.8 is drawn at 0.28 in the wide stroke and at 0.8
        // in the narrow one.
        design::Gradient faded = stops;
        for (design::GradientStop& s : faded) {
            s.color = design::withOpacity(s.color, design::opacityOf(s.color) * alpha);
        }
        // The inset of 0.8 leaves room for half the 1.5 line (0.75), so the crisp line stays whole
        // within the allocation.
        design::cairo::roundedRect(cr, 0.8, 0.8, w - 1.6, h - 1.6, 18);
        // Half the diagonal as radius makes the sweep reach the corners: about 334 px for a pane
        // of 420 by 520. The turn is a share of a full circle, so 0.25 rotates the colours by 90
        // degrees.
        cr->set_source(design::cairo::sweepGradient(w / 2, h / 2, std::hypot(w, h) / 2, faded, 0,
                                                    turn * 2 * M_PI));
        cr->set_line_width(width);
        cr->stroke();
    }
    cr->restore();
    return false;
}

}  // namespace kestrova::home
