// The texts of the program folder's "appdata/title.dat": help button, window
// title and the captions of the eight note buttons.
#pragma once

#include <QString>

#include <array>
#include <filesystem>

namespace vz::app {

struct TitleTexts {
    QString helpButton;
    QString windowTitle;            // "<title> - Ver 5.5"
    std::array<QString, 8> notes;   // captions of the note buttons
};

// `previous`: the texts shown so far; a missing note key keeps its caption.
TitleTexts readTitleFile(const std::filesystem::path& programFolder, const TitleTexts& previous = {});

} // namespace vz::app
