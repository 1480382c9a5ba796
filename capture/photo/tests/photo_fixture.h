// A record, a work folder, a program folder with its settings file, and a fake
// camera, all in a temporary folder.
#pragma once

#include "capture/photo/camera_ds.h"
#include "capture/photo/fake_camera_backend.h"
#include "capture/photo/photo_session.h"
#include "platform/testing/recording_uiservices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vz::capture::testing {

class PhotoFixture : public ::testing::Test {
protected:
    PhotoFixture();
    ~PhotoFixture() override;

    PhotoSessionSetup setup() const;
    std::filesystem::path work() const { return root_ / "work"; }
    std::filesystem::path record() const { return root_ / "record"; }
    std::filesystem::path program() const { return root_ / "program"; }
    std::filesystem::path settingsFile() const { return program() / "参数.ini"; }

    std::shared_ptr<FakeCameraScript> script;
    CCameraDS camera;
    vz::testing::RecordingUiServices ui;

private:
    std::filesystem::path root_;
};

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file);

} // namespace vz::capture::testing
