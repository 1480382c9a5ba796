/*
 * Runs the V4L2 backend against a temporary folder and a recorded device instead of real hardware.
 * The folder supplies the names that enumeration scans, while the device answers the calls made on
 * those paths. Tests change a node's recorded answers, open it through the backend, and hand over
 * frames with fill(). They then check the result as well as the device's counts of open
 * descriptors, mappings and queued buffers, which reveal anything not given back. The last test
 * goes through CCameraDS to cover the way from driver buffer to finished image.
 */
#include "capture/photo/camera_ds.h"
#include "capture/photo/frame_conversion.h"
#include "capture/photo/tests/recorded_v4l2_device.h"
#include "capture/photo/tests/test_frames.h"
#include "capture/photo/v4l2_camera_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace vz::capture::testing {
namespace {

using namespace std::chrono_literals;

// Starts each test with one working camera, video0, whose 640x480 YUYV rows take 1280 bytes,
// making 1280 * 480 = 614400 per frame.
class V4l2Backend : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    V4l2Backend() : folder(fs::temp_directory_path() / ("vzphoto-v4l2-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
        addNode("video0", "USB Camera", pixFormat(0, 640, 480, 1280, 614400));
    }
    ~V4l2Backend() override { fs::remove_all(folder); }

    // A node needs both halves: the empty file lets the directory scan find it, and the map entry
    // under the same path string lets it open. Adding a name again replaces its recorded answers.
    std::string addNode(const std::string& name, const std::string& card, v4l2_pix_format settled,
                        std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING)
    {
        std::ofstream(folder / name) << "";
        const std::string path = (folder / name).string();
        device.nodes[path] = RecordedNode{card, caps, {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}, settled};
        return path;
    }

    fs::path folder;
    RecordedV4l2Device device;
};

// Numeric order matters here because sorting by text would put video10 before video2. The media0
// file is passed over for its name, and video1 for its capabilities although it carries the same
// card name as video0.
TEST_F(V4l2Backend, ListsCaptureNodesInNumberOrderByCardName)
{
    addNode("video10", "Tenth", pixFormat(0, 640, 480, 1280, 614400));
    addNode("video2", "Desk Camera", pixFormat(0, 640, 480, 1280, 614400));
    addNode("video1", "USB Camera", {}, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING);   // its metadata node
    std::ofstream(folder / "media0") << "";
    V4l2CameraBackend backend(folder, device);
    const auto devices = backend.enumerate();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "USB Camera");
    EXPECT_EQ(devices[0].id, (folder / "video0").string());
    EXPECT_EQ(devices[1].name, "Desk Camera");
    EXPECT_EQ(devices[2].name, "Tenth");
    EXPECT_EQ(device.openFds, 0);
}

// The driver answers 1920x1080 to a request for 640x480, and the layout must carry the driver's
// numbers, since those describe the bytes in the buffers.
TEST_F(V4l2Backend, AsksForTheSizeAndFollowsWhatTheDriverSettledOn)
{
    device.nodes[(folder / "video0").string()].settled = pixFormat(0, 1920, 1080, 3840, 3840 * 1080);
    V4l2CameraBackend backend(folder, device);
    const auto devices = backend.enumerate();
    const auto layout = backend.open(devices.at(0), 640, 480);
    ASSERT_TRUE(layout);
    EXPECT_EQ(device.asked.width, 640u);
    EXPECT_EQ(device.asked.height, 480u);
    EXPECT_EQ(device.asked.pixelformat, V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(layout->format, FrameFormat::Yuyv);
    EXPECT_EQ(layout->width, 1920);
    EXPECT_EQ(layout->bytesPerLine, 3840);
    EXPECT_TRUE(device.streaming);
    // The backend asks for four buffers but must work with as many as the driver grants, which
    // here is three.
    EXPECT_EQ(device.mapped, 3);
    EXPECT_EQ(device.queued(), 3u);

    backend.close();
    EXPECT_FALSE(device.streaming);
    EXPECT_EQ(device.mapped, 0);
    EXPECT_EQ(device.openFds, 0);
}

TEST_F(V4l2Backend, RefusesANodeNowHeldByAnotherCameraOrAnUnusableFormat)
{
    V4l2CameraBackend backend(folder, device);
    const auto devices = backend.enumerate();
    // The list still says "USB Camera", so opening has to compare the card name again and refuse.
    device.nodes[(folder / "video0").string()].card = "Another Camera";
    EXPECT_FALSE(backend.open(devices.at(0), 640, 480));
    EXPECT_EQ(device.openFds, 0);

    device.nodes[(folder / "video0").string()].card = "USB Camera";
    // A 640-pixel YUYV row needs 1280 bytes, so a pitch of 1000 cannot be right.
    device.nodes[(folder / "video0").string()].settled = pixFormat(0, 640, 480, 1000, 614400);
    EXPECT_FALSE(backend.open(devices.at(0), 640, 480));
    device.nodes[(folder / "video0").string()].formats = {V4L2_PIX_FMT_H264};
    EXPECT_FALSE(backend.open(devices.at(0), 640, 480));
    EXPECT_EQ(device.openFds, 0);
    EXPECT_EQ(device.mapped, 0);
}

TEST_F(V4l2Backend, ReadsTheNewestFrameAndGivesEveryBufferBack)
{
    V4l2CameraBackend backend(folder, device);
    ASSERT_TRUE(backend.open(backend.enumerate().at(0), 640, 480));
    RawFrame frame;
    EXPECT_FALSE(backend.readFrame(frame, 20ms));   // nothing filled yet
    // These three fills use up all the queued buffers. The first byte tells the frames apart, and
    // the queue count after the read shows that the two older buffers went back too.
    ASSERT_TRUE(device.fill(std::vector<std::uint8_t>(614400, 1)));
    ASSERT_TRUE(device.fill(std::vector<std::uint8_t>(614400, 2)));
    ASSERT_TRUE(device.fill(std::vector<std::uint8_t>(614400, 3)));
    ASSERT_TRUE(backend.readFrame(frame, 20ms));
    EXPECT_EQ(frame.bytes.size(), 614400u);
    EXPECT_EQ(frame.bytes.front(), 3);
    EXPECT_EQ(frame.layout.bytesPerLine, 1280);
    EXPECT_EQ(device.queued(), 3u);

    // A frame the driver marks as damaged is passed over.
    ASSERT_TRUE(device.fill(std::vector<std::uint8_t>(614400, 4), true));
    // The damaged buffer is requeued and the wait goes on until the timeout. The caller's frame
    // keeps its earlier content, so its first byte is still 3.
    EXPECT_FALSE(backend.readFrame(frame, 20ms));
    EXPECT_EQ(device.queued(), 3u);
    EXPECT_EQ(frame.bytes.front(), 3);
}

TEST_F(V4l2Backend, TheCameraClassMakesImagesOfPaddedAndOversizedFrames)
{
    // 642 pixels take 1284 bytes, leaving 60 bytes of padding in each 1344-byte row. Fitting the
    // width to 640 scales the height to about 3.99, which is expected as 3.
    device.nodes[(folder / "video0").string()].settled = pixFormat(0, 642, 4, 1344, 1344 * 4);
    CCameraDS camera(std::make_unique<V4l2CameraBackend>(folder, device));
    camera.SetFrameTimeout(20ms);
    ASSERT_EQ(camera.CameraCount(), 1);
    ASSERT_TRUE(camera.OpenCamera(0, false, 640, 480));
    const RawFrame yuyv = yuyvFrame(642, 4, 1344);
    ASSERT_TRUE(device.fill(yuyv.bytes));
    const CameraImage* image = camera.QueryFrame();
    ASSERT_NE(image, nullptr);
    CameraImage expected;
    fitImage(referenceYuyvToRgb(yuyv), 640, 480, expected);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 3);
    // A difference of one step leaves room for a conversion that rounds differently from the
    // floating-point reference.
    EXPECT_LE(maxDifference(*image, expected), 1);
    camera.CloseCamera();
    EXPECT_EQ(device.openFds, 0);
}

} // namespace
} // namespace vz::capture::testing
