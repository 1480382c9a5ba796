/*
 * Builds pop-up menus that measure and draw their own entries in one of two looks. Each appended
 * entry has a QAction, which QMenu lays out and triggers, and a record with its text, flags and
 * image; positionOf leads from the action to the record. For sizes QMenu asks BCMenuStyle, which
 * calls MeasureItem, and paintEvent passes owner-drawn entries to drawItem, so measuring and
 * drawing must change together. A command chosen in a sub-menu travels up through commandChosen.
 * The look, the 3D edges and the set of known sub-menus are shared by all menus.
 */
#include "controls/bc_menu.h"

#include "controls/menu_colours.h"
#include "controls/menu_images.h"
#include "controls/menu_template.h"
#include "platform/text.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// One look for all menus. Setting it notifies no menu: an open one shows the change when it is
// next measured or painted.
MenuLook g_look = MenuLook::Classic;
bool g_edges3D = false;

// Every pop-up sub-menu made by any BCMenu and not yet destroyed.
std::set<const QMenu*>& knownSubMenus()
{
    static std::set<const QMenu*> menus;
    return menus;
}

// The menu frame gives owner-drawn items room for a check column beside the
// width they measure; the item's drawing uses that room.
constexpr int kCheckColumn = 12;

struct MenuColours {
    QColor face, menu, window, text, highlight, highlightText, greyText, light, shadow;
};

// The values stand in the order of the fields of MenuColours, so a field added or moved there
// needs the same change here.
MenuColours menuColours(const QWidget* widget)
{
    const QPalette pal = widget->palette();
    return {pal.color(QPalette::Button),          pal.color(QPalette::Window),
            pal.color(QPalette::Base),            pal.color(QPalette::WindowText),
            pal.color(QPalette::Highlight),       pal.color(QPalette::HighlightedText),
            pal.color(QPalette::Disabled, QPalette::WindowText),
            pal.color(QPalette::Light),           pal.color(QPalette::Dark)};
}

// Cuts at the first tab while acceleratorPart starts after the last, so of "a\tb\tc" the label is
// "a", the accelerator "c", and the middle is not shown. Without a tab the whole text is label and
// the accelerator is empty.
QString labelPart(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QString acceleratorPart(const QString& text)
{
    const qsizetype tab = text.lastIndexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1);
}

QString withoutMnemonics(QString text)
{
    // After a removal the next character slides into place i and the loop steps over it, which is
    // how the second ampersand of a pair survives.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1); // "&&" keeps one ampersand
    }
    return text;
}

void drawEdge(QPainter& p, const QRect& r, bool sunken, const MenuColours& c)
{
    const QColor topLeft = sunken ? c.shadow : c.light;
    const QColor bottomRight = sunken ? c.light : c.shadow;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the top right and bottom left corners, which both pairs of lines touch,
    // take this colour.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void frameRect(QPainter& p, const QRect& r, QColor colour)
{
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
    // rectangle is shrunk to keep the frame inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Seven vertical strokes of three pixels, tops at y+2, y+3, y+4, y+3, y+2, y+1, y.
void drawTick(QPainter& p, int x, int y, QColor colour)
{
    static const int tops[7] = {2, 3, 4, 3, 2, 1, 0};
    p.setPen(colour);
    for (int i = 0; i < 7; ++i)
        p.drawLine(x + i, y + tops[i], x + i, y + tops[i] + 2);
}

void drawDot(QPainter& p, int x, int y, QColor colour)
{
    // Smoothing must not leak into the straight lines and text that the caller draws with the same
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRect(x, y, 6, 6));
    p.restore();
}

// The pop-up mark at the right end of an item that opens a sub-menu.
void drawSubMenuArrow(QPainter& p, const QRect& item, QColor colour)
{
    // For an item spanning x = 0 to 99 the base of the arrow is at 90 and its tip at 94.
    const int x = item.right() - 9;
    const int y = item.top() + item.height() / 2;
    const QPoint glyph[3] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(glyph, 3);
    p.restore();
}

// A disabled image: the shape of everything that is neither face nor
// highlight, in the highlight colour one pixel down-right and in the shadow
// colour at the position itself, over `background`.
void drawEmbossed(QPainter& p, const QImage& image, QPoint at, QColor background, const MenuColours& c)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // Only the image's own rectangle is cleared; the light copy below reaches one pixel past it on
    // the right and at the bottom.
    p.fillRect(QRect(at, source.size()), background);
    auto shape = [&](QColor colour) {
        QImage out(source.size(), QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        // The alpha byte is masked off on both sides, so colours are compared by red, green and
        // blue alone.
        const QRgb face = c.face.rgb() & 0xFFFFFF;
        const QRgb light = c.light.rgb() & 0xFFFFFF;
        for (int y = 0; y < source.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                const QRgb rgb = in[x] & 0xFFFFFF;
                // Pixels that are less than half opaque count as background and stay transparent
                // in the copy.
                if (qAlpha(in[x]) >= 128 && rgb != face && rgb != light)
                    o[x] = colour.rgb();
            }
        }
        return out;
    };
    p.drawImage(at + QPoint(1, 1), shape(c.light));
    // The shadow copy comes second and covers the light one, which remains visible only along the
    // lower right edges.
    p.drawImage(at, shape(c.shadow));
}

} // namespace

// Sizes the owner-drawn items of a BCMenu; everything else is the
// application's style.
class BCMenuStyle : public QProxyStyle {
public:
    // QWidget::setStyle takes no ownership, so the application object owns the one shared
    // instance. The application must exist before the first menu is made.
    BCMenuStyle() { setParent(qApp); }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* menu = qobject_cast<const BCMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && menu && item) {
            const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
            // The style option does not say which record it belongs to, so the entry is found by
            // kind and text. Taking the first match is enough: all separators of a menu measure
            // the same, and so do entries with equal text.
            for (int i = 0; i < menu->ItemCount(); ++i) {
                const BCMenuData* record = menu->Item(i);
                const bool isSeparator = record->flags & MenuSeparator;
                // Entries that are not owner-drawn, such as the top-level pop-ups of a loaded
                // template, fall through to the base style.
                if (!(record->flags & MenuOwnerDraw) || isSeparator != separator)
                    continue;
                // An empty size would give the entry no place at all.
                if (separator || record->action->text() == item->text)
                    return menu->MeasureItem(i).expandedTo(QSize(1, 1));
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    static BCMenuStyle* instance()
    {
        static BCMenuStyle* style = new BCMenuStyle;
        return style;
    }
};

BCMenu::BCMenu(QWidget* parent) : QMenu(parent)
{
    // Without this style QMenu would lay out the entries by the application style's sizes, which
    // do not match what drawItem paints.
    setStyle(BCMenuStyle::instance());
}

BCMenu::~BCMenu()
{
    DestroyMenu();
}

MenuLook BCMenu::Look()
{
    return g_look;
}
void BCMenu::SetLook(MenuLook look)
{
    g_look = look;
}
bool BCMenu::Edges3D()
{
    return g_edges3D;
}
void BCMenu::SetEdges3D(bool on)
{
    g_edges3D = on;
}
int BCMenu::ImageGap()
{
    // Used both in MeasureItem for the width and height and in drawItem for the image column of
    // the flat look.
    return g_look == MenuLook::Flat ? 7 : 4;
}

QColor BCMenu::LightenColour(QColor colour, double factor)
{
    return vz::controls::lightenColour(colour, factor);
}

// Converts GBK bytes and cuts the result to a buffer of capacityChars UTF-16 units, one of them
// reserved for the terminator. A capacity of 1 gives an empty text; a capacity below 1 or bytes
// that do not convert give nullopt.
std::optional<QString> BCMenu::AnsiToWide(const QByteArray& gbk, int capacityChars)
{
    if (capacityChars <= 0)
        return std::nullopt;
    const std::optional<std::string> utf8 = vz::tryGbkToUtf8(std::string_view(gbk.constData(), gbk.size()));
    if (!utf8)
        return std::nullopt;
    QString text = QString::fromStdString(*utf8);
    qsizetype keep = std::min<qsizetype>(text.size(), capacityChars - 1);
    // With capacity 3 and "A" followed by a surrogate pair, keep starts at 2, lands between the
    // halves and drops to 1, leaving "A".
    if (keep > 0 && keep < text.size() && text[keep - 1].isHighSurrogate())
        --keep; // never half a character
    text.truncate(keep);
    return text;
}

// The whole text is converted before it is cut, so the capacity counts GBK bytes and not
// characters. Text that cannot be converted gives nullopt rather than a partial result.
std::optional<QByteArray> BCMenu::WideToAnsi(const QString& text, int capacityBytes)
{
    if (capacityBytes <= 0)
        return std::nullopt;
    const std::optional<std::string> gbk = vz::tryUtf8ToGbk(text.toStdString());
    if (!gbk)
        return std::nullopt;
    const std::string cut = vz::cutGbk(*gbk, static_cast<std::size_t>(capacityBytes));
    return QByteArray(cut.data(), static_cast<qsizetype>(cut.size()));
}

bool BCMenu::IsKnownSubMenu(const QMenu* menu)
{
    // The pointer is only looked up and not dereferenced, so the caller may ask about a menu that
    // may already be gone.
    return menu && knownSubMenus().count(menu) != 0;
}

int BCMenu::ItemCount() const
{
    return static_cast<int>(items_.size());
}

// The record still belongs to the menu and lives until DestroyMenu; a position out of range gives
// nullptr.
const BCMenuData* BCMenu::Item(int position) const
{
    if (position < 0 || position >= ItemCount())
        return nullptr;
    return items_[static_cast<std::size_t>(position)];
}

BCMenu* BCMenu::SubMenu(int position) const
{
    const BCMenuData* record = Item(position);
    return record ? record->subMenu : nullptr;
}

// Searches depth first in menu order, so the first entry with the id wins, even one inside an
// earlier sub-menu. The action that opens a sub-menu is not returned itself. Id 0 finds nothing,
// because separators carry it.
QAction* BCMenu::ActionFor(int commandId) const
{
    for (const BCMenuData* record : items_) {
        if (record->subMenu) {
            if (QAction* found = record->subMenu->ActionFor(commandId))
                return found;
        } else if (commandId != 0 && record->commandId == commandId) {
            return record->action;
        }
    }
    return nullptr;
}

void BCMenu::SetImageSize(QSize size)
{
    // QSize() has negative sides and is ignored, while 0 x 0 counts as valid and is taken.
    if (size.isValid())
        imageSize_ = size;
}

// Gives -1 for actions added directly through QMenu; paintEvent relies on that to leave them to
// the style.
int BCMenu::positionOf(const QAction* action) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->action == action)
            return static_cast<int>(i);
    }
    return -1;
}

// The command id decides the kind of entry: id 0 becomes a separator whatever the text, and of the
// given flags only MenuByPosition is kept. Any other id becomes an owner-drawn command. Returns
// false only for a pop-up flag, before anything is created.
bool BCMenu::AppendItem(const QString& text, unsigned flags, int commandId, const QImage& image)
{
    if (flags & MenuPopup)
        return false; // a pop-up needs its menu: AppendPopup
    if (commandId != 0)
        flags |= MenuOwnerDraw;
    else
        flags = (flags & MenuByPosition) | MenuSeparator | MenuOwnerDraw;

    auto* record = new BCMenuData;
    record->text = text;
    record->flags = flags;
    record->commandId = commandId;
    if (commandId != 0) {
        // Without an image the shared list is searched by the command id. The look passed on is
        // the one in force now; a later SetLook does not repeat this call.
        record->sharedIndex = image.isNull()
            ? MenuImageList::instance().indexOf(commandId)
            : MenuImageList::instance().add(commandId, image, g_look == MenuLook::Flat);
    }
    if (flags & MenuSeparator) {
        record->action = addSeparator();
    } else {
        record->action = addAction(text);
        record->action->setData(commandId);
        record->action->setEnabled(!(flags & (MenuGrayed | MenuDisabled)));
        if (flags & MenuChecked) {
            record->action->setCheckable(true);
            record->action->setChecked(true);
        }
        // The id is captured by value, so the signal does not depend on the record. AppendPopup
        // links each sub-menu's signal to its parent's, so a receiver connected to the top menu
        // hears every level.
        connect(record->action, &QAction::triggered, this, [this, commandId] { emit commandChosen(commandId); });
    }
    items_.push_back(record);
    // A loaded menu is a bar, so its top-level entries are put back in line after each append.
    if (loadedFromResource_)
        turnTopLevelPlain();
    return true;
}

// Takes over the sub-menu on success, and DestroyMenu deletes it. On false, for a null menu or the
// menu itself, nothing has changed and the caller keeps it.
bool BCMenu::AppendPopup(const QString& text, unsigned flags, BCMenu* subMenu)
{
    if (!subMenu || subMenu == this)
        return false;
    flags |= MenuPopup | MenuOwnerDraw;
    subMenu->isSubMenu_ = true;
    // The flags are passed on because setParent with a parent alone would clear them and turn the
    // pop-up window into an embedded child widget.
    subMenu->setParent(this, subMenu->windowFlags());
    subMenu->setTitle(text);
    knownSubMenus().insert(subMenu);
    subMenus_.push_back(subMenu);

    auto* record = new BCMenuData;
    record->text = text;
    record->flags = flags;
    record->subMenu = subMenu;
    record->action = addMenu(subMenu);
    record->action->setEnabled(!(flags & (MenuGrayed | MenuDisabled)));
    connect(subMenu, &BCMenu::commandChosen, this, &BCMenu::commandChosen);
    items_.push_back(record);
    if (loadedFromResource_)
        turnTopLevelPlain();
    return true;
}

void BCMenu::turnTopLevelPlain()
{
    // The top level of a loaded template is a bar: plain items in the style's look.
    for (BCMenuData* record : items_) {
        // Only pop-ups lose the flag, after which both the style and paintEvent treat them as
        // ordinary entries. Commands placed directly in the bar stay owner-drawn.
        if (record->flags & MenuPopup)
            record->flags &= ~static_cast<unsigned>(MenuOwnerDraw);
    }
}

// Pads labels with spaces until the tabs of all entries start at about the same x. With 5-pixel
// spaces and labels 40 and 62 wide, the target is 67: the first gets six spaces and reaches 70,
// the second gets one and reaches 67.
void BCMenu::alignAccelerators()
{
    const QFontMetrics metrics(font());
    int widest = 0;
    // Entries without an accelerator count towards the width too, though their own text stays as
    // it is.
    for (const BCMenuData* record : items_)
        widest = std::max(widest, metrics.horizontalAdvance(labelPart(record->text) + QLatin1Char(' ')));
    for (BCMenuData* record : items_) {
        const qsizetype tab = record->text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        QString label = record->text.left(tab);
        while (metrics.horizontalAdvance(label) < widest)
            label += QLatin1Char(' ');
        record->text = label + record->text.mid(tab);
        // Record and action must carry the same text, since BCMenuStyle finds the record by
        // comparing them.
        if (record->action)
            record->action->setText(record->text);
    }
}

bool BCMenu::LoadMenu(const QString& resourcePath)
{
    QFile file(resourcePath);
    // A file that cannot be opened leaves the present entries alone, unlike data that cannot be
    // parsed, which empties the menu.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadMenuTemplate(file.readAll());
}

namespace {
// Appends one level of a parsed template, recursing into pop-ups. A sub-menu is filled while it
// has no parent and then handed to AppendPopup, which takes ownership; an item with command id 0
// turns into a separator in AppendItem.
void fillLevel(BCMenu* menu, const std::vector<MenuTemplateItem>& items)
{
    for (const MenuTemplateItem& item : items) {
        if (item.flags & MenuPopup) {
            auto* sub = new BCMenu;
            fillLevel(sub, item.children);
            menu->AppendPopup(item.text, item.flags, sub);
        } else {
            menu->AppendItem(item.text, item.flags, item.commandId);
        }
    }
}
} // namespace

void BCMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const MenuColours colours = menuColours(this);
    // Background and frame come first, since the entries are painted over them.
    painter.fillRect(rect(), g_look == MenuLook::Flat ? colours.window : colours.menu);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.state = QStyle::State_None;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    frame.midLineWidth = 0;
    style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &painter, this);

    // Entries added straight through QMenu have no record: the style draws them.
    for (QAction* action : actions()) {
        if (!action->isVisible())
            continue;
        const QRect r = actionGeometry(action);
        // Entries outside the damaged area are skipped, so moving the highlight need not redraw
        // the whole menu.
        if (!r.isValid() || !event->rect().intersects(r))
            continue;
        const int i = positionOf(action);
        if (i >= 0 && (items_[static_cast<std::size_t>(i)]->flags & MenuOwnerDraw)) {
            // drawItem changes font, pen and brush and may paint past its row, for example the
            // shifted light text. Clip and restore keep that away from the next entry.
            painter.save();
            painter.setClipRect(r);
            drawItem(painter, i, r);
            painter.restore();
        } else {
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            option.rect = r;
            style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
        }
    }
}

// Gives the size drawItem counts on. For text 50 wide and a 16 x 16 image the flat look needs 50 +
// 16 + 7 + 8 = 81 and the classic 50 + 32 + 1 = 83; the check column adds 12 to either. An unknown
// position gives an invalid size.
QSize BCMenu::MeasureItem(int position) const
{
    const BCMenuData* record = Item(position);
    if (!record)
        return {};
    const int gap = ImageGap();
    const QFontMetrics metrics(font());
    const int barHeight = std::max(19, metrics.height() + 4);
    // Separators ask for no width and about half a row: with a bar height of 19 and a 16-pixel
    // image in the classic look, max(9, 10) = 10.
    if (record->flags & MenuSeparator)
        return {0, std::max(barHeight / 2, (imageSize_.height() + gap) / 2)};
    // The ampersands are not drawn as characters, so they must not add to the width.
    const QString label = withoutMnemonics(labelPart(record->text));
    const QString accel = acceleratorPart(record->text);
    int textWidth = metrics.horizontalAdvance(label);
    if (!accel.isEmpty())
        textWidth += metrics.horizontalAdvance(QStringLiteral("  ")) + metrics.horizontalAdvance(accel);
    const int width = g_look == MenuLook::Flat ? textWidth + imageSize_.width() + gap + 8
                                               : textWidth + 2 * imageSize_.width() + 1;
    return {width + kCheckColumn, std::max(barHeight, imageSize_.height() + gap)};
}

namespace {
struct ItemImage {
    QImage image, faded, shadow;
    bool threeState = false;
};

// An image of the record's own goes before the shared list and has no variants. In the list a
// three-state image takes three places in a row: normal, faded, shadow. With neither, the image
// stays null, and drawItem may put a check mark in its place.
ItemImage imageOf(const BCMenuData& record)
{
    ItemImage out;
    if (record.ownImageOffset >= 0 && record.imageIndex >= 0 && record.imageIndex < record.ownImages.size()) {
        out.image = record.ownImages[record.imageIndex];
        return out;
    }
    const MenuImageList& list = MenuImageList::instance();
    if (record.sharedIndex >= 0) {
        out.image = list.image(record.sharedIndex);
        if (list.isThreeState(record.sharedIndex, record.commandId)) {
            out.threeState = true;
            out.faded = list.image(record.sharedIndex + 1);
            out.shadow = list.image(record.sharedIndex + 2);
        }
    }
    return out;
}
} // namespace

void BCMenu::drawItem(QPainter& p, int position, const QRect& r) const
{
    const BCMenuData& record = *items_[static_cast<std::size_t>(position)];
    const MenuColours c = menuColours(this);
    const bool enabled = record.action->isEnabled();
    const bool checked = record.action->isChecked();
    const bool radio = record.flags & MenuRadioCheck;
    const QSize img = imageSize_;
    const ItemImage image = imageOf(record);
    const bool hasImage = !image.image.isNull();
    const int textFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const QString label = labelPart(record.text);
    const QString accel = acceleratorPart(record.text);
    p.setFont(font());

    if (g_look == MenuLook::Classic) {
        // In this look a disabled entry is highlighted too; the flat look requires it to be
        // enabled.
        const bool selected = activeAction() == record.action;
        const QColor B = c.menu;
        if (record.flags & MenuSeparator) {
            p.fillRect(r, B);
            const int y = r.top() + r.height() / 2;
            p.setPen(c.shadow);
            p.drawLine(r.left(), y, r.right(), y);
            p.setPen(c.light);
            p.drawLine(r.left(), y + 1, r.right(), y + 1);
            return;
        }
        QColor textColour = c.text;
        if (!selected) {
            p.fillRect(r, B);
        } else {
            QRect fill = r;
            // The highlight starts right of the image cell, which keeps the menu colour so that
            // the image or mark stays readable.
            if (hasImage || checked)
                fill.setLeft(r.left() + img.width() + 5);
            p.fillRect(fill, c.highlight);
            textColour = c.highlightText;
        }
        // Centres the image cell in the row: with a row of 24 and an image of 16, d is 2 and the
        // image starts 4 pixels down. A row that is too low gives 0, not a negative offset.
        const int d = std::max(0, (r.height() - img.height() - 4) / 2);
        const QRect outer(r.left(), r.top() + d, img.width() + 5, img.height() + 5);
        const QPoint imageAt(r.left() + 2, r.top() + d + 2);
        if (hasImage) {
            if (!enabled) {
                frameRect(p, outer, B);
                drawEmbossed(p, image.image, imageAt, B, c);
            } else {
                if (selected) {
                    p.fillRect(outer, B);
                    if (g_edges3D)
                        drawEdge(p, outer, checked, c);
                } else if (checked) {
                    p.fillRect(outer, LightenColour(B, 0.6));
                    if (g_edges3D)
                        drawEdge(p, outer, true, c);
                } else {
                    p.fillRect(outer, B);
                }
                p.drawImage(imageAt, image.image);
            }
        } else if (checked) {
            const QRect box(r.left() + 1, r.top() + d + 2, img.width() + 1, img.height() + 1);
            p.fillRect(box, selected ? B : LightenColour(B, 0.6));
            if (g_edges3D)
                drawEdge(p, box, true, c);
            if (radio)
                drawDot(p, box.left() + 5, box.top() + 4, c.text);
            else
                drawTick(p, box.left() + 4, box.top() + 4, c.text);
        }
        // The right margin of one image width leaves room for the sub-menu arrow.
        QRect text = r.adjusted(img.width() + 9, -1, -img.width(), -1);
        auto drawTexts = [&](const QRect& at, QColor colour) {
            p.setPen(colour);
            p.drawText(at, textFlags | Qt::AlignLeft, label);
            if (!accel.isEmpty())
                p.drawText(at, textFlags | Qt::AlignRight, accel);
        };
        if (!enabled && !selected) {
            // The light copy one pixel down-right goes first and the grey text over it, which
            // gives the engraved look. On the highlight, disabled text is drawn once, in the menu
            // colour.
            drawTexts(text.translated(1, 1), c.light);
            drawTexts(text, c.greyText);
        } else if (!enabled) {
            drawTexts(text, B);
        } else {
            drawTexts(text, textColour);
        }
        if (record.subMenu)
            drawSubMenuArrow(p, r, enabled ? textColour : c.greyText);
        return;
    }

    // Flat look.
    const bool selected = enabled && activeAction() == record.action;
    // Images and marks live in this strip at the left, which separators and unselected entries
    // paint in the face colour.
    const int column = img.width() + ImageGap();
    const QColor C = c.face;
    const QColor W = c.window;
    const QColor H = c.highlight;
    const QColor S = LightenColour(H, 0.7);
    const QRect columnRect(r.left(), r.top(), column, r.height());
    if (record.flags & MenuSeparator) {
        p.fillRect(r, W);
        p.fillRect(columnRect, C);
        const int y = r.top() + r.height() / 2;
        p.setPen(c.shadow);
        p.drawLine(r.left() + column + ImageGap(), y, r.right(), y);
        p.setPen(c.light);
        p.drawLine(r.left() + column + ImageGap(), y + 1, r.right(), y + 1);
        return;
    }
    if (!selected) {
        p.fillRect(r, W);
        p.fillRect(columnRect, C);
    } else {
        p.fillRect(r, S);
        frameRect(p, r, H);
    }
    // Centres the image with halves rounded up: for a column of 23 and an image of 16, 3.5 becomes
    // 4. An image larger than the row starts at 0.
    const int dx = std::max(0, static_cast<int>(std::floor((column - img.width()) / 2.0 + 0.5)));
    const int dy = std::max(0, static_cast<int>(std::floor((r.height() - img.height()) / 2.0 + 0.5)));
    const QPoint imageAt(r.left() + dx, r.top() + dy);
    const QRect box(r.left() + 1, r.top() + 1, column - 2, r.height() - 2);
    if (hasImage) {
        if (!enabled) {
            drawEmbossed(p, image.image, imageAt, selected ? S : C, c);
        } else if (selected) {
            p.fillRect(box, S);
            if (checked) {
                frameRect(p, box, H);
                p.drawImage(imageAt - QPoint(1, 1), image.image);
            } else if (image.threeState) {
                // The image moves up-left and its shadow down-right, so it seems to lift off the
                // menu under the highlight.
                p.drawImage(imageAt + QPoint(1, 1), image.shadow);
                p.drawImage(imageAt - QPoint(1, 1), image.image);
            } else {
                p.drawImage(imageAt, image.image);
            }
        } else if (checked) {
            p.fillRect(box, LightenColour(H, 0.85));
            frameRect(p, box, H);
            p.drawImage(imageAt - QPoint(1, 1), image.image);
        } else {
            p.fillRect(box, C);
            // At rest a three-state image shows its faded variant; the full one is kept for the
            // selected or checked state.
            p.drawImage(imageAt, image.threeState ? image.faded : image.image);
        }
    } else if (checked) {
        // The mark is always 16 x 16, whatever the image size, because the offsets of dot and tick
        // are fixed.
        QRect mark(0, 0, 16, 16);
        mark.moveCenter(columnRect.center());
        p.fillRect(mark, LightenColour(H, 0.85));
        frameRect(p, mark, H);
        if (radio)
            drawDot(p, mark.left() + 5, mark.top() + 4, c.text);
        else
            drawTick(p, mark.left() + 5, mark.top() + 4, c.text);
    }
    const QRect text = r.adjusted(column + 8, -1, -img.width(), -1);
    p.setPen(enabled ? c.text : c.greyText);
    p.drawText(text, textFlags | Qt::AlignLeft, label);
    if (!accel.isEmpty())
        p.drawText(text, textFlags | Qt::AlignRight, accel);
    if (record.subMenu)
        drawSubMenuArrow(p, r, enabled ? c.text : c.greyText);
}

// Looks for an ampersand followed by the character, ignoring case: 'S' or 's' finds "&Save". The
// first match wins and sub-menus are not searched. Gives -1 when nothing matches.
int BCMenu::FindMenuChar(QChar c) const
{
    if (loadedFromResource_ && !isSubMenu_)
        return -1; // the bar of a loaded template is not a pop-up
    const QString wanted = QStringLiteral("&") + c.toLower();
    for (int i = 0; i < ItemCount(); ++i) {
        if (items_[static_cast<std::size_t>(i)]->text.toLower().contains(wanted))
            return i;
    }
    return -1;
}

// Sends a plain typed character to FindMenuChar and everything else, such as arrows, Escape, space
// and Ctrl, Alt or Meta combinations, to QMenu. Shift is allowed, since it only changes the case.
void BCMenu::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool plainChar = typed.size() == 1 && typed[0].isPrint() && !typed[0].isSpace()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plainChar) {
        QMenu::keyPressEvent(event);
        return;
    }
    const int position = FindMenuChar(typed[0]);
    // An unmatched character is swallowed here, so QMenu's own key search does not see it.
    if (position < 0)
        return;
    // As if the item were chosen with the arrow keys and Enter.
    setActiveAction(items_[static_cast<std::size_t>(position)]->action);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMenu::keyPressEvent(&enter);
}

// By position only this level is looked at, and a pop-up's own title can be read. By id the search
// goes through the sub-menus like ActionFor, returns command texts only, and finds nothing for id
// 0.
std::optional<QString> BCMenu::ItemText(int idOrPosition, bool byPosition) const
{
    if (byPosition) {
        if (const BCMenuData* record = Item(idOrPosition))
            return record->text;
        return std::nullopt;
    }
    for (const BCMenuData* record : items_) {
        if (record->subMenu) {
            if (auto text = record->subMenu->ItemText(idOrPosition, false))
                return text;
        } else if (idOrPosition != 0 && record->commandId == idOrPosition) {
            return record->text;
        }
    }
    return std::nullopt;
}

// Empties the menu and leaves it ready for new entries; the destructor and LoadMenuTemplate both
// use it. The actions go first, while the sub-menus they open still exist. Each deleted sub-menu
// runs this for its own level, so the whole tree goes.
void BCMenu::DestroyMenu()
{
    knownSubMenus().erase(this);
    clear();
    for (auto it = subMenus_.rbegin(); it != subMenus_.rend(); ++it) {
        knownSubMenus().erase(*it);
        delete *it;
    }
    subMenus_.clear();
    for (BCMenuData* record : items_)
        delete record;
    items_.clear();
    // Entries appended from now on belong to an ordinary pop-up, until a template is loaded again.
    loadedFromResource_ = false;
}

bool BCMenu::LoadMenuTemplate(const QByteArray& data)
{
    const auto items = parseMenuTemplate(data);
    // The old entries go even when parsing failed, so false means an empty menu.
    DestroyMenu();
    if (!items)
        return false;
    fillLevel(this, *items);
    // A lambda cannot call itself by name, so it receives itself as an argument. Sub-menus are
    // aligned before the menu that holds them, each level by its own widest label.
    auto align = [](auto& self, BCMenu* menu) -> void {
        for (BCMenu* sub : menu->subMenus_)
            self(self, sub);
        menu->alignAccelerators();
    };
    align(align, this);
    // Set only after filling, so the appends above do not run turnTopLevelPlain each time; the
    // single call below does it for the whole bar. Sub-menus never get this flag here and stay
    // owner-drawn.
    loadedFromResource_ = true;
    turnTopLevelPlain();
    return true;
}
