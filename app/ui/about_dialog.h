// Dialog 100: the program's name and version.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class AboutDialog; }

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
    Ui::AboutDialog& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::AboutDialog> ui_;
};
