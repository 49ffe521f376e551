/*
 * Draws the preview of one referenced note as a small GTK card and redraws it whenever a provider
 * reports. The constructor lays out the widgets once, draws the fallback title and then
 * subscribes. Values and errors from the subscription all go through render, which rewrites title,
 * bar, meta line and preview together, so nothing of an earlier state lingers.
 */
#include "features/hover_peek/widgets/thought_peek_card.h"

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "features/hover_peek/logic/peek_rules.h"

namespace kestrova::peek {
namespace {

// The screen's data slot marks the stylesheet as installed, so a second card on the same screen
// adds no second provider. The stored pointer is just compared with null; the screen's own
// reference keeps the provider alive after the local one goes.
void installPeekStyles() {
    auto screen = Gdk::Screen::get_default();
    if (!screen || screen->get_data("kestrova-peek-css") != nullptr) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(R"(
        .peek-card-window { background-color: @kv_surface; border: 1px solid @kv_ink_hairline;
                            box-shadow: 0 6px 20px alpha(black, 0.22); }
        .peek-card { padding: 12px 14px; }
        .peek-card .peek-missing { color: alpha(@kv_on_surface, 0.55); }
        .peek-card .peek-preview { color: alpha(@kv_on_surface, 0.72); }
    )");
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    screen->set_data("kestrova-peek-css", provider.get());
}

// Drops the alpha byte: 0xFF3366CC becomes "rgb(51,102,204)", a form Gdk::RGBA can parse.
std::string hexColor(design::Argb c) {
    return Glib::ustring::compose("rgb(%1,%2,%3)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

}  // namespace

ThoughtPeekCard::ThoughtPeekCard(ProviderContainer& container, std::string thoughtRef,
                                 std::string fallbackTitle, int width)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), fallbackTitle_(std::move(fallbackTitle)) {
    installPeekStyles();
    set_name("thought-peek-card");
    get_style_context()->add_class("peek-card");
    set_size_request(width, -1);
    bar_.set_size_request(3, 18);
    bar_.set_valign(Gtk::ALIGN_START);
    // Without this the show_all that ends the constructor would reveal a bar that render has just
    // hidden.
    bar_.set_no_show_all(true);
    titleLine_.pack_start(bar_, false, false);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_lines(2);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_max_width_chars(1);  // wraps within the card's width instead of widening it
    titleLine_.pack_start(title_, true, true);
    pack_start(titleLine_, false, false);
    for (Gtk::Label* label : {&meta_, &preview_}) {
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(1);
        label->set_no_show_all(true);
        pack_start(*label, false, false);
    }
    meta_.get_style_context()->add_class("dim-label");
    preview_.get_style_context()->add_class("peek-preview");
    preview_.set_ellipsize(Pango::ELLIPSIZE_END);
    preview_.set_lines(9);  // the card stays within its 260 px
    // Drawn before subscribing, so the fallback title is in place whatever the provider delivers
    // first.
    render(nullptr, false);
    // The callbacks capture this and write to the labels; subscription_ is the last member
    // declared, so it is destroyed before them.
    subscription_ = container.listen(
        thoughtPeekProvider(std::move(thoughtRef)),
        [this](const AsyncValue<std::optional<ThoughtPeekData>>& value) {
            render(value.valueOrNull(), !value.isLoading() && value.hasValue());
        },
        true, [this](std::exception_ptr) { render(nullptr, true); });
    show_all();
}

void ThoughtPeekCard::render(const std::optional<ThoughtPeekData>* data, bool finished) {
    loaded_ = finished;
    // A null pointer (no value) and an empty optional (an answer without a note) both give a null
    // note; `finished` alone tells waiting from not found.
    const ThoughtPeekData* note = data != nullptr && data->has_value() ? &**data : nullptr;
    auto titleStyle = title_.get_style_context();
    if (note == nullptr && finished) {
        title_.set_text("Note not found");
        titleStyle->add_class("peek-missing");
    } else {
        const std::string& text = note != nullptr ? note->title : fallbackTitle_;
        // Escaping keeps a title such as "A < B" from being parsed as markup.
        title_.set_markup("<span weight='600'>" + Glib::Markup::escape_text(text) + "</span>");
        titleStyle->remove_class("peek-missing");
    }
    if (note != nullptr && note->riverColor) {
        bar_.override_background_color(Gdk::RGBA(hexColor(*note->riverColor)));
        bar_.show();
    } else {
        bar_.hide();
    }
    std::string meta;
    if (note != nullptr && note->riverName) {
        meta = *note->riverName;
    }
    if (note != nullptr && note->updatedAt) {
        // The separator needs a folder name before it; an age on its own stands without one.
        meta += (meta.empty() ? "" : " · ") + peekRelativeAge(*note->updatedAt, DateTime::now());
    }
    meta_.set_text(meta);
    meta_.set_visible(!meta.empty());
    const std::string preview = note != nullptr ? note->preview : "";
    preview_.set_text(preview);
    preview_.set_visible(!preview.empty());
}

}  // namespace kestrova::peek
