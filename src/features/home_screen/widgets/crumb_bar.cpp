#include "features/home_screen/widgets/crumb_bar.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include "features/home_screen/widgets/note_drag.h"

namespace kestrova::home {

namespace {

constexpr int kMaxChipChars = 24;

}  // namespace

CrumbBar::CrumbBar(CrumbActions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), actions_(std::move(actions)) {
    set_name(kName);
    set_margin_start(10);
    set_margin_end(10);
    set_margin_bottom(10);
    set_no_show_all(true);
}

CrumbBar::~CrumbBar() {
    clear();
}

void CrumbBar::clear() {
    for (auto& chip : chips_) {
        remove(*chip);
    }
    chips_.clear();
}

void CrumbBar::setCrumbs(const FolderCrumbs& crumbs, bool shown) {
    clear();
    set_visible(shown);
    if (!shown) {
        return;
    }
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> entries;
    if (crumbs.reachesTop) {
        entries.emplace_back(std::nullopt, "Home");
    }
    for (const db::River* r : crumbs.chain) {
        entries.emplace_back(r->id, r->name);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            auto chevron = std::make_unique<Gtk::Image>();
            chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
            chevron->set_opacity(0.42);
            pack_start(*chevron, Gtk::PACK_SHRINK);
            chevron->show();
            chips_.push_back(std::move(chevron));
        }
        const auto [riverId, label] = entries[i];
        const bool current = i + 1 == entries.size();
        auto chip = std::make_unique<Gtk::Button>();
        chip->set_relief(Gtk::RELIEF_NONE);
        chip->get_style_context()->add_class("flat");
        chip->set_label(label);
        if (auto* text = dynamic_cast<Gtk::Label*>(chip->get_child())) {
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            text->set_max_width_chars(kMaxChipChars);
            if (current) {
                text->set_markup("<b>" + Glib::Markup::escape_text(label) + "</b>");
            }
        }
        chip->set_name(riverId ? "crumb-" + std::to_string(*riverId) : "crumb-home");
        chip->signal_clicked().connect([this, riverId, current] {
            // After the click: selecting rebuilds this bar and its chips.
            auto select = actions_.select;
            auto details = actions_.details;
            Glib::signal_idle().connect_once([select, details, riverId, current] {
                if (current && riverId && details) {
                    details(*riverId);
                } else if (!current && select) {
                    select(riverId);
                }
            });
        });
        chip->drag_dest_set(noteDragTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
        chip->signal_drag_data_received().connect(
            [this, riverId](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                            const Gtk::SelectionData& data, guint, guint) {
                const auto ids = noteDragIds(data);
                if (!ids.empty() && actions_.drop) {
                    auto drop = actions_.drop;
                    Glib::signal_idle().connect_once([drop, ids, riverId] { drop(ids, riverId); });
                }
            });
        pack_start(*chip, Gtk::PACK_SHRINK);
        chip->show();
        chips_.push_back(std::move(chip));
    }
}

}  // namespace kestrova::home
