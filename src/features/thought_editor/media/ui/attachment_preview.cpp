/*
 * Builds a dialog that shows one attachment's contents under a header. showAttachmentPreview takes
 * a bare dialog from fullWindowDialog and picks the body by the prepared kind; a PDF that yields
 * no body ends at the same notice as an unsupported kind. Child widgets are managed, so they go
 * with the dialog, and the dialog deletes itself after a response. The page views of a PDF share
 * one document, which lives until the last of them is destroyed.
 */
#include "features/thought_editor/media/ui/attachment_preview.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <memory>

#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/ui/pdf_library.h"

namespace kestrova::media {
namespace {

// In pixels. Pages are scaled to this width whatever their own size, so mixed page sizes line up
// in one column.
constexpr double kPageWidth = 760;

using DocumentPtr = std::shared_ptr<PopplerDocument>;

// One PDF page, drawn when it is shown.
class PdfPageView : public Gtk::DrawingArea {
  public:
    // Opens the page only to measure it, so the column has its full height before anything is
    // drawn. A page of 612 by 792 gets the scale 760 / 612, about 1.24, and a request of 760 by
    // 983 pixels.
    PdfPageView(const PdfLibrary& pdf, DocumentPtr document, int index)
        : pdf_(pdf), document_(std::move(document)), index_(index) {
        PopplerPage* page = pdf_.page(document_.get(), index_);
        // These stand when the page can't be opened: the scale becomes 760 and the view a blank
        // square of 760 by 760.
        double w = 1;
        double h = 1;
        if (page != nullptr) {
            pdf_.pageSize(page, &w, &h);
            g_object_unref(page);
        }
        scale_ = kPageWidth / w;
        set_size_request(static_cast<int>(kPageWidth), static_cast<int>(h * scale_));
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // A PDF page usually paints no background of its own, so the white sheet is laid first; a
        // page that can't be opened stays white.
        cr->set_source_rgb(1, 1, 1);
        cr->paint();
        PopplerPage* page = pdf_.page(document_.get(), index_);
        if (page != nullptr) {
            // The renderer draws in the page's own units, so the context is scaled by the factor
            // that set the widget's size. It comes after the paint, which fills the whole clip at
            // any scale.
            cr->scale(scale_, scale_);
            pdf_.render(page, cr->cobj());
            g_object_unref(page);
        }
        return true;
    }

  private:
    // Borrowed, not owned: the library must outlive the view, which uses it on every draw.
    const PdfLibrary& pdf_;
    DocumentPtr document_;
    int index_;
    double scale_ = 1;
};

// Returns null when the library is absent or the bytes don't open as a PDF, and the caller then
// shows the notice. A document without pages gives an empty box, not null.
Gtk::Widget* pdfBody(const std::vector<std::uint8_t>& bytes) {
    const PdfLibrary* pdf = pdfLibrary();
    if (pdf == nullptr) {
        return nullptr;
    }
    // g_bytes_new copies the data, so pages can still be drawn after the caller's vector is gone.
    // The document keeps its own reference to the copy, which is why this one is dropped right
    // after opening.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    PopplerDocument* raw = pdf->documentFromBytes(data, nullptr, nullptr);
    g_bytes_unref(data);
    if (raw == nullptr) {
        return nullptr;
    }
    // The deleter drops the one reference received from opening; without it the shared pointer
    // would call delete on a GObject.
    DocumentPtr document(raw, [](PopplerDocument* d) { g_object_unref(d); });
    auto* pages = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    pages->set_border_width(20);
    pages->set_halign(Gtk::ALIGN_CENTER);
    for (int i = 0; i < pdf->pageCount(document.get()); ++i) {
        pages->pack_start(*Gtk::manage(new PdfPageView(*pdf, document, i)), false, false);
    }
    return pages;
}

// Centred both ways; `second` is the dimmed line under the fixed title.
Gtk::Widget* notice(const std::string& iconName, const std::string& second) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_border_width(24);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(52);
    box->pack_start(*icon, false, false, 8);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<b>Preview is not available for this file type yet.</b>");
    box->pack_start(*title, false, false);
    auto* hint = Gtk::manage(new Gtk::Label(second));
    hint->get_style_context()->add_class("dim-label");
    box->pack_start(*hint, false, false);
    return box;
}

}  // namespace

// Not modal. A parent outside any window gets a dialog with no owner and no default size.
// Otherwise each side follows the window but has a floor: a window of 500 by 900 gives 640 by 900.
Gtk::Dialog* fullWindowDialog(Gtk::Widget& parent, const std::string& title) {
    auto* dialog = new Gtk::Dialog(title, false);
    if (auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel())) {
        dialog->set_transient_for(*window);
        int w = 0;
        int h = 0;
        window->get_size(w, h);
        dialog->set_default_size(std::max(w, 640), std::max(h, 480));
    }
    // Deleting the dialog inside its own response signal would destroy it while the signal is
    // still being emitted. Callers must not use the pointer once the dialog has been answered.
    dialog->signal_response().connect([dialog](int) {
        // Deleted from the main loop once its response has been handled.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    return dialog;
}

Gtk::Dialog* showAttachmentPreview(Gtk::Widget& parent, AttachmentPreviewContent content,
                                   std::function<void()> openExternally) {
    auto* dialog = fullWindowDialog(parent, content.fileName);
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_border_width(12);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* name = Gtk::manage(new Gtk::Label(content.fileName));
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* sub = Gtk::manage(new Gtk::Label(content.subtitle));
    sub->set_xalign(0);
    sub->get_style_context()->add_class("dim-label");
    texts->pack_start(*name, false, false);
    texts->pack_start(*sub, false, false);
    header->pack_start(*texts, true, true);
    auto* open = Gtk::manage(new Gtk::Button(content.openLabel));
    open->set_image_from_icon_name("document-open-symbolic", Gtk::ICON_SIZE_BUTTON);
    // Desktop settings can hide icons in buttons that also have text; this keeps the icon.
    open->set_always_show_image(true);
    open->signal_clicked().connect(std::move(openExternally));
    header->pack_start(*open, false, false);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_tooltip_text("Close preview");
    // Closing goes through a response because that is what triggers the deletion in
    // fullWindowDialog.
    close->signal_clicked().connect([dialog] { dialog->response(Gtk::RESPONSE_CLOSE); });
    header->pack_start(*close, false, false);

    // Stays null for an unsupported kind or a PDF that failed to open; both are settled by the one
    // check after the switch.
    Gtk::Widget* body = nullptr;
    switch (content.prepared.kind) {
        case AttachmentPreviewKind::pdf:
            body = pdfBody(content.bytes);
            break;
        case AttachmentPreviewKind::plainText:
        case AttachmentPreviewKind::docxText: {
            auto* text = Gtk::manage(new Gtk::TextView());
            text->set_editable(false);
            text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            text->set_border_width(20);
            text->set_pixels_inside_wrap(4);
            text->get_buffer()->set_text(content.prepared.text.value_or(""));
            body = text;
            break;
        }
        case AttachmentPreviewKind::unsupported:
            break;
    }
    if (body == nullptr) {
        body = notice(content.iconName, content.unsupportedHint);
    }
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // A text view scrolls by itself; the page column and the notice can't, so the scroller wraps
    // them in a viewport.
    scroller->add(*body);
    auto* area = dialog->get_content_area();
    area->pack_start(*header, false, false);
    area->pack_start(*scroller, true, true);
    dialog->show_all();
    return dialog;
}

}  // namespace kestrova::media
