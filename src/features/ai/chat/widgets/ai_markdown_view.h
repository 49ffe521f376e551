// AiMarkdownView: the assistant's text as the conversation shows it: paragraphs, pipe tables and
// display formulas, inline math, markdown styling with the markup hidden, note citations as
// numbered links, and the cited notes listed under "Source"/"Sources" with labels looked up in
// the background. It never opens a link itself: every tap goes to `openLink`, the panel's
// checked handler. A streaming reply calls setText with each new piece; parsing happens only when
// the cleaned text changes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "design/color.h"
#include "design/theme/app_theme_mode.h"
#include "design/widgets/tex_layout.h"
#include "features/ai/chat/markdown/ai_markdown_document.h"
#include "features/ai/chat/widgets/ai_markdown_rich_text.h"

namespace kestrova::ai {

// A citation key's label, or none (the placeholder stays).
using AiCitationLabelResolver = std::function<Task<std::optional<std::string>>(std::string key)>;

struct AiMarkdownViewDeps {
    // The panel's checked link handler, with a note URI or a link's address.
    std::function<void(const std::string& uri)> openLink;
    AiCitationLabelResolver resolveCitationLabel;
    // The app's e-mail copy button for an address; none: no buttons.
    std::function<Gtk::Widget*(const std::string& address)> emailCopyButton;
    // The text colour; the theme's text colour when none.
    std::optional<design::Argb> textColour;
};

class AiMarkdownView : public Gtk::Box {
  public:
    explicit AiMarkdownView(AiMarkdownViewDeps deps);
    ~AiMarkdownView() override;

    void setText(const std::string& text);
    void setTextColour(std::optional<design::Argb> colour);
    void setResolver(AiCitationLabelResolver resolver);

    const AiMarkdownDocument& document() const { return model_.document(); }
    const AiCitationLabels& labels() const { return labels_; }
    // The rich texts of the paragraphs and of the table cells that need one (formulas, e-mail
    // addresses), top to bottom (for tests).
    std::vector<AiMarkdownRichText*> richTexts() const;
    // The shown text of every table cell, row by row, and a tap on a cell's link (for tests).
    std::vector<std::string> cellTexts() const;
    bool tapCellLink(std::size_t cell, std::size_t link);
    // How many times the blocks were built (the cache at work).
    int builds() const { return builds_; }
    // The source rows' labels, in order.
    std::vector<std::string> sourceLabels() const;
    // Taps the source row of key number `index` (0 first).
    void activateSource(std::size_t index);

  private:
    // What one stretch of blocks [first, last) is shown by.
    struct Unit {
        std::size_t first = 0;
        std::size_t last = 0;
        Gtk::Widget* widget = nullptr;
        AiMarkdownRichText* paragraphs = nullptr;  // set for a run of paragraphs
        std::vector<AiMarkdownRichText*> texts;
        std::vector<Gtk::Widget*> cells;  // a table's cells, row by row
    };

    void prepareStyles();
    void rebuild();
    // A changed text: the blocks before the first change keep their widgets, and a run of
    // paragraphs keeps the layout of the paragraphs before it.
    void update();
    void buildFrom(std::size_t block);
    void finishBuild();
    void rebuildSources();
    void resolveLabels();
    void openTarget(const std::string& wikiTarget);
    design::Argb textColour() const;

    AiMarkdownViewDeps deps_;
    std::string text_;
    AiMarkdownModel model_;
    AiCitationLabels labels_;
    Gtk::Box blocks_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    design::TexGlyphCache texGlyphs_;
    Gtk::Widget* sources_ = nullptr;
    std::vector<AiMarkdownRichText*> richTexts_;
    std::vector<Unit> units_;
    std::vector<Gtk::Widget*> cells_;
    std::vector<AiMarkdownBlock> shownBlocks_;
    std::vector<std::string> shownKeys_;
    AiRichTextStyle body_;
    AiRichTextStyle heading_;
    AiRichTextStyle data_;
    AiRichTextLinks links_;
    std::vector<std::string> sourceLabels_;
    std::vector<std::string> sourceKeys_;
    int builds_ = 0;
    design::AppThemeMode builtMode_{};
    sigc::connection themeChanged_;
    LifetimeGuard guard_;
};

// What the conversation places for an assistant or system message.
std::unique_ptr<Gtk::Widget> makeAiMarkdownView(const std::string& text, AiMarkdownViewDeps deps);

}  // namespace kestrova::ai
