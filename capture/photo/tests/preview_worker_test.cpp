/*
 * Runs the preview worker on a scripted camera and checks how its thread gets along with the photo
 * side and with stopping. The worker passes frames to a counter while the test's thread waits,
 * copies the newest frame or stops it. The order is open, start, stop, close: stop has to end a
 * read in progress before the device goes away. While a worker runs, the script is changed under
 * its lock.
 */
#include "capture/photo/camera_ds.h"
#include "capture/photo/fake_camera_backend.h"
#include "capture/photo/preview_worker.h"
#include "capture/photo/tests/test_frames.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace vz::capture {
namespace {

using namespace std::chrono_literals;
using testing::FakeCameraBackend;
using testing::FakeCameraScript;

// Filled on the worker's thread and awaited on the test's. The tests read frames and width without
// the lock only after the worker has stopped.
struct FrameCounter {
    std::mutex lock;
    std::condition_variable arrived;
    int frames = 0;
    int width = 0;

    void take(const CameraImage& image)
    {
        std::lock_guard guard(lock);
        ++frames;
        width = image.width;
        arrived.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock guard(lock);
        // The condition is tested before waiting, so frames that arrived earlier count; after ten
        // seconds without enough frames the result is false.
        return arrived.wait_for(guard, 10s, [&] { return frames >= count; });
    }
};

class PreviewWithFake : public ::testing::Test {
protected:
    PreviewWithFake() : script(std::make_shared<FakeCameraScript>()), camera(std::make_unique<FakeCameraBackend>(script))
    {
        const RawFrame frame = testing::packedFrame(testing::patternImage(64, 48), FrameFormat::Rgb24, 192, false);
        script->layout = frame.layout;
        script->frames = {frame};
    }
    std::shared_ptr<FakeCameraScript> script;
    CCameraDS camera;
    FrameCounter counter;
};

TEST_F(PreviewWithFake, HandsEveryFrameToTheSinkWhileThePhotoSideCopies)
{
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    PreviewWorker worker(camera, [this](const CameraImage& image) { counter.take(image); });
    worker.start();
    ASSERT_TRUE(counter.waitFor(20));
    // The interface thread takes photos from the newest frame meanwhile.
    for (int i = 0; i < 50; ++i) {
        // Runs while the worker keeps replacing the newest frame; each copy must still be a
        // complete picture.
        const auto photo = camera.LastFrame();
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->rgb.size(), 64u * 48 * 3);
    }
    worker.stop();
    EXPECT_FALSE(worker.running());
    camera.CloseCamera();
    EXPECT_EQ(counter.width, 64);
    EXPECT_FALSE(script->misuse);
}

TEST_F(PreviewWithFake, StoppingWhileTheCameraIsInsideAFrameReadEndsBeforeTheClose)
{
    script->stalled = true;
    camera.SetFrameTimeout(300ms);
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    PreviewWorker worker(camera, [this](const CameraImage& image) { counter.take(image); });
    worker.start();
    // Makes sure the worker is inside a read, so that stop has to wait for it.
    ASSERT_TRUE(script->waitForRead(10s));
    worker.stop();
    camera.CloseCamera();
    std::lock_guard guard(script->lock);
    EXPECT_FALSE(script->misuse);
    EXPECT_FALSE(script->readInProgress);
    EXPECT_EQ(script->closes, 1);
    EXPECT_EQ(counter.frames, 0);
}

TEST_F(PreviewWithFake, AStalledCameraKeepsTheWorkerAskingWithoutFrames)
{
    script->stalled = true;
    camera.SetFrameTimeout(5ms);
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    PreviewWorker worker(camera, [this](const CameraImage& image) { counter.take(image); });
    worker.start();
    // A third read means that the worker asked again after two that timed out.
    ASSERT_TRUE(script->waitForReads(3, 10s));
    {
        std::lock_guard guard(script->lock);
        script->stalled = false;
    }
    EXPECT_TRUE(counter.waitFor(1));
    worker.stop();
    // A second stop must do no harm.
    worker.stop();
    camera.CloseCamera();
    EXPECT_FALSE(script->misuse);
}

} // namespace
} // namespace vz::capture
