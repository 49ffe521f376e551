/*
 * Builds the export card, keeps its sensitive-notes option in step with the access in force, and
 * runs the export behind a modal waiting dialog. Ticking the sensitive box is only a request:
 * setIncludeSensitive asks for the PIN where that port is set, and only then raises
 * includeSensitive_, the flag runExport reads. followSensitiveAccess lowers the flag again when
 * the notes are hidden. Both coroutines take a weak reference to alive_ before they wait, and test
 * it afterwards before they touch a member, since the page may be gone by then.
 */
#include "features/settings_screen/data_hub/ui/export_notes_screen.h"

#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "core/log/debug_log.h"
#include "features/settings_screen/data_hub/logic/hub_texts.h"

namespace kestrova::settings_data {
namespace {

// The check must arrive with its label set, because the row's title is taken from it. The row is
// returned so that the caller can show or hide the whole option at once.
Gtk::Box& optionRow(Gtk::Box& card, Gtk::CheckButton& check, const std::string& subtitle,
                    const std::string& icon) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(check.get_label());
    title->set_xalign(0);
    title->get_style_context()->add_class("hub-row-title");
    auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
    sub->set_xalign(0);
    sub->set_line_wrap(true);
    sub->get_style_context()->add_class("dim-label");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    // The box stands at the row's end, its label shown by the row's own title.
    check.set_label("");
    // Read from the title, since the check's own label is already empty: for metadata_ both title
    // and tooltip say "Include metadata".
    check.set_tooltip_text(title->get_text());
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(check, Gtk::PACK_SHRINK);
    card.pack_start(*row, Gtk::PACK_SHRINK);
    return *row;
}

Gtk::Label& paragraph(Gtk::Box& card, const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    card.pack_start(*label, Gtk::PACK_SHRINK);
    return *label;
}

}  // namespace

// sensitiveAccess, exportNotes and toast are called without a test, so they must be set;
// confirmSensitivePin and watchSensitiveAccess may be empty.
ExportNotesScreen::ExportNotesScreen(ExportScreenPorts ports, std::function<void()> onBack)
    : HubPage("Export Notes", std::move(onBack)), ports_(std::move(ports)) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->get_style_context()->add_class("hub-panel");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_DND);
    icon->set_pixel_size(32);
    auto* headTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("Export Notes");
    title->set_xalign(0);
    title->get_style_context()->add_class("hub-title");
    auto* subtitle = Gtk::make_managed<Gtk::Label>("Download your notes as Markdown files");
    subtitle->set_xalign(0);
    subtitle->get_style_context()->add_class("dim-label");
    headTexts->pack_start(*title, Gtk::PACK_SHRINK);
    headTexts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    head->pack_start(*icon, Gtk::PACK_SHRINK);
    head->pack_start(*headTexts, Gtk::PACK_SHRINK);
    card->pack_start(*head, Gtk::PACK_SHRINK);
    card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    paragraph(*card,
              "A ZIP of your notes as Markdown files, in the same folders as in Kestrova. "
              "Archived notes are included.");
    paragraph(*card,
              "Not included: attachments (images, PDFs, audio and other files), AI chats, the "
              "assistant's memory and skills, and settings. Only an image on a line of its own "
              "leaves a link in the note; other attachments leave no trace.");
    // Settles only how the card opens; later changes come in through followSensitiveAccess.
    const bool shown = !ports_.sensitiveAccess().isHidden();
    hiddenNote_.set_text("Sensitive notes are left out while they're hidden.");
    hiddenNote_.set_xalign(0);
    hiddenNote_.get_style_context()->add_class("dim-label");
    card->pack_start(hiddenNote_, Gtk::PACK_SHRINK);
    sensitiveRow_ = &optionRow(*card, sensitive_,
                               "The ZIP isn't encrypted, so anyone with the file can read them.",
                               "changes-prevent-symbolic");
    sensitive_.set_name("export-include-sensitive");
    // These two start ticked, while sensitive_ stays unticked to match includeSensitive_, which
    // starts false.
    metadata_.set_active(true);
    nameIds_.set_active(true);
    optionRow(*card, metadata_, "Add the created and updated dates, folder and status to each note",
              "dialog-information-symbolic");
    optionRow(*card, nameIds_, "Append unique IDs to filenames to avoid collisions",
              "contact-new-symbolic");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* archiveIcon = Gtk::make_managed<Gtk::Image>();
    archiveIcon->set_from_icon_name("package-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*archiveIcon, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Download My Notes"), Gtk::PACK_SHRINK);
    download_.add(*row);
    download_.set_halign(Gtk::ALIGN_START);
    download_.get_style_context()->add_class("hub-fill");
    download_.get_style_context()->add_class("hub-green");
    card->pack_start(download_, Gtk::PACK_SHRINK);
    body().pack_start(*card, Gtk::PACK_SHRINK);
    // Has to run before the two set_visible calls, as it would show both the note and the row. It
    // also shows what is inside the row, which a later show_all no longer reaches once the row is
    // set to no-show-all.
    show_all_children();
    // Which of the two stands follows the access; a later show_all of the page must not bring
    // the other back.
    hiddenNote_.set_visible(!shown);
    sensitiveRow_->set_visible(shown);
    hiddenNote_.set_no_show_all(true);
    sensitiveRow_->set_no_show_all(true);
    if (ports_.watchSensitiveAccess) {
        accessWatch_ = ports_.watchSensitiveAccess([this] { followSensitiveAccess(); });
    }

    // The signal also fires when code changes the box. settingSensitive_ marks those changes;
    // without it, unticking the box from code would start another setIncludeSensitive.
    sensitive_.signal_toggled().connect([this] {
        if (settingSensitive_) {
            return;
        }
        spawn(setIncludeSensitive(sensitive_.get_active()), "export sensitive option");
    });
    // running_ stays true until the export has ended, so further clicks do not start a second one.
    download_.signal_clicked().connect([this] {
        if (!running_) {
            spawn(runExport(), "notes export");
        }
    });
}

ExportNotesScreen::~ExportNotesScreen() = default;

// Runs at each change of access and reads the access afresh. Showing the notes only swaps the note
// for the row; it does not tick the box.
void ExportNotesScreen::followSensitiveAccess() {
    const bool shown = !ports_.sensitiveAccess().isHidden();
    hiddenNote_.set_visible(!shown);
    sensitiveRow_->set_visible(shown);
    // Hidden again (by hand or by the vault's timer): the choice made while they were shown
    // ends with it, so showing them later does not put them in without asking.
    if (!shown && includeSensitive_) {
        // While a PIN is still being asked for, the flag is false and this step is skipped;
        // setIncludeSensitive checks the access itself once the answer is in.
        includeSensitive_ = false;
        settingSensitive_ = true;
        sensitive_.set_active(false);
        settingSensitive_ = false;
    }
}

// Turning the option off takes effect at once; turning it on needs a confirmed PIN and access that
// still shows the notes. The box is unticked while the question is open, so it stays off if the
// prompt fails with an exception.
Task<void> ExportNotesScreen::setIncludeSensitive(bool on) {
    std::weak_ptr<char> alive = alive_;
    // Flag and box change together, with the guard raised so that the toggle handler ignores the
    // change.
    const auto apply = [this](bool value) {
        includeSensitive_ = value;
        settingSensitive_ = true;
        sensitive_.set_active(value);
        settingSensitive_ = false;
    };
    if (!on) {
        apply(false);
        co_return;
    }
    apply(false);  // off until the PIN says otherwise
    // Without a PIN port the access check at the end decides alone.
    bool confirmed = true;
    if (ports_.confirmSensitivePin) {
        auto asking =
            ports_.confirmSensitivePin("Enter your PIN to put sensitive notes in the export.");
        confirmed = co_await std::move(asking);
    }
    // The weak reference lives in the coroutine, so it can be read after the page is destroyed;
    // ports_ and apply cannot be used then.
    if (alive.expired()) {
        co_return;
    }
    // The access is read again because the notes may have been hidden during the prompt: a right
    // PIN with hidden notes still gives false.
    apply(confirmed && !ports_.sensitiveAccess().isHidden());
}

Task<void> ExportNotesScreen::runExport() {
    std::weak_ptr<char> alive = alive_;
    running_ = true;
    // Outside a window get_toplevel gives a widget that is not a Gtk::Window, so the cast yields
    // null and the dialog opens without a parent.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // Owned by the coroutine, so it lasts across the wait even if the page goes. It is shown
    // rather than run, which would start a nested main loop.
    auto dialog = std::make_unique<Gtk::Dialog>("", true);
    if (window != nullptr) {
        dialog->set_transient_for(*window);
    }
    dialog->set_decorated(false);
    dialog->set_deletable(false);
    // Returning true ahead of the default handler swallows a close request, so the card stays up
    // until the export ends.
    dialog->signal_delete_event().connect([](GdkEventAny*) { return true; }, false);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->set_border_width(20);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->start();
    box->pack_start(*spinner, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("Preparing your notes..."), Gtk::PACK_SHRINK);
    dialog->get_content_area()->pack_start(*box);
    dialog->show_all();
    ExportOptions options;
    // The access in force, never more: ticking the box does not reveal hidden notes.
    options.access =
        includeSensitive_ ? ports_.sensitiveAccess() : sensitive::SensitiveAccess::hidden();
    options.includeMetadata = metadata_.get_active();
    options.includeNameIds = nameIds_.get_active();
    // The outcome is read from these three after the try block. count is tested for presence, not
    // value, so an export of 0 notes still counts as a success.
    std::optional<std::size_t> count;
    std::string failure;
    bool cancelled = false;
    try {
        auto exporting = ports_.exportNotes(options);
        count = co_await std::move(exporting);
    } catch (const ExportCancelled&) {
        cancelled = true;
    } catch (const std::exception& e) {
        failure = e.what();
        // A cancellation may also arrive as another exception type, known only by its text; it
        // must not be reported as an error.
        cancelled = failure.find("Export cancelled") != std::string::npos;
    }
    // Comes before the alive test, since the dialog has to vanish even when the page is already
    // gone.
    dialog->hide();
    if (alive.expired()) {
        co_return;
    }
    running_ = false;
    if (count) {
        ports_.toast(exportedToast(*count), false);
    } else if (cancelled) {
        ports_.toast("Export cancelled.", false);
    } else {
        // The error's own text goes to the log; the toast stays general.
        debugLog("Notes export failed", "NOTES_EXPORT", failure);
        ports_.toast("Couldn't export notes. Please try again.", true);
    }
}

}  // namespace kestrova::settings_data
