// The picture control of every dialog that shows a print or a photo: it keeps
// the bytes of one image file, draws them framed in black, and can write the
// same bytes out again under another name.
#pragma once

#include "app/core/image_files.h"

#include <QImage>
#include <QString>
#include <QWidget>

class CStaticPicture : public QWidget {
    Q_OBJECT
public:
    // 0: the image at its own size; any other: stretched to the control; 8 also
    // leaves the background as it is.
    enum DrawMode { Unscaled = 0, Stretched = 1, StretchedNoFill = 8 };

    explicit CStaticPicture(QWidget* parent = nullptr);

    // -1 when the file cannot be opened (the control is then empty), else 0.
    int LoadFileData(const QString& file);
    // Bytes written; 0 when nothing is loaded or the file cannot be created.
    qint64 SaveFileData(const QString& file) const;
    // Stores the mode and paints now, or (refresh 1) on the next paint.
    void DrawWithMode(int mode, int refresh = 0);

    bool IsEmpty() const { return data_.empty(); }
    int Mode() const { return mode_; }
    // Where the image lands inside the control (empty when nothing is drawn).
    QRect ImageRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    vz::app::ImageFileData data_;
    QImage image_;
    int mode_ = Stretched;
};
