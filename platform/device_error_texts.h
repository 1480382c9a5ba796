// The texts of the error codes that every device library's interface gives the same
// meaning: -1, -2, -3, -6 and -7. Each library keeps its own texts for the codes
// whose meaning is its own (-4, -5, -8 and below -100).
#pragma once

namespace vz {

struct DeviceErrorText {
    int code;
    const char* chinese;
    const char* english;
};

inline constexpr DeviceErrorText kSharedDeviceErrorTexts[] = {
    {-1, "参数错误", "Invalid parameter"},
    {-2, "内存分配失败", "Not enough memory"},
    {-3, "功能未实现", "Function isn't achieved"},
    {-6, "非法的错误号", "Invalid error code"},
    {-7, "没有授权", "No authorization"},
};

// nullptr for a code outside the shared ones.
constexpr const DeviceErrorText* sharedDeviceErrorText(int code)
{
    for (const DeviceErrorText& t : kSharedDeviceErrorTexts)
        if (t.code == code)
            return &t;
    return nullptr;
}

} // namespace vz
