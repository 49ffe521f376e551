#include "features/home_screen/widgets/folder_sidebar.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_refract_line.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/widgets/folder_arrival_icon.h"
#include "features/home_screen/widgets/note_drag.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

namespace {

constexpr int kIndent = 16;
constexpr int kMaxIndentLevels = 6;
constexpr std::size_t kRowsAtOnce = 30;  // about a screenful of folder rows
// How long one idle step of the rows after the first screenful may take: a row is made,
// realized and mapped in about half a millisecond, and what waits on the main loop meanwhile (the
// next slice of a list's read after a first download) waits for the whole step.
constexpr std::chrono::microseconds kRowStepBudget{4000};
constexpr int kRowMarginY = 4;
// A folder row is at least its arrival icon's box high, with the row's margins.
constexpr int kMinFolderRowHeight = FolderArrivalIcon::kBoxSize + 2 * kRowMarginY;
// Less than the sidebar shows above and below the tree at the least: its header, the search
// field, "Recent notes", the "Folders" header and Settings with their spacing take 240 px, and
// 320 px with the "AI chat" entry.
constexpr int kAroundTreeAtLeast = 200;

constexpr const char* kCompactClass = "kv-sidebar-compact";

// Compact rows: the disclosure button and the row take only the room their content needs. The
// rules are the screen's, above the application's own (as a widget's own provider would be): GTK
// shares computed styles only between widgets without a provider of their own, and the sidebar
// had three of those for every folder row.
void installCompactRows() {
    static Glib::RefPtr<Gtk::CssProvider> provider;  // one per process, like the screen it styles
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "row.kv-sidebar-compact { padding: 0; min-height: 0; }\n"
        "button.kv-disclosure.kv-sidebar-compact { min-height: 20px; min-width: 20px; "
        "padding: 0; margin: 0; }\n");
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
}

void compact(Gtk::Widget& widget) {
    widget.get_style_context()->add_class(kCompactClass);
}

// The icon goes into the button as its only child. set_image wraps it in an alignment and a box
// of their own: three widgets where one does, twice in every folder row, a fifth of what the
// first screen realizes, measures and draws. The class is the one GtkButton gives an image-only
// button.
void setIconChild(Gtk::Button& button, Gtk::Image& image, const char* icon) {
    image.set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    button.add(image);
    button.get_style_context()->add_class("image-button");
}

Gtk::Button& iconButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
    button.set_tooltip_text(tooltip);
    return button;
}

}  // namespace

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

// One entry of the tree: Home or a folder. It is its own drop target for dragged notes.
//
// A folder row's buttons are a fifth of what the first screen builds, realizes and lays out, so
// it makes only those that can be used: the disclosure button of a folder without subfolders
// (never shown, never focusable) is empty space, and the settings button is made when the pointer
// first enters the row or the row takes the keyboard. The space stands in at the button's size:
// it asks the first folder row's own settings button, the measure, for its size.
class FolderSidebar::Row : public Gtk::ListBoxRow {
  public:
    Row(FolderSidebar& owner, std::optional<std::int64_t> riverId, const std::string& name,
        design::Argb color, int depth, bool hasChildren, bool expanded, bool measure)
        : owner_(owner), riverId_(riverId), box_(Gtk::ORIENTATION_HORIZONTAL, 6), label_(name) {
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
        drag_dest_set(noteAndFolderDragTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
        signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                                   const Gtk::SelectionData& data, guint, guint) {
            // After this handler: the drop may rebuild the sidebar and this row with it.
            auto target = riverId_;
            if (target) {
                owner_.cancelHoverExpand(*target);
            }
            const auto ids = noteDragIds(data);
            if (!ids.empty() && owner_.actions_.notesDropped) {
                auto drop = owner_.actions_.notesDropped;
                Glib::signal_idle().connect_once([drop, ids, target] { drop(ids, target); });
            }
            const std::int64_t folder = folderDragId(data);
            if (folder > 0 && folder != target && owner_.actions_.folderDropped) {
                auto drop = owner_.actions_.folderDropped;
                Glib::signal_idle().connect_once([drop, folder, target] { drop(folder, target); });
            }
        });
        if (riverId && hasChildren && !expanded) {
            // Emitted only while the row takes what is dragged (GTK answers the drag itself).
            signal_drag_motion().connect(
                [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
                    owner_.scheduleHoverExpand(*riverId_);
                    return false;
                },
                false);
            signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
                owner_.cancelHoverExpand(*riverId_);
            });
        }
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

FolderSidebar::FolderSidebar(FolderSidebarActions actions, std::string newNoteTooltip,
                             std::string searchShortcut)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), actions_(std::move(actions)) {
    installCompactRows();
    set_name(kName);
    set_size_request(kWidth, -1);
    set_margin_top(20);
    appName_.set_markup("<b>Kestrova</b>");
    appName_.set_xalign(0);
    header_.set_margin_start(16);
    header_.set_margin_end(8);
    header_.pack_start(appName_, Gtk::PACK_EXPAND_WIDGET);
    iconButton(compose_, "document-new-symbolic", newNoteTooltip);
    compose_.set_name("desktop-sidebar-compose");
    compose_.signal_clicked().connect([this] {
        if (actions_.newNote) {
            actions_.newNote();
        }
    });
    header_.pack_start(compose_, Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);

    auto* searchBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* searchIcon = Gtk::make_managed<Gtk::Image>();
    searchIcon->set_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_MENU);
    auto* searchText = Gtk::make_managed<Gtk::Label>("Search");
    searchText->set_xalign(0);
    auto* shortcut = Gtk::make_managed<Gtk::Label>(searchShortcut);
    shortcut->get_style_context()->add_class("dim-label");
    searchBox->pack_start(*searchIcon, Gtk::PACK_SHRINK);
    searchBox->pack_start(*searchText, Gtk::PACK_EXPAND_WIDGET);
    searchBox->pack_start(*shortcut, Gtk::PACK_SHRINK);
    search_.add(*searchBox);
    search_.set_name("desktop-sidebar-search");
    search_.set_margin_start(10);
    search_.set_margin_end(10);
    search_.signal_clicked().connect([this] {
        if (actions_.search) {
            actions_.search();
        }
    });
    pack_start(search_, Gtk::PACK_SHRINK);

    auto* recentBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* recentIcon = Gtk::make_managed<Gtk::Image>();
    recentIcon->set_from_icon_name("document-open-recent-symbolic", Gtk::ICON_SIZE_MENU);
    recentBox->pack_start(*recentIcon, Gtk::PACK_SHRINK);
    recentBox->pack_start(*Gtk::make_managed<Gtk::Label>("Recent notes"), Gtk::PACK_SHRINK);
    recent_.add(*recentBox);
    recent_.set_name("desktop-sidebar-recent-notes");
    recent_.set_relief(Gtk::RELIEF_NONE);
    recent_.get_style_context()->add_class("flat");
    recent_.set_margin_start(8);
    recent_.set_margin_end(8);
    recent_.signal_clicked().connect([this] {
        if (actions_.recentNotes) {
            actions_.recentNotes();
        }
    });
    pack_start(recent_, Gtk::PACK_SHRINK);

    if (actions_.starMapIcon && actions_.starMap) {
        auto* starBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        // The size of the menu icons beside it.
        Gtk::Widget* icon = Gtk::manage(actions_.starMapIcon(16).release());
        icon->set_valign(Gtk::ALIGN_CENTER);
        starBox->pack_start(*icon, Gtk::PACK_SHRINK);
        starBox->pack_start(*Gtk::make_managed<Gtk::Label>("Star map"), Gtk::PACK_SHRINK);
        starMap_.add(*starBox);
        starMap_.set_name("desktop-sidebar-star-map");
        starMap_.set_relief(Gtk::RELIEF_NONE);
        starMap_.get_style_context()->add_class("flat");
        starMap_.set_margin_start(8);
        starMap_.set_margin_end(8);
        starBox->show_all();
        starMap_.signal_clicked().connect([this, icon] { actions_.starMap(*icon); });
        pack_start(starMap_, Gtk::PACK_SHRINK);
    }
    starMap_.set_no_show_all(true);
    // The views the Labs switches add, between the star map and the chat.
    for (auto [button, icon, label, id, action] :
         std::initializer_list<std::tuple<Gtk::Button*, const char*, const char*, const char*,
                                          std::function<void()>*>>{
             {&tasks_, "checkbox-checked-symbolic", "Tasks", "desktop-sidebar-tasks",
              &actions_.tasks},
             {&calendar_, "x-office-calendar-symbolic", "Calendar", "desktop-sidebar-calendar",
              &actions_.calendar},
         }) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        box->pack_start(*image, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
        button->add(*box);
        button->set_name(id);
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("flat");
        button->set_margin_start(8);
        button->set_margin_end(8);
        box->show_all();
        button->set_no_show_all(true);
        button->signal_clicked().connect([action = action] {
            if (*action) {
                (*action)();
            }
        });
        pack_start(*button, Gtk::PACK_SHRINK);
    }

    auto* aiBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* aiIcon = Gtk::make_managed<Gtk::Image>();
    aiIcon->set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_MENU);
    aiBox->pack_start(*aiIcon, Gtk::PACK_SHRINK);
    aiBox->pack_start(aiChatLabel_, Gtk::PACK_SHRINK);
    aiChat_.add(*aiBox);
    aiChat_.set_name("desktop-sidebar-ai");
    aiChat_.set_relief(Gtk::RELIEF_NONE);
    aiChat_.get_style_context()->add_class("flat");
    aiChat_.set_margin_start(8);
    aiChat_.set_margin_end(8);
    aiChat_.set_no_show_all(true);
    aiBox->show_all();
    aiChat_.signal_clicked().connect([this] {
        if (actions_.aiChat) {
            actions_.aiChat();
        }
    });
    pack_start(aiChat_, Gtk::PACK_SHRINK);

    foldersLabel_.set_markup("<small><b>Folders</b></small>");
    foldersLabel_.set_xalign(0);
    foldersLabel_.get_style_context()->add_class("dim-label");
    foldersHeader_.set_margin_start(16);
    foldersHeader_.set_margin_end(8);
    foldersHeader_.set_margin_top(8);
    foldersHeader_.pack_start(foldersLabel_, Gtk::PACK_EXPAND_WIDGET);
    iconButton(newFolder_, "folder-new-symbolic", "New folder");
    newFolder_.set_name("desktop-sidebar-new-folder");
    newFolder_.signal_clicked().connect([this] {
        if (actions_.newFolder) {
            actions_.newFolder();
        }
    });
    foldersHeader_.pack_start(newFolder_, Gtk::PACK_SHRINK);

    list_.set_selection_mode(Gtk::SELECTION_SINGLE);
    list_.set_activate_on_single_click(true);
    list_.get_style_context()->add_class("kv-sidebar-list");
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        if (auto* r = dynamic_cast<Row*>(row); r != nullptr && actions_.select) {
            actions_.select(r->riverId());
        }
    });
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_NONE);
    scroller_.add(list_);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(foldersHeader_, Gtk::PACK_SHRINK);
    column->pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* settingsBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* settingsIcon = Gtk::make_managed<Gtk::Image>();
    settingsIcon->set_from_icon_name("emblem-system-symbolic", Gtk::ICON_SIZE_MENU);
    settingsBox->pack_start(*settingsIcon, Gtk::PACK_SHRINK);
    settingsBox->pack_start(*Gtk::make_managed<Gtk::Label>("Settings"), Gtk::PACK_SHRINK);
    settings_.add(*settingsBox);
    settings_.set_name("desktop-sidebar-settings");
    settings_.set_relief(Gtk::RELIEF_NONE);
    settings_.get_style_context()->add_class("flat");
    settings_.set_margin_start(8);
    settings_.set_margin_end(8);
    settings_.set_margin_bottom(10);
    settings_.signal_clicked().connect([this] {
        if (actions_.settings) {
            actions_.settings();
        }
    });
    pack_start(settings_, Gtk::PACK_SHRINK);
    show_all();
}

FolderSidebar::~FolderSidebar() {
    pendingIdle_.disconnect();
    hoverExpand_.cancel();
    clearRows();
}

void FolderSidebar::clearRows() {
    // Rows are owned here; the list only shows them.
    for (auto& row : rows_) {
        list_.remove(*row);
    }
    measureButton_ = nullptr;
    rows_.clear();
    measureMade_ = false;
}

void FolderSidebar::resizeSpaces() {
    for (auto& row : rows_) {
        row->resizeSpaces();
    }
}

void FolderSidebar::addRow(std::unique_ptr<Row> row) {
    list_.append(*row);
    rows_.push_back(std::move(row));
}

void FolderSidebar::setFolders(const std::vector<db::River>& folders,
                               const std::set<std::int64_t>& expanded,
                               std::optional<std::int64_t> selected) {
    // The home refreshes on every change of its notes; the tree only when its inputs change.
    if (shownFolders_ && *shownFolders_ == folders && shownExpanded_ == expanded &&
        shownSelected_ == selected) {
        return;
    }
    shownFolders_ = folders;
    shownExpanded_ = expanded;
    shownSelected_ = selected;
    clearRows();
    std::map<std::int64_t, std::vector<const db::River*>> children;
    std::set<std::int64_t> known;
    for (const db::River& r : folders) {
        known.insert(r.id);
    }
    for (const db::River& r : folders) {
        // A folder whose parent is gone is shown at the top level rather than lost.
        const std::int64_t parent =
            r.parentRiverId && known.contains(*r.parentRiverId) ? *r.parentRiverId : 0;
        children[parent].push_back(&r);
    }
    for (auto& [parent, list] : children) {
        std::sort(list.begin(), list.end(), [](const db::River* a, const db::River* b) {
            const auto lower = [](std::string s) {
                for (char& c : s) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                return s;
            };
            const std::string la = lower(a->name);
            const std::string lb = lower(b->name);
            return la != lb ? la < lb : a->id < b->id;
        });
    }
    std::vector<RowSpec> specs;
    specs.push_back({std::nullopt, "Home", 0, 0, false, false});
    std::set<std::int64_t> shown;
    std::function<void(std::int64_t, int)> walk = [&](std::int64_t parent, int depth) {
        const auto it = children.find(parent);
        if (it == children.end()) {
            return;
        }
        for (const db::River* r : it->second) {
            if (!shown.insert(r->id).second) {
                continue;  // a loop in the parent links
            }
            const bool open = expanded.contains(r->id);
            specs.push_back({r->id, r->name, riverDisplayColor(r->id, r->colorValue), depth,
                             children.contains(r->id), open});
            if (open) {
                walk(r->id, depth + 1);
            }
        }
    };
    walk(0, 0);
    pendingIdle_.disconnect();
    pending_ = std::move(specs);
    pendingAt_ = 0;
    // A screenful now (and the selected row, wherever it is); the rest once the frame is drawn,
    // so a tree of hundreds of folders does not hold up the window.
    std::size_t first = std::min(pending_.size(), rowsShown());
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].riverId == selected) {
            first = std::max(first, i + 1);
        }
    }
    makeRows(first);
    // Only a folder is the list's selection; Home wears its own look (setHomeSelected).
    if (Gtk::Widget* row = selected ? rowFor(selected) : nullptr) {
        list_.select_row(*static_cast<Gtk::ListBoxRow*>(row));
    } else {
        list_.unselect_all();
    }
    applyHomeLook();
    if (pendingRows() > 0) {
        pendingIdle_ = Glib::signal_idle().connect(
            [this] {
                const auto until = std::chrono::steady_clock::now() + kRowStepBudget;
                std::size_t made = 0;
                // Laid out once per frame whatever the steps: shorter steps cost no layouts more.
                do {
                    makeRows(1);
                } while (++made < kRowsAtOnce && pendingRows() > 0 &&
                         std::chrono::steady_clock::now() < until);
                return pendingRows() > 0;
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

std::size_t FolderSidebar::rowsShown() {
    if (!get_visible()) {
        return 0;  // a layout without the sidebar: its rows follow right after the frame
    }
    // Before the first allocation the window's height, less the least the sidebar shows around
    // the tree, stands in for the tree's: an underestimate of what surrounds it (measuring those
    // entries first cost what the rows it spared did), so no row that shows is left out.
    int height = scroller_.get_allocated_height();
    if (height <= 1) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            int width = 0;
            window->get_size(width, height);
            height = std::max(0, height - kAroundTreeAtLeast);
        } else {
            return kRowsAtOnce;
        }
    }
    // Home's row is lower than a folder's, and the last row may show in part.
    return std::min(kRowsAtOnce, static_cast<std::size_t>(height / kMinFolderRowHeight) + 2);
}

void FolderSidebar::makeRows(std::size_t count) {
    for (std::size_t made = 0; made < count && pendingAt_ < pending_.size(); ++made) {
        const RowSpec& r = pending_[pendingAt_++];
        // The first folder row carries the settings button the other rows' spaces measure by.
        const bool measure = r.riverId && !measureMade_;
        measureMade_ = measureMade_ || measure;
        addRow(std::make_unique<Row>(*this, r.riverId, r.name, r.color, r.depth, r.hasChildren,
                                     r.expanded, measure));
    }
}

void FolderSidebar::scheduleHoverExpand(std::int64_t riverId) {
    constexpr unsigned kHoverExpandMs = 700;
    if (hoverExpand_.isActive() && hoverExpandId_ == riverId) {
        return;  // the delay is not restarted by every move
    }
    hoverExpand_.cancel();
    hoverExpandId_ = riverId;
    hoverExpand_.start(timers_->oneShot(std::chrono::milliseconds(kHoverExpandMs), [this] {
        hoverExpand_.clear();
        const auto folder = std::exchange(hoverExpandId_, std::nullopt);
        // Opened meanwhile (a click on its disclosure): nothing to do.
        if (folder && !shownExpanded_.contains(*folder) && actions_.toggle) {
            actions_.toggle(*folder);
        }
    }));
}

void FolderSidebar::cancelHoverExpand(std::int64_t riverId) {
    if (hoverExpandId_ == riverId) {
        hoverExpand_.cancel();
        hoverExpandId_.reset();
    }
}

void FolderSidebar::setViews(bool tasks, bool calendar) {
    tasks_.set_visible(tasks && actions_.tasks);
    calendar_.set_visible(calendar && actions_.calendar);
}

void FolderSidebar::setStarMap(bool shown) {
    starMap_.set_visible(shown && actions_.starMap);
}

void FolderSidebar::setAiChat(bool shown, bool open) {
    aiChat_.set_visible(shown && actions_.aiChat);
    aiChatLabel_.set_text(open ? "Hide AI chat" : "AI chat");
    // Marked like a selected entry while the column is open.
    if (open) {
        aiChat_.set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
    } else {
        aiChat_.unset_state_flags(Gtk::STATE_FLAG_CHECKED);
    }
}

void FolderSidebar::setHomeSelected(bool selected) {
    if (selected != homeSelected_) {
        homeSelected_ = selected;
        applyHomeLook();
    }
}

void FolderSidebar::applyHomeLook() {
    Gtk::Widget* home = rowFor(std::nullopt);
    if (home == nullptr) {
        return;
    }
    auto style = home->get_style_context();
    if (homeSelected_) {
        style->add_class("kv-selected-look");
    } else {
        style->remove_class("kv-selected-look");
    }
}

Gtk::Widget* FolderSidebar::rowFor(std::optional<std::int64_t> riverId) {
    for (auto& row : rows_) {
        if (row->riverId() == riverId) {
            return row.get();
        }
    }
    return nullptr;
}

void FolderSidebar::playArrival(std::int64_t riverId, std::int64_t serial) {
    arrivals_->play(riverId, g_get_monotonic_time());
    for (auto& row : rows_) {
        if (row->riverId() == riverId && row->arrivalIcon() != nullptr) {
            row->arrivalIcon()->follow();
            row->settleTitle(serial);
        }
    }
}

bool FolderSidebar::titleSettling(std::int64_t riverId) {
    for (auto& row : rows_) {
        if (row->riverId() == riverId) {
            return row->settlingTitle();
        }
    }
    return false;
}

bool FolderSidebar::arrivalPlaying(std::int64_t riverId) {
    for (auto& row : rows_) {
        if (row->riverId() == riverId && row->arrivalIcon() != nullptr) {
            return row->arrivalIcon()->playing();
        }
    }
    return false;
}

}  // namespace kestrova::home
