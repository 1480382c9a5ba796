#include "app/core/main_controller.h"

#include "app/core/capture_areas.h"
#include "app/core/record_files.h"
#include "app/core/capture_dialog_factory.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/uiservices.h"

#include <QDate>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

constexpr std::uint64_t kMinimumFreeBytes = 500000000;
constexpr std::size_t kNoteCapacity = 102400;

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

void warn(const QString& text)
{
    uiServices().messageBox(nullptr, text, appCaption(), MessageButtons::Ok, MessageIcon::Warning);
}

void showError(const QString& text)
{
    uiServices().messageBox(nullptr, text, QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
}

MessageResult askToSaveEdits(const std::string& folderName, MessageButtons buttons)
{
    return uiServices().messageBox(nullptr, QStringLiteral("档案 %1 的修改尚未保存，是否保存?").arg(q(folderName)),
                                   QStringLiteral("提示"), buttons, MessageIcon::Question);
}

} // namespace

QString appCaption() { return QStringLiteral("Vidazo"); }

MainController::MainController(AppSettings& settings, fs::path workFolder)
    : settings_(settings), store_(settings), workFolder_(std::move(workFolder))
{
}

Day MainController::today() const
{
    const QDate d = uiServices().now().date();
    return {d.year(), d.month(), d.day()};
}

bool MainController::checkDiskSpace()
{
    for (const fs::path& folder : {fs::path(settings_.recordRoot), workFolder_}) {
        const auto free = uiServices().freeDiskSpace(q(folder));
        if (free && *free < kMinimumFreeBytes) {
            uiServices().messageBox(
                nullptr,
                QStringLiteral("磁盘空间不足，档案保存可能会出现问题！请保证磁盘可用空间在 500MB 以上！"),
                QStringLiteral("提示"), MessageButtons::Ok, MessageIcon::Warning);
            return false;
        }
    }
    return true;
}

bool MainController::loadRecordList()
{
    model_.setEntries({});
    settings_.setProgramFolder(settings_.programFolder);
    store_.resolveRecordRoot();
    if (!checkDiskSpace()) {
        // The work folder holds plain copies of a person's images: never leave them behind.
        clearFolderFiles(workFolder_);
        return false;
    }
    settings_.readDeviceSettings();
    nextSerial_ = 1;
    model_.setEntries(store_.scan(today(), nextSerial_));
    if (selected_ >= 0 || !currentRecordFolder_.empty()) {
        // The list no longer shows the record that was current: neither does the window.
        forgetShownRecord();
        clearFolderFiles(workFolder_);
    }
    return true;
}

bool MainController::requireRecord(const char* message)
{
    if (selected_ >= 0 && selected_ < model_.rowCount())
        return true;
    warn(QString::fromUtf8(message));
    return false;
}

void MainController::forgetShownRecord()
{
    selected_ = -1;
    currentFolderName_.clear();
    currentRecordFolder_.clear();
    shownValues_.reset();
}

bool MainController::hasUnsavedEdits()
{
    return view_ && shownValues_ && !currentRecordFolder_.empty() &&
           view_->formValues().values != shownValues_->values;
}

bool MainController::offerToSaveEdits()
{
    if (!hasUnsavedEdits())
        return true;
    const auto answer = askToSaveEdits(currentFolderName_, MessageButtons::YesNoCancel);
    if (answer == MessageResult::Yes)
        return saveRecord();
    return answer == MessageResult::No;
}

bool MainController::confirmQuit()
{
    return uiServices().messageBox(nullptr, QStringLiteral("确实要退出程序吗?"), QStringLiteral("提示"),
                                   MessageButtons::YesNo, MessageIcon::Question) == MessageResult::Yes;
}

void MainController::createRecord()
{
    if (!offerToSaveEdits())
        return;
    const int serial = nextSerial_++;
    fs::path path;
    const auto name = store_.createFolder(today(), serial, &path);
    if (!name) {
        showError(QStringLiteral("创建目录失败!\n") + q(path));
        return;
    }
    if (view_)
        view_->setCaptureDateNow();
    RecordEntry entry;
    entry.number = *name;
    entry.folder = *name;
    entry.prefix = settings_.recordPrefix;
    busy_ = true;
    model_.insertTop(entry);
    busy_ = false;
    selected_ = 0;
    currentFolderName_ = *name;
    if (!loadRecordIntoWindow(*name))
        return;
    if (view_) {
        view_->selectRow(0);
        view_->focusList();
    }
}

void MainController::selectRecord(int row)
{
    if (busy_)
        return;
    if (row < 0 || row >= model_.rowCount())
        return;
    if (row == selected_ && model_.entry(row).folder == currentFolderName_)
        return;
    if (!offerToSaveEdits()) {
        // The list moved already: it goes back to the record that stays.
        if (view_)
            view_->selectRow(selected_);
        return;
    }
    selected_ = row;
    currentFolderName_ = model_.entry(row).folder;
    loadRecordIntoWindow(currentFolderName_);
}

bool MainController::loadRecordIntoWindow(const std::string& folderName)
{
    busy_ = true;
    if (view_)
        view_->setCaptureDateNow();
    const std::string prefix =
        selected_ >= 0 && selected_ < model_.rowCount() ? model_.entry(selected_).prefix
                                                        : settings_.recordPrefix;
    currentRecordFolder_ = store_.recordFolder(prefix, folderName);
    keepRecordPrivate(currentRecordFolder_);
    std::string error;
    if (!copyRecordToWorkFolder(currentRecordFolder_, workFolder_, &error)) {
        // The capture, report and upload work on the work folder: a record only partly
        // there must not pass for the one shown.
        showNoRecord();
        busy_ = false;
        showError(QStringLiteral("档案载入工作目录失败!\n") + q(error));
        return false;
    }
    const PersonRecord person = readPersonFile(currentRecordFolder_ / kPersonFileName);
    if (selected_ >= 0)
        model_.setName(selected_, person[PersonKey::Name]);
    if (view_) {
        view_->showRecord(person, q(folderName));
        shownValues_ = view_->formValues();
        view_->showHeadPhoto(q(workFolder_ / "头像.bmp"));
        view_->refreshCaptureMarks();
        view_->recordLoaded();
    }
    busy_ = false;
    return true;
}

void MainController::showNoRecord()
{
    forgetShownRecord();
    clearFolderFiles(workFolder_);
    if (view_) {
        view_->selectRow(-1);
        view_->showRecord({}, {});
        view_->showHeadPhoto({});
        view_->refreshCaptureMarks();
    }
}

void MainController::reloadKeepingEdits()
{
    const std::optional<PersonRecord> edited =
        hasUnsavedEdits() ? std::optional<PersonRecord>(view_->formValues()) : std::nullopt;
    const int row = selected_;
    const std::string folderName = currentFolderName_;
    const fs::path folder = currentRecordFolder_;
    if (loadRecordIntoWindow(folderName)) {
        if (edited && view_)
            view_->showRecord(*edited, q(folderName));
        return;
    }
    // The record could not come back, but what was typed into it is not dropped unasked:
    // its person file is in the record folder, which the save writes first.
    if (!edited || !view_ || askToSaveEdits(folderName, MessageButtons::YesNo) != MessageResult::Yes)
        return;
    selected_ = row;
    currentFolderName_ = folderName;
    currentRecordFolder_ = folder;
    view_->showRecord(*edited, q(folderName));
    view_->selectRow(row);
    saveRecord();
}

bool MainController::storeSettings(const SettingsForm& chosen)
{
    std::string error;
    if (chosen.store(settings_, &error))
        return true;
    showError(QStringLiteral("保存设置失败!\n") + q(error));
    return false;
}

bool MainController::saveRecord()
{
    if (!requireRecord("请新建档案或选中要编辑的条目后保存!"))
        return false;
    PersonRecord person = view_ ? view_->formValues() : PersonRecord{};
    person[PersonKey::Age] = ageValue(person[PersonKey::Age]);

    const auto newName = savedFolderName(currentFolderName_, person[PersonKey::Name]);
    if (!newName) {
        showError(QStringLiteral("姓名不能是“.”或“..”，请修改后再保存!"));
        return false;
    }
    if (const auto bad = unwritableValue(person)) {
        showError(QStringLiteral("“%1”中不能有换行或无法保存的字符，请修改后再保存!")
                      .arg(QString::fromUtf8(personKeyName(*bad))));
        return false;
    }
    const fs::path personFile = currentRecordFolder_ / kPersonFileName;
    std::string error;
    if (!writePersonFile(personFile, person, &error)) {
        showError(QStringLiteral("保存失败!\n") + q(personFile));
        return false;
    }
    // The record is saved; the work folder's copy failing is still said, as what the
    // capture and report dialogs read there would be stale.
    const fs::path workCopy = workFolder_ / kPersonFileName;
    const bool workCopied = copyFileAtomically(personFile, workCopy, &error);
    if (!workCopied)
        showError(QStringLiteral("保存失败!\n") + q(workCopy));
    std::error_code ec;

    if (*newName != currentFolderName_) {
        const fs::path target = currentRecordFolder_.parent_path() / *newName;
        // A folder of that name already there would be merged into: keep the old name.
        if (!fs::exists(fs::symlink_status(target, ec))) {
            fs::rename(currentRecordFolder_, target, ec);
            if (!ec) {
                currentFolderName_ = *newName;
                currentRecordFolder_ = target;
            }
        }
    }
    const int row = model_.rowOfNumber(recordNumberOf(currentFolderName_));
    model_.setFolder(row, currentFolderName_);
    // Without its form in the work folder the record is not loaded there; that was said.
    if (workCopied)
        loadRecordIntoWindow(currentFolderName_);
    else
        showNoRecord();
    return true;
}

void MainController::deleteRecord()
{
    if (!requireRecord("请选中要删除的条目!"))
        return;
    const QString number = q(model_.entry(selected_).number);
    const auto answer = uiServices().messageBox(
        nullptr, QStringLiteral("确实要删除 %1 吗?\n删除后将无法恢复!").arg(number),
        QStringLiteral("提示"), MessageButtons::YesNo, MessageIcon::Question);
    if (answer != MessageResult::Yes)
        return;
    const fs::path folder = currentRecordFolder_;
    const int row = selected_;
    forgetShownRecord();
    // The list moves its current item off the removed entry: that must not load
    // (or, worse, become the target of) another record.
    busy_ = true;
    model_.removeEntry(row);
    busy_ = false;
    deleteFolderTree(folder);
    // The empty record: nothing of the deleted person stays in the window or work folder.
    showNoRecord();
}

void MainController::openFolder()
{
    if (!requireRecord("请选中要打开的条目!"))
        return;
    uiServices().shellOpen(q(currentRecordFolder_));
    if (view_)
        view_->focusList();
}

void MainController::captureFinger(int position)
{
    for (; position >= 0 && position < static_cast<int>(kFingers.size()); ++position) {
        if (view_)
            view_->focusList();
        if (!requireRecord("请新建档案或选中要编辑的条目后采集指纹!"))
            return;
        const std::string finger = kFingers[static_cast<std::size_t>(position)].name;
        std::error_code ec;
        // The live-scan dialog keeps its work image in the work folder, the others in the
        // program folder: a stale one in either must not pass for a new capture.
        fs::remove(settings_.programFolder / "Finger.bmp", ec);
        fs::remove(workFolder_ / "Finger.bmp", ec);

        const fs::path base = workFolder_ / finger;
        capture::FingerCaptureRequest request;
        request.scannerSetting = std::atoi(settings_.scannerSetting.c_str());
        request.family = capture::captureFamilyOf(request.scannerSetting);
        request.fingerName = q(finger);
        request.position = position;
        request.areaBasePath = q(base);
        request.existingImage = q(base.string() + "_a.bmp");
        request.recordFolder = q(currentRecordFolder_);

        bool ok = false;
        if (request.family != capture::CaptureFamily::None) {
            auto dialog = capture::captureDialogFactory().fingerDialog(
                request, view_ ? view_->dialogParent() : nullptr);
            ok = dialog && dialog->run();
        }
        if (view_)
            view_->refreshCaptureMarks();
        if (!ok)
            return;
        for (char slot : kImageSlots) {
            const std::string file = finger + "_" + slot + ".bmp";
            if (fs::exists(workFolder_ / file, ec))
                scrambleCopyFile(workFolder_ / file, currentRecordFolder_ / file);
        }
    }
}

void MainController::captureHeadPhoto()
{
    if (!requireRecord("请新建档案或选中要编辑的条目后采集照片!"))
        return;
    if (photoBusy_)
        return;
    capture::PhotoRequest request;
    request.targetFile = q(workFolder_ / "头像.bmp");
    request.areaName = QStringLiteral("采集照片");
    request.recordFolder = q(currentRecordFolder_);
    photoBusy_ = true;
    auto dialog = capture::captureDialogFactory().photoDialog(request, view_ ? view_->dialogParent() : nullptr);
    const bool ok = dialog && dialog->run();
    photoBusy_ = false;
    if (ok)
        reloadKeepingEdits();
}

void MainController::captureAreaPhoto(int area)
{
    if (area < 0 || area >= kAreaCount)
        return;
    if (!requireRecord("请新建档案或选中要编辑的条目后采集照片!"))
        return;
    capture::PhotoRequest request;
    request.targetFile = q(workFolder_ / (areaImageName(area) + ".bmp"));
    request.areaName = q(areaCaption(area));
    request.tabPrefix = q(areaGroupPrefix(area));
    request.tab = areaTab(area);
    request.area = area;
    request.recordFolder = q(currentRecordFolder_);
    if (view_)
        view_->showPhotoTab(request.tab);
    auto dialog = capture::captureDialogFactory().photoDialog(request, view_ ? view_->dialogParent() : nullptr);
    if (dialog && dialog->run())
        reloadKeepingEdits();
    if (view_)
        view_->refreshCaptureMarks();
}

void MainController::editNote(const QString& noteName)
{
    if (!requireRecord("请新建档案或选中要编辑的条目!") || !view_)
        return;
    const fs::path file = currentRecordFolder_ / (noteName.toStdString() + ".txt");
    std::string text;
    if (std::ifstream in(file, std::ios::binary); in) {
        text.resize(kNoteCapacity);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    // Record folders travel to the web service as they are: notes keep the GBK of
    // the person file.
    const auto edited = view_->editText(noteName, q(gbkToUtf8(text)));
    if (!edited)
        return;
    const std::string gbk = utf8ToGbk(edited->toStdString());
    // A person's note: readable by this user only, whatever the umask; a failed
    // save keeps the old note.
    if (!writeFileAtomically(file, gbk, nullptr, 0600))
        warn(QStringLiteral("保存失败!") + q(file));
    keepRecordPrivate(currentRecordFolder_);
}

void MainController::close()
{
    clearFolderFiles(workFolder_);
}

bool MainController::fingerCaptured(int position) const
{
    if (position < 0 || position >= static_cast<int>(kFingers.size()))
        return false;
    const std::string finger = kFingers[static_cast<std::size_t>(position)].name;
    for (char slot : kImageSlots) {
        const std::string file = finger + "_" + slot + ".bmp";
        if (findCaseInsensitive(workFolder_, file))
            return true;
    }
    return false;
}

bool MainController::areaCaptured(int area) const
{
    std::error_code ec;
    return area >= 0 && area < kAreaCount &&
           fs::exists(workFolder_ / (areaImageName(area) + ".bmp"), ec);
}

} // namespace vz::app
