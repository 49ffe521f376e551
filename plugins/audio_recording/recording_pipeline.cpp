/*
 * Turns a recording configuration into a chain of GStreamer elements, and tells which file formats
 * the machine can produce. One table of encoder and muxer names serves the availability check, the
 * lookup by file extension and the chain itself. Building does not validate, so the config has to
 * be checked and the path settled beforehand. A failed build returns an error value and releases
 * the elements already made.
 */
#include "audio_recording/recording_pipeline.h"

#include <algorithm>

namespace kestrova::platform::plugin {

namespace {

struct ContainerElements {
    AudioContainer container;
    const char* encoder;
    const char* muxer;  // null: the encoder writes the file format itself
};

// Row order is the preference order that availableContainers passes on, and the first row is also
// what elementsFor falls back to.
constexpr ContainerElements kContainers[] = {
    {AudioContainer::m4a, "avenc_aac", "mp4mux"},
    {AudioContainer::ogg, "opusenc", "oggmux"},
    {AudioContainer::wav, "wavenc", nullptr},
};

const ContainerElements& elementsFor(AudioContainer container) {
    for (const auto& entry : kContainers) {
        if (entry.container == container)
            return entry;
    }
    return kContainers[0];
}

// A dot counts when it comes after the last slash: "/rec.d/take" gives an empty string,
// "/rec.d/take.OGG" gives "ogg".
std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return ext;
}

bool hasProperty(GstElement* element, const char* name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

PlatformError missing(const char* factory) {
    return {"unavailable", std::string("The GStreamer element \"") + factory + "\" is missing", 0};
}

}  // namespace

bool hasElements(std::initializer_list<const char*> factories) {
    for (const char* name : factories) {
        // The wav row has no muxer, so its null entry counts as satisfied.
        if (!name)
            continue;
        GstPtr<GstElementFactory> factory(gst_element_factory_find(name));
        if (!factory)
            return false;
    }
    return true;
}

std::vector<AudioContainer> availableContainers() {
    std::vector<AudioContainer> found;
    if (!hasElements({"audioconvert", "audioresample", "capsfilter", "level", "filesink"})) {
        return found;
    }
    for (const auto& entry : kContainers) {
        if (hasElements({entry.encoder, entry.muxer}))
            found.push_back(entry.container);
    }
    return found;
}

std::optional<AudioContainer> containerForPath(const std::string& path) {
    const std::string ext = lowerExtension(path);
    for (const auto& entry : kContainers) {
        if (ext == audioContainerExtension(entry.container))
            return entry.container;
    }
    return std::nullopt;
}

std::string pathForContainer(const std::string& path, AudioContainer container) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    std::string stem = path;
    // A dot right after the slash starts a hidden file's name, not an extension: with the
    // extension "ogg", "/a/.take" becomes "/a/.take.ogg", while "/a/take.wav" becomes
    // "/a/take.ogg".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
        stem = path.substr(0, dot);
    }
    return stem + "." + audioContainerExtension(container);
}

// The first failed check is returned, so a config with several problems reports one at a time. The
// limits are inclusive: a rate of 8000 passes, 7999 does not.
std::optional<std::string> invalidConfigReason(const RecordingConfig& config) {
    if (config.path.empty() || config.path.front() != '/') {
        return "The recording path must be an absolute file path";
    }
    if (config.path.back() == '/')
        return "The recording path names a folder";
    if (config.sampleRate < 8000 || config.sampleRate > 192000) {
        return "The sample rate must be between 8000 and 192000";
    }
    if (config.channels < 1 || config.channels > 8)
        return "The channel count must be 1 to 8";
    if (config.bitRate < 8000 || config.bitRate > 512000) {
        return "The bit rate must be between 8000 and 512000";
    }
    return std::nullopt;
}

PlatformResult<std::shared_ptr<RecordingPipeline>> buildRecordingPipeline(
    const std::string& sourceFactory, const RecordingConfig& config, AudioContainer container) {
    const auto& elements = elementsFor(container);
    auto result = std::make_shared<RecordingPipeline>();
    // A new pipeline has a floating reference; sinking it makes the smart pointer the real owner.
    // From here an early return destroys the pipeline together with the elements added so far.
    result->pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("recorder"))));
    GstBin* bin = GST_BIN(result->pipeline.get());

    std::vector<GstElement*> chain;
    auto add = [&](const char* factory, const char* name) -> GstElement* {
        GstElement* element = gst_element_factory_make(factory, name);
        if (!element)
            return nullptr;
        gst_bin_add(bin, element);  // the bin takes the floating reference
        // Borrowed pointers in data-flow order. The link loop at the end joins neighbours, so
        // elements must be added in the order they connect.
        chain.push_back(element);
        return element;
    };

    GstElement* source = add(sourceFactory.c_str(), "source");
    if (!source)
        return missing(sourceFactory.c_str());
    // Capture runs in real time; a test-tone source would otherwise run as fast as it can.
    if (hasProperty(source, "is-live"))
        g_object_set(source, "is-live", TRUE, nullptr);
    result->source = source;

    for (const char* factory : {"audioconvert", "audioresample"}) {
        if (!add(factory, nullptr))
            return missing(factory);
    }
    GstElement* caps = add("capsfilter", nullptr);
    if (!caps)
        return missing("capsfilter");
    // Fixes the rate and channel count ahead of the level meter; the two converters before it
    // bridge from what the source delivers.
    GstCaps* raw = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, config.sampleRate,
                                       "channels", G_TYPE_INT, config.channels, nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);

    GstElement* level = add("level", "level");
    if (!level)
        return missing("level");
    g_object_set(level, "post-messages", TRUE, nullptr);
    result->level = level;

    // The encoder may want another sample format or rate than the capture (Opus takes 48 kHz).
    for (const char* factory : {"audioconvert", "audioresample"}) {
        if (!add(factory, nullptr))
            return missing(factory);
    }
    GstElement* encoder = add(elements.encoder, nullptr);
    if (!encoder)
        return missing(elements.encoder);
    // wavenc writes uncompressed samples and has no such property, so the bit rate is skipped
    // there.
    if (hasProperty(encoder, "bitrate"))
        g_object_set(encoder, "bitrate", config.bitRate, nullptr);
    if (elements.muxer && !add(elements.muxer, nullptr))
        return missing(elements.muxer);
    GstElement* sink = add("filesink", nullptr);
    if (!sink)
        return missing("filesink");
    // With async off, the sink does not wait for a first buffer before it completes the change to
    // PAUSED.
    g_object_set(sink, "location", config.path.c_str(), "async", FALSE, nullptr);

    // With a muxer the chain has ten elements and nine links; wav has nine and eight.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!gst_element_link(chain[i], chain[i + 1])) {
            return PlatformError{"platform",
                                 std::string("Could not link the recording pipeline at \"") +
                                     GST_OBJECT_NAME(chain[i]) + "\"",
                                 0};
        }
    }
    return result;
}

bool isPlaceholderSource(GstElement* source) {
    // A plain element was asked for by name, so a directly chosen "audiotestsrc" is no
    // placeholder. Auto-detecting sources are bins around the element they picked.
    if (!GST_IS_BIN(source))
        return false;
    bool placeholder = false;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(source));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* child = GST_ELEMENT(g_value_get_object(&item));
        if (GstElementFactory* factory = gst_element_get_factory(child)) {
            const std::string name = GST_OBJECT_NAME(factory);
            if (name == "audiotestsrc" || name == "fakesrc")
                placeholder = true;
        }
        // The iterator hands out the child with a reference held in the value; resetting releases
        // it and readies the value for the next pass.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return placeholder;
}

}  // namespace kestrova::platform::plugin
