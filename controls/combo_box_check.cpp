#include "controls/combo_box_check.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {
constexpr int kLinkRole = Qt::UserRole + 0x100;
const QColor kHotOutline(141, 178, 227);
} // namespace

// Draws the list items: text in the item's colour, a rounded outline around
// the hot item, no selection fill.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    explicit ComboItemDelegate(CComboBoxCheck* combo) : QStyledItemDelegate(combo), combo_(combo) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The list is as wide as the control (wider only for a longer text).
        const QFontMetrics metrics(CComboBoxCheck::ItemFont());
        const int text = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        return {text + 2 * CComboBoxCheck::kTextIndent, CComboBoxCheck::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (!index.isValid())
            return;
        if (option.state & QStyle::State_Selected)
            combo_->repaintFrame();
        painter->save();
        if (index.row() == combo_->HotItem()) {
            painter->setPen(QPen(kHotOutline, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
        }
        painter->setFont(CComboBoxCheck::ItemFont());
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(option.rect.adjusted(CComboBoxCheck::kTextIndent, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    CComboBoxCheck* combo_;
};

CComboBoxCheck::CComboBoxCheck(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new ComboItemDelegate(this));
    view()->viewport()->installEventFilter(this);
    if (QWidget* container = view()->parentWidget())
        container->installEventFilter(this);
    view()->viewport()->setMouseTracking(true);
    // The keyboard moves the outline too, so the list shows where Enter lands.
    connect(view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    SetHotItem(current.row());
            });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { repaintFrame(); });
    setFont(ItemFont());
}

CComboBoxCheck::~CComboBoxCheck() = default;

QColor CComboBoxCheck::LevelColour(int level)
{
    if (level == 0)
        return {0, 0, 0};
    if (level > 15)
        return {255, 0, 0};
    return {0, 0, 125};
}

QFont CComboBoxCheck::ItemFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

int CComboBoxCheck::AddItem(const QString& text, int level, const QVariant& data)
{
    const int position = count();
    addItem(text, data);
    setItemData(position, LevelColour(level), Qt::ForegroundRole);
    setItemData(position, link_, kLinkRole);
    return position;
}

std::optional<ComboItemRecord> CComboBoxCheck::ItemRecord(int position) const
{
    if (position < 0 || position >= count())
        return std::nullopt;
    ComboItemRecord record;
    record.link = itemData(position, kLinkRole).toString();
    record.text = itemText(position);
    record.textColour = itemData(position, Qt::ForegroundRole).value<QColor>();
    record.position = position;
    return record;
}

bool CComboBoxCheck::SetHotItem(int position)
{
    if (position == hotItem_)
        return false;
    const int former = hotItem_;
    hotItem_ = position;
    QAbstractItemView* list = view();
    if (former >= 0 && former < count())
        list->update(model()->index(former, modelColumn(), rootModelIndex()));
    if (position >= 0 && position < count())
        list->update(model()->index(position, modelColumn(), rootModelIndex()));
    emit hotItemChanged(position);
    return true;
}

void CComboBoxCheck::repaintFrame()
{
    QWidget* parent = parentWidget();
    if (!parent) {
        update();
        return;
    }
    parent->update(geometry().adjusted(-2, -2, 2, 2));
}

bool CComboBoxCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(move->position().toPoint());
        if (index.isValid())
            SetHotItem(index.row());
    }
    if (event->type() == QEvent::MouseButtonRelease && buttonDown_
        && (watched == view()->viewport() || watched == view()->parentWidget())) {
        // The open list takes the release of the press that opened it.
        buttonDown_ = false;
        repaintFrame();
    }
    return QComboBox::eventFilter(watched, event);
}

void CComboBoxCheck::hidePopup()
{
    QComboBox::hidePopup();
    if (buttonDown_) {
        buttonDown_ = false;
        repaintFrame();
    }
}

void CComboBoxCheck::enterEvent(QEnterEvent* event)
{
    if (!hover_) {
        hover_ = true;
        repaintFrame();
    }
    QComboBox::enterEvent(event);
}

void CComboBoxCheck::leaveEvent(QEvent* event)
{
    hover_ = false;
    repaintFrame();
    QComboBox::leaveEvent(event);
}

void CComboBoxCheck::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        buttonDown_ = true;
        repaintFrame();
    }
    QComboBox::mousePressEvent(event);
}

void CComboBoxCheck::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        buttonDown_ = false;
        repaintFrame();
    }
    QComboBox::mouseReleaseEvent(event);
}

void CComboBoxCheck::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(client.adjusted(0, 0, -1, -1));

    const int current = currentIndex();
    if (current >= 0) {
        painter.setFont(ItemFont());
        painter.setPen(itemData(current, Qt::ForegroundRole).value<QColor>());
        painter.drawText(client.adjusted(kTextIndent, 0, -kArrowWidth, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(current));
    }

    // Flat monochrome arrow box; pushed, the glyph moves one pixel down-right.
    const QRect box(client.right() - kArrowWidth + 1, 0, kArrowWidth, client.height());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(buttonDown_ ? QColor(224, 224, 224) : QColor(Qt::white));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int shift = buttonDown_ ? 1 : 0;
    const int half = qMax(2, qMin(box.width(), box.height()) / 5);
    const QPointF centre(box.center().x() + 0.5 + shift, box.center().y() + 0.5 + shift);
    const QPointF glyph[3] = {
        {centre.x() - half, centre.y() - half / 2.0},
        {centre.x() + half, centre.y() - half / 2.0},
        {centre.x(), centre.y() + half / 2.0 + 1},
    };
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(glyph, 3);
}
