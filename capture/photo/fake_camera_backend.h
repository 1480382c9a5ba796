// A scripted camera for tests: the devices it lists, the layout it settles on, the
// frames it hands out, and whether it stalls; it records how it was used.
#pragma once

#include "capture/photo/camera_backend.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace vz::capture::testing {

// Shared between the test and the backend the camera class owns.
struct FakeCameraScript {
    std::vector<CameraDevice> devices{{"Fake Camera", "fake0"}};
    FrameLayout layout{FrameFormat::Rgb24, 640, 480, 640 * 3, false};
    bool openFails = false;
    // Handed out in order; the last one is repeated. None: every read times out.
    std::deque<RawFrame> frames;
    // Every read waits out its whole time-out and returns nothing, as a camera
    // that stopped sending.
    bool stalled = false;

    // What happened.
    int opens = 0;
    int closes = 0;
    int reads = 0;
    bool readInProgress = false;
    // A read while closed, or a close while a read was in progress.
    bool misuse = false;
    std::string openedId;
    int askedWidth = 0, askedHeight = 0;

    std::mutex lock;
    std::condition_variable changed;

    // Waits (bounded) until a read is in progress; false when none started in time.
    bool waitForRead(std::chrono::milliseconds limit);
    // Waits (bounded) until `count` reads have been made.
    bool waitForReads(int count, std::chrono::milliseconds limit);
};

class FakeCameraBackend : public CameraBackend {
public:
    explicit FakeCameraBackend(std::shared_ptr<FakeCameraScript> script);

    std::vector<CameraDevice> enumerate() override;
    std::optional<FrameLayout> open(const CameraDevice& device, int width, int height) override;
    bool readFrame(RawFrame& frame, std::chrono::milliseconds timeout) override;
    void close() override;

private:
    std::shared_ptr<FakeCameraScript> script_;
    bool open_ = false;
};

} // namespace vz::capture::testing
