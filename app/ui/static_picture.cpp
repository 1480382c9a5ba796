#include "app/ui/static_picture.h"

#include <QMouseEvent>
#include <QPainter>

CStaticPicture::CStaticPicture(QWidget* parent) : QWidget(parent) {}

int CStaticPicture::LoadFileData(const QString& file)
{
    image_ = QImage();
    const int result = data_.load(file.toStdString());
    if (!data_.empty() && data_.width() != 0 && data_.height() != 0) {
        const auto& bytes = data_.bytes();
        image_.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
    }
    return result;
}

qint64 CStaticPicture::SaveFileData(const QString& file) const
{
    return data_.save(file.toStdString());
}

void CStaticPicture::DrawWithMode(int mode, int refresh)
{
    mode_ = mode;
    if (refresh == 1)
        update();
    else
        repaint();
}

QRect CStaticPicture::ImageRect() const
{
    if (image_.isNull())
        return {};
    if (mode_ == Unscaled)
        return QRect(QPoint(1, 1), image_.size());
    return QRect(1, 1, width() - 2, height() - 2);
}

void CStaticPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!image_.isNull()) {
        painter.setClipRect(rect().adjusted(1, 1, -1, -1));
        // Stretched without keeping the aspect: the control's size is the capture size.
        painter.drawImage(ImageRect(), image_);
        painter.setClipping(false);
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CStaticPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
