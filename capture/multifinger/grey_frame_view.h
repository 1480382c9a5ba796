// A picture of the capture dialog: one grey frame, or an image file, stretched over
// the control inside a black frame; white when it holds nothing.
#pragma once

#include "capture/multifinger/grey_frame.h"

#include <QImage>
#include <QWidget>

#include <filesystem>

class GreyFrameView : public QWidget {
    Q_OBJECT
public:
    explicit GreyFrameView(QWidget* parent = nullptr);

    void showFrame(const vz::capture::GreyFrame& frame);
    // White when the file is missing or no image.
    void showFile(const std::filesystem::path& file);
    void showWhite();
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
