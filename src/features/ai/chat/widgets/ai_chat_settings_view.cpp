/*
 * Edits a draft copy of the chat settings and reports once through onDone_: the settings on Save,
 * nullopt on Close. The constructor wires the lasting fields and calls rebuild(), which lays out
 * the sections; picks and reset change the draft and rebuild, while news from the sources goes
 * through refresh(), which redraws less when it can. Switches write to the draft at once, but the
 * text fields are read only on saving. The server address stands outside the draft and can be
 * applied on its own. showAiChatSettings() hosts the view, and askAiChatSettings() makes its
 * result awaitable.
 */
#include "features/ai/chat/widgets/ai_chat_settings_view.h"

#include "core/async/completer.h"

#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/chat/widgets/ai_chat_composer_choosers.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"
#include "features/ai/cloud/models/cloud_chat_model.h"

namespace kestrova::ai {

namespace cs = composer_style;

namespace {

// A widget can have only one parent in GTK. The widgets passed here are members of the view rather
// than managed ones, so removal leaves them alive for the next layout.
void detach(Gtk::Widget& w) {
    if (auto* parent = w.get_parent())
        parent->remove(w);
}

}  // namespace

AiChatSettingsView::AiChatSettingsView(
    AiChatSettingsViewInputs inputs, AiChatSettingsViewSources sources,
    std::function<void(std::optional<AiChatModelSettings>)> onDone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      inputs_(std::move(inputs)),
      sources_(std::move(sources)),
      onDone_(std::move(onDone)),
      draft_(inputs_.settings) {
    // The fields start with the stored texts exactly, blanks and line breaks kept.
    instructions_.get_buffer()->set_text(draft_.systemPrompt);
    name_.set_text(draft_.preferredName);
    name_.set_max_length(kPreferredNameLimit);
    name_.set_placeholder_text("Optional");
    name_.set_has_frame(false);
    instructions_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    instructions_.set_accepts_tab(false);
    instructions_.set_size_request(-1, 6 * 20);
    // Filled before signal_changed is connected, so this first text does not run updateActions()
    // while the view is still half built.
    ollama_.set_text(sources_.ollamaAddress ? sources_.ollamaAddress().value_or("") : "");
    ollama_.set_placeholder_text("http://localhost:11434");
    ollama_.signal_changed().connect([this] { updateActions(); });
    ollama_.signal_activate().connect([this] { applyServer(); });
    useServer_.set_label("Use this server");
    useServer_.set_halign(Gtk::ALIGN_START);
    useServer_.signal_clicked().connect([this] { applyServer(); });
    ollamaError_.set_xalign(0);
    // Left out of show_all(), which runs after updateActions() in the constructor and would
    // otherwise show the error for a valid address.
    ollamaError_.set_no_show_all(true);
    ollamaError_.set_line_wrap(true);
    archived_.property_active().signal_changed().connect(
        [this] { draft_.includeArchivedThoughts = archived_.get_active(); });
    // For a sensitive chat the switch is forced on in buildSearchSection(); without the check that
    // would overwrite the stored choice.
    sensitive_.property_active().signal_changed().connect([this] {
        if (!inputs_.chatIsSensitive)
            draft_.includeSensitiveThoughts = sensitive_.get_active();
    });

    title_.set_markup("<span size='large' weight='600'>" + cs::escape(title()) + "</span>");
    title_.set_xalign(0);
    auto* leave = Gtk::make_managed<Gtk::Button>();
    leave->set_relief(Gtk::RELIEF_NONE);
    leave->signal_clicked().connect([this] { close(); });
    reset_.signal_clicked().connect([this] { reset(); });
    save_.signal_clicked().connect([this] { save(); });
    save_.get_style_context()->add_class("suggested-action");
    topBar_.set_margin_start(12);
    topBar_.set_margin_end(12);
    topBar_.set_margin_top(10);
    topBar_.set_margin_bottom(6);
    // asPage decides more than the arrow: as a page, Reset sits in the top bar and a note explains
    // a disabled Save; otherwise Reset stands beside Save at the bottom.
    if (inputs_.asPage) {
        leave->set_image_from_icon_name("go-previous-symbolic");
        leave->set_tooltip_text("Back");
        topBar_.pack_start(*leave, Gtk::PACK_SHRINK);
        topBar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
        topBar_.pack_end(reset_, Gtk::PACK_SHRINK);
    } else {
        leave->set_image_from_icon_name("window-close-symbolic");
        leave->set_tooltip_text("Close");
        topBar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
        topBar_.pack_end(*leave, Gtk::PACK_SHRINK);
    }
    pack_start(topBar_, Gtk::PACK_SHRINK);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    content_.set_margin_start(16);
    content_.set_margin_end(16);
    content_.set_margin_top(8);
    content_.set_margin_bottom(16);
    content_.pack_start(sections_, Gtk::PACK_SHRINK);
    scroll_.add(content_);
    // A dialog grows with its content up to 640 px and scrolls beyond that.
    if (!inputs_.asPage) {
        scroll_.set_size_request(520, -1);
        scroll_.set_propagate_natural_height(true);
        scroll_.set_max_content_height(640);
    }
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    bottomBar_.set_margin_start(16);
    bottomBar_.set_margin_end(16);
    bottomBar_.set_margin_top(8);
    bottomBar_.set_margin_bottom(12);
    if (inputs_.asPage) {
        saveNote_.set_text("Complete the on-device AI download to use these settings.");
        saveNote_.get_style_context()->add_class("dim-label");
        saveNote_.set_line_wrap(true);
        saveNote_.set_justify(Gtk::JUSTIFY_CENTER);
        saveNote_.set_no_show_all(true);
        bottomBar_.pack_start(saveNote_, Gtk::PACK_SHRINK);
        bottomBar_.pack_start(save_, Gtk::PACK_SHRINK);
    } else {
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        actions->pack_start(reset_, Gtk::PACK_SHRINK);
        actions->pack_start(save_, Gtk::PACK_SHRINK);
        bottomBar_.pack_start(*actions, Gtk::PACK_SHRINK);
    }
    pack_start(bottomBar_, Gtk::PACK_SHRINK);
    rebuild();
    show_all();
    if (sources_.watch) {
        watching_ = sources_.watch([this, alive = std::weak_ptr<char>(alive_)] {
            // Rebuilt on the main loop, never inside the change that told it.
            Glib::signal_idle().connect_once([this, alive] {
                // Checked when the idle call runs, as the view may have been destroyed or finished
                // since it was queued.
                if (alive.lock() && !done_)
                    refresh();
            });
        });
    }
}

std::string AiChatSettingsView::title() const {
    return inputs_.forDefaults ? "Default chat settings" : "Chat settings";
}

// Worked out anew on each call from the draft, the decisions and the cloud state, so the answer
// can change without the draft changing.
std::string AiChatSettingsView::effectiveId() const {
    const auto decisions =
        sources_.decisions ? sources_.decisions() : std::vector<LocalModelCompatibilityDecision>{};
    return effectiveChatModelId(draft_.chatModelId, decisions,
                                sources_.cloudAvailable && sources_.cloudAvailable());
}

LocalModelDownloadState AiChatSettingsView::download() const {
    LocalModelDownloadState state;
    state.status = LocalModelDownloadStatus::notInstalled;
    if (sources_.downloadState)
        state = sources_.downloadState(effectiveId());
    return state;
}

std::optional<std::string> AiChatSettingsView::storedServer() const {
    return sources_.ollamaAddress ? sources_.ollamaAddress() : std::nullopt;
}

bool AiChatSettingsView::serverSet() const {
    return storedServer().has_value() || isServerAddressGiven(ollama_.get_text());
}

// Only spaces and tabs at the ends are ignored, and a missing stored address counts as empty. With
// "abc" stored, "abc " is no change but a blank field is; with nothing stored, a blank field is no
// change.
bool AiChatSettingsView::addressChanged() const {
    const std::string typed = ollama_.get_text();
    const auto first = typed.find_first_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? std::string()
                                   : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    return trimmed != storedServer().value_or("");
}

bool AiChatSettingsView::modelSavable() const {
    return settingsSaveEnabled(effectiveId(), download(), serverSet());
}

// A malformed address blocks saving even when the model is ready, because save() would hand that
// text to the source.
bool AiChatSettingsView::saveEnabled() const {
    if (!isValidOllamaAddress(ollama_.get_text()))
        return false;
    // A new server address is a setting of its own: it can be saved while no model can answer
    // yet (the chat then offers the server's models).
    return modelSavable() || (addressChanged() && isServerAddressGiven(ollama_.get_text()));
}

// Takes effect at once, apart from Save, so Close does not undo it. The text is handed over as
// typed, without the trimming addressChanged() does. Only the buttons are updated here; the
// sections wait for the next refresh() or rebuild().
void AiChatSettingsView::applyServer() {
    if (!isValidOllamaAddress(ollama_.get_text()) || !sources_.setOllamaAddress)
        return;
    sources_.setOllamaAddress(ollama_.get_text());
    updateActions();
}

std::optional<std::string> AiChatSettingsView::downloadButtonLabel() const {
    return downloadLabel_;
}

// Sums up what decides which sections stand and for which model. Download progress is not part of
// it, so a progress report alone leaves the key equal, while a fourth decision turns the final 3
// into 4 and forces a full rebuild. A missing catalogueEmpty source counts as empty.
std::string AiChatSettingsView::layoutKey() const {
    const auto decisions =
        sources_.decisions ? sources_.decisions() : std::vector<LocalModelCompatibilityDecision>{};
    const bool cloud = sources_.cloudAvailable && sources_.cloudAvailable();
    const bool catalogueEmpty = !sources_.catalogueEmpty || sources_.catalogueEmpty();
    return std::to_string(static_cast<int>(settingsContent(decisions, catalogueEmpty, cloud))) +
           "|" + effectiveId() + "|" + (cloud ? "c" : "") + "|" + std::to_string(decisions.size());
}

void AiChatSettingsView::refresh() {
    // A download's progress redraws the Model section alone, so the fields below keep the caret.
    if (modelHolder_.get_parent() && layoutKey() == laidOut_) {
        // modelHolder_ has a parent only in the form layout, so a loading or unavailable view
        // falls through to rebuild(). get_children() returns a copy, which makes removing inside
        // the loop valid.
        for (auto* child : modelHolder_.get_children())
            modelHolder_.remove(*child);
        downloadLabel_.reset();
        buildModelSection(modelHolder_);
        modelHolder_.show_all();
        updateActions();
        return;
    }
    rebuild();
}

void AiChatSettingsView::pickModel(const std::string& id) {
    if (const CloudChatModel* cloud = cloudChatModelForId(id)) {
        if (cloud->debugOnly)
            return;
    }
    draft_.chatModelId = id;
    rebuild();
}

void AiChatSettingsView::pickThinking(AiThinkingLevel level) {
    draft_.thinking = level;
    rebuild();
}

void AiChatSettingsView::save() {
    if (done_ || !saveEnabled())
        return;
    // Read before the new address is stored, since serverSet() looks at the stored address and the
    // answer could change afterwards.
    const bool savable = modelSavable();
    if (sources_.setOllamaAddress && addressChanged())
        sources_.setOllamaAddress(ollama_.get_text());
    // Set before onDone_ runs, so a second Save or a Close cannot report again. It also stops a
    // refresh that storing the address may have queued.
    done_ = true;
    const auto buffer = instructions_.get_buffer();
    // Saved for its address alone, the chat keeps the model it had.
    auto saved = savedChatSettings(draft_, savable ? effectiveId() : draft_.chatModelId,
                                   buffer->get_text(), name_.get_text());
    if (onDone_)
        onDone_(std::move(saved));
}

// The text fields are cleared by hand because rebuild() never fills them from the draft, as it
// does the switches. The server address stays, and nothing is reported until Save.
void AiChatSettingsView::reset() {
    draft_ = builtInChatSettings();
    instructions_.get_buffer()->set_text("");
    name_.set_text("");
    rebuild();
}

void AiChatSettingsView::close() {
    if (done_)
        return;
    done_ = true;
    if (onDone_)
        onDone_(std::nullopt);
}

// The order matters: the lasting widgets are detached before the old sections are dropped. Left in
// place they would be caught up in the teardown of the old cards, and GTK refuses to pack a widget
// that still has a parent.
void AiChatSettingsView::rebuild() {
    for (Gtk::Widget* w :
         std::initializer_list<Gtk::Widget*>{&name_, &instructions_, &ollama_, &ollamaError_,
                                             &useServer_, &archived_, &sensitive_, &modelHolder_})
        detach(*w);
    for (auto* child : modelHolder_.get_children())
        modelHolder_.remove(*child);
    for (auto* child : sections_.get_children())
        sections_.remove(*child);
    laidOut_ = layoutKey();
    showsReplies_ = false;
    downloadLabel_.reset();
    const auto decisions =
        sources_.decisions ? sources_.decisions() : std::vector<LocalModelCompatibilityDecision>{};
    const bool cloud = sources_.cloudAvailable && sources_.cloudAvailable();
    const bool catalogueEmpty = !sources_.catalogueEmpty || sources_.catalogueEmpty();
    switch (settingsContent(decisions, catalogueEmpty, cloud)) {
        case AiSettingsContent::loading: {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_margin_top(36);
            spinner->set_margin_bottom(36);
            spinner->start();
            sections_.pack_start(*spinner, Gtk::PACK_SHRINK);
            break;
        }
        case AiSettingsContent::unavailable: {
            auto* text = cs::label("AI is not available on this platform yet.", true);
            text->set_xalign(0.5);
            text->set_margin_top(36);
            sections_.pack_start(*text, Gtk::PACK_SHRINK);
            break;
        }
        case AiSettingsContent::form:
            buildModelSection(modelHolder_);
            sections_.pack_start(modelHolder_, Gtk::PACK_SHRINK);
            buildSearchSection(sections_);
            buildRepliesSection(sections_);
            buildAboutSection(sections_);
            buildMemorySection(sections_);
            break;
    }
    // New GTK widgets start hidden. updateActions() comes after, as it settles the visibility of
    // those left out of show_all().
    sections_.show_all();
    updateActions();
}

// Runs on each edit of the address and builds nothing, so the caret stays put. The server button
// is offered only for a valid address that differs from the stored one.
void AiChatSettingsView::updateActions() {
    const bool enabled = saveEnabled();
    save_.set_sensitive(enabled);
    const bool validAddress = isValidOllamaAddress(ollama_.get_text());
    ollamaError_.set_visible(!validAddress);
    if (!validAddress)
        ollamaError_.set_text("Enter an address such as http://localhost:11434.");
    useServer_.set_sensitive(validAddress && addressChanged());
    if (inputs_.asPage)
        saveNote_.set_visible(!enabled);
}

// Shows the view as a page when settingsShownAsPage() says so and pushPage is given, else in its
// own dialog. onDone gets the result before the page or dialog closes, as closing waits for the
// main loop.
void showAiChatSettings(Gtk::Window& window, AiChatSettingsViewInputs inputs,
                        AiChatSettingsViewSources sources,
                        std::function<void(std::optional<AiChatModelSettings>)> onDone,
                        AiPagePresenter pushPage) {
    int width = 0;
    int height = 0;
    window.get_size(width, height);
    // A window not laid out yet has no size to go by: the dialog.
    inputs.asPage = settingsShownAsPage(
        width > 0 && height > 0 ? std::optional<double>(std::min(width, height)) : std::nullopt);
    // The view needs a way to close before its page or dialog exists, so it shares this empty
    // function, filled in below once the host is known.
    auto close = std::make_shared<std::function<void()>>();
    auto* view = Gtk::make_managed<AiChatSettingsView>(
        inputs, std::move(sources),
        [close, onDone = std::move(onDone)](std::optional<AiChatModelSettings> result) {
            // Closed on the main loop, after the handler that pressed Save or Close returns.
            Glib::signal_idle().connect_once([close] {
                if (*close)
                    (*close)();
            });
            if (onDone)
                onDone(std::move(result));
        });
    if (inputs.asPage && pushPage) {
        *close = pushPage(*view);
        return;
    }
    // A dialog, or on a narrow window without a page stack a window of the same size.
    auto* dialog = new Gtk::Dialog();
    dialog->set_modal(true);
    dialog->set_transient_for(window);
    dialog->set_decorated(false);
    if (inputs.asPage) {
        int w = 0, h = 0;
        window.get_size(w, h);
        dialog->set_default_size(w, h);
    }
    dialog->get_content_area()->pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
    auto closed = std::make_shared<bool>(false);
    *close = [dialog, closed] {
        // Guards against a second call, which would queue a second delete of the same dialog.
        if (*closed)
            return;
        *closed = true;
        dialog->hide();
        // Deleted in a later idle call, once the hide is over. This also frees the managed view
        // inside.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    };
    // A close from the window manager goes through the view's close(), so onDone still gets its
    // nullopt. Returning true keeps GTK from destroying the dialog itself, as the close function
    // deletes it.
    dialog->signal_delete_event().connect([view](GdkEventAny*) {
        view->close();
        return true;
    });
    dialog->show_all();
}

Task<std::optional<AiChatModelSettings>> askAiChatSettings(Gtk::Window& window,
                                                           AiChatSettingsViewInputs inputs,
                                                           AiChatSettingsViewSources sources,
                                                           AiPagePresenter pushPage) {
    auto answer = std::make_shared<Completer<std::optional<AiChatModelSettings>>>();
    showAiChatSettings(
        window, std::move(inputs), std::move(sources),
        [answer](std::optional<AiChatModelSettings> result) {
            if (!answer->isCompleted())
                answer->complete(std::move(result));
        },
        std::move(pushPage));
    // Resumes only when onDone runs, so each way of leaving the view must end in save() or
    // close(), or the caller waits on.
    auto waiting = answer->future();
    co_return co_await std::move(waiting);
}

}  // namespace kestrova::ai
