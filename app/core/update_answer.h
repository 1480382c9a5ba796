// The operator's answer to a newer version: the question's text, and what Yes,
// No and Cancel do, without a window.
#pragma once

#include "app/core/version_check.h"

#include <QString>

#include <filesystem>

namespace vz::app {

QString newVersionQuestion(const NewVersionInfo& info);

// Yes: the installer to hand on, or the message to show while the program keeps running.
struct YesOutcome {
    bool install = false;
    std::filesystem::path installer;
    QString message;
};
YesOutcome answerYes(const NewVersionInfo& info, const std::string& trustAnchorPem);

// Cancel: the offered version is not asked about again.
bool rememberIgnoredVersion(const std::filesystem::path& settingsFile, const NewVersionInfo& info);

// Removes the folder that holds the downloaded installer, if any.
void discardDownload(const NewVersionInfo& info);

} // namespace vz::app
