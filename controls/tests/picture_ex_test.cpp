#include "controls/picture_ex.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Stands in for a subclass that loads pictures: it reaches the protected hooks.
class LoadedPicture : public CPictureEx {
public:
    using CPictureEx::AddFrame;
    using CPictureEx::SetDisplay;
    using CPictureEx::StartWorker;
};

QPixmap quadrants()
{
    // 40 x 40: red top-left, green top-right, blue bottom-left, yellow bottom-right.
    QPixmap pixmap(40, 40);
    QPainter p(&pixmap);
    p.fillRect(0, 0, 20, 20, Qt::red);
    p.fillRect(20, 0, 20, 20, Qt::green);
    p.fillRect(0, 20, 20, 20, Qt::blue);
    p.fillRect(20, 20, 20, 20, Qt::yellow);
    return pixmap;
}

} // namespace

TEST(PictureExTest, EmptyControlLeavesTheDialogBackground)
{
    QWidget dialog;
    dialog.resize(120, 100);
    QPalette pal = dialog.palette();
    pal.setColor(QPalette::Window, QColor(165, 226, 255));
    dialog.setPalette(pal);
    dialog.setAutoFillBackground(true);
    CPictureEx picture(&dialog);
    picture.setGeometry(10, 10, 80, 60);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const QImage shot = dialog.grab().toImage();
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 40), QPoint(89, 69)})
        EXPECT_EQ(shot.pixelColor(p), QColor(165, 226, 255)) << p.x() << "," << p.y();
}

TEST(PictureExTest, PaintShowsTheDisplayRectangleOrThePictureSize)
{
    LoadedPicture picture;
    picture.resize(40, 40);
    // A display rectangle shows that part of the image at the origin.
    picture.SetDisplay(quadrants(), QRect(20, 20, 20, 20), QSize(40, 40));
    QImage shot = picture.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::yellow));

    // Without one, the picture size from the image's origin.
    picture.SetDisplay(quadrants(), QRect(), QSize(40, 40));
    shot = picture.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(35, 35), QColor(Qt::yellow));
}

TEST(PictureExTest, StopWithoutWorkerOnlySignalsAndResets)
{
    CPictureEx picture;
    picture.Stop();
    picture.Stop(); // the destroy path stops a second time
    EXPECT_FALSE(picture.StopEventIsSet());
    EXPECT_FALSE(picture.IsPlaying());
    EXPECT_FALSE(picture.IsExiting());
    EXPECT_FALSE(picture.HasWorker());
}

TEST(PictureExTest, StopEndsTheWorkerAndLetsANewOneStart)
{
    LoadedPicture picture;
    std::atomic<bool> sawStop{false};
    std::atomic<int> runs{0};
    auto body = [&](vz::Event& stop) {
        ++runs;
        // Slower than one wait to show Stop waits for the worker to notice.
        while (!stop.wait(std::chrono::milliseconds(20))) {
        }
        QThread::msleep(50);
        sawStop = true;
    };
    ASSERT_TRUE(picture.StartWorker(body));
    EXPECT_TRUE(picture.IsPlaying());
    EXPECT_FALSE(picture.StartWorker(body)) << "one worker at a time";

    picture.Stop();
    EXPECT_TRUE(sawStop) << "Stop returned before the worker ended";
    EXPECT_FALSE(picture.HasWorker());
    EXPECT_FALSE(picture.StopEventIsSet()) << "a later worker would see a stale stop";
    EXPECT_FALSE(picture.IsPlaying());

    sawStop = false;
    ASSERT_TRUE(picture.StartWorker(body));
    picture.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(runs, 2);
}

TEST(PictureExTest, UnloadGoesBackToEmpty)
{
    LoadedPicture picture;
    picture.SetDisplay(quadrants(), QRect(0, 0, 10, 10), QSize(40, 40));
    picture.AddFrame({QImage(4, 4, QImage::Format_RGB32), 100});
    picture.AddFrame({QImage(4, 4, QImage::Format_RGB32), 100});
    ASSERT_FALSE(picture.IsEmpty());
    ASSERT_EQ(picture.FrameCount(), 2);

    picture.UnLoad();
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_EQ(picture.FrameCount(), 0);
    EXPECT_TRUE(picture.DisplayRect().isEmpty());
    EXPECT_EQ(picture.PictureSize(), QSize(0, 0));
    EXPECT_EQ(picture.BackgroundColour(), QColor(255, 255, 255));
}

TEST(PictureExTest, DestroyingWithARunningWorkerJoinsIt)
{
    std::atomic<bool> ended{false};
    {
        LoadedPicture picture;
        picture.AddFrame({QImage(4, 4, QImage::Format_RGB32), 10});
        ASSERT_TRUE(picture.StartWorker([&](vz::Event& stop) {
            stop.wait();
            ended = true;
        }));
    }
    EXPECT_TRUE(ended);
}
