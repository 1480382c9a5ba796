// CDlgCapture: the capture dialog of every scanner setting without a dialog of its own. A
// thin window over CaptureStation: it shows the station's pictures and forwards the buttons.
#pragma once

#include "capture/multilibrary/capture_station.h"

#include <QDialog>

#include <array>
#include <memory>

class PrintView;
class QPushButton;
namespace Ui { class MultiLibraryDialog; }

class CDlgCapture : public QDialog {
    Q_OBJECT
public:
    CDlgCapture(const QString& areaName, std::unique_ptr<vz::capture::CaptureStation> station,
                QWidget* parent = nullptr);
    ~CDlgCapture() override;

    vz::capture::CaptureStation& station() { return *station_; }
    Ui::MultiLibraryDialog& ui() { return *ui_; }
    PrintView* slotPicture(std::size_t slot) const { return slotPictures_.at(slot); }
    QPushButton* slotButton(std::size_t slot) const { return slotButtons_.at(slot); }

    // Ends capture (threads joined, libraries released) before the dialog ends.
    void done(int result) override;

private:
    void save();
    void showSlot(int slot);

    std::unique_ptr<Ui::MultiLibraryDialog> ui_;
    std::unique_ptr<vz::capture::CaptureStation> station_;
    std::array<PrintView*, vz::capture::kSlots.size()> slotPictures_{};
    std::array<QPushButton*, vz::capture::kSlots.size()> slotButtons_{};
};
