// Keeps where the user left the star map: the camera's pan and zoom under one preference key,
// written at most every 250 ms while it changes and at once when the app leaves the foreground.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/async/timer_source.h"
#include "core/prefs/preferences_store.h"

namespace kestrova::constellation {

// The one value the store reads and writes; the preferences store in the app, a fake in tests.
class CameraPreferences {
  public:
    virtual ~CameraPreferences() = default;
    virtual std::optional<std::string> read() = 0;
    // Throws on failure.
    virtual void write(const std::string& value) = 0;
};

std::shared_ptr<CameraPreferences> cameraPreferencesOf(std::shared_ptr<PreferencesStore> store);

class ConstellationCameraStore {
  public:
    static constexpr const char* kKey = "constellation_camera_v3";
    using Matrix = std::array<double, 16>;

    ConstellationCameraStore(std::shared_ptr<CameraPreferences> preferences,
                             std::shared_ptr<TimerSource> timers);
    ~ConstellationCameraStore();

    std::optional<Matrix> initialCamera() const { return last_; }
    void scheduleSave(const Matrix& camera);
    void flush();

    // The stored text as a camera, or none when it is missing, malformed or out of range.
    static std::optional<Matrix> decode(const std::string& text);
    static std::string encode(const Matrix& camera);

  private:
    std::shared_ptr<CameraPreferences> preferences_;
    std::shared_ptr<TimerSource> timers_;
    std::optional<Matrix> last_;
    TimerSlot timer_;
    bool dirty_ = false;
};

}  // namespace kestrova::constellation
