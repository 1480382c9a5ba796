#include "controls/my_button.h"

#include "platform/paths.h"

#include <QFile>

// Outside any namespace, as the resource initialiser requires.
static void initControlResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    (void)done;
}

CMyButton::CMyButton(QWidget* parent) : CButtonST(parent)
{
    SetIcons(EmptyMark(), {}, false);
}

QIcon CMyButton::EmptyMark()
{
    initControlResources();
    return QIcon(QStringLiteral(":/bitmaps/controls/area_empty.png"));
}

QIcon CMyButton::CapturedMark()
{
    initControlResources();
    return QIcon(QStringLiteral(":/bitmaps/controls/area_captured.png"));
}

void CMyButton::SetItem(const AreaItem& item)
{
    item_ = item;
    if (item_.caption.isEmpty()) {
        hide();
        return;
    }
    setText(item_.caption);
    if (parentWidget())
        show(); // a button without a dialog is never made a window of its own
    update();
}

bool CMyButton::RefreshCapturedMark(const QString& folder, const QString& prefix)
{
    bool captured = false;
    if (!folder.isEmpty() && !item_.imageName.isEmpty()) {
        const QString name = prefix + item_.imageName + QStringLiteral(".bmp");
        const std::filesystem::path path =
            vz::resolveCaseInsensitive(folder.toStdString(), name.toStdString());
        QFile file(QString::fromStdString(path.string()));
        captured = file.open(QIODevice::ReadOnly);
    }
    captured_ = captured;
    SetIcons(captured ? CapturedMark() : EmptyMark());
    return captured;
}
