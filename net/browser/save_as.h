// What OnSaveAs works out before the dialogs: the file type of a server path,
// the save dialog's filter, and the address of the file on the server.
#pragma once

#include <QString>

#include <optional>

namespace vz::browser {

// "doc"; "rar" when the lower-cased path holds ".rar" after its first
// character; "pdf" likewise for ".pdf", which wins over "rar".
QString SaveAsFileType(const QString& serverPath);

// "文件类型(*.<type>)|*.<type>||".
QString SaveAsFilter(const QString& type);

// The chosen file with the default extension added when it has none.
QString WithDefaultExtension(const QString& chosen, const QString& extension);

// "http://<host>:<port>/<path>" with the path's bytes in the system code page,
// percent-encoded where a request line may not carry them. nullopt when the
// path holds CR or LF, or a character the code page cannot hold.
std::optional<QString> ServerFileUrl(const QString& host, const QString& port, const QString& serverPath);

} // namespace vz::browser
