// The program's start-up: settings, the start-up page, then the main window.
#pragma once

#include <functional>

namespace vz::app {

class MainController;

struct StartupSteps {
    // Runs the start-up page; true when the operator may enter. Default: CDlgLogin.
    std::function<bool()> login;
    // Runs the main window over `controller`; its result is the exit code.
    // Default: CFingerDlg.
    std::function<int(MainController& controller)> mainWindow;
};

// Makes the program's resources (pages, bitmaps) available; once per process.
void initAppResources();

// Reads the settings of the program folder, shows the start-up page and, when it
// is confirmed, the main window. The process's exit code.
int startProgram(const StartupSteps& steps = {});

} // namespace vz::app
