// Qt's own texts (standard buttons, file dialogs) in the system language.
#pragma once

#include <QString>

namespace vz::app {

// Loads Qt's Chinese translations from the standard Qt translations path when the
// system language is Chinese (PRC); once per process. False when they were wanted
// and are not installed.
bool installQtTranslations();

// The folder Qt's translations are looked up in.
QString qtTranslationsFolder();

} // namespace vz::app
