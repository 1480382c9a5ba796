#include "platform/uiservices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUrl>

#include <atomic>

namespace vz {
namespace {

QMessageBox::StandardButtons qtButtons(MessageButtons b) {
    switch (b) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MessageIcon i) {
    switch (i) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

MessageResult fromQt(int button, MessageButtons set) {
    switch (button) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Abort: return MessageResult::Abort;
    case QMessageBox::Retry: return MessageResult::Retry;
    case QMessageBox::Ignore: return MessageResult::Ignore;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    default: break;
    }
    // Closed without a button: what Escape would have chosen.
    switch (set) {
    case MessageButtons::Ok: return MessageResult::Ok;
    case MessageButtons::YesNo: return MessageResult::No;
    case MessageButtons::AbortRetryIgnore: return MessageResult::Abort;
    default: return MessageResult::Cancel;
    }
}

std::optional<QString> nonEmpty(const QString& s) {
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

QtUiServices& realServices() {
    static QtUiServices real;
    return real;
}

std::atomic<UiServices*>& current() {
    static std::atomic<UiServices*> p{nullptr};
    return p;
}

} // namespace

MessageResult QtUiServices::messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       MessageButtons buttons, MessageIcon icon) {
    QMessageBox box(qtIcon(icon), caption, text, qtButtons(buttons), parent);
    // Every yes/no question risks something (delete, overwrite, quit): Enter must not say yes.
    if (buttons == MessageButtons::YesNo)
        box.setDefaultButton(QMessageBox::No);
    return fromQt(box.exec(), buttons);
}

std::optional<QString> QtUiServices::openFileName(QWidget* parent, const QString& caption,
                                                  const QString& startPath, const QString& filter) {
    return nonEmpty(QFileDialog::getOpenFileName(parent, caption, startPath, qtFileFilter(filter)));
}

QStringList QtUiServices::openFileNames(QWidget* parent, const QString& caption, const QString& startPath,
                                        const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, startPath, qtFileFilter(filter));
}

std::optional<QString> QtUiServices::saveFileName(QWidget* parent, const QString& caption,
                                                  const QString& startPath, const QString& filter) {
    return nonEmpty(QFileDialog::getSaveFileName(parent, caption, startPath, qtFileFilter(filter)));
}

std::optional<QString> QtUiServices::saveFileNameWithoutOverwritePrompt(QWidget* parent, const QString& caption,
                                                                        const QString& startPath,
                                                                        const QString& filter) {
    return nonEmpty(QFileDialog::getSaveFileName(parent, caption, startPath, qtFileFilter(filter), nullptr,
                                                 QFileDialog::DontConfirmOverwrite));
}

std::optional<QString> QtUiServices::chooseFolder(QWidget* parent, const QString& caption,
                                                  const QString& startFolder) {
    return nonEmpty(QFileDialog::getExistingDirectory(parent, caption, startFolder));
}

bool QtUiServices::shellOpen(const QString& fileOrUrl) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QUrl url = scheme.match(fileOrUrl).hasMatch() ? QUrl(fileOrUrl) : QUrl::fromLocalFile(fileOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}

QDateTime QtUiServices::now() { return QDateTime::currentDateTime(); }

std::optional<std::uint64_t> QtUiServices::freeDiskSpace(const QString& path) {
    // A file that is yet to be written counts on the folder that will hold it.
    QFileInfo info(path);
    QString probe = info.absoluteFilePath();
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe)
            break;
        probe = parent;
    }
    QStorageInfo storage(probe);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return static_cast<std::uint64_t>(storage.bytesAvailable());
}

UiServices& uiServices() {
    UiServices* s = current().load();
    return s ? *s : realServices();
}

UiServices* setUiServices(UiServices* services) {
    UiServices* previous = current().exchange(services);
    return previous;
}

QString qtFileFilter(const QString& windowsFilter) {
    if (!windowsFilter.contains(QLatin1Char('|')))
        return windowsFilter;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            break;
        QStringList list;
        for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            list << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
        description.remove(trailingPatterns);
        out << QStringLiteral("%1 (%2)").arg(description, list.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace vz
