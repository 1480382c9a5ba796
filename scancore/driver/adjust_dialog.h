// The adjust dialog of LIVESCAN_Setup: a thin window over AdjustController.
#pragma once

#include "scancore/driver/adjust_controller.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QSlider;
namespace Ui {
class AdjustDialog;
}

namespace scancore {

class AdjustDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdjustDialog(QWidget* parent = nullptr);
    ~AdjustDialog() override;

    // Message 1122: a value changed elsewhere.
    void showValue(int row, int value);
    // Closing asked by the host (LIVESCAN_Close) or by Cancel.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setRow(int row, int value);

    std::unique_ptr<Ui::AdjustDialog> ui_;
    AdjustController controller_;
    std::array<QSlider*, 4> sliders_{};
    std::array<QLabel*, 4> values_{};
    bool updating_ = false;
};

// Shows the dialog modally; runs a QApplication for its lifetime when the host has none.
// False when no dialog could be shown.
bool runAdjustDialog();

} // namespace scancore
