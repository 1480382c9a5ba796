#include "controls/picture_ex.h"

#include <QPainter>
#include <QPaintEvent>

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent) {}

CPictureEx::~CPictureEx()
{
    UnLoad();
}

void CPictureEx::Stop()
{
    playing_ = false;
    exiting_ = true;
    stopEvent_.set();
    if (worker_) {
        // The worker reads the frames: it is joined, never left running while
        // the frames are freed, however long it takes to notice the event.
        worker_->requestStop();
        worker_->join();
        worker_.reset();
    }
    stopEvent_.reset();
    exiting_ = false;
}

void CPictureEx::UnLoad()
{
    Stop();
    frames_.clear();
    display_ = QPixmap();
    displayRect_ = QRect();
    pictureSize_ = QSize(0, 0);
    currentFrame_ = 0;
    playing_ = false;
    exiting_ = false;
    background_ = QColor(255, 255, 255);
    update();
}

void CPictureEx::SetDisplay(const QPixmap& surface, const QRect& displayRect, QSize pictureSize)
{
    display_ = surface;
    displayRect_ = displayRect;
    pictureSize_ = pictureSize;
    update();
}

void CPictureEx::AddFrame(Frame frame)
{
    frames_.push_back(std::move(frame));
}

bool CPictureEx::StartWorker(std::function<void(vz::Event& stop)> body)
{
    if (worker_ || !body)
        return false;
    auto worker = std::make_unique<vz::Thread>();
    vz::Event* stop = &stopEvent_;
    if (!worker->start([body = std::move(body), stop](std::stop_token) { body(*stop); }))
        return false;
    worker_ = std::move(worker);
    playing_ = true;
    return true;
}

void CPictureEx::paintEvent(QPaintEvent*)
{
    if (display_.isNull())
        return; // nothing prepared: the parent's background stays as it is
    QPainter painter(this);
    if (displayRect_.width() > 0)
        painter.drawPixmap(QPoint(0, 0), display_, displayRect_);
    else
        painter.drawPixmap(QPoint(0, 0), display_, QRect(QPoint(0, 0), pictureSize_));
}
