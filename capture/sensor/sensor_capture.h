// The capture of the camera-sensor scanner, without a window: the sensor, the wait for a
// finger, and the two workers of a roll (one reads frames, one stitches them with rollcam)
// that pass frames through a one-slot hand-over.
#pragma once

#include "capture/sensor/sensor_library.h"
#include "platform/sync.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

class QWidget;

namespace vz::capture {

inline constexpr int kSensorGain = 35;
inline constexpr int kDefaultExposure = 90;

class SensorCapture {
public:
    enum class State { Closed, Opened, Unavailable, WaitingForFinger, Stitching, Closing };

    class Listener {
    public:
        virtual ~Listener() = default;
        // From whichever thread changed it.
        virtual void stateChanged(State) {}
        // From the mosaic worker after every stitched frame: `result` of the stitch, and
        // whether the work image now holds it.
        virtual void stitched(int result, bool written) {}
    };

    SensorCapture(std::filesystem::path workImage, int exposure, Listener* listener = nullptr);
    // Closes the capture if that has not been done.
    ~SensorCapture();
    SensorCapture(const SensorCapture&) = delete;
    SensorCapture& operator=(const SensorCapture&) = delete;

    // Binds and opens the sensor, tunes it and starts the first roll. When the sensor
    // cannot be opened (library missing included), shows why over `messageParent` and
    // returns false: the capture then stays without frames.
    bool open(QWidget* messageParent = nullptr);
    // Begins waiting for a finger, on the mosaic worker. Only after a successful open.
    void start();
    // Ends every loop, waits for both workers however long a blocked read takes, then
    // closes the sensor and the roll and removes the work image. Safe to call again.
    void close();

    State state() const { return state_.load(); }
    const std::filesystem::path& workImage() const { return workImage_; }
    // Frames of another size than the sensor's, dropped before any copy.
    int refusedFrames() const { return refusedFrames_.load(); }

private:
    void setState(State state);
    bool readWorkFrame(std::uint8_t* raw, std::uint8_t* work);
    void pauseAfterFailedRead();
    void session();
    bool waitForFinger();
    void runRoll();
    void readFrames();
    bool restartRoll();

    const std::filesystem::path workImage_;
    const int exposure_;
    Listener* const listener_;

    std::unique_ptr<FingerSensor> sensor_;
    bool mosaicOpen_ = false;
    // Raw and work frame of the reading thread, the hand-over frame, and the image
    // rollcam stitches into between its Start and Stop.
    std::vector<std::uint8_t> raw_, work_, handOver_, output_;

    std::atomic<State> state_{State::Closed};
    std::atomic<bool> closing_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> refusedFrames_{0};
    // The hand-over: "free" lets the reader fill the slot, "ready" lets the stitcher take it.
    Event free_{Event::Reset::Auto, true};
    Event ready_{Event::Reset::Auto, false};
    Event closingEvent_{Event::Reset::Manual, false};
    Thread mosaicWorker_;
    Thread readWorker_;
    std::mutex closeLock_;
};

} // namespace vz::capture
