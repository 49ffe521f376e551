/*
 * Builds the chip, its radio menu and the copy button, and keeps them in step with the block. The
 * owner passes the stored language and text in through update(); a language detected later arrives
 * through the callback set on state_, which relabels the chip and tells the owner. A menu choice
 * travels the other way, as a request through actions_, and stored_ changes only when the next
 * update() brings the new value back.
 */
#include "features/thought_editor/code/ui/code_block_chrome.h"

#include <atkmm/object.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <fmt/format.h>

#include "design/icons/app_icon.h"
#include "features/thought_editor/code/logic/code_languages.h"
#include "features/thought_editor/code/ui/code_highlighting.h"

namespace kestrova::thought_editor::code {

namespace {

constexpr std::chrono::milliseconds kCopiedFeedback{1400};
constexpr int kMenuEntryHeight = 48;
constexpr int kMenuDividerHeight = 16;

// The opacity gets three decimals, so opaque red gives "rgba(255,0,0,1.000)"; fmt writes a point
// in any locale, as CSS needs.
std::string cssColor(design::Argb c) {
    return fmt::format("rgba({},{},{},{:.3f})", design::redOf(c), design::greenOf(c),
                       design::blueOf(c), design::opacityOf(c));
}

// Empty text counts as blank too; only ASCII whitespace is skipped, so a no-break space is
// content.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

DetectionJobFactory defaultDetection() {
    // The shared highlighter is fetched inside the lambda, so it is needed when a detection
    // starts, not when the chrome is built.
    return [](const std::string& text) { return sharedCodeHighlighter().startDetection(text); };
}

}  // namespace

CodeBlockChrome::CodeBlockChrome(Actions actions, DetectionJobFactory detection)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2),
      actions_(std::move(actions)),
      state_(detection ? std::move(detection) : defaultDetection()),
      css_(Gtk::CssProvider::create()) {
    get_style_context()->add_class("kv-code-chrome");
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_START);

    chip_.set_tooltip_text("Code language");
    chip_.set_relief(Gtk::RELIEF_NONE);
    chip_.get_style_context()->add_class("kv-code-chip");
    chip_.add(label_);
    chip_.set_popup(menu_);
    chip_.set_focus_on_click(false);
    buildMenu();
    pack_start(chip_, Gtk::PACK_SHRINK);

    copyButton_.set_relief(Gtk::RELIEF_NONE);
    copyButton_.get_style_context()->add_class("kv-code-copy");
    copyButton_.set_focus_on_click(false);
    copyButton_.add(copyIcon_);
    copyButton_.signal_clicked().connect([this] { copy(); });
    pack_start(copyButton_, Gtk::PACK_SHRINK);

    // A provider added to a widget's style context does not reach its children, so chip, label and
    // button each need it. This also keeps the bare "label" rule away from other labels.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{this, &chip_, &label_, &copyButton_})
        w->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // The chip is relabelled first, so a handler that reads chipLabel() already sees the detected
    // language.
    state_.setOnDetectedChanged([this] {
        refreshChip();
        if (actions_.languageChanged)
            actions_.languageChanged();
    });
    setLook(CodeBlockChromeLook{});
    setCopied(false);
    refreshChip();
    show_all();
}

CodeBlockChrome::~CodeBlockChrome() {
    // The timer's callback touches the icon and button, which are declared after copyFeedback_ and
    // so destroyed before it; cancelling here keeps it from running on them.
    copyFeedback_.cancel();
}

void CodeBlockChrome::setLook(const CodeBlockChromeLook& look) {
    look_ = look;
    set_spacing(static_cast<int>(look.gap));
    // Loading replaces the provider's earlier rules, so nothing of the last look remains. Doubled
    // braces print one brace, and the arguments fill the placeholders in order, the button size
    // twice for width and height.
    css_->load_from_data(fmt::format(
        ".kv-code-chip {{ background-image: none; background-color: {}; border: none;"
        " border-radius: {}px; padding: {}px {}px; min-height: 0; min-width: 0;"
        " box-shadow: none; }}\n"
        "label {{ color: {}; font-size: {}px; font-weight: {}; letter-spacing: {}px; }}\n"
        ".kv-code-copy {{ background-image: none; background-color: transparent; border: none;"
        " box-shadow: none; padding: 0; min-width: {}px; min-height: {}px; color: {}; }}\n",
        cssColor(look.chipFill), look.chipRadius, look.chipPaddingV, look.chipPaddingH,
        cssColor(look.chipLabel), look.chipFontSize, look.chipFontWeight, look.chipLetterSpacing,
        look.copyButtonSize, look.copyButtonSize, cssColor(look.copyIcon)));
    copyIcon_.set_pixel_size(look.copyIconSize);
}

std::optional<std::string> CodeBlockChrome::update(const std::optional<std::string>& storedLanguage,
                                                   const std::string& text) {
    // Compared before stored_ is overwritten; the menu is marked again only for a new stored
    // value, not on every text edit.
    const bool storedChanged = storedLanguage != stored_;
    stored_ = storedLanguage;
    text_ = text;
    auto effective = state_.effectiveLanguage(stored_, text_);
    if (storedChanged)
        markStoredLanguage();
    refreshChip();
    return effective;
}

std::optional<std::string> CodeBlockChrome::effectiveLanguage() const {
    // A stored language wins over detection, "plain" included; with neither, the result is none.
    return stored_ ? stored_ : state_.detected();
}

void CodeBlockChrome::chooseMenuValue(const std::string& value) {
    const auto language = storedLanguageForMenuValue(value);
    if (!language) {
        // Back to automatic: detection runs again on the next update.
        state_.restartDetection();
    }
    if (actions_.setLanguage)
        actions_.setLanguage(language);
}

// Takes the text of the last update(), not of the buffer, so an edit not yet passed in would be
// missing from the clipboard.
void CodeBlockChrome::copy() {
    if (isBlank(text_))
        return;
    if (actions_.copyText)
        actions_.copyText(text_);
    else
        Gtk::Clipboard::get()->set_text(text_);
    setCopied(true);
    copyFeedback_ = Timer::oneShot(kCopiedFeedback, [this] { setCopied(false); });
    if (actions_.showCopyFeedback)
        actions_.showCopyFeedback();
}

void CodeBlockChrome::setCopied(bool copied) {
    copied_ = copied;
    const auto icon =
        design::appIconSource(copied ? design::AppIcon::check : design::AppIcon::copy);
    copyIcon_.set_from_icon_name(std::string(icon.themeName), Gtk::ICON_SIZE_BUTTON);
    // A pixel size overrides ICON_SIZE_BUTTON, so the icon follows the look.
    copyIcon_.set_pixel_size(look_.copyIconSize);
    copyButton_.set_tooltip_text(copied ? "Copied" : "Copy");
    copyButton_.get_accessible()->set_name(copied ? "Copied" : "Copy");
}

void CodeBlockChrome::refreshChip() {
    const std::string label = codeLanguageChipLabel(stored_, state_.detected());
    label_.set_text(label);
    chip_.get_accessible()->set_name("Code language: " + label);
}

// Reads the mark from the items themselves, so after a click it can be ahead of stored_ until the
// next update().
std::string CodeBlockChrome::markedMenuValue() const {
    for (const auto& [value, item] : entries_)
        if (item->get_active())
            return value;
    return {};
}

void CodeBlockChrome::buildMenu() {
    std::vector<std::pair<std::string, std::string>> values{
        {std::string(kAutoLanguageValue), std::string(kAutoLabel)},
        {std::string(kPlainLanguage), std::string(kPlainLabel)},
    };
    for (const auto& option : codeLanguageOptions())
        values.emplace_back(std::string(option.id), std::string(option.label));

    Gtk::RadioMenuItem::Group group;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Entries 0 and 1 are the automatic and plain choices, so the divider goes in just before
        // the first language.
        if (i == 2) {
            auto* divider = Gtk::make_managed<Gtk::SeparatorMenuItem>();
            divider->set_size_request(-1, kMenuDividerHeight);
            menu_.append(*divider);
        }
        const auto& [value, label] = values[i];
        auto* item = Gtk::make_managed<Gtk::RadioMenuItem>(group, label);
        item->set_size_request(-1, kMenuEntryHeight);
        // Runs after the item became active; marking it from code is not a choice.
        item->signal_activate().connect([this, item, value = value] {
            // Choosing an entry also activates the one losing its mark, which finds itself
            // inactive here and sends nothing. Choosing the marked entry again does count, so
            // picking automatic twice restarts detection.
            if (!syncingMenu_ && item->get_active())
                chooseMenuValue(value);
        });
        menu_.append(*item);
        // The menu owns the managed items and entries_ only points to them, so an item taken out
        // of menu_ must leave entries_ too.
        entries_.emplace_back(value, item);
    }
    menu_.show_all();
    markStoredLanguage();
}

void CodeBlockChrome::markStoredLanguage() {
    const std::string marked = codeLanguageMenuValue(stored_);
    // set_active() emits the activate signal like a click; without the flag, an update() with a
    // new stored language would send it straight back as a request. If no entry matches, the
    // earlier mark stays.
    syncingMenu_ = true;
    for (const auto& [value, item] : entries_)
        if (value == marked)
            item->set_active(true);
    syncingMenu_ = false;
}

}  // namespace kestrova::thought_editor::code
