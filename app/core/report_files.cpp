#include "app/core/report_files.h"

#include <QStandardPaths>

namespace vz::app {

QString documentsPath(const QString& fileName)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? fileName : documents + QLatin1Char('/') + fileName;
}

std::filesystem::path withDefaultExtension(const QString& chosen, const char* extension)
{
    std::filesystem::path path = chosen.toStdString();
    if (!path.has_extension())
        path += std::string(".") + extension;
    return path;
}

} // namespace vz::app
