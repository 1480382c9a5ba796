#include "controls/menu_images.h"

#include "controls/menu_colours.h"

#include <QPainter>
#include <QPalette>

MenuImageList& MenuImageList::instance()
{
    static MenuImageList list;
    return list;
}

int MenuImageList::indexOf(int commandId) const
{
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (commands_[i] == commandId)
            return static_cast<int>(i);
    }
    return -1;
}

QImage MenuImageList::image(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return images_[static_cast<std::size_t>(index)];
}

int MenuImageList::commandAt(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return commands_[static_cast<std::size_t>(index)];
}

bool MenuImageList::isThreeState(int index, int commandId) const
{
    return index >= 0 && commandAt(index) == commandId && commandAt(index + 1) == commandId
        && commandAt(index + 2) == commandId;
}

void MenuImageList::clear()
{
    images_.clear();
    commands_.clear();
}

namespace {
QColor buttonFace()
{
    return QPalette().color(QPalette::Button);
}
QColor buttonShadow()
{
    return QPalette().color(QPalette::Dark);
}

// `image` drawn over a face-filled square; `change` recolours every pixel
// that is not the face. Pixels the image does not cover stay transparent.
template <typename Change>
QImage recoloured(const QImage& image, QColor face, Change change)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage over(source.size(), QImage::Format_ARGB32);
    over.fill(face);
    {
        QPainter painter(&over);
        painter.drawImage(0, 0, source);
    }
    const QRgb faceRgb = face.rgb() & 0xFFFFFF;
    for (int y = 0; y < over.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(over.scanLine(y));
        for (int x = 0; x < over.width(); ++x) {
            if (qAlpha(in[x]) == 0) {
                out[x] = 0;
                continue;
            }
            if ((out[x] & 0xFFFFFF) != faceRgb)
                out[x] = change(QColor::fromRgb(out[x])).rgb();
        }
    }
    return over;
}
} // namespace

QImage MenuImageList::fadedCopy(const QImage& image, QColor face)
{
    return recoloured(image, face, [](QColor c) { return vz::controls::lightenColour(c, 0.3); });
}

QImage MenuImageList::shadowCopy(const QImage& image, QColor face, QColor shadow)
{
    return recoloured(image, face, [shadow](QColor) { return shadow; });
}

int MenuImageList::add(int commandId, const QImage& image, bool threeState)
{
    if (image.isNull())
        return -1;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    const int at = indexOf(commandId);
    if (at >= 0) {
        images_[static_cast<std::size_t>(at)] = plain;
        if (threeState && isThreeState(at, commandId)) {
            images_[static_cast<std::size_t>(at) + 1] = fadedCopy(plain, buttonFace());
            images_[static_cast<std::size_t>(at) + 2] = shadowCopy(plain, buttonFace(), buttonShadow());
        }
        return at;
    }
    const int position = count();
    images_.push_back(plain);
    commands_.push_back(commandId);
    if (threeState) {
        images_.push_back(fadedCopy(plain, buttonFace()));
        commands_.push_back(commandId);
        images_.push_back(shadowCopy(plain, buttonFace(), buttonShadow()));
        commands_.push_back(commandId);
    }
    return position;
}
