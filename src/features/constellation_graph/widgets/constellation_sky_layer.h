// The slot in the star map's canvas for a layer drawn by another feature (the festive sky): it
// paints in world units with the map's camera and clock, above the field and below the light
// signals, and is offered every overview tap first.
#pragma once

#include <cairomm/context.h>

#include <functional>
#include <memory>

#include "core/state/providers.h"
#include "features/constellation_graph/logic/constellation_layout.h"
#include "features/constellation_graph/logic/map_camera.h"
#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

struct SkyLayerFrame {
    const notes::GraphSnapshot& snapshot;
    const ConstellationLayout& layout;  // positions, folder centres, ring centre and radius
    MapCamera camera;
    double clock = 0;  // seconds, 0..3600, standing still while the map rests
    Size view;
};

class ConstellationSkyLayer {
  public:
    virtual ~ConstellationSkyLayer() = default;
    // Whether the layer draws at all now (its event is in season).
    virtual bool active() const = 0;
    virtual void paint(const Cairo::RefPtr<Cairo::Context>& cr, const SkyLayerFrame& frame) = 0;
    // A tap at a world point with the camera's scale; true when the layer took it.
    virtual bool handleTap(Point world, double scale) = 0;
};

// Makes a layer for one map; `passive` maps (the backdrop) never offer taps.
using ConstellationSkyLayerFactory =
    std::function<std::unique_ptr<ConstellationSkyLayer>(bool passive)>;

class ConstellationSkyLayerNotifier : public Notifier<ConstellationSkyLayerFactory> {
  public:
    ConstellationSkyLayerFactory build() override { return {}; }
    void set(ConstellationSkyLayerFactory factory) { setState(std::move(factory)); }
};

// Set by the festive layer when it starts; maps built afterwards carry its sky.
inline const auto constellationSkyLayerProvider =
    NotifierProvider<ConstellationSkyLayerNotifier>({.name = "constellationSkyLayerProvider"});

}  // namespace kestrova::constellation
