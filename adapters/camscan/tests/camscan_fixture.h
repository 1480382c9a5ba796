// Tests over one installed camscan with the scripted SDK, loaded once per suite;
// every test starts with a fresh script and ends with LIVESCAN_Close.
#pragma once

#include "adapters/camscan/tests/camscan_install.h"

#include <gtest/gtest.h>

#include <vector>

namespace camscan::testing {

class CamscanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_ = CamscanInstall::create().release(); }
    static void TearDownTestSuite()
    {
        delete install_;
        install_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(install_ && install_->complete) << install_->camscan.error();
        sdk().reset();
    }
    void TearDown() override
    {
        if (install_ && install_->complete) {
            api().Close();
            sdk().reset();
        }
    }

    static const CamscanApi& api() { return install_->api; }
    static const FakeCameraSdk& sdk() { return install_->sdk; }
    static MvcCaptureParams lastParams()
    {
        MvcCaptureParams p{};
        sdk().lastParams(&p);
        return p;
    }
    // One frame read into a fresh 640 x 640 buffer.
    static int readFrame(std::vector<unsigned char>* image = nullptr)
    {
        std::vector<unsigned char> local;
        std::vector<unsigned char>& target = image ? *image : local;
        target.assign(640 * 640, 0x5A);
        return api().GetFPRawData(0, target.data());
    }

    static inline CamscanInstall* install_ = nullptr;
};

} // namespace camscan::testing
