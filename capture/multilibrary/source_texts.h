// The operator's texts of the multi-library capture dialog, exactly as shown.
#pragma once

#include <QString>

namespace vz::capture::texts {

inline const QString kLoadZkfpCapFailed = QStringLiteral("Load ZKFPCap.dll failed");
inline const QString kOpenSensorFailed = QStringLiteral("Open sensor failed");
inline const QString kOpenSensorReasons = QStringLiteral(
    "打开指纹仪失败！这种情况有3个可能原因：\n1、没有USB连接线插好；\n2、设置中指纹仪型号选择错了；\n"
    "3、Windows系统中还没有装指纹仪对应的驱动程序；\n请先尝试排查故障。如果仍然不能排除，请再联系客服。");

inline const QString kEngineInitFailed = QStringLiteral("指纹采集器初始化失败!");

inline const QString kEnrollmentCaption = QStringLiteral("Fingerprint Enrollment");
inline const QString kLoadDpfpFailed = QStringLiteral("Load DPFPApi.DLL dpHFtrEx.dll dpHMatch.dll failed");
inline const QString kNoExtractionContext = QStringLiteral("Cannot create Feature Extraction Context.");
inline const QString kNoMatchingContext = QStringLiteral("Cannot create Matching Context.");
inline const QString kNoEnrollmentSettings = QStringLiteral(
    "Cannot get number of Pre-Reg feature sets needed to create one Enrollment template.");

inline const QString kLoadIdFprFailed = QStringLiteral("Load ID_FprCap.dll ID_Fpr.dll  failed");
inline const QString kScannerInitFailed = QStringLiteral("指纹仪初始化失败!");
inline const QString kControlInitFailed = QStringLiteral("控制指纹仪初始化失败!");

// "保存" with nothing in the slot that the record keeps.
inline const QString kNothingToSave = QStringLiteral("请先采集指纹!");
inline const QString kSaveFailed = QStringLiteral("保存失败！");
inline const QString kSaveFailedCaption = QStringLiteral("提示");

} // namespace vz::capture::texts
