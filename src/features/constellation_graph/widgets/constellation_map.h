// The star map in its two forms: interactive (the star map page: canvas, buttons, breadcrumb,
// panel and selection card over it) and passive (the backdrop: the canvas alone, no input).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/async/task.h"
#include "design/widgets/chrome_widgets.h"
#include "features/constellation_graph/logic/map_model.h"
#include "features/constellation_graph/widgets/constellation_canvas.h"

namespace kestrova::constellation {

struct ConstellationMapInputs {
    bool passive = false;
    SnapshotPtr snapshot;
    std::map<std::int64_t, std::string> folderNames;
    std::function<void(std::int64_t)> onOpenNote;
    std::shared_ptr<ConstellationCameraStore> cameraStore;
    // Yields the chosen note, or none when the sheet was dismissed.
    std::function<void(std::function<void(std::optional<std::int64_t>)>)> onFind;
    int hops = 8;
    std::function<int(int)> onHopsChanged;
    double leadingInset = 0;
    std::shared_ptr<ConstellationFocusController> focusController;
    std::function<void(const std::string&)> snackbar;
    std::unique_ptr<ConstellationSkyLayer> skyLayer;
};

class SelectionCard;
class MapBreadcrumb;
class MapPanel;
class ChromeGroup;
class ChromeEntrance;

class ConstellationMap : public Gtk::Overlay {
  public:
    explicit ConstellationMap(ConstellationMapInputs inputs);
    ~ConstellationMap() override;

    // A new snapshot, hop limit or folder list from the host.
    void update(SnapshotPtr snapshot, std::map<std::int64_t, std::string> folderNames, int hops);

    ConstellationMapModel& model() { return *model_; }
    ConstellationCanvas& canvas() { return *canvas_; }
    void find();
    Gtk::Widget* selectionCard();
    Gtk::Widget* breadcrumb();
    Gtk::Widget* panel();

  private:
    void rebuildChrome();
    void styleChrome(Gtk::Widget& w, const char* cls);

    ConstellationMapInputs in_;
    std::unique_ptr<ConstellationMapModel> model_;
    std::unique_ptr<ConstellationCanvas> canvas_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    Gtk::Box top_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box topRow_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box breadcrumbLine_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box breadcrumbSlot_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box rightColumn_{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<design::AppTransparentIconButton> keyButton_, fitButton_, searchButton_;
    std::unique_ptr<design::AppTransparentIconButtonRow> buttons_;
    std::unique_ptr<ChromeEntrance> buttonEntrance_;
    // The breadcrumb's two places, each entering as the buttons do: in the top row when the
    // chrome is wide, else on its own line.
    std::unique_ptr<ChromeEntrance> slotEntrance_;
    std::unique_ptr<ChromeEntrance> lineEntrance_;
    std::optional<bool> breadcrumbWide_;  // where the breadcrumb's slot was last placed
    std::unique_ptr<ChromeGroup> buttonGroup_;
    std::unique_ptr<MapBreadcrumb> breadcrumb_;
    std::unique_ptr<MapPanel> panel_;
    // The panel's own layer over the map, under the buttons: the chrome's layer lets pointer
    // input through to the map, and with it every click on the panel's buttons and slider.
    Gtk::Box panelLayer_{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<SelectionCard> card_;
    Gtk::Box cardSlot_{Gtk::ORIENTATION_HORIZONTAL};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool rebuilding_ = false;
    std::string chromeKey_;
    bool rebuildQueued_ = false;
};

}  // namespace kestrova::constellation
