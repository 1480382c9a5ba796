/*
 * Tests CCameraDS against a scripted backend, and the V4L2 backend against a folder of ordinary
 * files. The fixture and the fake backend share one script object, so a test can change the
 * devices, stall the camera or make opening fail at any point. The script also counts opens, reads
 * and closes, which lets a test prove that a call never reached the backend.
 */
#include "capture/photo/camera_ds.h"
#include "capture/photo/fake_camera_backend.h"
#include "capture/photo/tests/test_frames.h"
#include "capture/photo/v4l2_camera_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vz::capture {
namespace {

using namespace std::chrono_literals;
using testing::FakeCameraBackend;
using testing::FakeCameraScript;
using testing::packedFrame;
using testing::patternImage;

class CameraWithFake : public ::testing::Test {
protected:
    CameraWithFake() : script(std::make_shared<FakeCameraScript>()), camera(std::make_unique<FakeCameraBackend>(script))
    {
        // Short, so that a read from a stalled camera does not hold up the tests.
        camera.SetFrameTimeout(50ms);
    }
    void offer(const RawFrame& frame)
    {
        // The layout is set along with the frame because the image size is already asked for after
        // opening, before a frame is read.
        script->layout = frame.layout;
        script->frames = {frame};
    }

    std::shared_ptr<FakeCameraScript> script;
    CCameraDS camera;
};

TEST_F(CameraWithFake, NamesAndOpeningComeFromOneEnumeration)
{
    script->devices = {{"Front", "node0"}, {"Desk", "node1"}};
    ASSERT_EQ(camera.CameraCount(), 2);
    // A camera plugged in meanwhile must not shift the index the operator chose.
    script->devices = {{"New", "node9"}, {"Front", "node0"}, {"Desk", "node1"}};
    EXPECT_EQ(camera.CameraName(1), "Desk");
    // The new device list does have an index 2, so an empty name shows that the camera still uses
    // its first enumeration.
    EXPECT_EQ(camera.CameraName(2), std::nullopt);
    EXPECT_EQ(camera.CameraName(-1), std::nullopt);
    ASSERT_TRUE(camera.OpenCamera(1, false, 640, 480));
    EXPECT_EQ(script->openedId, "node1");
    EXPECT_EQ(script->askedWidth, 640);
    EXPECT_EQ(script->askedHeight, 480);
}

TEST_F(CameraWithFake, OpeningFailsForAMissingIndexOrDevice)
{
    // Index 1 must be refused before the backend is asked, hence no opens; index 0 below gets as
    // far as the backend and fails there.
    EXPECT_FALSE(camera.OpenCamera(1, false, 640, 480));
    EXPECT_EQ(script->opens, 0);
    script->openFails = true;
    EXPECT_FALSE(camera.OpenCamera(0, false, 640, 480));
    EXPECT_FALSE(camera.IsOpen());
    // A closed camera answers without a read.
    EXPECT_EQ(camera.QueryFrame(), nullptr);
    EXPECT_EQ(script->reads, 0);
}

TEST_F(CameraWithFake, ABottomUpPaddedSampleComesOutTopRowFirstAndUnskewed)
{
    const CameraImage picture = patternImage(638, 478);
    // A row of 638 pixels takes 1914 bytes and is padded to 1916. Ignoring the 2 extra bytes would
    // shift each row against the one before.
    offer(packedFrame(picture, FrameFormat::Bgr24, 1916, true));
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    const CameraImage* image = camera.QueryFrame();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 638);
    EXPECT_EQ(image->height, 478);
    EXPECT_EQ(image->rgb, picture.rgb);
}

TEST_F(CameraWithFake, ASecondFrameOfTheSameSizeReusesTheImage)
{
    offer(packedFrame(patternImage(640, 480), FrameFormat::Rgb24, 1920, false));
    script->frames.push_back(packedFrame(patternImage(640, 480, 7), FrameFormat::Rgb24, 1920, false));
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    const CameraImage* first = camera.QueryFrame();
    ASSERT_NE(first, nullptr);
    const std::uint8_t* storage = first->rgb.data();
    const CameraImage* second = camera.QueryFrame();
    // Both calls give the same object and storage, so the first pointer now shows the second
    // frame. Whoever needs to keep a frame takes the copy from LastFrame().
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->rgb.data(), storage);
    EXPECT_EQ(second->rgb, patternImage(640, 480, 7).rgb);
    const auto copy = camera.LastFrame();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->rgb, second->rgb);
}

TEST_F(CameraWithFake, ACameraThatKeepsALargerSizeGivesImagesThatFit)
{
    // 1920 by 1080 has to shrink to a third to fit the width of 640, which gives a height of 360;
    // filling the height of 480 would make it about 853 wide.
    offer(testing::yuyvFrame(1920, 1080, 3840));
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    EXPECT_EQ(camera.Width(), 640);
    EXPECT_EQ(camera.Height(), 360);
    const CameraImage* image = camera.QueryFrame();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 360);
    EXPECT_EQ(image->rgb.size(), 640u * 360 * 3);
}

TEST_F(CameraWithFake, AStalledCameraGivesNothingWithinItsTimeOut)
{
    offer(packedFrame(patternImage(64, 48), FrameFormat::Rgb24, 192, false));
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    ASSERT_NE(camera.QueryFrame(), nullptr);
    script->stalled = true;
    EXPECT_EQ(camera.QueryFrame(), nullptr);
    // One read for the good frame and one for the stalled call: QueryFrame does not try again by
    // itself.
    EXPECT_EQ(script->reads, 2);
    // The last good image is still there for a photo.
    EXPECT_TRUE(camera.LastFrame());
}

TEST_F(CameraWithFake, AFrameThatDoesNotConvertGivesNothing)
{
    RawFrame broken = packedFrame(patternImage(64, 48), FrameFormat::Rgb24, 192, false);
    // 48 rows of 192 bytes need 9216 bytes, so with 100 the conversion must fail rather than read
    // past the end.
    broken.bytes.resize(100);
    offer(broken);
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    EXPECT_EQ(camera.QueryFrame(), nullptr);
    EXPECT_FALSE(camera.LastFrame());
}

TEST_F(CameraWithFake, ClosesAndOpensAgain)
{
    offer(packedFrame(patternImage(64, 48), FrameFormat::Rgb24, 192, false));
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    ASSERT_NE(camera.QueryFrame(), nullptr);
    camera.CloseCamera();
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_FALSE(camera.LastFrame());
    EXPECT_EQ(camera.QueryFrame(), nullptr);
    // A second close does nothing, so the backend counts one.
    camera.CloseCamera();
    EXPECT_EQ(script->closes, 1);
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    EXPECT_NE(camera.QueryFrame(), nullptr);
    EXPECT_EQ(script->opens, 2);
    EXPECT_FALSE(script->misuse);
}

TEST(V4l2CameraBackend, ListsOnlyNodesThatAnswerAsCaptureDevices)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("vzphoto-dev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The first two are named like camera nodes but are ordinary files, so a matching name alone
    // must not be enough to be listed.
    for (const char* name : {"video0", "video1", "videox", "media0"})
        std::ofstream(folder / name) << "not a device";
    V4l2CameraBackend backend(folder);
    EXPECT_TRUE(backend.enumerate().empty());
    EXPECT_FALSE(backend.open({"Camera", (folder / "video0").string()}, 640, 480));
    RawFrame frame;
    // Nothing was opened, so the read must fail and the close must cope with that.
    EXPECT_FALSE(backend.readFrame(frame, 10ms));
    backend.close();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vz::capture
