// Building blocks of a capture pipeline: which containers this machine can write, the file path
// for a container, and the pipeline itself (source, level meter, encoder, muxer, file).
#pragma once

#include "common/gobject_ptr.h"
#include "engine/plugins/audio_recording.h"

#include <gst/gst.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::plugin {

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            gst_object_unref(object);
    }
};
template <class T>
using GstPtr = std::unique_ptr<T, GstObjectUnref>;

// Whether every element factory named is installed.
bool hasElements(std::initializer_list<const char*> factories);

// The containers whose encoder and muxer are installed, best first.
std::vector<AudioContainer> availableContainers();

// The container that `path`'s extension names, if any.
std::optional<AudioContainer> containerForPath(const std::string& path);

// `path` with its extension replaced by the container's (added when it has none).
std::string pathForContainer(const std::string& path, AudioContainer container);

// Why `config` cannot be recorded, or none.
std::optional<std::string> invalidConfigReason(const RecordingConfig& config);

// A capture pipeline writing `path`. The level element is named "level".
struct RecordingPipeline {
    GstPtr<GstElement> pipeline;
    GstElement* source = nullptr;  // owned by the pipeline
    GstElement* level = nullptr;   // owned by the pipeline
};

// Builds the pipeline; on failure answers why. Elements are made by factory name and the path is
// set as a property, so neither passes through a pipeline description parser.
PlatformResult<std::shared_ptr<RecordingPipeline>> buildRecordingPipeline(
    const std::string& sourceFactory, const RecordingConfig& config, AudioContainer container);

// True when `source` (brought to READY) stands in for a missing device: an auto-detecting
// source that found no real input falls back to a test tone or a fake source.
bool isPlaceholderSource(GstElement* source);

}  // namespace kestrova::platform::plugin
