// The main window's side of the version check: starts the check, receives its
// offer as a queued call on the interface thread and asks the operator.
#pragma once

#include "app/core/version_check.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QDialog;

namespace vz::app {

class VersionUpdate : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: the question's owner, closed after an install.
    VersionUpdate(QDialog* window, AppSettings& settings, VersionCheckConfig config);
    ~VersionUpdate() override;  // stops and joins the check first

    void start();
    // Runs on the interface thread.
    void OnNewVersion(const NewVersionInfo& info);

signals:
    // After the answer has been handled (tests wait for it).
    void answered();

private:
    void closeProgram();

    QPointer<QDialog> window_;
    AppSettings& settings_;
    std::string trustAnchorPem_;
    std::unique_ptr<VersionCheck> check_;
};

} // namespace vz::app
