// camscan without a usable camera SDK (none beside it or on the library path, or one
// that lacks an entry point): it loads, says so once through the library message
// sink, and every Init finds no device.
#include "adapters/camscan/tests/camscan_install.h"
#include "library_message.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace camscan::testing;

namespace {

struct Message {
    std::string text, caption;
    int icon;
};

std::mutex messagesLock;
std::vector<Message>& messages()
{
    static std::vector<Message> list;
    return list;
}

} // namespace

// The host's message interface, found by camscan in the global scope.
extern "C" VZ_EXPORT void VzLibraryMessage(const char* text, const char* caption, int icon)
{
    std::lock_guard guard(messagesLock);
    messages().push_back({text, caption, icon});
}

class CamscanWithoutSdk : public ::testing::TestWithParam<CamscanInstall::Sdk> {};

TEST_P(CamscanWithoutSdk, LoadsAndFindsNoDevice)
{
    {
        std::lock_guard guard(messagesLock);
        messages().clear();
    }
    auto install = CamscanInstall::create(GetParam());
    ASSERT_TRUE(install->complete) << install->camscan.error();
    {
        std::lock_guard guard(messagesLock);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_NE(messages()[0].text.find(MVC_SDK_FILE_NAME), std::string::npos) << messages()[0].text;
        EXPECT_EQ(messages()[0].caption, "camscan");
        EXPECT_EQ(messages()[0].icon, VZ_MESSAGE_ICON_ERROR);
    }
    const CamscanApi& api = install->api;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(api.Init(), LIVESCAN_ERROR_NO_DEVICE);
        EXPECT_EQ(api.GetChannelCount(), LIVESCAN_ERROR_NOT_INITIALIZED);
        unsigned char image[16] = {};
        EXPECT_EQ(api.GetFPRawData(0, image), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api.Close(), LIVESCAN_SUCCESS);
    }
    // An SDK that was found but not taken is never called.
    if (install->sdk.calls) {
        EXPECT_EQ(install->sdk.calls("Init"), 0);
    }
    char text[LIVESCAN_ERROR_TEXT_SIZE];
    EXPECT_EQ(api.GetErrorInfo(LIVESCAN_ERROR_NO_DEVICE, text), LIVESCAN_SUCCESS);
    EXPECT_STREQ(text, "初始化的时候，检测到设备不存在!");
    std::lock_guard guard(messagesLock);
    EXPECT_EQ(messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(MissingOrIncomplete, CamscanWithoutSdk,
                         ::testing::Values(CamscanInstall::Sdk::Missing, CamscanInstall::Sdk::Incomplete),
                         [](const auto& info) {
                             return info.param == CamscanInstall::Sdk::Missing ? "Missing" : "Incomplete";
                         });
