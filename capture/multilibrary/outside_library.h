// Loading an outside maker's library and binding its names all or nothing.
#pragma once

#include "platform/module.h"

#include <QString>

#include <string>

namespace vz::capture {

// A plain file name from the program folder first, then by the default search; an absolute
// path as it is.
Module openOutsideLibrary(const std::string& file);

// Resolves names one by one into function pointers; ok() only when every one was found.
class SymbolBinder {
public:
    explicit SymbolBinder(const Module& module) : module_(module) {}
    template <class F>
    SymbolBinder& operator()(const char* name, F& function)
    {
        function = module_.function<F>(name);
        ok_ = ok_ && function != nullptr;
        return *this;
    }
    bool ok() const { return ok_; }

private:
    const Module& module_;
    bool ok_ = true;
};

// Message boxes for the operator: with the application caption, or the caption given.
void showOperatorMessage(const QString& text);
void showOperatorError(const QString& text, const QString& caption);

} // namespace vz::capture
