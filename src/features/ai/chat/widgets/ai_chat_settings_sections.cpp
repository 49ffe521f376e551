// The sections of the chat settings view, in their order: Model, What the AI can search,
// Replies (only with a choice of thinking levels), About you, Own server and Memory.
#include <gtkmm/image.h>
#include <gtkmm/progressbar.h>

#include <algorithm>

#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/chat/widgets/ai_chat_composer_choosers.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"
#include "features/ai/chat/widgets/ai_chat_settings_view.h"

namespace kestrova::ai {

namespace cs = composer_style;

namespace {

// Packs a titled box into the parent and returns the card inside it, not the box, so callers add
// their rows to the card. The title is escaped because it goes into Pango markup. The new widgets
// are managed and are freed with the parent that holds them.
Gtk::Box& section(Gtk::Box& into, const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->pack_start(*cs::markupLabel("<span weight='600'>" + cs::escape(title) + "</span>"),
                    Gtk::PACK_SHRINK);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->get_style_context()->add_class("kv-card");
    card->set_margin_top(2);
    box->pack_start(*card, Gtk::PACK_SHRINK);
    into.pack_start(*box, Gtk::PACK_SHRINK);
    return *card;
}

// Sets the margins on the widget itself and hands back the same pointer in its own type, so a call
// can sit inside pack_start(). Both vertical margins are written each time, so leaving one out
// sets it to 0.
template <typename W>
W* padded(W* w, int top = 0, int bottom = 0) {
    w->set_margin_start(14);
    w->set_margin_end(14);
    w->set_margin_top(top);
    w->set_margin_bottom(bottom);
    return w;
}

// The switch comes in by reference because it belongs to the view and outlives the row, keeping
// its state and signal handlers over a rebuild. It must have no parent when it is packed here,
// which rebuild() sees to by detaching it first.
Gtk::Box* switchRow(const std::string& title, const std::string& subtitle, Gtk::Switch& sw) {
    auto* row = padded(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12), 8, 8);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    words->pack_start(*cs::label(title), Gtk::PACK_SHRINK);
    words->pack_start(*cs::label(subtitle, true, "dim-label"), Gtk::PACK_SHRINK);
    row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    sw.set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(sw, Gtk::PACK_SHRINK);
    return row;
}

}  // namespace

// Both rebuild() and refresh() call this with an emptied modelHolder_, and refresh() calls it
// alone for as long as layoutKey() stays the same. Everything is therefore read afresh from the
// sources, and a source that is not set counts as no decisions, no cloud or default pricing.
void AiChatSettingsView::buildModelSection(Gtk::Box& into) {
    Gtk::Box& card = section(into, "Model");
    const auto decisions =
        sources_.decisions ? sources_.decisions() : std::vector<LocalModelCompatibilityDecision>{};
    const bool cloud = sources_.cloudAvailable && sources_.cloudAvailable();
    const AiPricing pricing = sources_.pricing ? sources_.pricing() : AiPricing{};
    const std::string effective = effectiveId();
    auto choices = chatModelChoices(cloud, decisions, pricing, std::nullopt);
    std::optional<AiServerModelsState> server;
    // Server models are asked for only while an address is stored; one merely typed into the field
    // does not count.
    if (sources_.serverModels && storedServer()) {
        server = sources_.serverModels(effective);
        // Between the on-device models and the cloud's, as the composer's menu lists them.
        const auto firstCloud =
            std::find_if(choices.begin(), choices.end(),
                         [](const AiModelChoice& c) { return c.kind == AiModelChoiceKind::cloud; });
        // Without a cloud choice firstCloud is the end, and the server's models are appended. With
        // on-device A and B and cloud C, server models S and T give A, B, S, T, C.
        choices.insert(firstCloud, server->choices.begin(), server->choices.end());
    }
    auto* circles = Gtk::make_managed<AiModelCircleSelector>(
        std::move(choices), effective,
        [this](const std::string& id) {
            // Re-laid out after the click that chose it has ended.
            Glib::signal_idle().connect_once([this, id, alive = std::weak_ptr<char>(alive_)] {
                // pickModel() rebuilds the sections and so removes this very selector. The view
                // may be gone by the time the idle call runs; the weak pointer then fails to lock
                // and nothing is touched.
                if (alive.lock())
                    pickModel(id);
            });
        },
        circlesShowed_);
    // Updated only after the selector was given the old value, so that each new selector receives
    // both the id shown last time and the current one.
    circlesShowed_ = effective;
    card.pack_start(*padded(circles, 10, 0), Gtk::PACK_SHRINK);

    const LocalModelDownloadState state = download();
    const AiSettingsModelSection model =
        settingsModelSection(effective, decisions, pricing, state, storedServer());
    modelLine_ = model.description;
    auto* line = cs::label(model.description, true, "dim-label");
    line->set_xalign(0.5);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    // The bottom space of 12 goes to the enclave line when there is one, otherwise it stays here.
    card.pack_start(*padded(line, 16, model.enclaveLine ? 0 : 12), Gtk::PACK_SHRINK);
    if (server && server->message) {
        auto* said = cs::label(server->label + ": " + *server->message, true, "dim-label");
        said->set_xalign(0.5);
        said->set_justify(Gtk::JUSTIFY_CENTER);
        card.pack_start(*padded(said, 0, 12), Gtk::PACK_SHRINK);
    }
    if (model.enclaveLine) {
        auto* enclave = cs::label("Hardware enclave · signed responses", true, "dim-label");
        enclave->set_xalign(0.5);
        card.pack_start(*padded(enclave, 8, 12), Gtk::PACK_SHRINK);
    }
    if (model.deleteLabel) {
        auto* remove = Gtk::make_managed<Gtk::Button>(*model.deleteLabel);
        remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
        remove->set_always_show_image(true);
        remove->set_relief(Gtk::RELIEF_NONE);
        remove->set_halign(Gtk::ALIGN_START);
        remove->get_style_context()->add_class("destructive-action");
        // The handler outlives the local model section, so it takes its own copy of the id.
        const std::string id = model.modelId;
        remove->signal_clicked().connect([this, id] {
            if (sources_.deleteDownload)
                sources_.deleteDownload(id);
        });
        card.pack_start(*padded(remove, 0, 12), Gtk::PACK_SHRINK);
    }
    if (model.downloadBlock) {
        if (!model.statusText.empty())
            card.pack_start(*padded(cs::label(model.statusText, true)), Gtk::PACK_SHRINK);
        if (model.progressRunning) {
            auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
            bar->set_size_request(-1, 5);
            // A known fraction fills the bar; without one, pulse() puts it in activity mode, so it
            // does not look stuck at zero.
            if (model.progress)
                bar->set_fraction(*model.progress);
            else
                bar->pulse();
            card.pack_start(*padded(bar), Gtk::PACK_SHRINK);
            card.pack_start(*padded(cs::label("You can leave this screen — the download keeps "
                                              "running while you use the app.",
                                              true, "dim-label")),
                            Gtk::PACK_SHRINK);
        }
        auto* get = Gtk::make_managed<Gtk::Button>(model.downloadLabel);
        get->set_halign(Gtk::ALIGN_START);
        get->set_sensitive(model.downloadEnabled);
        // Kept for downloadButtonLabel(). Both callers reset it before building, so it stays empty
        // when no download block is drawn.
        downloadLabel_ = model.downloadLabel;
        const std::string id = model.modelId;
        get->signal_clicked().connect([this, id] {
            if (sources_.ensureDownload)
                sources_.ensureDownload(id);
        });
        // A cancel button needs both an offer from the section and a source that can do it;
        // otherwise the download button is packed alone.
        if (model.cancelOffered && sources_.cancelDownload) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->pack_start(*get, Gtk::PACK_SHRINK);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel download");
            cancel->set_relief(Gtk::RELIEF_NONE);
            cancel->signal_clicked().connect([this, id] {
                if (sources_.cancelDownload)
                    sources_.cancelDownload(id);
            });
            row->pack_start(*cancel, Gtk::PACK_SHRINK);
            card.pack_start(*padded(row, 0, 12), Gtk::PACK_SHRINK);
        } else {
            card.pack_start(*padded(get, 0, 12), Gtk::PACK_SHRINK);
        }
    }
}

// Setting a switch here can also fire the handlers connected in the constructor. They write the
// same value back into the draft, so a rebuild changes nothing the user chose.
void AiChatSettingsView::buildSearchSection(Gtk::Box& into) {
    Gtk::Box& card = section(into, "What the AI can search");
    archived_.set_active(draft_.includeArchivedThoughts);
    card.pack_start(*switchRow("Archived notes", "Notes you have archived.", archived_),
                    Gtk::PACK_SHRINK);
    if (inputs_.chatIsSensitive) {
        // The switch is locked on for display only: the handler skips its write for a sensitive
        // chat, so the draft's own value stays as it was.
        sensitive_.set_active(true);
        sensitive_.set_sensitive(false);
        card.pack_start(*switchRow("Sensitive notes",
                                   "This chat has read sensitive notes, so it reads them whenever "
                                   "they are shown.",
                                   sensitive_),
                        Gtk::PACK_SHRINK);
    } else {
        sensitive_.set_active(draft_.includeSensitiveThoughts);
        card.pack_start(*switchRow("Sensitive notes",
                                   "While sensitive notes are shown, the assistant may read them "
                                   "in this chat.",
                                   sensitive_),
                        Gtk::PACK_SHRINK);
    }
}

void AiChatSettingsView::buildRepliesSection(Gtk::Box& into) {
    const std::string effective = effectiveId();
    const bool cloud = sources_.cloudAvailable && sources_.cloudAvailable();
    // The model that runs the turns: a server model's own rating (often none), as the composer
    // and the turn engine read it, never the catalogue's fallback model for an unknown id.
    const LocalChatModel model =
        sources_.effectiveModel ? sources_.effectiveModel(effective) : chatModelForId(effective);
    const AiThinkingOptions options = chatThinkingOptions(effective, cloud, model);
    // A slider needs at least two levels. With none or one the section is left out and
    // showsReplies_ stays false, as rebuild() set it.
    if (options.options.size() < 2)
        return;
    showsReplies_ = true;
    Gtk::Box& card = section(into, "Replies");
    auto* heading = cs::markupLabel("<span weight='600'>Thinking</span>");
    card.pack_start(*padded(heading, 10, 0), Gtk::PACK_SHRINK);
    // The slider starts at the level of the option that optionFor() returns for the drafted level.
    // The draft itself is not changed by this, only by a pick.
    auto* slider = Gtk::make_managed<AiThinkingSlider>(
        options, options.optionFor(draft_.thinking).level, true, [this](AiThinkingLevel level) {
            // Deferred like a model pick, as pickThinking() rebuilds and removes the slider that
            // is reporting.
            Glib::signal_idle().connect_once([this, level, alive = std::weak_ptr<char>(alive_)] {
                if (alive.lock())
                    pickThinking(level);
            });
        });
    card.pack_start(*padded(slider, 0, 10), Gtk::PACK_SHRINK);
}

// The two fields are members put back in place on each rebuild, so typed text survives it. Their
// text is not copied into the draft while typing; save() reads it from the fields.
void AiChatSettingsView::buildAboutSection(Gtk::Box& into) {
    Gtk::Box& card = section(into, "About you");
    card.pack_start(*padded(cs::label("What the AI calls you"), 10, 0), Gtk::PACK_SHRINK);
    card.pack_start(*padded(&name_), Gtk::PACK_SHRINK);
    card.pack_start(*padded(cs::label("Additional instructions")), Gtk::PACK_SHRINK);
    card.pack_start(*padded(&instructions_), Gtk::PACK_SHRINK);
    if (auto accessible = instructions_.get_accessible())
        accessible->set_description("Optional personality, style, or domain preferences.");
    auto* helper =
        cs::label("Added to Kestrova's built-in assistant instructions.", true, "dim-label");
    helper->set_lines(4);
    card.pack_start(*padded(helper, 0, 10), Gtk::PACK_SHRINK);
}

// Builds two sections, Own server above Memory. The server rows are members wired up in the
// constructor; ollamaError_ is packed even for a valid address, and updateActions() shows or hides
// it.
void AiChatSettingsView::buildMemorySection(Gtk::Box& into) {
    Gtk::Box& own = section(into, "Own server");
    own.pack_start(*padded(cs::label("Ollama server address"), 10, 0), Gtk::PACK_SHRINK);
    own.pack_start(*padded(&ollama_), Gtk::PACK_SHRINK);
    own.pack_start(*padded(&ollamaError_), Gtk::PACK_SHRINK);
    own.pack_start(*padded(&useServer_), Gtk::PACK_SHRINK);
    own.pack_start(*padded(cs::label("Chats can use the models this server lists. Leave it empty "
                                     "to use none.",
                                     true, "dim-label"),
                           0, 10),
                   Gtk::PACK_SHRINK);

    Gtk::Box& card = section(into, "Memory");
    // The whole line is one button, with icon, words and arrow packed into its box, so a click
    // anywhere on it runs the callback.
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->pack_start(*Gtk::make_managed<Gtk::Image>("starred-symbolic", Gtk::ICON_SIZE_BUTTON),
                     Gtk::PACK_SHRINK);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    words->pack_start(*cs::label("Skills and memory"), Gtk::PACK_SHRINK);
    words->pack_start(
        *cs::label("What the AI has learned about you. View or delete it.", true, "dim-label"),
        Gtk::PACK_SHRINK);
    line->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    line->pack_end(*Gtk::make_managed<Gtk::Image>("go-next-symbolic", Gtk::ICON_SIZE_BUTTON),
                   Gtk::PACK_SHRINK);
    row->add(*line);
    row->signal_clicked().connect([this] {
        if (sources_.showSkillsAndMemory)
            sources_.showSkillsAndMemory();
    });
    card.pack_start(*padded(row, 6, 6), Gtk::PACK_SHRINK);
}

}  // namespace kestrova::ai
