// The tables of the report: the four fingers it describes, the twenty ridge
// patterns an operator can assign, the template's placeholders and the six
// stored views of a finger.
#pragma once

#include <array>
#include <string>

namespace vz::app {

inline constexpr int kReportFingerCount = 4;
inline constexpr int kPatternCount = 20;

// Index 0..3: left thumb, left index, right thumb, right index.
inline constexpr std::array<const char*, kReportFingerCount> kReportFingers{"左手拇指", "左手食指",
                                                                              "右手拇指", "右手食指"};

// Index = the value stored as a choice; 0 means no pattern chosen.
inline constexpr std::array<const char*, kPatternCount> kPatternNames{
    "请选择纹型", "靶心斗", "螺旋斗", "伸长斗", "双斗", "双箕斗", "内破斗",
    "孔雀眼", "反孔雀眼", "侧向斗", "反侧向斗", "大正箕", "小正箕", "反箕",
    "简单弧", "帐篷弧", "弧正箕", "弧反箕", "环形二型斗", "变形纹"};

// The number in the main text's placeholder "FWX%d" of each finger.
inline constexpr std::array<int, kReportFingerCount> kPlaceholderNumbers{0, 1, 9, 8};

// The image slot shown by each of the six view controls, in control order, and
// the caption of its group.
struct ReportView {
    char slot;
    const char* caption;
};
inline constexpr std::array<ReportView, 6> kReportViews{{
    {'a', "最左"}, {'c', "中间"}, {'e', "偏右"}, {'b', "偏左"}, {'d', "中间"}, {'f', "最右"},
}};

// A stored choice as a table index: anything outside the table is no choice.
constexpr int validPattern(int value) { return value >= 0 && value < kPatternCount ? value : 0; }

} // namespace vz::app
