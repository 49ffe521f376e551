#include "app/prompts/ui/downloading_notes_card_view.h"

#include "design/widgets/kestrova_loader.h"

namespace kestrova::app {

DownloadingNotesCard::DownloadingNotesCard(std::function<void()> onDownload)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      onDownload_(std::move(onDownload)),
      loader_(std::make_unique<design::KestrovaLoader>(48)) {
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_border_width(24);
    loader_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*loader_, Gtk::PACK_SHRINK);
    icon_.set_pixel_size(48);
    pack_start(icon_, Gtk::PACK_SHRINK);
    title_.set_markup("<b><big>Downloading your notes</big></b>");
    pack_start(title_, Gtk::PACK_SHRINK);
    for (Gtk::Label* label : {&status_, &progress_, &issue_}) {
        label->set_line_wrap(true);
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_max_width_chars(44);
        pack_start(*label, Gtk::PACK_SHRINK);
    }
    progress_.get_style_context()->add_class("dim-label");
    issue_.set_selectable(true);
    issue_.get_style_context()->add_class("dim-label");
    button_.set_halign(Gtk::ALIGN_CENTER);
    button_.get_style_context()->add_class("suggested-action");
    button_.signal_clicked().connect([this] {
        if (onDownload_) {
            onDownload_();
        }
    });
    pack_start(button_, Gtk::PACK_SHRINK);
    show_all();
    // Shown only when `update` says so: a show_all() of the page around the card must not bring
    // back a part it hid (an empty, unlabelled button).
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{loader_.get(), &icon_, &progress_,
                                                                 &button_, &issue_}) {
        part->set_no_show_all(true);
    }
    update({});
}

DownloadingNotesCard::~DownloadingNotesCard() = default;

void DownloadingNotesCard::update(const DownloadingNotesInput& input) {
    content_ = downloadingNotesContent(input);
    loader_->set_visible(content_.icon == DownloadingNotesIcon::loader);
    icon_.set_visible(content_.icon != DownloadingNotesIcon::loader);
    // A download updates the card every 25 notes. A button's label set again, even to the same
    // text, makes the button a new label widget (styled and laid out afresh), and an icon set
    // again asks the window for a new size: only what changed is set.
    const std::string iconName = content_.icon == DownloadingNotesIcon::cloudOff
                                     ? "network-offline-symbolic"
                                     : "weather-overcast-symbolic";
    if (iconName != shownIconName_) {
        icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
        shownIconName_ = iconName;
    }
    status_.set_text(content_.status);
    progress_.set_text(content_.progress.value_or(""));
    progress_.set_visible(content_.progress.has_value());
    if (const std::string label = content_.button.value_or("");
        button_.get_label().raw() != label) {
        button_.set_label(label);
    }
    button_.set_visible(content_.button.has_value());
    issue_.set_text(content_.issue.value_or(""));
    issue_.set_visible(content_.issue.has_value());
}

}  // namespace kestrova::app
