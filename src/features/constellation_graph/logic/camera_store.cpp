#include "features/constellation_graph/logic/camera_store.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/json/json_reader.h"
#include "features/constellation_graph/logic/map_camera.h"

namespace kestrova::constellation {

namespace {

class StoreCameraPreferences final : public CameraPreferences {
  public:
    explicit StoreCameraPreferences(std::shared_ptr<PreferencesStore> store)
        : store_(std::move(store)) {}
    std::optional<std::string> read() override {
        return store_ ? store_->getString(ConstellationCameraStore::kKey) : std::nullopt;
    }
    void write(const std::string& value) override {
        if (!store_) {
            throw std::runtime_error("no preferences store");
        }
        store_->setString(ConstellationCameraStore::kKey, value);
    }

  private:
    std::shared_ptr<PreferencesStore> store_;
};

}  // namespace

std::shared_ptr<CameraPreferences> cameraPreferencesOf(std::shared_ptr<PreferencesStore> store) {
    return std::make_shared<StoreCameraPreferences>(std::move(store));
}

ConstellationCameraStore::ConstellationCameraStore(std::shared_ptr<CameraPreferences> preferences,
                                                   std::shared_ptr<TimerSource> timers)
    : preferences_(std::move(preferences)), timers_(std::move(timers)) {
    try {
        if (auto text = preferences_->read()) {
            last_ = decode(*text);
        }
    } catch (...) {
        // An unreadable value is as good as none: the map opens on its default view.
        last_.reset();
    }
}

ConstellationCameraStore::~ConstellationCameraStore() {
    timer_.cancel();
}

std::optional<ConstellationCameraStore::Matrix> ConstellationCameraStore::decode(
    const std::string& text) {
    const auto json = readJsonOrDiscarded<nlohmann::json>(text);
    if (!json.is_array() || json.size() != 3) {
        return std::nullopt;
    }
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!json[i].is_number()) {
            return std::nullopt;
        }
        v[i] = json[i].get<double>();
        if (!std::isfinite(v[i])) {
            return std::nullopt;
        }
    }
    // Zoomed in past 18 (the viewer goes to 24), the camera is kept but not restored: the next
    // start opens on the map's own view rather than deep inside one cluster.
    if (v[2] < kMinScale || v[2] > kMaxRestoredScale) {
        return std::nullopt;
    }
    return MapCamera{v[2], v[0], v[1]}.matrix();
}

std::string ConstellationCameraStore::encode(const Matrix& m) {
    nlohmann::json out = nlohmann::json::array({m[12], m[13], m[0]});
    std::string text = "[";
    for (std::size_t i = 0; i < 3; ++i) {
        if (i) {
            text += ",";
        }
        std::string n = nlohmann::json(out[i].get<double>()).dump();
        // A whole value keeps its fractional part: 1.0, never 1.
        if (n.find_first_of(".eE") == std::string::npos) {
            n += ".0";
        }
        text += n;
    }
    return text + "]";
}

void ConstellationCameraStore::scheduleSave(const Matrix& camera) {
    for (double v : camera) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    last_ = camera;
    dirty_ = true;
    if (!timer_.isActive() && timers_) {
        timer_.start(timers_->oneShot(std::chrono::milliseconds(250), [this] {
            timer_.clear();
            flush();
        }));
    }
}

void ConstellationCameraStore::flush() {
    timer_.cancel();
    if (!dirty_ || !last_) {
        return;
    }
    dirty_ = false;
    try {
        preferences_->write(encode(*last_));
    } catch (...) {
        // Swallowed: the camera stays dirty and the next change, pause or disposal writes again.
        dirty_ = true;
    }
}

}  // namespace kestrova::constellation
