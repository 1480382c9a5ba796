// report-page-art FOLDER: draws the page template "top.jpg" and the finger
// block background "fff.bmp" of the one-page report into FOLDER.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

const QColor kInk(31, 78, 121);
const QColor kPale(234, 243, 251);

QImage page()
{
    QImage image(1240, 8280, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, image.width(), 90, kPale);
    p.fillRect(0, 86, image.width(), 4, kInk);
    p.setPen(QPen(kInk, 3));
    p.drawRect(10, 10, image.width() - 21, image.height() - 21);
    // Light rules under the rows of the person's data.
    p.setPen(QPen(QColor(200, 215, 230), 1));
    for (int y = 140; y <= 710; y += 57)
        p.drawLine(30, y, image.width() - 30, y);
    return image;
}

QImage block()
{
    QImage image(1200, 745, QImage::Format_RGB32);
    image.fill(QColor(242, 246, 250));
    QPainter p(&image);
    p.fillRect(0, 0, image.width(), 70, kPale);
    p.setPen(QPen(kInk, 2));
    p.drawRect(1, 1, image.width() - 3, image.height() - 3);
    p.drawLine(1, 70, image.width() - 2, 70);
    for (int i = 0; i < 6; ++i) {
        const QRect slot(90 + (i % 3) * 340 - 2, (i < 3 ? 94 : 424) - 2, 319, 317);
        p.fillRect(slot, Qt::white);
        p.setPen(QPen(QColor(127, 157, 185), 1));
        p.drawRect(slot);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: report-page-art FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!page().save(folder + QStringLiteral("/top.jpg"), "JPEG", 90) ||
        !block().save(folder + QStringLiteral("/fff.bmp"), "BMP")) {
        std::fprintf(stderr, "report-page-art: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
