// (Named uiservices.h, not ui_services.h: Qt's AUTOUIC takes every "ui_*.h" include for a generated form.)
// What dialogs ask of the desktop: message boxes, file and folder choosers,
// the shell's "open", the clock and free disk space. Dialog code calls
// uiServices(); tests install a recording fake and check the exact texts.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QWidget;

namespace vz {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Error, Question };
// The numbers are the classic button ids, for code that stores or compares them.
enum class MessageResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class UiServices {
public:
    virtual ~UiServices() = default;

    virtual MessageResult messageBox(QWidget* parent, const QString& text, const QString& caption,
                                     MessageButtons buttons = MessageButtons::Ok,
                                     MessageIcon icon = MessageIcon::None) = 0;
    // `filter` is in Qt form ("Images (*.bmp *.jpg);;All files (*)"); see qtFileFilter().
    // nullopt when the user cancels.
    virtual std::optional<QString> openFileName(QWidget* parent, const QString& caption,
                                                const QString& startPath, const QString& filter) = 0;
    virtual QStringList openFileNames(QWidget* parent, const QString& caption,
                                      const QString& startPath, const QString& filter) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& caption,
                                                const QString& startPath, const QString& filter) = 0;
    // As saveFileName, for a caller that asks itself before an existing file is
    // replaced: the dialog does not ask as well.
    virtual std::optional<QString> saveFileNameWithoutOverwritePrompt(QWidget* parent, const QString& caption,
                                                                      const QString& startPath,
                                                                      const QString& filter)
    {
        return saveFileName(parent, caption, startPath, filter);
    }
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                                const QString& startFolder) = 0;
    // Opens a file with the desktop's default program, or a URL in the browser.
    // A text with a scheme ("http:", "https:", "mailto:", "file:") is a URL, anything else a file path.
    virtual bool shellOpen(const QString& fileOrUrl) = 0;
    virtual QDateTime now() = 0;
    // Bytes free for this user on the file system holding `path`; nullopt when unknown.
    virtual std::optional<std::uint64_t> freeDiskSpace(const QString& path) = 0;
};

// The real desktop, through Qt.
class QtUiServices : public UiServices {
public:
    MessageResult messageBox(QWidget* parent, const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    std::optional<QString> openFileName(QWidget* parent, const QString& caption,
                                        const QString& startPath, const QString& filter) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& startPath,
                              const QString& filter) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption,
                                        const QString& startPath, const QString& filter) override;
    std::optional<QString> saveFileNameWithoutOverwritePrompt(QWidget* parent, const QString& caption,
                                                              const QString& startPath,
                                                              const QString& filter) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                        const QString& startFolder) override;
    bool shellOpen(const QString& fileOrUrl) override;
    QDateTime now() override;
    std::optional<std::uint64_t> freeDiskSpace(const QString& path) override;
};

// The process-wide services: the real ones unless a test installed others.
UiServices& uiServices();
// Installs `services` (not owned; nullptr restores the real ones). Returns the previous one.
UiServices* setUiServices(UiServices* services);

// A Windows filter text ("Bitmap (*.bmp)|*.bmp|All files|*.*||") in Qt form
// ("Bitmap (*.bmp);;All files (*)"). A Qt-form text is returned as it is.
QString qtFileFilter(const QString& windowsFilter);

} // namespace vz
