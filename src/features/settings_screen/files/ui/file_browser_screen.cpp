/*
 * Shows the library's files as searchable tiles grouped into sections and lets the user preview,
 * rename or open each one through the ports it is given. A load fetches the entries, prepares a
 * search index on a worker and then calls rebuild, which runs the query, forms the sections and
 * builds the first batch of tiles. Further batches are added as the scroll position nears the end,
 * continuing from a cursor that rebuild resets. Work that finishes later, in idle callbacks or
 * coroutines, holds a weak pointer to alive_ and must test it before touching a member, because
 * the page may be gone by then.
 */
#include "features/settings_screen/files/ui/file_browser_screen.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "core/async/timer.h"
#include "core/async/worker_pool.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/logic/river_file_sections.h"
#include "features/settings_screen/files/services/media_browser_search.h"
#include "features/settings_screen/files/ui/file_entry_dialogs.h"

namespace kestrova::settings_files {
namespace {

// Serves as each tile's minimum height and as the unit for deciding how early the next batch is
// built, so changing it moves that threshold too.
constexpr int kTileHeight = 206;

// A picture scaled to cover its area and clipped to it; it asks for no width, so tiles share
// the row's width whatever the picture's size.
class CoverImage : public Gtk::DrawingArea {
  public:
    explicit CoverImage(Glib::RefPtr<Gdk::Pixbuf> pixbuf) : pixbuf_(std::move(pixbuf)) {
        set_hexpand(true);
        set_vexpand(true);
    }

  protected:
    // Picks the larger of the two ratios so that both sides are covered, then centres the
    // overflow. A 400 by 300 picture in a 200 by 200 area scales by 0.667 to about 267 by 200, and
    // starts at x = -33 so both edges lose the same amount.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        if (!pixbuf_ || w <= 0 || h <= 0) {
            return true;
        }
        const double scale = std::max(w / pixbuf_->get_width(), h / pixbuf_->get_height());
        // The clip is set before the translate and scale, so it is in widget units. Set after
        // them, it would cut at the picture's own coordinates.
        cr->rectangle(0, 0, w, h);
        cr->clip();
        cr->translate((w - pixbuf_->get_width() * scale) / 2,
                      (h - pixbuf_->get_height() * scale) / 2);
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
        cr->paint();
        return true;
    }

  private:
    // A counted reference shared with the page's picture cache, so clearing that cache leaves
    // tiles already on screen able to draw.
    Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
};
constexpr int kGap = 14;
// Tiles made at a time: more than a screenful at the widest layout, few enough that a keystroke
// over thousands of files stays quick (making every tile at once froze the page for seconds).
constexpr std::size_t kTilesAtOnce = 48;

// The flag keeps a second page from adding another copy of the sheet. The provider outlives the
// local pointer because the screen's registration holds its own reference.
void ensureStyles() {
    static bool installed = false;  // once per screen, like the app's other sheets
    if (installed) {
        return;
    }
    installed = true;
    auto css = Gtk::CssProvider::create();
    css->load_from_data(R"(
.files-tile { border-radius: 14px; border: 1px solid alpha(currentColor, 0.12);
  background-color: alpha(currentColor, 0.04); padding: 8px; }
.files-preview { border-radius: 10px; background-color: alpha(currentColor, 0.06); }
.files-chip { font-weight: bold; font-size: smaller; padding: 2px 8px; border-radius: 999px;
  background-color: alpha(@theme_selected_bg_color, 0.12); color: @theme_selected_bg_color; }
.files-title { font-weight: bold; }
.files-search { border-radius: 18px; padding: 4px 10px; }
.files-hide { color: #d93a3a; background-color: alpha(#d93a3a, 0.1); border-radius: 999px; }
.files-heading { font-weight: bold; font-size: larger; }
)");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// Chooses one of four looks: a status for a file with no local path, the picture itself, a
// broken-image icon when decoding fails, or an icon with a label chip for other media types. The
// widget returned is managed, so the container it is packed into owns it.
Gtk::Widget* FileBrowserScreen::previewOf(const notes::MediaBrowserAssetEntry& entry) {
    const std::string path =
        entry.asset.localPath ? std::string(text::trim(*entry.asset.localPath)) : "";
    // A path of nothing but white space counts as missing too, since it was trimmed above.
    if (path.empty()) {
        // Not on this device: say so instead of a picture.
        auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_DND);
        auto* label = Gtk::make_managed<Gtk::Label>("Not on this device");
        label->get_style_context()->add_class("dim-label");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        status->pack_start(*icon, Gtk::PACK_SHRINK);
        status->pack_start(*label, Gtk::PACK_SHRINK);
        status->set_valign(Gtk::ALIGN_CENTER);
        return status;
    }
    if (entry.asset.mediaType == "image") {
        std::string file = path;
        // The pixbuf loader takes a file name, not a URI, so the scheme has to be resolved first.
        if (file.starts_with("file://")) {
            file = Glib::filename_from_uri(file);
        }
        // The cache is keyed by asset id and not by path, so a changed file shows only after
        // reload has cleared it. Without the cache, each rebuild, and so each keystroke, would
        // decode the visible pictures again.
        auto cached = pictures_.find(entry.asset.assetId);
        if (cached == pictures_.end()) {
            Glib::RefPtr<Gdk::Pixbuf> pixbuf;
            try {
                // Decoded no larger than a tile shows it.
                pixbuf = Gdk::Pixbuf::create_from_file(file, 400, 400, true);
            } catch (const Glib::Error&) {
            }
            // A failed decode is stored as well, as a null picture, so a broken file is tried once
            // per reload and not on every rebuild.
            cached = pictures_.emplace(entry.asset.assetId, pixbuf).first;
        }
        if (cached->second) {
            return Gtk::make_managed<CoverImage>(cached->second);
        }
        auto* broken = Gtk::make_managed<Gtk::Image>();
        broken->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
        return broken;
    }
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(genericPreviewIcon(entry), Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(38);
    auto* chip = Gtk::make_managed<Gtk::Label>(genericPreviewLabel(entry));
    chip->get_style_context()->add_class("files-chip");
    chip->set_halign(Gtk::ALIGN_CENTER);
    chip->set_ellipsize(Pango::ELLIPSIZE_END);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    box->pack_start(*chip, Gtk::PACK_SHRINK);
    box->set_valign(Gtk::ALIGN_CENTER);
    return box;
}

// Builds the fixed parts of the page once; only the contents of sections_ are replaced afterwards.
// Signals are connected here, and how the first load starts depends on whether the ports offer a
// watch.
FileBrowserScreen::FileBrowserScreen(FileBrowserPorts ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), ports_(std::move(ports)) {
    ensureStyles();
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_border_width(8);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_image_from_icon_name("go-previous-symbolic");
    back->set_tooltip_text("Back");
    back->set_relief(Gtk::RELIEF_NONE);
    back->signal_clicked().connect([this] { ports_.leave(); });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Files");
    title->get_style_context()->add_class("files-heading");
    bar->set_center_widget(*title);
    hide_.set_image_from_icon_name("view-conceal-symbolic");
    hide_.set_tooltip_text("Hide sensitive files");
    hide_.get_style_context()->add_class("files-hide");
    // Keeps show_all_children below from revealing the button; load decides its visibility once it
    // knows whether sensitive files are shown.
    hide_.set_no_show_all(true);
    hide_.signal_clicked().connect([this] {
        ports_.hideSensitive();
        reload();
    });
    bar->pack_end(hide_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    top->set_margin_start(16);
    top->set_margin_end(16);
    search_.set_placeholder_text("Search files, notes, folders");
    search_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    search_.get_style_context()->add_class("files-search");
    // Typing, and clearing through the icon below, both arrive here, so setQuery is the one place
    // where a query takes effect.
    search_.signal_changed().connect([this] { setQuery(search_.get_text()); });
    search_.signal_icon_release().connect(
        [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
            if (position == Gtk::ENTRY_ICON_SECONDARY) {
                search_.set_text("");
            }
        });
    top->pack_start(search_, Gtk::PACK_SHRINK);
    summary_.set_xalign(0);
    summary_.get_style_context()->add_class("files-title");
    top->pack_start(summary_, Gtk::PACK_SHRINK);
    pack_start(*top, Gtk::PACK_SHRINK);

    // With no horizontal scrolling the content takes the window's width, which is what the column
    // count is worked out from.
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    sections_.set_border_width(16);
    scroll_.add(sections_);
    scroll_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
        // Only a change of width matters, as height does not affect the columns. The queued call
        // reads width_ when it runs, so several allocations in one turn all lay out for the latest
        // width.
        if (a.get_width() != width_) {
            width_ = a.get_width();
            // Relaying out inside an allocation would nest layouts: do it on the next turn.
            Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
                if (!alive.expired()) {
                    relayout(width_);
                }
            });
        }
    });
    // More tiles as the list nears its end, and until they fill the page.
    scroll_.get_vadjustment()->signal_value_changed().connect([this] { appendWhileNearEnd(); });
    scroll_.get_vadjustment()->signal_changed().connect([this] { appendWhileNearEnd(); });
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();  // the router shows the page itself, not what it holds
    // With a watch, no load is started here: the first one follows the watch's first call, and
    // until then the page shows its loading state.
    if (!ports_.watchEntries) {
        reload();
    } else {
        // A burst of writes (a sync pass, an import) reloads once, on the next idle turn.
        watch_ = ports_.watchEntries([this, alive = std::weak_ptr<char>(alive_)] {
            // The lifetime test must come first, because reloadQueued_ is a member and cannot be
            // read once the page is gone.
            if (alive.expired() || reloadQueued_) {
                return;
            }
            reloadQueued_ = true;
            Glib::signal_idle().connect_once([this, alive] {
                if (!alive.expired()) {
                    // Cleared before reloading, so a change that arrives while the load runs
                    // queues another reload and is not lost.
                    reloadQueued_ = false;
                    reload();
                }
            });
        });
    }
}

// Destroying the members releases alive_, which is what makes waiting idle callbacks and suspended
// coroutines stop at their next test.
FileBrowserScreen::~FileBrowserScreen() = default;

// Loads may overlap, since this does not wait for an earlier one; the generation number in load
// settles which result counts.
void FileBrowserScreen::reload() {
    pictures_.clear();  // a reload may bring changed files
    spawn(load(), "file browser entries");
}

// Runs in two waits, first for the entries and then for the index, and changes the page's list
// only when both are done. Until then the previous list stays visible and searchable.
Task<void> FileBrowserScreen::load() {
    std::weak_ptr<char> alive = alive_;
    // Each load takes a new number and drops its result if a later one has started. With loads 1
    // and 2 running, load 1 finds the counter at 2 and stops, even if it finishes last.
    const std::uint64_t generation = ++loadGeneration_;
    std::optional<std::vector<notes::MediaBrowserAssetEntry>> entries;
    bool failed = false;
    try {
        auto loading = ports_.loadEntries();
        entries = co_await std::move(loading);
    } catch (...) {
        failed = true;
    }
    if (alive.expired() || generation != loadGeneration_) {
        co_return;
    }
    hide_.set_visible(ports_.sensitiveShown());
    failed_ = failed;
    if (failed) {
        rebuild();
        co_return;
    }
    // The list is shared and constant because the worker reads it while the page may be destroyed;
    // the copy of the pointer in the worker's closure keeps it alive.
    auto shared =
        std::make_shared<const std::vector<notes::MediaBrowserAssetEntry>>(std::move(*entries));
    auto preparing = runOnWorker([shared] {
        return std::shared_ptr<const MediaBrowserSearchIndex>(
            std::make_shared<MediaBrowserSearchIndex>(*shared));
    });
    auto index = co_await std::move(preparing);
    // Tested again because the page may have closed, or a newer load begun, while the index was
    // being built.
    if (alive.expired() || generation != loadGeneration_) {
        co_return;
    }
    // List and index are replaced together, so they come from the same load. The rebuild must
    // follow in the same turn, since shown_ still points at entries of the previous load until it
    // is cleared there.
    entries_ = std::move(shared);
    index_ = std::move(index);
    loaded_ = true;
    rebuild();
}

// Also callable from code: it then puts the query into the search field, whose change signal calls
// back here. That inner call finds the texts equal and goes no further than its own rebuild.
void FileBrowserScreen::setQuery(const std::string& query) {
    query_ = query;
    // Trimming is only for this test; the query is stored as typed. A query of spaces alone
    // therefore offers no clear icon.
    const bool blank = text::trim(query).empty();
    search_.set_icon_from_icon_name(blank ? "" : "edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    if (search_.get_text() != query) {
        search_.set_text(query);
    }
    rebuild();
}

std::vector<std::string> FileBrowserScreen::sectionNames() const {
    return sectionNames_;
}

// A resize that leaves the column count alone keeps the tiles and the scroll position. A different
// count needs a full rebuild, because each tile's grid cell was computed from the old one.
void FileBrowserScreen::relayout(int width) {
    const int columns = fileBrowserColumns(width);
    if (columns != columns_) {
        columns_ = columns;
        rebuild();
    }
}

// Empties the page and fills it for the current state, testing failure first, then not yet loaded,
// then no matches, then tiles. The early states return with shown_ empty, so scrolling cannot add
// tiles beneath them.
void FileBrowserScreen::rebuild() {
    // Zero means no layout has set the count yet. This is a first estimate; relayout corrects it
    // when the real width gives another number.
    if (columns_ == 0) {
        columns_ = fileBrowserColumns(std::max(width_, get_allocated_width()));
    }
    // get_children returns its own list, so removing children during the loop does not disturb it.
    for (Gtk::Widget* child : sections_.get_children()) {
        sections_.remove(*child);  // managed: destroyed on removal
    }
    shown_.clear();
    nextSection_ = 0;
    nextEntry_ = 0;
    // The grid was destroyed with its section above, so a pointer left here would make appendTiles
    // attach to a dead widget.
    grid_ = nullptr;
    builtTiles_ = 0;
    if (failed_) {
        // Kept through a relayout until a load works.
        summaryText_.clear();
        summary_.set_text("");
        emptyText_ = "Couldn't load files";
        if (ports_.errorView) {
            Gtk::Widget* error = ports_.errorView(emptyText_, [this] { reload(); });
            error->set_margin_top(48);
            sections_.pack_start(*error, Gtk::PACK_SHRINK);
            sections_.show_all();
            return;
        }
        auto* label = Gtk::make_managed<Gtk::Label>(emptyText_);
        auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] { reload(); });
        sections_.pack_start(*label, Gtk::PACK_SHRINK);
        sections_.pack_start(*retry, Gtk::PACK_SHRINK);
        sections_.show_all();
        return;
    }
    if (!loaded_) {
        // Until the first load arrives there is nothing to count: "0 files" and the empty
        // state would say the library is empty.
        Gtk::Widget* placeholder = nullptr;
        if (ports_.loadingView) {
            placeholder = ports_.loadingView();
        } else {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(40, 40);
            spinner->start();
            placeholder = spinner;
        }
        placeholder->set_halign(Gtk::ALIGN_CENTER);
        placeholder->set_margin_top(48);
        sections_.pack_start(*placeholder, Gtk::PACK_SHRINK);
        sections_.show_all();
        return;
    }
    // The search hands back pointers, so a keystroke over thousands of files copies none of the
    // entries.
    const auto shown =
        index_ ? index_->searchRefs(query_) : std::vector<const notes::MediaBrowserAssetEntry*>{};
    auto sections = buildRiverFileSections(shown);
    summaryText_ = fileCountSummary(shown.size(), sections.size());
    summary_.set_text(summaryText_);
    sectionNames_.clear();
    emptyText_.clear();
    if (shown.empty()) {
        const bool hidden = !ports_.sensitiveShown();
        // The query is considered first, then hidden files, and only then is the library called
        // empty. With sensitive files hidden, a search for "tax" that finds nothing shows the
        // no-match text and, below it, the note about hidden files.
        emptyText_ = !text::trim(query_).empty() ? "No files matched \"" + query_ + "\"."
                     : hidden                    ? "No files to show."
                                                 : "No files yet.";
        auto* label = Gtk::make_managed<Gtk::Label>(emptyText_);
        label->set_valign(Gtk::ALIGN_CENTER);
        sections_.pack_start(*label, Gtk::PACK_SHRINK);
        if (hidden) {
            auto* more = Gtk::make_managed<Gtk::Label>("Sensitive files are hidden.");
            more->get_style_context()->add_class("dim-label");
            sections_.pack_start(*more, Gtk::PACK_SHRINK);
        }
        sections_.show_all();
        return;
    }
    // Names are gathered for all sections now, though their tiles are built in batches, so
    // sectionNames does not depend on how far the user has scrolled. This must precede the move
    // below.
    for (const auto& section : sections) {
        sectionNames_.push_back(section.name);
    }
    shown_ = std::move(sections);
    // A new result starts at the top; an old offset would point into a list that no longer exists.
    scroll_.get_vadjustment()->set_value(0);
    appendTiles(kTilesAtOnce);
}

// Builds up to count tiles from where the last call stopped, with nextSection_, nextEntry_ and
// grid_ as the cursor. For sections of 30 and 40 files and a count of 48, the first call makes 30
// and 18 and stops at entry 18 of the second section; the next call adds the remaining 22 to the
// same grid.
void FileBrowserScreen::appendTiles(std::size_t count) {
    std::size_t made = 0;
    while (made < count && nextSection_ < shown_.size()) {
        const RiverFileSection& section = shown_[nextSection_];
        // A null grid means the section has not been started. A section cut off by the batch limit
        // keeps its grid, so its header is not made twice.
        if (grid_ == nullptr) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_MENU);
            auto* name = Gtk::make_managed<Gtk::Label>(section.name);
            name->get_style_context()->add_class("files-title");
            // Counts the whole section, not the tiles built so far.
            auto* count = Gtk::make_managed<Gtk::Label>(fileCountLabel(section.entries.size()));
            count->get_style_context()->add_class("dim-label");
            header->pack_start(*icon, Gtk::PACK_SHRINK);
            header->pack_start(*name, Gtk::PACK_SHRINK);
            header->pack_end(*count, Gtk::PACK_SHRINK);
            box->pack_start(*header, Gtk::PACK_SHRINK);
            grid_ = Gtk::make_managed<Gtk::Grid>();
            grid_->set_row_spacing(kGap);
            grid_->set_column_spacing(kGap);
            grid_->set_column_homogeneous(true);
            box->pack_start(*grid_, Gtk::PACK_SHRINK);
            sections_.pack_start(*box, Gtk::PACK_SHRINK);
            box->show_all();
        }
        for (; made < count && nextEntry_ < section.entries.size(); ++nextEntry_, ++made) {
            const int i = static_cast<int>(nextEntry_);
            Gtk::Widget* tile = makeTile(*section.entries[nextEntry_]);
            // Fills row by row: with 4 columns, entry 18 goes to column 2, row 4, counting from 0.
            // The column count must not be zero and must stay the same for the life of the grid.
            grid_->attach(*tile, i % columns_, i / columns_);
            tile->show_all();
        }
        if (nextEntry_ < section.entries.size()) {
            break;
        }
        // A short last row keeps the tiles their width.
        for (int i = static_cast<int>(section.entries.size()); i < columns_; ++i) {
            auto* filler = Gtk::make_managed<Gtk::Box>();
            grid_->attach(*filler, i, 0);
            filler->show();
        }
        ++nextSection_;
        nextEntry_ = 0;
        grid_ = nullptr;
    }
    builtTiles_ += made;
}

// Adds a batch when less than three tile heights, 618 pixels, remain below the visible part. With
// a page of 800 and an upper bound of 1500, nothing happens at offset 0 (800 is below 882), but
// offset 100 gives 900 and queues one.
void FileBrowserScreen::appendWhileNearEnd() {
    if (appendQueued_ || nextSection_ >= shown_.size()) {
        return;
    }
    const auto adjustment = scroll_.get_vadjustment();
    if (adjustment->get_value() + adjustment->get_page_size() <
        adjustment->get_upper() - 3 * kTileHeight) {
        return;
    }
    // The adjustment changes inside a layout pass: add the tiles on the next turn.
    appendQueued_ = true;
    // If a rebuild happens before this runs, the batch simply continues from the new cursor, or
    // adds nothing when shown_ is empty.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
        if (alive.expired()) {
            return;
        }
        // Reset before the tiles are added, so the size change they cause can queue the following
        // batch.
        appendQueued_ = false;
        appendTiles(kTilesAtOnce);
    });
}

// Builds one managed tile that the caller attaches to a grid. The click handlers capture the entry
// by value, so they do not depend on the list the reference came from.
Gtk::Widget* FileBrowserScreen::makeTile(const notes::MediaBrowserAssetEntry& entry) {
    auto* tile = Gtk::make_managed<Gtk::Button>();
    tile->set_relief(Gtk::RELIEF_NONE);
    tile->get_style_context()->add_class("files-tile");
    // The width is left to the grid's equal columns; the height is a minimum, so a long title can
    // make the tile taller.
    tile->set_size_request(-1, kTileHeight);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* preview = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    preview->get_style_context()->add_class("files-preview");
    preview->set_vexpand(true);
    preview->pack_start(*previewOf(entry), Gtk::PACK_EXPAND_WIDGET);
    overlay->add(*preview);
    auto* more = Gtk::make_managed<Gtk::Button>();
    more->set_image_from_icon_name("view-more-horizontal-symbolic", Gtk::ICON_SIZE_MENU);
    more->set_tooltip_text("More");
    more->set_halign(Gtk::ALIGN_END);
    more->set_valign(Gtk::ALIGN_START);
    more->get_style_context()->add_class("circular");
    more->signal_clicked().connect(
        [this, entry] { spawn(openEntryActions(entry), "file actions"); });
    overlay->add_overlay(*more);
    column->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
    auto* title = Gtk::make_managed<Gtk::Label>(mediaEntryTitle(entry));
    title->get_style_context()->add_class("files-title");
    title->set_line_wrap(true);
    title->set_lines(4);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->set_max_width_chars(1);  // wrap at the tile's width, not the text's
    auto* subtitle = Gtk::make_managed<Gtk::Label>(mediaEntrySubtitle(entry));
    subtitle->get_style_context()->add_class("dim-label");
    subtitle->set_line_wrap(true);
    subtitle->set_lines(2);
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->set_justify(Gtk::JUSTIFY_CENTER);
    subtitle->set_max_width_chars(1);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    column->pack_start(*subtitle, Gtk::PACK_SHRINK);
    tile->add(*column);
    tile->signal_clicked().connect([this, entry] { spawn(previewEntry(entry), "file preview"); });
    return tile;
}

// Takes the entry by value because the tile and its handler may be destroyed by a rebuild while
// this waits. If nothing could be prepared, or there is no port to prepare it, a download is
// requested instead.
Task<void> FileBrowserScreen::previewEntry(notes::MediaBrowserAssetEntry entry) {
    std::weak_ptr<char> alive = alive_;
    std::optional<PreparedMediaAssetPreview> prepared;
    if (ports_.prepare) {
        auto preparing = ports_.prepare(entry.asset);
        prepared = co_await std::move(preparing);
    }
    if (alive.expired()) {
        co_return;
    }
    if (!prepared) {
        ports_.requestDownload(entry);
        // The page may close during this short pause, so the lifetime is tested again before the
        // user is told.
        co_await delay(std::chrono::milliseconds(120));
        if (alive.expired()) {
            co_return;
        }
        ports_.tellDownload(entry);
    } else if (ports_.showPreview) {
        ports_.showPreview(*this, *prepared);
    }
}

// Asks for an action through the port if one is given, otherwise through the built-in dialog, then
// carries it out. The entry is again a copy that lasts through every wait.
Task<void> FileBrowserScreen::openEntryActions(notes::MediaBrowserAssetEntry entry) {
    std::weak_ptr<char> alive = alive_;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // Read before the dialog opens: a window 720 wide counts as wide, 719 does not, and neither
    // does a page outside any window.
    const bool wide = window != nullptr && window->get_allocated_width() >= 720;
    std::optional<FileEntryAction> action;
    if (ports_.chooseAction) {
        auto choosing = ports_.chooseAction(entry, wide);
        action = co_await std::move(choosing);
    } else {
        auto choosing = chooseFileEntryAction(window, entry, wide);
        action = co_await std::move(choosing);
    }
    // No action means the choice was dismissed.
    if (!action || alive.expired()) {
        co_return;
    }
    switch (*action) {
        case FileEntryAction::rename:
            co_await renameEntry(entry);
            break;
        case FileEntryAction::preview:
            co_await previewEntry(entry);
            break;
        case FileEntryAction::openRiver:
            ports_.openRiver(entry);
            break;
        case FileEntryAction::openThought:
            // An entry without a thought has no note to open, so the user gets a message instead.
            if (!entry.thought) {
                ports_.toast("This file is not connected to a note.", true);
            } else {
                ports_.openNote(entry);
            }
            break;
    }
}

Task<void> FileBrowserScreen::renameEntry(notes::MediaBrowserAssetEntry entry) {
    std::weak_ptr<char> alive = alive_;
    auto asking = askFileName(dynamic_cast<Gtk::Window*>(get_toplevel()), mediaEntryTitle(entry));
    const std::optional<std::string> name = co_await std::move(asking);
    // An empty name is treated like a cancelled dialog. The lifetime test stands before the look
    // at ports_, which is a member.
    if (!name || name->empty() || alive.expired() || !ports_.rename) {
        co_return;
    }
    auto renaming = ports_.rename(entry.asset.assetId, *name);
    const std::int64_t changed = co_await std::move(renaming);
    if (alive.expired()) {
        co_return;
    }
    // A result below 1 is reported as unchanged. The list is reloaded in either case, so titles
    // and search follow what is stored.
    ports_.toast(changed < 1 ? "Name unchanged" : "Renamed to " + *name, false);
    reload();
}

}  // namespace kestrova::settings_files
