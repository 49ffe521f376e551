// The sidebar's rows, a nested type of FolderSidebar kept out of its file: one entry of the tree
// and the empty room that stands in for a button not made yet. Included by folder_sidebar.cpp.
#pragma once

#include <gdkmm/screen.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_refract_line.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/widgets/folder_arrival_icon.h"
#include "features/home_screen/widgets/folder_sidebar.h"
#include "features/home_screen/widgets/note_drag.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

// Empty room the size of the measure button (none before it is made). A size group did this
// before, but GTK queues every member of a group again when one joins and measures all of them
// for each one's request: a tree of 200 folders laid the window out for longer with every slice
// of rows (the last slice's layout took 175 ms) and held the first download's list behind it.
class FolderSidebar::ButtonSpace : public Gtk::Box {
  public:
    explicit ButtonSpace(Gtk::Widget* const& measure) : measure_(measure) {}

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (measure_ != nullptr) {
            measure_->get_preferred_width(minimum, natural);
        }
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (measure_ != nullptr) {
            measure_->get_preferred_height(minimum, natural);
        }
    }
    // As a size group would: the plain sizes, whatever the other dimension.
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }

  private:
    Gtk::Widget* const& measure_;
};

// One entry of the tree: Home or a folder. It is its own drop target for dragged notes and folders.
//
// A folder row's buttons are a fifth of what the first screen builds, realizes and lays out, so
// it makes only those that can be used: the disclosure button of a folder without subfolders
// (never shown, never focusable) is empty space, and the settings button is made when the pointer
// first enters the row or the row takes the keyboard. The space stands in at the button's size:
// it asks the first folder row's own settings button, the measure, for its size.
class FolderSidebar::Row : public Gtk::ListBoxRow {
  public:
    static constexpr int kRowMarginY = 4;
    // A folder row is at least its arrival icon's box high, with the row's margins.
    static constexpr int kMinFolderRowHeight = FolderArrivalIcon::kBoxSize + 2 * kRowMarginY;

  private:
    static constexpr int kIndent = 16;
    static constexpr int kMaxIndentLevels = 6;
    static constexpr const char* kCompactClass = "kv-sidebar-compact";

    static void compact(Gtk::Widget& widget) {
        widget.get_style_context()->add_class(kCompactClass);
    }

    // The icon goes into the button as its only child. set_image wraps it in an alignment and a box
    // of their own: three widgets where one does, twice in every folder row, a fifth of what the
    // first screen realizes, measures and draws. The class is the one GtkButton gives an image-only
    // button.
    static void setIconChild(Gtk::Button& button, Gtk::Image& image, const char* icon) {
        image.set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        button.add(image);
        button.get_style_context()->add_class("image-button");
    }

  public:
    Row(FolderSidebar& owner, std::optional<std::int64_t> riverId, const std::string& name,
        design::Argb color, int depth, bool hasChildren, bool expanded, bool measure)
        : owner_(owner),
          riverId_(riverId),
          opensUnderADrag_(riverId && hasChildren && !expanded),
          box_(Gtk::ORIENTATION_HORIZONTAL, 6),
          label_(name) {
        set_name(riverId ? "desktop-sidebar-folder-" + std::to_string(*riverId)
                         : "desktop-sidebar-home");
        compact(*this);
        box_.set_margin_start(8 + kIndent * std::min(depth, kMaxIndentLevels));
        box_.set_margin_end(8);
        box_.set_margin_top(kRowMarginY);
        box_.set_margin_bottom(kRowMarginY);
        if (riverId) {
            if (hasChildren) {
                disclosure_ = std::make_unique<Gtk::Button>();
                setIconChild(*disclosure_, *Gtk::make_managed<Gtk::Image>(),
                             expanded ? "pan-down-symbolic" : "pan-end-symbolic");
                rowButton(*disclosure_);
                disclosure_->set_tooltip_text(expanded ? "Collapse folder" : "Expand folder");
                disclosure_->get_accessible()->set_name((expanded ? "Collapse " : "Expand ") +
                                                        name);
                disclosure_->signal_clicked().connect([this] {
                    if (owner_.actions_.toggle) {
                        owner_.actions_.toggle(*riverId_);
                    }
                });
                box_.pack_start(*disclosure_, Gtk::PACK_SHRINK);
            } else {
                disclosureSpace_ = std::make_unique<ButtonSpace>(owner_.measureButton_);
                box_.pack_start(*disclosureSpace_, Gtk::PACK_SHRINK);
            }
            arrival_ = std::make_unique<FolderArrivalIcon>(*riverId, color, owner_.arrivals_);
            box_.pack_start(*arrival_, Gtk::PACK_SHRINK);
        } else {
            icon_.set_from_icon_name("go-home-symbolic", Gtk::ICON_SIZE_MENU);
            box_.pack_start(icon_, Gtk::PACK_SHRINK);
        }
        label_.set_xalign(0);
        label_.set_ellipsize(Pango::ELLIPSIZE_END);
        box_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
        if (riverId) {
            if (measure) {
                makeSettings();
                owner_.measureButton_ = settings_.get();
                // A theme of other sizes: the spaces ask the button again.
                settings_->signal_style_updated().connect([this] { owner_.resizeSpaces(); });
            } else {
                settingsSpace_ = std::make_unique<ButtonSpace>(owner_.measureButton_);
                box_.pack_start(*settingsSpace_, Gtk::PACK_SHRINK);
            }
            // Shown while the pointer is over the row; the right click opens the same.
            handle_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
            handle_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
                makeSettings();
                settings_->set_opacity(1);
                return false;
            });
            handle_.signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
                if (e->detail != GDK_NOTIFY_INFERIOR && settings_) {
                    settings_->set_opacity(0);
                }
                return false;
            });
            // The keyboard on the row: Tab goes on to its settings button.
            property_is_focus().signal_changed().connect([this] {
                if (is_focus()) {
                    makeSettings();
                }
            });
        }
        handle_.set_visible_window(false);
        handle_.add(box_);
        add(handle_);
        // What is carried is read while it hovers, so only a drag the row takes lights it: not
        // notes that all live in this folder already, nor a folder into itself or its own
        // sub-folders.
        drag_dest_set(noteAndFolderDragTargets(), Gtk::DestDefaults(0), Gdk::ACTION_MOVE);
        signal_drag_motion().connect(sigc::mem_fun(*this, &Row::dragMotion), false);
        signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
            peeked_ = false;
            accepts_ = false;
            light(false);
            if (riverId_) {
                owner_.cancelHoverExpand(*riverId_);
            }
        });
        signal_drag_drop().connect(
            [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
                // Set first: the data may come within the ask, and the drop is done then.
                dropping_ = true;
                if (!askForCarried(*this, context, time)) {
                    dropping_ = false;
                    return false;
                }
                return true;
            },
            false);
        signal_drag_data_received().connect(sigc::mem_fun(*this, &Row::dataReceived));
        if (riverId) {
            // The row has no window of its own: its event box starts the drag.
            handle_.drag_source_set(folderDragTargets(), Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
            handle_.signal_drag_data_get().connect(
                [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint,
                       guint) { setFolderDragData(data, *riverId_); });
        }
        add_events(Gdk::BUTTON_PRESS_MASK);
        signal_button_press_event().connect(
            [this](GdkEventButton* event) {
                if (event->button == 3 && riverId_ && owner_.actions_.folderMenu) {
                    owner_.actions_.folderMenu(*riverId_, *this);
                    return true;
                }
                return false;
            },
            false);
        show_all();
    }

    std::optional<std::int64_t> riverId() const { return riverId_; }
    FolderArrivalIcon* arrivalIcon() { return arrival_.get(); }

    // The title settles in once more (notes just arrived): the spectral text sweeps over it for
    // 1400 ms, then the plain label is back.
    void settleTitle(std::int64_t serial) {
        if (design::ThemeRuntime::reducedMotion()) {
            return;
        }
        endSettle();
        const auto& theme = design::ThemeRuntime::instance().drawn();
        const auto body = theme.text[design::TextRole::bodyMedium].value_or(design::TextStyle{});
        const Gdk::RGBA fg = label_.get_style_context()->get_color(label_.get_state_flags());
        const auto channel = [](double v) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        const design::Argb color = 0xFF000000u | (channel(fg.get_red()) << 16) |
                                   (channel(fg.get_green()) << 8) | channel(fg.get_blue());
        design::TextSpec spec;
        spec.size = body.size;
        spec.maxWidth = label_.get_allocated_width();
        settle_ = std::make_unique<design::PrismTextSettle>(label_.get_text(), spec, color);
        settle_->set_halign(Gtk::ALIGN_START);
        settle_->set_valign(Gtk::ALIGN_CENTER);
        makeTitleOverlay();
        title_->add_overlay(*settle_);
        settle_->show();
        label_.set_opacity(0);
        settle_->setSettleKey(std::to_string(serial));
        settleEnd_ = Glib::signal_timeout().connect(
            [this] {
                endSettle();
                return false;
            },
            1400);
    }
    bool settlingTitle() const { return settle_ != nullptr; }

    ~Row() override { endSettle(); }

    void resizeSpaces() {
        for (ButtonSpace* space : {disclosureSpace_.get(), settingsSpace_.get()}) {
            if (space != nullptr) {
                space->queue_resize();
            }
        }
    }

  private:
    FolderSidebar& owner_;
    std::optional<std::int64_t> riverId_;
    bool opensUnderADrag_ = false;  // collapsed, with sub-folders
    bool peeked_ = false;           // the carried item was asked for since the drag came in
    bool accepts_ = false;
    bool dropping_ = false;
    bool lit_ = false;
    Gtk::EventBox handle_;
    Gtk::Box box_;
    std::unique_ptr<Gtk::Button> disclosure_;
    std::unique_ptr<ButtonSpace> disclosureSpace_;
    std::unique_ptr<FolderArrivalIcon> arrival_;
    std::unique_ptr<Gtk::Button> settings_;
    std::unique_ptr<ButtonSpace> settingsSpace_;
    Gtk::Image icon_;
    Gtk::Label label_;
    // Made for the first settle of the title; until then the label sits in the row's box.
    std::unique_ptr<Gtk::Overlay> title_;
    std::unique_ptr<design::PrismTextSettle> settle_;
    sigc::connection settleEnd_;

    static void rowButton(Gtk::Button& button) {
        button.set_relief(Gtk::RELIEF_NONE);
        button.get_style_context()->add_class("flat");
        button.get_style_context()->add_class("kv-disclosure");
        compact(button);
    }

    bool dragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        if (!peeked_) {
            accepts_ = false;
            peeked_ = true;  // first: the data may come within the ask
            if (!askForCarried(*this, context, time)) {
                peeked_ = false;
                return false;
            }
            return true;
        }
        answer(context, time);
        return true;
    }

    void dataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                      const Gtk::SelectionData& data, guint, guint time) {
        const auto ids = noteDragIds(data);
        const std::int64_t folder = folderDragId(data);
        const bool takes = owner_.takes(riverId_, ids, folder);
        if (dropping_) {
            dropping_ = false;
            peeked_ = false;
            light(false);
            const auto target = riverId_;
            if (target) {
                owner_.cancelHoverExpand(*target);
            }
            context->drag_finish(takes, false, time);
            if (!takes) {
                return;
            }
            // After this handler: the drop may rebuild the sidebar and this row with it.
            if (!ids.empty() && owner_.actions_.notesDropped) {
                auto drop = owner_.actions_.notesDropped;
                Glib::signal_idle().connect_once([drop, ids, target] { drop(ids, target); });
            } else if (folder > 0 && owner_.actions_.folderDropped) {
                auto drop = owner_.actions_.folderDropped;
                Glib::signal_idle().connect_once([drop, folder, target] { drop(folder, target); });
            }
            return;
        }
        if (!peeked_) {
            return;  // the drag left before its item came
        }
        accepts_ = takes;
        answer(context, time);
    }

    // Tells the drag whether the row takes it, lights the row while it does and starts the
    // wait that opens a collapsed folder under it.
    void answer(const Glib::RefPtr<Gdk::DragContext>& context, guint time) {
        context->drag_status(accepts_ ? Gdk::ACTION_MOVE : Gdk::DragAction(0), time);
        light(accepts_);
        if (accepts_ && opensUnderADrag_) {
            owner_.scheduleHoverExpand(*riverId_);
        }
    }

    void light(bool on) {
        if (on == lit_) {
            return;
        }
        lit_ = on;
        if (on) {
            drag_highlight();
        } else {
            drag_unhighlight();
        }
    }

    void makeSettings() {
        if (settings_) {
            return;
        }
        settings_ = std::make_unique<Gtk::Button>();
        setIconChild(*settings_, *Gtk::make_managed<Gtk::Image>(), "emblem-system-symbolic");
        rowButton(*settings_);
        settings_->set_tooltip_text("Folder settings");
        settings_->set_name("folder-settings-" + std::to_string(*riverId_));
        settings_->set_opacity(0);
        settings_->signal_clicked().connect([this] {
            if (owner_.actions_.folderMenu) {
                owner_.actions_.folderMenu(*riverId_, *settings_);
            }
        });
        // The last child, where its space was.
        Gtk::Allocation place;
        if (settingsSpace_ && settingsSpace_->get_allocated_width() > 1) {
            place = settingsSpace_->get_allocation();
        }
        settingsSpace_.reset();
        box_.pack_start(*settings_, Gtk::PACK_SHRINK);
        settings_->show_all();
        if (place.get_width() > 1) {
            // Placed at once where its space stood (it has the space's size, so the next layout
            // puts it there too): GTK orders Tab by where the children stand, and a button not yet
            // placed counts as standing first, so a Tab given before the next frame (the row took
            // the focus from the keyboard) went to it and skipped the disclosure.
            int minimum = 0, natural = 0;
            settings_->get_preferred_width(minimum, natural);
            settings_->get_preferred_height(minimum, natural);
            settings_->size_allocate(place);
        }
    }

    void makeTitleOverlay() {
        if (title_) {
            return;
        }
        // In the label's place: after the disclosure (or its space) and the icon.
        const auto children = box_.get_children();
        const auto at = std::find(children.begin(), children.end(), &label_) - children.begin();
        title_ = std::make_unique<Gtk::Overlay>();
        box_.remove(label_);
        title_->add(label_);
        box_.pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
        box_.reorder_child(*title_, static_cast<int>(at));
        title_->show();
    }

    void endSettle() {
        settleEnd_.disconnect();
        if (settle_) {
            static_cast<Gtk::Container&>(*title_).remove(*settle_);
            settle_.reset();
        }
        label_.set_opacity(1);
    }
};

}  // namespace kestrova::home
