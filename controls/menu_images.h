// The image list shared by every BCMenu of the process: one image per command
// id, plus a faded and a shadow copy of each image added while the flat look
// is active (the three-state images).
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <vector>

class MenuImageList {
public:
    static MenuImageList& instance();

    // Adds `image` under `commandId`, or replaces the image already kept for
    // that id (and its faded and shadow copies). Returns the image's position,
    // -1 for a null image.
    int add(int commandId, const QImage& image, bool threeState);
    // Position of the first image of `commandId`, -1 when none.
    int indexOf(int commandId) const;
    int count() const { return static_cast<int>(images_.size()); }
    QImage image(int index) const;
    int commandAt(int index) const;
    // True when positions index, index + 1 and index + 2 all hold `commandId`.
    bool isThreeState(int index, int commandId) const;
    void clear();

    // Copies drawn on `face`: every pixel that differs from the face is
    // lightened by 0.3 (faded) or set to `shadow` (shadow); transparent
    // pixels stay transparent.
    static QImage fadedCopy(const QImage& image, QColor face);
    static QImage shadowCopy(const QImage& image, QColor face, QColor shadow);

private:
    MenuImageList() = default;
    std::vector<QImage> images_;
    std::vector<int> commands_; // one id per image, same order
};
