/*
 * Checks the decisions made from a driver's answers: which pixel format to request, whether a
 * settled format is usable, and whether a node can capture. The inputs are plain V4L2 structures
 * filled in by hand, so no device, recorded or real, is opened. Format answers run through one
 * parameterised test, with a table giving the expected layout or refusal for each. Node
 * capabilities and card names are checked separately at the end.
 */
#include "capture/photo/v4l2_format.h"
#include "capture/photo/tests/recorded_v4l2_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vz::capture {
namespace {

using testing::pixFormat;

TEST(V4l2Format, PrefersYuyvThenMjpegThenPlainRgb)
{
    EXPECT_EQ(chooseV4l2PixelFormat({V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}), V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(chooseV4l2PixelFormat({V4L2_PIX_FMT_H264, V4L2_PIX_FMT_MJPEG}), V4L2_PIX_FMT_MJPEG);
    // RGB24 wins although it is listed second, so preference rather than the driver's order
    // decides.
    EXPECT_EQ(chooseV4l2PixelFormat({V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24}), V4L2_PIX_FMT_RGB24);
    EXPECT_EQ(chooseV4l2PixelFormat({V4L2_PIX_FMT_H264, V4L2_PIX_FMT_NV12}), std::nullopt);
    EXPECT_EQ(chooseV4l2PixelFormat({}), std::nullopt);
}

// One driver answer and the layout it should give. When `usable` is false the remaining
// expectations are not read, so their zeros are only fillers.
struct LayoutCase {
    const char* what;
    v4l2_pix_format answer;
    bool usable;
    int width, height, bytesPerLine;
    FrameFormat format;
};

class V4l2Layout : public ::testing::TestWithParam<LayoutCase> {};

// The driver's answer to the size and format asked for, as recorded from devices.
TEST_P(V4l2Layout, FollowsWhatTheDriverSettledOn)
{
    const LayoutCase c = GetParam();
    const auto layout = layoutOfV4l2Format(c.answer);
    // Stops the test on a mismatch, so the code below reads a layout only where one was expected.
    ASSERT_EQ(layout.has_value(), c.usable) << c.what;
    if (!layout)
        return;
    EXPECT_EQ(layout->format, c.format) << c.what;
    EXPECT_EQ(layout->width, c.width) << c.what;
    EXPECT_EQ(layout->height, c.height) << c.what;
    EXPECT_EQ(layout->bytesPerLine, c.bytesPerLine) << c.what;
    EXPECT_FALSE(layout->bottomUp);
}

// The refusals follow from simple sums. A YUYV row of 640 pixels needs 1280 bytes, so 1000 is too
// short, and an image size of 1280 * 100 covers only 100 of 480 rows. Zeros can be acceptable: the
// RGB24 answer gives neither pitch nor image size, and its pitch is worked out as 320 * 3 = 960.
// MJPEG keeps a pitch of 0 because compressed data has no rows.
INSTANTIATE_TEST_SUITE_P(Answers, V4l2Layout, ::testing::Values(
    LayoutCase{"yuyv as asked", pixFormat(V4L2_PIX_FMT_YUYV, 640, 480, 1280, 614400), true, 640, 480, 1280, FrameFormat::Yuyv},
    LayoutCase{"padded rows", pixFormat(V4L2_PIX_FMT_YUYV, 640, 480, 1344, 645120), true, 640, 480, 1344, FrameFormat::Yuyv},
    LayoutCase{"kept its own size", pixFormat(V4L2_PIX_FMT_YUYV, 1920, 1080, 3840, 4147200), true, 1920, 1080, 3840, FrameFormat::Yuyv},
    LayoutCase{"no pitch given", pixFormat(V4L2_PIX_FMT_RGB24, 320, 240, 0, 0), true, 320, 240, 960, FrameFormat::Rgb24},
    LayoutCase{"mjpeg", pixFormat(V4L2_PIX_FMT_MJPEG, 640, 480, 0, 341333), true, 640, 480, 0, FrameFormat::Mjpeg},
    LayoutCase{"pitch shorter than a row", pixFormat(V4L2_PIX_FMT_YUYV, 640, 480, 1000, 614400), false, 0, 0, 0, FrameFormat::Yuyv},
    LayoutCase{"image size too small", pixFormat(V4L2_PIX_FMT_YUYV, 640, 480, 1280, 1280 * 100), false, 0, 0, 0, FrameFormat::Yuyv},
    LayoutCase{"format we do not convert", pixFormat(V4L2_PIX_FMT_NV12, 640, 480, 640, 460800), false, 0, 0, 0, FrameFormat::Yuyv},
    LayoutCase{"no size", pixFormat(V4L2_PIX_FMT_YUYV, 0, 480, 0, 0), false, 0, 0, 0, FrameFormat::Yuyv},
    LayoutCase{"absurd size", pixFormat(V4L2_PIX_FMT_MJPEG, 100000, 480, 0, 0), false, 0, 0, 0, FrameFormat::Mjpeg}));

// With V4L2_CAP_DEVICE_CAPS set, `device_caps` describes the opened node and `capabilities` the
// whole device, so the former must decide.
TEST(V4l2Format, CaptureNodesAndCardNames)
{
    v4l2_capability camera{};
    camera.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    camera.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    EXPECT_TRUE(isV4l2CaptureNode(camera));
    // The same camera's metadata node answers with the capabilities of the whole device.
    v4l2_capability metadata = camera;
    metadata.device_caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    EXPECT_FALSE(isV4l2CaptureNode(metadata));
    v4l2_capability output{};
    // Without the DEVICE_CAPS flag `device_caps` means nothing, and `capabilities` itself is
    // judged.
    output.capabilities = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    EXPECT_FALSE(isV4l2CaptureNode(output));
    v4l2_capability readOnly{};
    // Capturing through read() alone is not enough, as the backend streams through mapped buffers.
    readOnly.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
    EXPECT_FALSE(isV4l2CaptureNode(readOnly));

    // Eleven bytes are the ten characters and the terminator.
    std::memcpy(camera.card, "USB Camera", 11);
    EXPECT_EQ(v4l2CardName(camera), "USB Camera");
    // The name may fill the field completely, so reading it must stop at the field's size rather
    // than search for a terminator beyond it.
    std::memset(camera.card, 'A', sizeof camera.card);   // the whole field, no terminator
    EXPECT_EQ(v4l2CardName(camera), std::string(sizeof camera.card, 'A'));
}

} // namespace
} // namespace vz::capture
