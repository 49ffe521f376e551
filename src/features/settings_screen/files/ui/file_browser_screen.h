// FileBrowserScreen ("Files"): every attachment of a live note, grouped by the note's folder,
// searchable, as a grid of tiles whose column count follows the width. A tile previews its
// file; its "More" button offers opening the note or the folder, the preview and renaming.
// Sensitive files stay out while sensitive notes are hidden.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/settings_screen/files/logic/river_file_sections.h"
#include "features/settings_screen/files/services/media_asset_preview_loader.h"
#include "features/settings_screen/files/services/media_browser_search.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::settings_files {

enum class FileEntryAction { openThought, openRiver, preview, rename };

struct FileBrowserPorts {
    // The visible entries (sensitive ones already left out while hidden); throws on failure.
    std::function<Task<std::vector<notes::MediaBrowserAssetEntry>>()> loadEntries;
    // Calls `changed` once at the start and after every write that may add, remove or change
    // entries, until the held value is dropped; the list loads on each. Empty: it loads once,
    // and again only on reload().
    std::function<std::shared_ptr<void>(std::function<void()> changed)> watchEntries;
    // The placeholder shown until the first load arrives; unset, a spinner.
    std::function<Gtk::Widget*()> loadingView;
    // The app's shared error view with `message` and a retry; without it, a label and a button.
    std::function<Gtk::Widget*(const std::string& message, std::function<void()> retry)> errorView;
    std::function<bool()> sensitiveShown = [] { return false; };
    std::function<void()> hideSensitive = [] {};
    std::function<void()> leave = [] {};
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<Task<std::optional<PreparedMediaAssetPreview>>(db::MediaAsset)> prepare;
    std::function<void(Gtk::Widget& parent, const PreparedMediaAssetPreview&)> showPreview;
    // Asks for the file (no local copy); `tellDownload`, called 120 ms later while the page is
    // still shown, says what came of it: the coordinator queues a request on its own turn, so
    // its state read at once is still the idle one.
    std::function<void(const notes::MediaBrowserAssetEntry&)> requestDownload = [](const auto&) {};
    std::function<void(const notes::MediaBrowserAssetEntry&)> tellDownload = [](const auto&) {};
    std::function<Task<std::int64_t>(std::string assetId, std::string name)> rename;
    std::function<void(const notes::MediaBrowserAssetEntry&)> openNote = [](const auto&) {};
    std::function<void(const notes::MediaBrowserAssetEntry&)> openRiver = [](const auto&) {};
    // Tests answer the dialogs; unset, real dialogs ask.
    std::function<Task<std::optional<FileEntryAction>>(const notes::MediaBrowserAssetEntry&,
                                                       bool wide)>
        chooseAction;
};

class FileBrowserScreen : public Gtk::Box {
  public:
    explicit FileBrowserScreen(FileBrowserPorts ports);
    ~FileBrowserScreen() override;

    void reload();
    void setQuery(const std::string& query);
    const std::string& summary() const { return summaryText_; }
    const std::string& emptyText() const { return emptyText_; }
    int columns() const { return columns_; }
    std::vector<std::string> sectionNames() const;
    bool loaded() const { return loaded_; }
    // Tiles made so far: a screenful and a little more, then more as the list scrolls.
    std::size_t builtTiles() const { return builtTiles_; }
    Gtk::Entry& searchField() { return search_; }

    Task<void> previewEntry(notes::MediaBrowserAssetEntry entry);
    Task<void> openEntryActions(notes::MediaBrowserAssetEntry entry);
    Task<void> renameEntry(notes::MediaBrowserAssetEntry entry);

  private:
    void rebuild();
    void appendTiles(std::size_t count);
    void appendWhileNearEnd();
    void relayout(int width);
    Gtk::Widget* makeTile(const notes::MediaBrowserAssetEntry& entry);
    Gtk::Widget* previewOf(const notes::MediaBrowserAssetEntry& entry);
    Task<void> load();

    FileBrowserPorts ports_;
    Gtk::Button hide_;
    Gtk::Entry search_;
    Gtk::Label summary_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL, 18};
    // The entries and their search index, prepared off the main loop when a load arrives; the
    // index reads the entries it was made over, so both are kept together.
    std::shared_ptr<const std::vector<notes::MediaBrowserAssetEntry>> entries_;
    std::shared_ptr<const MediaBrowserSearchIndex> index_;
    std::string query_;
    std::string summaryText_;
    std::string emptyText_;
    std::vector<std::string> sectionNames_;
    // The sections shown (views into entries_) and how far their tiles are made.
    std::vector<RiverFileSection> shown_;
    std::size_t nextSection_ = 0;
    std::size_t nextEntry_ = 0;
    Gtk::Grid* grid_ = nullptr;  // the section being filled; owned by the page
    std::size_t builtTiles_ = 0;
    bool appendQueued_ = false;
    // Pictures decoded once per page, not again on every keystroke that rebuilds the grid.
    std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> pictures_;
    int columns_ = 0;
    int width_ = 0;
    bool loaded_ = false;
    bool failed_ = false;  // the last load failed: its error stays until one works
    // Only the newest load is shown: an older one that ends later is dropped.
    std::uint64_t loadGeneration_ = 0;
    bool reloadQueued_ = false;
    std::shared_ptr<void> watch_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::settings_files
