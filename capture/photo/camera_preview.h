// The preview picture: the newest camera frame stretched to the control, with the
// current area's outline mask over it.
#pragma once

#include <QImage>
#include <QWidget>

class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget* parent = nullptr);

    // Interface thread only: frames arrive here by queued calls.
    void setFrame(const QImage& frame);
    // A null image shows no mask.
    void setMask(const QImage& mask);
    const QImage& frame() const { return frame_; }
    const QImage& mask() const { return mask_; }
    // Where the mask lands: as large as fits, centred, its aspect kept.
    QRect maskRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
    QImage mask_;
};
