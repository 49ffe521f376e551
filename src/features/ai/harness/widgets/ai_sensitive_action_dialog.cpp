/*
 * Asks the user before a sensitive note goes to a cloud model, and draws the small icons that tell
 * where answers are made. confirmIfNeeded() decides whether to ask at all and, if so, waits for
 * confirmSensitiveAiAction(), which turns the dialog's response into a bool while the main loop
 * keeps running. The icon row is separate from this and is built once from a disclosure.
 */
#include "features/ai/harness/widgets/ai_sensitive_action_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/settings.h>

#include "core/async/completer.h"

namespace kestrova::ai {
namespace {

constexpr int kMarkerSize = 12;

bool darkTheme() {
    // Without default settings the light colors are used.
    const auto settings = Gtk::Settings::get_default();
    return settings && settings->property_gtk_application_prefer_dark_theme().get_value();
}

Gtk::Image* marker(const char* icon, const char* color) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    image->set_pixel_size(kMarkerSize);
    if (color) {
        // The provider is added to this image's own style context, so the color does not reach
        // other images.
        auto css = Gtk::CssProvider::create();
        css->load_from_data(std::string("image { color: ") + color + "; }");
        image->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    } else {
        image->get_style_context()->add_class("dim-label");
    }
    return image;
}

}  // namespace

AiSensitiveActionDialog::AiSensitiveActionDialog(Gtk::Window* parent, const std::string& modelName)
    : Gtk::Dialog(AiSensitiveActionTexts::kTitle, true),
      body_(AiSensitiveActionTexts::body(modelName)) {
    set_name(kName);
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    body_.set_line_wrap(true);
    body_.set_max_width_chars(50);
    body_.set_xalign(0);
    body_.set_margin_start(16);
    body_.set_margin_end(16);
    body_.set_margin_top(12);
    body_.set_margin_bottom(12);
    get_content_area()->pack_start(body_, Gtk::PACK_SHRINK);
    add_button(AiSensitiveActionTexts::kCancel, Gtk::RESPONSE_CANCEL);
    add_button(AiSensitiveActionTexts::kAllow, Gtk::RESPONSE_ACCEPT);
    // Enter declines unless the user has moved to "Allow", so the note is not sent by a hasty key
    // press.
    set_default_response(Gtk::RESPONSE_CANCEL);
    // The caller uses show(), not show_all(), so the label has to be made visible here.
    body_.show();
}

Task<bool> confirmSensitiveAiAction(Gtk::Window* parent, std::string modelName) {
    Completer<bool> answered;
    // The dialog's own handler holds it; the answer, one idle later, lets go of it there.
    auto owner = std::make_shared<std::unique_ptr<AiSensitiveActionDialog>>(
        std::make_unique<AiSensitiveActionDialog>(parent, modelName));
    AiSensitiveActionDialog& dialog = **owner;
    dialog.signal_response().connect([owner, answered](int response) mutable {
        if (!*owner) {
            return;
        }
        (*owner)->hide();
        // Waits for the idle call because destroying the dialog here would free it, and this
        // handler with it, in the middle of its own signal.
        Glib::signal_idle().connect_once([owner, answered, response]() mutable {
            // Taking the dialog out of the shared holder breaks the cycle between dialog and
            // handler. It is destroyed at the end of this block, after the answer is given.
            const auto done = std::move(*owner);
            // Only "Allow" gives true. Escape or the window's close button sends a different
            // response and so counts as a refusal.
            answered.complete(response == Gtk::RESPONSE_ACCEPT);
        });
    });
    dialog.show();
    co_return co_await answered.future();
}

Task<bool> confirmIfNeeded(Gtk::Window* parent, bool noteIsSensitive, bool runsInCloud,
                           std::string modelName) {
    // When no question is needed the result is true, just as after "Allow", so callers have a
    // single value to test.
    if (!needsSensitiveConfirmation(noteIsSensitive, runsInCloud)) {
        co_return true;
    }
    co_return co_await confirmSensitiveAiAction(parent, std::move(modelName));
}

AiDisclosureMarkers::AiDisclosureMarkers(const AiProviderDisclosure& disclosure)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    const bool dark = darkTheme();
    // The icons appear in the order of this list, and a value without a case below adds nothing.
    for (const auto m : disclosureMarkers(disclosure.assurance)) {
        switch (m) {
            case AiDisclosureMarker::privateLock:
                pack_start(*marker("changes-prevent-symbolic", dark ? "#81C784" : "#2E7D32"),
                           Gtk::PACK_SHRINK);
                break;
            case AiDisclosureMarker::gap: {
                auto* gap = Gtk::make_managed<Gtk::Box>();
                gap->set_size_request(2, kMarkerSize);
                pack_start(*gap, Gtk::PACK_SHRINK);
                break;
            }
            case AiDisclosureMarker::server:
                // A null color selects the theme's dimmed style in marker() instead of a fixed
                // color.
                pack_start(*marker("network-server-symbolic", nullptr), Gtk::PACK_SHRINK);
                break;
            case AiDisclosureMarker::cloud:
                pack_start(*marker("weather-overcast-symbolic", dark ? "#FFB74D" : "#E65100"),
                           Gtk::PACK_SHRINK);
                break;
        }
    }
    set_tooltip_text(disclosure.provider);
    // Makes the icons visible but not the row itself, which is left to its owner.
    show_all_children();
}

}  // namespace kestrova::ai
