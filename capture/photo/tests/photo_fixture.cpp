/*
 * Gives each test its own temporary folder tree and a camera that serves one scripted 640 x 480
 * frame, and removes the tree afterwards. The script is shared with the backend, so a test can
 * still change the camera's behaviour after the camera has taken the backend over.
 */
#include "capture/photo/tests/photo_fixture.h"

#include "capture/photo/tests/test_frames.h"

#include <fstream>
#include <iterator>

#include <unistd.h>

namespace fs = std::filesystem;

namespace vz::capture::testing {

using namespace std::chrono_literals;

PhotoFixture::PhotoFixture()
    : script(std::make_shared<FakeCameraScript>()), camera(std::make_unique<FakeCameraBackend>(script))
{
    std::string pattern = (fs::temp_directory_path() / "vzphoto-XXXXXX").string();
    // mkdtemp replaces the X's inside the string, so pattern holds the real path afterwards.
    root_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    fs::create_directories(work());
    fs::create_directories(record());
    fs::create_directories(program());
    camera.SetFrameTimeout(50ms);
    const RawFrame frame = packedFrame(patternImage(640, 480), FrameFormat::Bgr24, 1920, true);
    script->layout = frame.layout;
    script->frames = {frame};
}

PhotoFixture::~PhotoFixture()
{
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, which a destructor must
    // not do.
    fs::remove_all(root_, ec);
}

PhotoSessionSetup PhotoFixture::setup() const
{
    return {work(), record(), program(), settingsFile()};
}

std::vector<std::uint8_t> fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace vz::capture::testing
