#include "controls/button_st.h"

#include "controls/bc_menu.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>

namespace {
constexpr int kSpacing = 4; // between image and caption
constexpr int kMargin = 4;  // between the edge and the content
} // namespace

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true);
    loadDefaultColours();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (menu_)
            popMenu();
    });
}

CButtonST::~CButtonST() = default;

void CButtonST::loadDefaultColours()
{
    // Only the colours the owner never set follow the system colours.
    const QColor face = palette().color(QPalette::Button);
    const QColor text = palette().color(QPalette::ButtonText);
    for (int i = 0; i < StateColourCount; ++i) {
        if (!colourSet_[i])
            colours_[i] = (i % 2 == 0) ? face : text;
    }
}

int CButtonST::SetStateColour(int index, QColor colour, bool repaint)
{
    if (index < 0 || index >= StateColourCount)
        return BadIndex;
    colours_[index] = colour;
    colourSet_[index] = true;
    if (repaint)
        update();
    return Ok;
}

QColor CButtonST::StateColour(int index) const
{
    if (index < 0 || index >= StateColourCount)
        return {};
    return colours_[index];
}

int CButtonST::OffsetStateColour(int index, int offset, bool repaint)
{
    if (index < 0 || index >= StateColourCount)
        return BadIndex;
    if (offset < -255 || offset > 255)
        return BadOffset;
    const QColor c = colours_[index];
    auto shift = [offset](int channel) { return std::clamp(channel + offset, 0, 255); };
    return SetStateColour(index, QColor(shift(c.red()), shift(c.green()), shift(c.blue())), repaint);
}

int CButtonST::SetTextPlacement(int placement, bool repaint)
{
    if (placement < TextRightOfImage || placement > TextOverImage)
        return BadPlacement;
    placement_ = placement;
    if (repaint)
        update();
    return Ok;
}

int CButtonST::SetDrawStyle(int style, bool repaint)
{
    if (style != StylePush && style != StyleFill)
        return BadStyle;
    style_ = style;
    if (repaint)
        update();
    return Ok;
}

int CButtonST::SetStateValue(int value, bool repaint)
{
    stateValue_ = value;
    if (repaint)
        update();
    return Ok;
}

int CButtonST::SetOption(unsigned option, bool on, bool repaint)
{
    options_ = on ? (options_ | option) : (options_ & ~option);
    if ((option & OptionTrackHover) && !on)
        setHover(false);
    if (repaint)
        update();
    return Ok;
}

int CButtonST::FreeBackground(bool repaint)
{
    if (repaint)
        update();
    return Ok;
}

QImage CButtonST::WithTransparentColour(const QImage& image, QColor transparent)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (!transparent.isValid())
        return out;
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
        }
    }
    return out;
}

QImage CButtonST::Greyed(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            if (qAlpha(p) == 0)
                continue;
            const int grey = qRound(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
            row[x] = qRgba(grey, grey, grey, qAlpha(p));
        }
    }
    return out;
}

int CButtonST::SetBitmaps(const QImage& bitmap, QColor transparent, const QImage& hoverBitmap,
                          QColor hoverTransparent, bool repaint)
{
    if (bitmap.isNull())
        return BadBitmap;
    icons_[0] = icons_[1] = QIcon();
    bitmaps_[0] = WithTransparentColour(bitmap, transparent);
    if (hoverBitmap.isNull())
        bitmaps_[1] = bitmaps_[0];
    else
        bitmaps_[1] = WithTransparentColour(hoverBitmap,
                                            hoverTransparent.isValid() ? hoverTransparent : transparent);
    greyBitmap_ = Greyed(bitmaps_[0]);
    updateGeometry();
    if (repaint)
        update();
    return Ok;
}

int CButtonST::LoadStateBitmaps(const QString& bitmap, QColor transparent, const QString& hoverBitmap,
                                QColor hoverTransparent, bool repaint)
{
    const QImage first(bitmap);
    if (first.isNull())
        return BadBitmap;
    QImage second;
    if (!hoverBitmap.isEmpty()) {
        second.load(hoverBitmap);
        if (second.isNull())
            return BadBitmap;
    }
    return SetBitmaps(first, transparent, second, hoverTransparent, repaint);
}

void CButtonST::SetIcons(const QIcon& normal, const QIcon& hover, bool repaint)
{
    bitmaps_[0] = bitmaps_[1] = greyBitmap_ = QImage();
    icons_[0] = normal;
    icons_[1] = hover.isNull() ? normal : hover;
    updateGeometry();
    if (repaint)
        update();
}

void CButtonST::SetTooltipText(const QString& text)
{
    setToolTip(text);
}

void CButtonST::SetMenu(BCMenu* menu, bool repaint)
{
    if (menu_)
        disconnect(menu_, nullptr, this, nullptr);
    menu_ = menu;
    if (menu_) {
        connect(menu_, &BCMenu::commandChosen, this, &CButtonST::menuCommand);
        connect(menu_, &QObject::destroyed, this, [this] { menu_ = nullptr; });
    }
    if (repaint)
        update();
}

void CButtonST::popMenu()
{
    // A template's first pop-up is the menu a button shows.
    QMenu* shown = menu_;
    if (menu_->IsLoadedFromResource() && menu_->SubMenu(0))
        shown = menu_->SubMenu(0);
    shown->popup(mapToGlobal(QPoint(0, height())));
}

void CButtonST::SetBtnCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

void CButtonST::RestoreSize()
{
    if (storedSize_.isValid())
        resize(storedSize_);
}

void CButtonST::showEvent(QShowEvent* event)
{
    if (!storedSize_.isValid())
        storedSize_ = size();
    QPushButton::showEvent(event);
}

QSize CButtonST::imageSize() const
{
    if (!icons_[0].isNull()) {
        const QList<QSize> sizes = icons_[0].availableSizes();
        return sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    }
    if (!bitmaps_[0].isNull())
        return bitmaps_[0].size();
    return {};
}

QSize CButtonST::sizeHint() const
{
    const QSize image = imageSize();
    const QSize text = this->text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, this->text());
    QSize content;
    if (!image.isValid())
        content = text;
    else if (!text.isValid() || placement_ == TextOverImage)
        content = image.expandedTo(text.isValid() ? text : QSize());
    else if (placement_ == TextBelowImage)
        content = QSize(std::max(image.width(), text.width()), image.height() + kSpacing + text.height());
    else
        content = QSize(image.width() + kSpacing + text.width(), std::max(image.height(), text.height()));
    return (content + QSize(2 * kMargin, 2 * kMargin)).expandedTo(QSize(23, 23));
}

int CButtonST::currentState() const
{
    if (hover_)
        return 1;
    if (hasFocus())
        return 2;
    return 0;
}

void CButtonST::setHover(bool on)
{
    if (hover_ == on)
        return;
    hover_ = on;
    update();
}

void CButtonST::layoutFace(const QRect& face, QRect* imageRect, QRect* textRect) const
{
    const QRect content = face.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    *textRect = content;
    *imageRect = QRect();
    QSize image = imageSize();
    if (!image.isValid())
        return;
    if (style_ == StyleFill) {
        image.scale(face.adjusted(2, 2, -2, -2).size(), Qt::KeepAspectRatio);
        *imageRect = QRect(QPoint(), image);
        imageRect->moveCenter(face.center());
        return;
    }
    const bool hasText = !text().isEmpty();
    QRect r(QPoint(), image);
    if (!hasText || placement_ == TextOverImage) {
        r.moveCenter(content.center());
        *imageRect = r;
        return;
    }
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    switch (placement_) {
    case TextBelowImage: {
        const int total = image.height() + kSpacing + text.height();
        const int top = content.top() + std::max(0, (content.height() - total) / 2);
        r.moveTopLeft(QPoint(content.center().x() - image.width() / 2 + 1, top));
        *textRect = QRect(content.left(), r.bottom() + 1 + kSpacing, content.width(),
                          content.bottom() - r.bottom() - kSpacing);
        break;
    }
    case TextLeftOfImage: {
        const int total = image.width() + kSpacing + text.width();
        const int right = content.right() - std::max(0, (content.width() - total) / 2);
        r.moveTopRight(QPoint(right, content.center().y() - image.height() / 2 + 1));
        *textRect = QRect(content.left(), content.top(), r.left() - kSpacing - content.left(),
                          content.height());
        break;
    }
    default: { // text right of the image
        const int total = image.width() + kSpacing + text.width();
        const int left = content.left() + std::max(0, (content.width() - total) / 2);
        r.moveTopLeft(QPoint(left, content.center().y() - image.height() / 2 + 1));
        *textRect = QRect(r.right() + 1 + kSpacing, content.top(),
                          content.right() - r.right() - kSpacing, content.height());
        break;
    }
    }
    *imageRect = r;
}

void CButtonST::DrawBackground(QPainter& painter, const QRect& face)
{
    if (HasOption(OptionTransparent))
        return;
    painter.fillRect(face, colours_[currentState() * 2]);
}

void CButtonST::DrawBorder(QPainter& painter, const QRect& face)
{
    if (!HasOption(OptionBorder))
        return;
    const bool pressed = isDown();
    QRect r = face;
    if (isDefault() && !HasOption(OptionFlat)) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (HasOption(OptionFlat)) {
        if (pressed || hover_)
            qDrawShadePanel(&painter, r, palette(), pressed, 1);
        return;
    }
    qDrawWinButton(&painter, r, palette(), pressed);
}

void CButtonST::DrawIcon(QPainter& painter, const QRect& imageRect)
{
    const QIcon& icon = hover_ ? icons_[1] : icons_[0];
    icon.paint(&painter, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

void CButtonST::DrawTheBitmap(QPainter& painter, const QRect& imageRect)
{
    const QImage& image = !isEnabled() ? greyBitmap_ : (hover_ ? bitmaps_[1] : bitmaps_[0]);
    painter.drawImage(imageRect, image);
}

void CButtonST::DrawText(QPainter& painter, const QRect& textRect)
{
    if (text().isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(isEnabled() ? colours_[currentState() * 2 + 1]
                               : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

void CButtonST::DrawItem(QPainter& painter)
{
    const QRect face = rect();
    DrawBackground(painter, face);
    DrawBorder(painter, face);
    QRect imageRect;
    QRect textRect;
    layoutFace(face, &imageRect, &textRect);
    if (isDown()) {
        imageRect.translate(1, 1);
        textRect.translate(1, 1);
    }
    if (!icons_[0].isNull())
        DrawIcon(painter, imageRect);
    else if (!bitmaps_[0].isNull())
        DrawTheBitmap(painter, imageRect);
    DrawText(painter, textRect);
    if (hasFocus() && HasOption(OptionFocusRect)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = face.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CButtonST::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter);
}

void CButtonST::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (HasOption(OptionTrackHover)
        && (!HasOption(OptionHoverOnlyWhenActive) || window()->isActiveWindow()))
        setHover(true);
}

void CButtonST::leaveEvent(QEvent* event)
{
    setHover(false);
    QPushButton::leaveEvent(event);
}

void CButtonST::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside)
        setHover(false);
    else if (HasOption(OptionTrackHover)
             && (!HasOption(OptionHoverOnlyWhenActive) || window()->isActiveWindow()))
        setHover(true);
    QPushButton::mouseMoveEvent(event);
}

void CButtonST::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks, not a double-click notice.
    mousePressEvent(event);
}

void CButtonST::focusOutEvent(QFocusEvent* event)
{
    setHover(false);
    QPushButton::focusOutEvent(event);
}

void CButtonST::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        setHover(false);
        update();
        break;
    case QEvent::PaletteChange:
        loadDefaultColours();
        update();
        break;
    default:
        break;
    }
    QPushButton::changeEvent(event);
}

bool CButtonST::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked)
        setHover(false);
    return QPushButton::event(event);
}
