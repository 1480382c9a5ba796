// The fingers of the capture sequence and the palm and foot areas: the names
// that label the buttons and name the image files.
#pragma once

#include <array>
#include <string>

namespace vz::app {

struct Finger {
    const char* name;
    int button;     // control id of its button in the main window
};

// In capture-sequence order: left thumb to little finger, then the right hand.
inline constexpr std::array<Finger, 10> kFingers{{
    {"左手拇指", 1015}, {"左手食指", 1014}, {"左手中指", 1013}, {"左手无名指", 1012}, {"左手小指", 1011},
    {"右手拇指", 1016}, {"右手食指", 1017}, {"右手中指", 1018}, {"右手无名指", 1019}, {"右手小指", 1020},
}};

inline constexpr int kAreaCount = 28;
inline constexpr int kFirstAreaButton = 1569;

// The image name of area i ("左手ab嵴线", "右脚小指", ...).
std::string areaImageName(int index);
// The caption: the image name without its first two characters ("ab嵴线").
std::string areaCaption(int index);
// The photo tab that holds the area: 0 left hand, 1 right hand, 2 left foot, 3 right foot.
int areaTab(int index);
// The name prefix of that group ("左手", "右手", "左脚", "右脚").
std::string areaGroupPrefix(int index);

inline constexpr std::array<const char*, 4> kPhotoTabs{"左手照片", "右手照片", "左脚照片", "右脚照片"};

// Slot letters of a finger's images; the multi-library dialog writes all six.
inline constexpr std::array<char, 6> kImageSlots{'a', 'b', 'c', 'd', 'e', 'f'};

} // namespace vz::app
