// A picture of the capture dialog: one image stretched to the control inside a black frame.
#pragma once

#include <QImage>
#include <QWidget>

class PrintView : public QWidget {
    Q_OBJECT
public:
    explicit PrintView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
