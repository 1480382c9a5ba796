#include "adapters/scanwire/device_kinds.h"

namespace scanwire {
namespace {

struct KindRow {
    unsigned short kind, attribute3, width, height, attribute4;
};

constexpr KindRow kKinds[] = {
    {1, 256, 256, 360, 1},   {17, 256, 256, 360, 1},  {21, 256, 640, 640, 1},  {18, 256, 256, 360, 1},
    {24, 256, 240, 320, 1},  {32, 256, 640, 640, 1},  {36, 256, 256, 360, 1},  {48, 256, 720, 576, 1},
    {50, 256, 352, 288, 1},  {64, 256, 640, 640, 1},  {65, 256, 256, 360, 1},  {80, 256, 256, 360, 1},
    {81, 256, 640, 640, 1},  {84, 336, 256, 360, 3},  {85, 336, 640, 480, 3},  {96, 336, 640, 640, 3},
    {97, 336, 640, 640, 3},  {98, 336, 640, 640, 3},
};

} // namespace

std::optional<ScanwireDeviceRecord> deviceKindRow(int kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) {
            ScanwireDeviceRecord r{};
            r.kind = row.kind;
            r.attribute1 = 1;
            r.attribute2 = 2;
            r.attribute3 = row.attribute3;
            r.width = row.width;
            r.height = row.height;
            r.pixelFormat = 1;
            r.attribute4 = row.attribute4;
            r.resolution = 500;
            return r;
        }
    return std::nullopt;
}

} // namespace scanwire
