// Picture area for an animated picture: shows a prepared off-screen image and
// holds a frame list, a worker that would advance the frames and a manual-reset
// stop event. Nothing in the program loads a picture into it, so an empty
// control paints nothing and the parent's background shows.
#pragma once

#include "platform/sync.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class CPictureEx : public QWidget {
    Q_OBJECT
public:
    struct Frame {
        QImage image;
        int delayMs = 0;
    };

    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override; // unloads

    // Clears the playing flag, signals the stop event, waits for the worker
    // to end, then resets the event so that a later worker can start.
    void Stop();
    // Stop, then drop the frames and the prepared image and go back to empty.
    void UnLoad();

    bool IsPlaying() const { return playing_; }
    bool IsExiting() const { return exiting_; }
    bool IsEmpty() const { return display_.isNull() && frames_.empty(); }
    bool HasWorker() const { return worker_ != nullptr; }
    bool StopEventIsSet() const { return stopEvent_.isSet(); }
    QColor BackgroundColour() const { return background_; }
    QRect DisplayRect() const { return displayRect_; }
    QSize PictureSize() const { return pictureSize_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }

protected:
    // For a subclass that prepares pictures: the image shown, the part of it
    // shown (an empty rectangle shows pictureSize from its origin).
    void SetDisplay(const QPixmap& surface, const QRect& displayRect, QSize pictureSize);
    void AddFrame(Frame frame);
    // Starts a worker; it should return once `stop` is set. False when one runs.
    bool StartWorker(std::function<void(vz::Event& stop)> body);

    void paintEvent(QPaintEvent* event) override;

private:
    QRect displayRect_;
    QSize pictureSize_{0, 0};
    QColor background_{255, 255, 255};
    bool playing_ = false;
    bool exiting_ = false;
    QPixmap display_;
    vz::Event stopEvent_{vz::Event::Reset::Manual, false};
    std::unique_ptr<vz::Thread> worker_;
    int currentFrame_ = 0;
    std::vector<Frame> frames_;
};
