// Where the report commands propose to save, and the default extension their
// file dialogs add.
#pragma once

#include <QString>

#include <filesystem>

namespace vz::app {

// `fileName` in the user's documents folder (as it stands when there is none).
QString documentsPath(const QString& fileName);

// The chosen path, with ".<extension>" added when its name has no extension.
std::filesystem::path withDefaultExtension(const QString& chosen, const char* extension);

} // namespace vz::app
