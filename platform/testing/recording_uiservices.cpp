#include "platform/testing/recording_uiservices.h"

namespace vz::testing {
namespace {

MessageResult firstButton(MessageButtons b) {
    switch (b) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel: return MessageResult::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return MessageResult::Yes;
    case MessageButtons::RetryCancel: return MessageResult::Retry;
    case MessageButtons::AbortRetryIgnore: return MessageResult::Abort;
    }
    return MessageResult::Ok;
}

} // namespace

RecordingUiServices::RecordingUiServices() : previous_(setUiServices(this)) {}

RecordingUiServices::~RecordingUiServices() { setUiServices(previous_); }

QStringList RecordingUiServices::messages() const {
    QStringList out;
    for (const UiCall& c : calls)
        if (c.kind == UiCall::Kind::MessageBox)
            out << c.text;
    return out;
}

std::vector<UiCall> RecordingUiServices::callsOf(UiCall::Kind kind) const {
    std::vector<UiCall> out;
    for (const UiCall& c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

MessageResult RecordingUiServices::messageBox(QWidget*, const QString& text, const QString& caption,
                                              MessageButtons buttons, MessageIcon icon) {
    calls.push_back({UiCall::Kind::MessageBox, text, caption, buttons, icon, {}});
    if (messageAnswers.empty())
        return firstButton(buttons);
    MessageResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
}

namespace {

std::optional<QString> nextPath(std::deque<std::optional<QString>>& answers) {
    if (answers.empty())
        return std::nullopt;
    const bool given = answers.front().has_value();
    const QString path = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given)
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> RecordingUiServices::openFileName(QWidget*, const QString& caption,
                                                         const QString& startPath, const QString& filter) {
    calls.push_back({UiCall::Kind::OpenFile, startPath, caption, MessageButtons::Ok, MessageIcon::None, filter});
    return nextPath(pathAnswers);
}

QStringList RecordingUiServices::openFileNames(QWidget*, const QString& caption, const QString& startPath,
                                               const QString& filter) {
    calls.push_back({UiCall::Kind::OpenFiles, startPath, caption, MessageButtons::Ok, MessageIcon::None, filter});
    if (pathListAnswers.empty())
        return {};
    QStringList r = pathListAnswers.front();
    pathListAnswers.pop_front();
    return r;
}

std::optional<QString> RecordingUiServices::saveFileName(QWidget*, const QString& caption,
                                                         const QString& startPath, const QString& filter) {
    calls.push_back({UiCall::Kind::SaveFile, startPath, caption, MessageButtons::Ok, MessageIcon::None, filter});
    return nextPath(pathAnswers);
}

std::optional<QString> RecordingUiServices::chooseFolder(QWidget*, const QString& caption,
                                                         const QString& startFolder) {
    calls.push_back({UiCall::Kind::ChooseFolder, startFolder, caption, MessageButtons::Ok, MessageIcon::None, {}});
    return nextPath(pathAnswers);
}

bool RecordingUiServices::shellOpen(const QString& fileOrUrl) {
    calls.push_back({UiCall::Kind::ShellOpen, fileOrUrl, {}, MessageButtons::Ok, MessageIcon::None, {}});
    return shellOpenResult;
}

QDateTime RecordingUiServices::now() { return clock; }

std::optional<std::uint64_t> RecordingUiServices::freeDiskSpace(const QString& path) {
    calls.push_back({UiCall::Kind::FreeDiskSpace, path, {}, MessageButtons::Ok, MessageIcon::None, {}});
    return freeSpace;
}

} // namespace vz::testing
