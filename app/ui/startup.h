// The program's start-up: settings, the start-up page, then the main window.
#pragma once

#include <functional>

namespace vz::app {

class MainController;

// How the start-up page ended: the operator entered, chose to leave, or was kept
// out (a password refused, a damaged password file).
enum class LoginOutcome { Admitted, Cancelled, Refused };

struct StartupSteps {
    // Runs the start-up page. Default: CDlgLogin.
    std::function<LoginOutcome()> login;
    // Runs the main window over `controller`; its result is the exit code.
    // Default: CFingerDlg.
    std::function<int(MainController& controller)> mainWindow;
};

// Makes the program's resources (pages, bitmaps) available; once per process.
void initAppResources();

// Reads the settings of the program folder, shows the start-up page and, when it
// is confirmed, the main window. The process's exit code: 0 also when the operator
// leaves the start-up page, non-zero when start-up was refused or failed.
int startProgram(const StartupSteps& steps = {});

} // namespace vz::app
