#include "app/core/capture_areas.h"

namespace vz::app {
namespace {

// The parts after the hand or foot: eight hand areas, then six foot areas.
constexpr std::array<const char*, 14> kParts{
    "ab嵴线", "bc嵴线", "cd嵴线", "大鱼际", "小鱼际", "手掌", "拇指侧面", "手掌侧面",
    "拇趾球部", "拇指", "食指", "中指", "无名指", "小指"};

bool valid(int index) { return index >= 0 && index < kAreaCount; }
bool rightSide(int index) { return index >= kAreaCount / 2; }
bool foot(int index) { return index % (kAreaCount / 2) >= 8; }

} // namespace

std::string areaGroupPrefix(int index)
{
    if (!valid(index))
        return {};
    return std::string(rightSide(index) ? "右" : "左") + (foot(index) ? "脚" : "手");
}

std::string areaCaption(int index)
{
    if (!valid(index))
        return {};
    return kParts[index % (kAreaCount / 2)];
}

std::string areaImageName(int index)
{
    return areaGroupPrefix(index) + areaCaption(index);
}

int areaTab(int index)
{
    if (!valid(index))
        return 0;
    return (foot(index) ? 2 : 0) + (rightSide(index) ? 1 : 0);
}

} // namespace vz::app
