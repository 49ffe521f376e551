/*
 * Shows the sheet that obtains the master password before a PIN is set. It opens with a spinner
 * while the ports find out which mode applies, and setMode then fills in the matching text and
 * fields. Submitting validates the form, checks an existing password against the account, stores
 * it and closes with a result. The waiting steps run as spawned tasks that hold copies of what
 * they need and look at a weak alive token before touching the sheet again. The busy flag keeps a
 * second submit out while one is under way.
 */
#include "features/sensitive/widgets/master_password_sheet.h"

#include "core/log/debug_log.h"
#include "core/text/utf.h"
#include "features/cloud_sync/account/encryption_password_rule.h"
#include "features/sensitive/widgets/sensitive_style.h"

namespace kestrova::sensitive {

MasterPasswordSheet::MasterPasswordSheet(MasterPasswordPorts ports, SensitiveModalClose close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14),
      ports_(std::move(ports)),
      close_(std::move(close)),
      header_("dialog-password-symbolic", "One moment",
              "Checking whether your account already has a password.", SensitiveModalTone::calm) {
    set_name("master-password-sheet");
    set_border_width(24);
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(spinner_, Gtk::PACK_SHRINK);
    spinner_.start();
    pack_start(points_, Gtk::PACK_SHRINK);
    for (auto* entry : {&password_, &confirm_}) {
        entry->set_visibility(false);
        entry->set_invisible_char(U'\u2022');
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
        entry->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
        // Keeps a show_all on the surrounding window from revealing the fields before setMode has
        // chosen which ones belong.
        entry->set_no_show_all(true);
        entry->signal_changed().connect([this] { onInput(); });
    }
    password_.set_name("master-password");
    confirm_.set_name("master-password-confirm");
    confirm_.set_placeholder_text("The same password again");
    password_.set_icon_from_icon_name("view-reveal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    password_.set_icon_tooltip_text("Show password", Gtk::ENTRY_ICON_SECONDARY);
    password_.signal_icon_press().connect([this](Gtk::EntryIconPosition, const GdkEventButton*) {
        // One switch drives both entries, so the repeated password is never readable while the
        // first is masked, or the other way round.
        revealed_ = !revealed_;
        password_.set_visibility(revealed_);
        confirm_.set_visibility(revealed_);
        password_.set_icon_from_icon_name(
            revealed_ ? "view-conceal-symbolic" : "view-reveal-symbolic",
            Gtk::ENTRY_ICON_SECONDARY);
        password_.set_icon_tooltip_text(revealed_ ? "Hide password" : "Show password",
                                        Gtk::ENTRY_ICON_SECONDARY);
    });
    password_.signal_activate().connect([this] {
        // The confirmation is hidden for an existing password, so Enter submits at once there;
        // otherwise it moves on to the second entry.
        if (mode_ == MasterPasswordMode::existing) {
            submit();
        } else {
            confirm_.grab_focus();
        }
    });
    confirm_.signal_activate().connect([this] { submit(); });
    for (auto* label : {&passwordLabel_, &confirmLabel_}) {
        label->set_xalign(0);
        label->set_no_show_all(true);
        label->get_style_context()->add_class("sensitive-muted");
    }
    confirmLabel_.set_text("The same password again");
    pack_start(passwordLabel_, Gtk::PACK_SHRINK);
    pack_start(password_, Gtk::PACK_SHRINK);
    pack_start(confirmLabel_, Gtk::PACK_SHRINK);
    pack_start(confirm_, Gtk::PACK_SHRINK);
    error_.get_style_context()->add_class("sensitive-alert");
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    error_.set_max_width_chars(44);
    error_.set_no_show_all(true);
    pack_start(error_, Gtk::PACK_SHRINK);
    for (auto [rule, text] :
         {std::pair{&lengthRule_, "12 characters or more"},
          std::pair{&kindsRule_, "3 kinds: uppercase, lowercase, numbers, symbols"},
          std::pair{&matchRule_, "Both entries match"}}) {
        rule->text.set_text(text);
        rule->text.set_xalign(0);
        rule->text.get_style_context()->add_class("sensitive-muted");
        rule->mark.set_from_icon_name("radio-symbolic", Gtk::ICON_SIZE_MENU);
        rule->row.pack_start(rule->mark, Gtk::PACK_SHRINK);
        rule->row.pack_start(rule->text, Gtk::PACK_SHRINK);
        rules_.pack_start(rule->row, Gtk::PACK_SHRINK);
    }
    rules_.set_no_show_all(true);
    pack_start(rules_, Gtk::PACK_SHRINK);
    cancel_.set_relief(Gtk::RELIEF_NONE);
    continue_.set_name("master-password-continue");
    continue_.get_style_context()->add_class("suggested-action");
    for (auto* button : {&cancel_, &continue_, &ok_}) {
        button->set_no_show_all(true);
    }
    // Packed from the end, so Continue stands outermost, with OK and then Cancel further in.
    buttons_.pack_end(continue_, Gtk::PACK_SHRINK);
    buttons_.pack_end(ok_, Gtk::PACK_SHRINK);
    buttons_.pack_end(cancel_, Gtk::PACK_SHRINK);
    // Shown by hand because it is excluded from show_all; it lets the user leave while the mode is
    // still being looked up.
    cancel_.show();
    // An empty any closes the sheet without a password.
    cancel_.signal_clicked().connect([this] { close_(std::any{}); });
    ok_.signal_clicked().connect([this] { close_(std::any{}); });
    continue_.signal_clicked().connect([this] { submit(); });
    pack_start(buttons_, Gtk::PACK_SHRINK);

    // The lambda captures nothing and takes its data as parameters. Parameters are kept in the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first
    // suspension.
    spawn(
        [](MasterPasswordSheet* self, std::weak_ptr<char> alive,
           MasterPasswordPorts ports) -> Task<void> {
            auto finding = findMasterPasswordMode(ports);
            const MasterPasswordMode mode = co_await std::move(finding);
            // The sheet may have been closed during the lookup; self is valid only while the token
            // lives.
            if (!alive.expired()) {
                self->setMode(mode);
            }
        }(this, alive_, ports_),
        "master password mode");
}

// The image and the label are managed by their row, and the row itself is owned by pointRows_. The
// vector must therefore keep it for as long as the point should be seen.
void MasterPasswordSheet::addPoint(const std::string& icon, const std::string& text,
                                   bool emphasised) {
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(40);
    if (emphasised) {
        image->get_style_context()->add_class("sensitive-alert");
        // Markup replaces the plain text set at construction, so the text is escaped first; a bare
        // ampersand or angle bracket would break the markup.
        label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    }
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    row->show_all();
    points_.pack_start(*row, Gtk::PACK_SHRINK);
    pointRows_.push_back(std::move(row));
}

// Leaves the waiting state for one of the three layouts. Points are appended and not cleared, so a
// second call with an online mode would add its points below the earlier ones.
void MasterPasswordSheet::setMode(MasterPasswordMode mode) {
    mode_ = mode;
    spinner_.stop();
    spinner_.hide();
    if (mode == MasterPasswordMode::offline) {
        header_.set("Connect to finish setting up",
                    "Your account may already have an encryption password, and this device has "
                    "to use the same one. Connect to the internet and try again.");
        // Offline there is nothing to enter, so OK takes the place of Cancel and the entries stay
        // hidden. Both buttons close without a result.
        cancel_.hide();
        ok_.show();
        refitSensitiveModal(*this);
        return;
    }
    const bool creating = mode == MasterPasswordMode::create;
    if (creating) {
        header_.set("Create a master password",
                    "Before you set a PIN, this device needs a master password.");
        addPoint("weather-overcast-symbolic",
                 "It encrypts your notes when they sync. Only your devices can read them.", false);
        addPoint("view-refresh-symbolic", "It resets your PIN if you ever forget it.", false);
        addPoint("dialog-warning-symbolic",
                 "Nobody can recover it, not even us. Keep it somewhere safe.", true);
        password_.set_placeholder_text("Master password");
        passwordLabel_.set_text("Master password");
        confirm_.show();
        confirmLabel_.show();
        // The flag has to be lifted first, because show_all does nothing on a widget that still
        // carries it.
        rules_.set_no_show_all(false);
        rules_.show_all();
    } else {
        header_.set("Enter your encryption password",
                    "Your account already has encrypted notes in the cloud. Enter the encryption "
                    "password you created on your first device.");
        addPoint("view-refresh-symbolic", "It also resets your PIN if you ever forget it.", false);
        password_.set_placeholder_text("Encryption password");
        passwordLabel_.set_text("Encryption password");
    }
    passwordLabel_.show();
    password_.get_accessible()->set_name(password_.get_placeholder_text());
    password_.show();
    continue_.show();
    password_.grab_focus();
    // Brings the rule marks in line with the entries before the user has typed anything.
    onInput();
    refitSensitiveModal(*this);
}

// In the order length, kinds, match, as last worked out by onInput.
std::vector<bool> MasterPasswordSheet::rulesMet() const {
    return {lengthRule_.met, kindsRule_.met, matchRule_.met};
}

// Runs on each change of either entry and once from setMode. It only paints the rules; whether a
// password is accepted is decided in submit.
void MasterPasswordSheet::onInput() {
    const std::string password = password_.get_text();
    const std::string confirmation = confirm_.get_text();
    // An error stays up until one of the texts really differs from the last one seen, so a call
    // without new input does not wipe it.
    if (password != lastPassword_ || confirmation != lastConfirm_) {
        lastPassword_ = password;
        lastConfirm_ = confirmation;
        error_.hide();
    }
    // "Abcdefghij12" has 12 units and three kinds, so the first two rules are met at once, and the
    // third when the confirmation is equal. Length is in UTF-16 units, so a character outside the
    // basic plane counts as two. Two empty entries are equal but do not count as a match.
    const bool met[] = {text::utf16Length(password) >= 12,
                        cloud_account::passwordKindCount(password) >= 3,
                        !password.empty() && password == confirmation};
    RuleLine* lines[] = {&lengthRule_, &kindsRule_, &matchRule_};
    for (int i = 0; i < 3; ++i) {
        lines[i]->met = met[i];
        lines[i]->mark.set_from_icon_name(met[i] ? "emblem-ok-symbolic" : "radio-symbolic",
                                          Gtk::ICON_SIZE_MENU);
        auto style = lines[i]->text.get_style_context();
        if (met[i]) {
            style->remove_class("sensitive-muted");
        } else {
            style->add_class("sensitive-muted");
        }
    }
}

// The sheet is refitted because the line appearing, or a longer text wrapping, changes the height
// it needs.
void MasterPasswordSheet::setError(const std::string& text) {
    error_.set_text(text);
    error_.show();
    refitSensitiveModal(*this);
}

void MasterPasswordSheet::submit() {
    // Enter in an entry arrives here even while Continue is greyed out, so the flag is needed
    // besides the button's state. Nothing is submitted offline or before a mode with a form is
    // set.
    if (busy_ || (mode_ != MasterPasswordMode::create && mode_ != MasterPasswordMode::existing)) {
        return;
    }
    const std::string password = password_.get_text();
    if (auto refusal = masterPasswordFormError(mode_, password, confirm_.get_text())) {
        setError(*refusal);
        return;
    }
    // A new password has no cloud notes to be tried on, so it goes straight to storing.
    if (mode_ == MasterPasswordMode::create) {
        store(password);
        return;
    }
    // An existing password must open the account's notes before it is kept: a typo stored here
    // would become the sync and PIN-reset password.
    busy_ = true;
    continue_.set_sensitive(false);
    spawn(
        [](MasterPasswordSheet* self, std::weak_ptr<char> alive, MasterPasswordPorts ports,
           std::string password) -> Task<void> {
            // Three outcomes: true stores the password, false says it is wrong, and none, left by
            // an absent port or an exception, says that it could not be checked.
            std::optional<bool> opens;
            try {
                if (ports.opensCloudRows) {
                    auto checking = ports.opensCloudRows(password);
                    opens = co_await std::move(checking);
                }
            } catch (const std::exception& e) {
                debugLog(std::string("Checking the encryption password failed: ") + e.what());
            }
            if (alive.expired()) {
                co_return;
            }
            // Released before store is called, which sets the flag again for its own wait.
            self->busy_ = false;
            self->continue_.set_sensitive(true);
            if (opens == true) {
                self->store(password);
            } else {
                self->setError(opens == false ? kWrongExistingPassword
                                              : kExistingPasswordUnchecked);
            }
        }(this, alive_, ports_, password),
        "master password check");
}

void MasterPasswordSheet::store(const std::string& password) {
    if (!ports_.savePassword) {
        // With no way to save, the sheet hands the password over without the stored mark, so
        // whoever opened it can tell it was not kept here.
        close_(MasterPasswordResult{mode_, password});
        return;
    }
    // Stored before the sheet closes: a keyring that refuses it (locked, or none running) is
    // said here, with both entries kept for another Continue, instead of a closed sheet and no
    // PIN.
    busy_ = true;
    continue_.set_sensitive(false);
    spawn(
        [](MasterPasswordSheet* self, std::weak_ptr<char> alive, MasterPasswordPorts ports,
           MasterPasswordMode mode, std::string password) -> Task<void> {
            bool stored = false;
            try {
                auto saving = ports.savePassword(password);
                co_await std::move(saving);
                // Reached only when the save did not throw; a failure is logged and leaves the
                // flag false.
                stored = true;
            } catch (const std::exception& e) {
                debugLog(std::string("Storing the master password failed: ") + e.what());
            }
            // Cancel stays usable during the save. If the sheet is gone by now, the password may
            // already be stored, and only the answer to the sheet is dropped.
            if (alive.expired()) {
                co_return;
            }
            self->busy_ = false;
            self->continue_.set_sensitive(true);
            if (stored) {
                // The last step on this path, with nothing touching the sheet afterwards, since
                // closing may end its life.
                self->close_(MasterPasswordResult{mode, std::move(password), true});
            } else {
                self->setError(kPasswordNotStored);
            }
        }(this, alive_, ports_, mode_, password),
        "master password store");
}

}  // namespace kestrova::sensitive
