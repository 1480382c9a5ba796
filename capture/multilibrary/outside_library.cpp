#include "capture/multilibrary/outside_library.h"

#include "app/core/main_controller.h"
#include "platform/uiservices.h"

namespace vz::capture {
namespace {

// An address inside the program, so that "its own folder" is the program folder.
const int anchor = 0;

} // namespace

Module openOutsideLibrary(const std::string& file)
{
    if (!file.empty() && file.front() == '/')
        return Module::open(file);
    return Module::openBeside(&anchor, file);
}

void showOperatorMessage(const QString& text)
{
    uiServices().messageBox(nullptr, text, app::appCaption(), MessageButtons::Ok, MessageIcon::Warning);
}

void showOperatorError(const QString& text, const QString& caption)
{
    uiServices().messageBox(nullptr, text, caption, MessageButtons::Ok, MessageIcon::Error);
}

} // namespace vz::capture
