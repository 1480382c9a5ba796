// How the main window opens the capture and photo dialogs without knowing them:
// the dialogs register a factory, tests install a fake one.
#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace vz::capture {

// The dialog family that a scanner setting names.
enum class CaptureFamily {
    None,          // a value above 8: no dialog
    LiveScan,      // 3: through the live-scan relays
    Sensor,        // 5: sensor class with local mosaicking
    MultiFinger,   // 8: the multi-finger scanner library
    MultiLibrary,  // 0, 1, 2, 4, 6, 7: one of the other fingerprint libraries
};

CaptureFamily captureFamilyOf(int scannerSetting);

struct FingerCaptureRequest {
    CaptureFamily family = CaptureFamily::None;
    int scannerSetting = 0;    // chooses the library of the multi-library dialog
    QString fingerName;        // "左手拇指", ...
    int position = 0;          // place in the capture sequence, 0 to 9
    QString areaBasePath;      // work folder / finger name; the dialog writes "<base>_a.bmp" ...
    QString existingImage;     // "<base>_a.bmp"
    QString recordFolder;      // the record being edited; a dialog that stores its own images copies them there
};

struct PhotoRequest {
    QString targetFile;        // the photo to write in the work folder
    QString areaName;          // what the operator is asked to photograph
    QString tabPrefix;         // "左手", "左脚", ... ; empty for the head photo
    int tab = 0;
    int area = -1;             // index in the area table; -1 for the head photo
    QString recordFolder;
};

// A modal dialog: true when it ended with OK.
class CaptureDialog {
public:
    virtual ~CaptureDialog() = default;
    virtual bool run() = 0;
};

class CaptureDialogFactory {
public:
    virtual ~CaptureDialogFactory() = default;
    // nullptr when no dialog of the family is available: the capture ends as if cancelled.
    virtual std::unique_ptr<CaptureDialog> fingerDialog(const FingerCaptureRequest& request,
                                                        QWidget* parent) = 0;
    virtual std::unique_ptr<CaptureDialog> photoDialog(const PhotoRequest& request,
                                                       QWidget* parent) = 0;
};

// The installed factory; one that opens nothing until the dialogs register theirs.
CaptureDialogFactory& captureDialogFactory();
// Installs `factory` (not owned; nullptr restores the default). Returns the previous one.
CaptureDialogFactory* setCaptureDialogFactory(CaptureDialogFactory* factory);

} // namespace vz::capture
