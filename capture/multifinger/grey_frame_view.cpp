#include "capture/multifinger/grey_frame_view.h"

#include "app/core/image_files.h"

#include <QPainter>

GreyFrameView::GreyFrameView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GreyFrameView::showFrame(const vz::capture::GreyFrame& frame)
{
    if (frame.empty()) {
        showWhite();
        return;
    }
    image_ = QImage(frame.pixels.data(), frame.width, frame.height, frame.width,
                    QImage::Format_Grayscale8)
                 .copy();
    update();
}

void GreyFrameView::showFile(const std::filesystem::path& file)
{
    vz::app::ImageFileData data;
    QImage loaded;
    if (!file.empty() && data.load(file) == 0 && !data.empty())
        loaded.loadFromData(data.bytes().data(), static_cast<int>(data.bytes().size()));
    image_ = loaded;
    update();
}

void GreyFrameView::showWhite()
{
    image_ = QImage();
    update();
}

void GreyFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    if (image_.isNull())
        painter.fillRect(inside, Qt::white);
    else
        painter.drawImage(inside, image_);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
