/*
 * Builds a page of rows that lead either to a web address or to a page showing one bundled text. A
 * web row hands its address to openExternalLink together with a callback that shows messages
 * through the host's toast. A notice row pushes a BundledLegalDocumentScreen, which asks the
 * shared LegalTextCache for its text while it is being constructed. Nothing is therefore read from
 * disk until a notice is opened, and a text that loaded once comes from memory afterwards. The
 * rows are built once, in the constructor, and rows_ keeps pointers to them for lookup by title.
 */
#include "features/settings_screen/ui/pages/legal_information_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <fstream>
#include <sstream>

#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "utils/legal_urls.h"

namespace kestrova::settings {

namespace {

// These paths are joined to the cache's assets folder and must stay relative, since an absolute
// path would replace the folder in the join. Each one is also the key its text is cached under.
constexpr const char* kModelNoticesPath = "legal/AI-MODEL-NOTICES.txt";
constexpr const char* kApachePath = "legal/APACHE-2.0.txt";
constexpr const char* kOpenSourcePath = "legal/OPEN-SOURCE-LICENSES.txt";

std::string hostOf(std::string_view address) {
    const auto start = address.find("://");
    std::string_view rest = start == std::string_view::npos ? address : address.substr(start + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

Gtk::Image* externalMark() {
    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name("external-link-symbolic", Gtk::ICON_SIZE_MENU);
    // The pixel size overrides the menu icon size, and is set only when the image really holds an
    // icon name.
    if (!mark->get_icon_name().empty()) {
        mark->set_pixel_size(18);
    }
    return mark;
}

}  // namespace

// Only a text that was read is stored. A missing file leaves no entry, so two requests for it try
// the disk twice and raise reads_ by 2, while two requests for a good file raise it by 1. An empty
// file counts as read and gives an empty string, not none.
std::optional<std::string> LegalTextCache::load(const std::string& relativePath) {
    if (const auto it = texts_.find(relativePath); it != texts_.end()) {
        return it->second;
    }
    ++reads_;
    std::ifstream in(assets_ / relativePath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    // The caller gets a copy of the stored text, so it does not depend on the cache's lifetime.
    return texts_.emplace(relativePath, text.str()).first->second;
}

// The frame gets a copy of goToSettings because the notice lambda needs it again for the pages it
// pushes. The other three parameters are moved from, so the body has to use host_, texts_ and
// opener_ instead.
LegalInformationScreen::LegalInformationScreen(std::shared_ptr<SettingsHost> host,
                                               std::shared_ptr<LegalTextCache> texts,
                                               UrlOpener opener, std::function<void()> goToSettings)
    : SettingsPageFrame("Legal", goToSettings),
      host_(std::move(host)),
      texts_(std::move(texts)),
      opener_(std::move(opener)) {
    set_name(kName);
    body().set_spacing(20);
    // Taken from the same address the Terms of Service row opens, so the sentence and that link
    // cannot name different hosts.
    const std::string website = hostOf(utils::KestrovaLegalUrls::terms());
    auto* intro = Gtk::make_managed<Gtk::Label>(
        "Review the current documents without leaving Kestrova. These pages are served from " +
        website + " so the app and website always show the same version.");
    intro->set_line_wrap(true);
    intro->set_xalign(0);
    intro->set_opacity(0.72);
    body().pack_start(*intro, Gtk::PACK_SHRINK);

    // The message callback uses this, and opening a link may outlast the page. The weak pointer
    // expires when the page and its alive_ are destroyed, which is how a late result can be told
    // apart.
    auto open = [this](const std::string& address) {
        openExternalLink(
            address, opener_,
            [this](const std::string& message) {
                if (host_->toast) {
                    host_->toast(*this, message, true);
                }
            },
            std::weak_ptr<void>(alive_));
    };
    auto section = [this](const std::string& title, const std::string& description) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        auto* heading = Gtk::make_managed<Gtk::Label>();
        // set_markup parses its input, so an unescaped "&" or "<" in a title would break the
        // heading. The description below is a plain label and needs no escaping.
        heading->set_markup("<span weight=\"bold\">" + Glib::Markup::escape_text(title) +
                            "</span>");
        heading->set_xalign(0);
        heading->set_margin_start(4);
        box->pack_start(*heading, Gtk::PACK_SHRINK);
        if (!description.empty()) {
            auto* text = Gtk::make_managed<Gtk::Label>(description);
            text->set_line_wrap(true);
            text->set_xalign(0);
            text->set_margin_start(4);
            text->set_opacity(0.68);
            box->pack_start(*text, Gtk::PACK_SHRINK);
        }
        auto* rows = Gtk::make_managed<SettingsListSection>();
        rows->set_margin_top(4);
        box->pack_start(*rows, Gtk::PACK_SHRINK);
        // Each section is packed as soon as it is made, so the order of the calls is the order on
        // the page; the returned list is filled afterwards.
        body().pack_start(*box, Gtk::PACK_SHRINK);
        return rows;
    };
    auto addRow = [this](SettingsListSection& into, const std::string& icon,
                         const std::string& label, std::function<void()> onTap) {
        // Every row gets a mark of its own, because a GTK widget can have only one parent.
        rows_.push_back(&into.addRow({.iconName = icon,
                                      .title = label,
                                      .onPressed = std::move(onTap),
                                      .trailing = externalMark()}));
    };
    auto notice = [this, goToSettings](const std::string& title, const std::string& path) {
        // Title and path are copied, since the references end when notice returns but the lambda
        // runs on a later press. Each press builds a new page.
        return [this, title, path, goToSettings] {
            pushSettingsPage(*this, std::make_unique<BundledLegalDocumentScreen>(
                                        title, path, *texts_, goToSettings));
        };
    };

    auto* kestrova = section("Kestrova", "");
    addRow(*kestrova, "text-x-generic-symbolic", "Terms of Service",
           [open] { open(utils::KestrovaLegalUrls::terms()); });
    addRow(*kestrova, "security-high-symbolic", "Privacy Policy",
           [open] { open(utils::KestrovaLegalUrls::privacy()); });
    addRow(*kestrova, "emblem-documents-symbolic", "GDPR information",
           [open] { open(utils::KestrovaLegalUrls::gdpr()); });
    addRow(*kestrova, "weather-overcast-symbolic", "Cloud AI data processing",
           [open] { open(utils::KestrovaLegalUrls::aiDataProcessing()); });
    // The other two of the site's legal pages, so every one is reachable from the app.
    addRow(*kestrova, "view-refresh-symbolic", "Refund Policy",
           [open] { open(utils::KestrovaLegalUrls::refundPolicy()); });
    addRow(*kestrova, "document-open-recent-symbolic", "Legal updates",
           [open] { open(utils::KestrovaLegalUrls::legalUpdates()); });

    auto* models = section("AI model notices",
                           "Gemma 4, Orvel (powered by MiniCPM5) and K2 Horizon power optional "
                           "local chat. EmbeddingGemma powers optional local search and "
                           "retrieval. These downloads run on your device.");
    addRow(*models, "dialog-information-symbolic", "AI model attributions",
           notice("AI model attributions", kModelNoticesPath));
    addRow(*models, "text-x-generic-symbolic", "Apache 2.0 license",
           notice("Apache 2.0 license", kApachePath));

    auto* software = section("Software notices", "");
    addRow(*software, "text-x-generic-symbolic", "Open-source licenses",
           notice("Open-source licenses", kOpenSourcePath));
    body().set_margin_bottom(32);
    show_all();
}

// Compares the whole title and returns the first match in the order the rows were added. An
// unknown label gives null, so callers have to check.
SettingsListRow* LegalInformationScreen::row(const std::string& label) const {
    for (SettingsListRow* r : rows_) {
        if (r->title() == label) {
            return r;
        }
    }
    return nullptr;
}

BundledLegalDocumentScreen::BundledLegalDocumentScreen(const std::string& title,
                                                       const std::string& assetPath,
                                                       LegalTextCache& texts,
                                                       std::function<void()> goToSettings)
    : SettingsPageFrame(title, std::move(goToSettings), 900) {
    set_name("BundledLegalDocumentScreen");
    const std::optional<std::string> text = texts.load(assetPath);
    // A text buffer accepts only valid UTF-8, so bytes that fail the check are treated like a file
    // that could not be read. With the length passed in, a zero byte inside the text fails too.
    // Either way the page shows one line and loaded_ stays false.
    if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
        auto* failed = Gtk::make_managed<Gtk::Label>("This notice could not be loaded.");
        failed->set_margin_top(24);
        failed->set_margin_bottom(24);
        failed->set_halign(Gtk::ALIGN_CENTER);
        body().pack_start(*failed, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    loaded_ = true;
    auto* view = Gtk::make_managed<Gtk::TextView>();
    view->set_name("legal-notice-text");
    // Read-only with a hidden cursor still lets the reader select and copy; making the view
    // insensitive would take that away.
    view->set_editable(false);
    view->set_cursor_visible(false);
    view->set_monospace(true);  // the project's monospace face (Debian has no UbuntuMono)
    // Its own line breaks stay; a line wider than the page wraps rather than running past the
    // drawer's edge.
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view->set_pixels_below_lines(4);
    view->set_left_margin(20);
    view->set_right_margin(20);
    view->set_top_margin(16);
    view->set_bottom_margin(40);
    view->get_buffer()->set_text(Glib::ustring(*text));
    scrollOwnView(*view);
    show_all();
}

}  // namespace kestrova::settings
