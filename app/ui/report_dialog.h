// Dialog 180 "生成报告": the operator assigns a ridge pattern to four fingers,
// looks at each finger's six stored views, saves or imports the choices and
// makes the report document. The work is done by ReportSession.
#pragma once

#include "app/core/report_session.h"
#include "platform/paths.h"

#include <QDialog>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace Ui { class ReportDialog; }
class CButtonST;
class CStaticPicture;

class CDlgBaogao : public QDialog {
    Q_OBJECT
public:
    // The trait files and the template are looked up in `programFolder`.
    CDlgBaogao(const QString& personName, const QString& recordFolder, QWidget* parent = nullptr,
               const std::filesystem::path& programFolder = vz::programFolder());
    ~CDlgBaogao() override;

    vz::app::ReportSession& session() { return session_; }
    Ui::ReportDialog& ui() { return *ui_; }
    CButtonST* fingerButton(int finger) const { return fingers_[static_cast<std::size_t>(finger)]; }
    CStaticPicture* view(int view) const { return views_[static_cast<std::size_t>(view)]; }

    // The image a finger button shows: the selected look marks the finger being edited.
    static QImage fingerBitmap(int finger, bool selected);

private:
    void showCurrentFinger();
    void refreshFingerButtons();
    void selectFinger(int finger);
    void importChoices();

    std::unique_ptr<Ui::ReportDialog> ui_;
    vz::app::ReportSession session_;
    std::array<CButtonST*, vz::app::kReportFingerCount> fingers_{};
    std::array<CStaticPicture*, 6> views_{};
    // The record's images are scrambled: each view is shown from a plain copy here.
    QTemporaryDir scratch_;
};
