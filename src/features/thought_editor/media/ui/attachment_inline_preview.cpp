/*
 * Shows an attachment inside its card in one of several states: loading, missing, a PDF's first
 * page, the head of a text, or a notice that there is no preview. Each show method sets the state
 * and hands a new widget to replace, which destroys the old one, so a single child is present at a
 * time. The box starts out loading. showPrepared tries the PDF page first, then text, and ends at
 * the notice when neither can be shown. The two drawing widgets lay out or render their content
 * again on every draw.
 */
#include "features/thought_editor/media/ui/attachment_inline_preview.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <cctype>
#include <string_view>
#include <utility>

#include "features/thought_editor/media/ui/media_download_status_view.h"
#include "features/thought_editor/media/ui/pdf_library.h"

namespace kestrova::media {

namespace {

// Heights in pixels. The spinner, the missing state and the notice share one height, so moving
// between them does not shift what lies below the card; text has no fixed height and measures
// itself.
constexpr int kPlainHeight = 168;
constexpr int kPdfHeight = 220;
// Used twice, and both uses must agree: headOf counts line breaks with it, and FadingText limits
// the wrapped lines on screen with it.
constexpr int kTextLines = 18;
constexpr double kTextSize = 13;
constexpr double kLineHeight = 1.45;

using DocumentPtr = std::shared_ptr<PopplerDocument>;

// The first page, fitted inside the box on white.
class FirstPdfPage : public Gtk::DrawingArea {
  public:
    // The library is held by reference and must outlive the widget; the document is kept alive by
    // the shared pointer.
    FirstPdfPage(const PdfLibrary& pdf, DocumentPtr document)
        : pdf_(pdf), document_(std::move(document)) {}

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        PopplerPage* page = pdf_.page(document_.get(), 0);
        if (page == nullptr) {
            return true;
        }
        double w = 1, h = 1;
        pdf_.pageSize(page, &w, &h);
        const double box = get_allocated_width();
        const double height = get_allocated_height();
        // The smaller ratio makes the whole page fit, and the translation centres it. A 595 x 842
        // page in a 300 x 220 box is scaled by 220 / 842, about 0.26, becomes about 155 wide and
        // starts about 72 from the left.
        const double scale = std::min(box / w, height / h);
        cr->translate((box - w * scale) / 2, (height - h * scale) / 2);
        cr->scale(scale, scale);
        // Painted before the page, since otherwise the card's background would show wherever the
        // page draws nothing.
        cr->rectangle(0, 0, w, h);
        cr->set_source_rgb(1, 1, 1);
        cr->fill();
        pdf_.render(page, cr->cobj());
        // The page is a reference taken for this draw and is given back here; the early return
        // above has none to release.
        g_object_unref(page);
        return true;
    }

  private:
    const PdfLibrary& pdf_;
    DocumentPtr document_;
};

// Up to 18 lines of text; when more was cut, the last lines fade out.
class FadingText : public Gtk::DrawingArea {
  public:
    // `more`: the text goes on past what is given.
    FadingText(std::string text, bool more) : text_(std::move(text)), more_(more) {}

  protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum,
                                              int& natural) const override {
        auto layout = makeLayout(width);
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        minimum = natural = h + 2 * kPad;
    }
    // Asked without a width: a parent can keep taking its children as constant-size after the
    // spinner before this was constant-size (the editor's embedded cards do). The height at the
    // width last given, so the card still makes room for the text.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        // GTK reports a width of 1 for a widget not yet allocated, so the fallback width stands in
        // until a real one is known.
        const int width = get_allocated_width() > 1 ? get_allocated_width() : kUnplacedWidth;
        get_preferred_height_for_width_vfunc(width, minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        const int before = get_allocated_width();
        Gtk::DrawingArea::on_size_allocate(allocation);
        if (allocation.get_width() != before) {
            // A new width can wrap the text to another height: asked again on the next turn
            // (a request made inside an allocation is dropped).
            relayout_.disconnect();
            relayout_ = Glib::signal_idle().connect([this] {
                queue_resize();
                return false;
            });
        }
    }
    // The idle callback holds a bare `this`, so a pending one must not outlive the widget.
    ~FadingText() override { relayout_.disconnect(); }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const int width = get_allocated_width();
        const int height = get_allocated_height();
        auto layout = makeLayout(width);
        const auto ink = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
        // The text is drawn into a group first so that it can be painted through a mask: the fade
        // then lowers the text's own opacity and works on any background colour.
        cr->push_group();
        cr->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
        cr->move_to(kPad, kPad);
        layout->show_in_cairo_context(cr);
        cr->pop_group_to_source();
        // Text can be cut in two places: headOf drops what lies past its limits, and the layout
        // ellipsizes when long lines wrap beyond the 18 that fit.
        if (more_ || layout->is_ellipsized()) {
            // Opaque down to 60% of the height, then fading to nothing at the bottom padding: at a
            // height of 200 the fade runs from 120 to 188.
            auto fade = Cairo::LinearGradient::create(0, height * 0.6, 0, height - kPad);
            fade->add_color_stop_rgba(0, 0, 0, 0, 1);
            fade->add_color_stop_rgba(1, 0, 0, 0, 0);
            cr->mask(fade);
        } else {
            cr->paint();
        }
        return true;
    }

  private:
    static constexpr int kPad = 12;
    // The card's usual inner width, for a request before the first allocation.
    static constexpr int kUnplacedWidth = 240;

    // Measuring and drawing both build their layout here, so the height asked for matches what is
    // drawn. The height limit is 18 line pitches less half a spacing: 18 lines need only 17
    // spacings between them, which leaves a little slack for rounding but no room for a 19th line.
    // The cast is needed because create_pango_layout is not const.
    Glib::RefPtr<Pango::Layout> makeLayout(int width) const {
        auto* self = const_cast<FadingText*>(this);
        Pango::FontDescription font("Inter");
        font.set_absolute_size(kTextSize * PANGO_SCALE);
        // Only the part above a single line height is added between lines: 0.45 * 13 is 5.85
        // pixels, or 5990 Pango units.
        const int spacing = static_cast<int>((kLineHeight - 1) * kTextSize * PANGO_SCALE);
        // One line's pitch decides the height that holds the most lines shown.
        auto probe = self->create_pango_layout("Xg");
        probe->set_font_description(font);
        int pw = 0, ph = 0;
        probe->get_size(pw, ph);
        auto layout = self->create_pango_layout(text_);
        layout->set_font_description(font);
        // At widths up to 24 the padding would leave zero or less, and Pango takes a negative
        // width as no wrapping at all.
        layout->set_width(std::max(1, width - 2 * kPad) * PANGO_SCALE);
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
        // Pango applies the height limit only when an ellipsize mode is set.
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        layout->set_spacing(spacing);
        // A positive height counts lines across paragraphs (a negative one would per paragraph).
        layout->set_height(kTextLines * (ph + spacing) - spacing / 2);
        return layout;
    }

    std::string text_;
    bool more_;
    sigc::connection relayout_;
};

// The head of a text that 18 lines can show: its first 18 lines and at most 4 KB (cut on a
// character's start), so a large file is never laid out whole.
std::pair<std::string, bool> headOf(std::string_view text) {
    constexpr std::size_t kMaxBytes = 4096;
    std::size_t end = 0;
    int lines = 0;
    while (end < text.size() && lines < kTextLines) {
        const auto nl = text.find('\n', end);
        end = nl == std::string::npos ? text.size() : nl + 1;
        ++lines;
    }
    if (end > kMaxBytes) {
        end = kMaxBytes;
        // Reading `text[end]` is within bounds because the text is longer than the limit here.
        // UTF-8 continuation bytes have the form 10xxxxxx, so a two-byte character at 4095 and
        // 4096 moves the cut back to 4095.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;  // not inside a character
        }
    }
    std::string head(text.substr(0, end));
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) {
        head.pop_back();
    }
    // Searched from the cut and not from the trimmed head, and blank characters do not count: a
    // text followed only by empty lines is complete and does not fade.
    const bool more = text.find_first_not_of(" \t\r\n", end) != std::string_view::npos;
    return {head, more};
}

Gtk::Widget* centred(Gtk::Widget* child) {
    child = Gtk::manage(child);
    child->set_halign(Gtk::ALIGN_CENTER);
    child->set_valign(Gtk::ALIGN_CENTER);
    return child;
}

}  // namespace

AttachmentInlinePreview::AttachmentInlinePreview() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    get_style_context()->add_class("kv-attachment-inline");
    set_margin_top(14);
    showLoading();
}

// `content` must be a managed widget, or removing it later would not destroy it. A height of -1
// clears the fixed height of the previous state and lets the content decide.
void AttachmentInlinePreview::replace(Gtk::Widget* content, int height) {
    // Children are managed: removing one destroys it.
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
    }
    set_size_request(-1, height);
    pack_start(*content, true, true);
    show_all();
}

void AttachmentInlinePreview::showLoading() {
    state_ = InlinePreviewState::loading;
    auto* spinner = new Gtk::Spinner();
    spinner->start();
    replace(centred(spinner), kPlainHeight);
}

void AttachmentInlinePreview::showMissing(std::shared_ptr<MediaDownloadSource> downloads,
                                          const std::string& assetId,
                                          std::optional<db::MediaAsset> asset,
                                          std::function<void()> onAvailable) {
    // Nothing here switches to the prepared preview: `onAvailable` goes to the status view, and
    // showPrepared has to be called with the bytes.
    state_ = InlinePreviewState::missing;
    replace(centred(new MediaDownloadStatusView(std::move(downloads), assetId, std::move(asset),
                                                false, true, std::move(onAvailable))),
            kPlainHeight);
}

void AttachmentInlinePreview::showPrepared(const PreparedAttachmentPreview& prepared,
                                           std::vector<std::uint8_t> bytes,
                                           const std::string& iconName) {
    // The library is asked for only when the kind is PDF. Without it, or when the document does
    // not open or has no pages, control falls through to the notice at the end.
    const PdfLibrary* pdf = prepared.kind == AttachmentPreviewKind::pdf ? pdfLibrary() : nullptr;
    if (pdf != nullptr) {
        // g_bytes_new copies the data, so the document does not depend on `bytes`, which ends with
        // this call.
        GBytes* data = g_bytes_new(bytes.data(), bytes.size());
        PopplerDocument* raw = pdf->documentFromBytes(data, nullptr, nullptr);
        g_bytes_unref(data);
        if (raw != nullptr && pdf->pageCount(raw) > 0) {
            state_ = InlinePreviewState::pdf;
            // The document is a GObject, so the shared pointer needs a deleter that drops the
            // reference instead of `delete`.
            replace(Gtk::manage(new FirstPdfPage(
                        *pdf, DocumentPtr(raw, [](PopplerDocument* d) { g_object_unref(d); }))),
                    kPdfHeight);
            return;
        }
        // A document without pages never reached a shared pointer, so its reference is dropped by
        // hand.
        if (raw != nullptr) {
            g_object_unref(raw);
        }
    }
    if (prepared.kind == AttachmentPreviewKind::plainText ||
        prepared.kind == AttachmentPreviewKind::docxText) {
        state_ = InlinePreviewState::text;
        static const std::string kNone;
        const std::string& all = prepared.text ? *prepared.text : kNone;
        // Leading blank lines would use up the 18 lines, so the head starts at the first visible
        // character; this also removes that line's indentation. Missing text and text of nothing
        // but white space both get the message for an empty file.
        const auto first = all.find_first_not_of(" \t\r\n");
        auto [head, more] = first == std::string::npos
                                ? std::pair<std::string, bool>("This file is empty.", false)
                                : headOf(std::string_view(all).substr(first));
        // Copied before `head` is moved into the widget on the next line.
        text_ = head;
        replace(Gtk::manage(new FadingText(std::move(head), more)), -1);
        return;
    }
    state_ = InlinePreviewState::unsupported;
    auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
    // The pixel size takes precedence over the dialog icon size given above.
    icon->set_pixel_size(30);
    auto* title = Gtk::manage(new Gtk::Label("Preview not available"));
    auto* hint = Gtk::manage(
        new Gtk::Label("Double-click to open the attachment in a larger viewer or another app."));
    hint->get_style_context()->add_class("dim-label");
    hint->set_line_wrap(true);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*icon, false, false);
    box->pack_start(*title, false, false);
    box->pack_start(*hint, false, false);
    replace(centred(box), kPlainHeight);
}

}  // namespace kestrova::media
