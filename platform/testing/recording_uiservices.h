// A UiServices for tests: records every call with its texts exactly as given
// and answers from a script. Unscripted message boxes answer with their first
// button (Ok, Yes, Retry, Abort); unscripted file dialogs are cancelled.
#pragma once

#include "platform/uiservices.h"

#include <deque>
#include <vector>

namespace vz::testing {

struct UiCall {
    enum class Kind { MessageBox, OpenFile, OpenFiles, SaveFile, ChooseFolder, ShellOpen, FreeDiskSpace };
    Kind kind;
    QString text;     // message text; for the other kinds the start path, URL or queried path
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    QString filter;
};

class RecordingUiServices : public UiServices {
public:
    // Installs itself for its lifetime and restores the previous services after.
    RecordingUiServices();
    ~RecordingUiServices() override;

    std::vector<UiCall> calls;
    std::deque<MessageResult> messageAnswers;
    // One answer per open/save/folder dialog, in order; nullopt = cancelled.
    std::deque<std::optional<QString>> pathAnswers;
    std::deque<QStringList> pathListAnswers;
    bool shellOpenResult = true;
    QDateTime clock = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    std::optional<std::uint64_t> freeSpace = std::uint64_t(100) << 30;

    // The message texts shown, in order.
    QStringList messages() const;
    std::vector<UiCall> callsOf(UiCall::Kind kind) const;

    MessageResult messageBox(QWidget* parent, const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    std::optional<QString> openFileName(QWidget* parent, const QString& caption,
                                        const QString& startPath, const QString& filter) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& startPath,
                              const QString& filter) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption,
                                        const QString& startPath, const QString& filter) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                        const QString& startFolder) override;
    bool shellOpen(const QString& fileOrUrl) override;
    QDateTime now() override;
    std::optional<std::uint64_t> freeDiskSpace(const QString& path) override;

private:
    UiServices* previous_ = nullptr;
};

} // namespace vz::testing
