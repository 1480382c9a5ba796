// The body both relays share, generated from the including relay's table: the entry
// points bound at load, the constructor and destructor, and one typed forwarder per
// line. The target is a link-time dependency (include/relay.h), so it is already
// loaded and initialised when the constructor binds its entry points.
//
// The including file defines, before including this once:
//   RELAY_FUNCTIONS(X)            its table: X(name, binding, result, (parameters), (arguments))
//   RELAY_TARGET_FILE             the dependency's file name
//   RELAY_MISSING_RESULT(binding) a forwarder's answer when its entry point is missing
//   RELAY_UNBOUND_TEXT, RELAY_UNBOUND_CAPTION  the message when a required name is missing
#pragma once

#include "library_message.h"
#include "platform/message_sink.h"
#include "platform/module.h"

#include <dlfcn.h>

namespace {

enum class Binding { Required, Optional, Unchecked };

struct Target {
    void* handle = nullptr;
#define RELAY_ENTRY(name, binding, result, parameters, arguments) decltype(&::name) name = nullptr;
    RELAY_FUNCTIONS(RELAY_ENTRY)
#undef RELAY_ENTRY
};

// Written once in the constructor, before any host can call a forwarder.
Target target;

void bindTarget(const void* anchor)
{
    void* handle = vz::loadedDependency(anchor, RELAY_TARGET_FILE);
    Target bound;
    bool complete = handle != nullptr;
    if (handle) {
#define RELAY_RESOLVE(name, binding, result, parameters, arguments)                \
        bound.name = reinterpret_cast<decltype(bound.name)>(dlsym(handle, #name)); \
        if (!bound.name && Binding::binding == Binding::Required)                  \
            complete = false;
        RELAY_FUNCTIONS(RELAY_RESOLVE)
#undef RELAY_RESOLVE
    }
    if (!complete) {
        // Found but incomplete: the relay stays loaded, unbound, and the host sees it at once.
        if (handle)
            dlclose(handle);
        vz::libraryMessage(RELAY_UNBOUND_TEXT, RELAY_UNBOUND_CAPTION, VZ_MESSAGE_ICON_ERROR);
        return;
    }
    bound.handle = handle;
    target = bound;
}

__attribute__((constructor)) void attachProcess()
{
    static const char anchor = 0;
    bindTarget(&anchor);
}

// Releasing the handle lets the target unload, and run its own teardown, with the relay.
__attribute__((destructor)) void detachProcess()
{
    void* handle = target.handle;
    target = Target{};
    if (handle)
        dlclose(handle);
}

} // namespace

extern "C" {

#define RELAY_FORWARDER(name, binding, result, parameters, arguments)              \
    VZ_EXPORT result VZ_CALL name parameters                                       \
    {                                                                              \
        const auto entry = target.name;                                            \
        return entry ? entry arguments : RELAY_MISSING_RESULT(Binding::binding);   \
    }
RELAY_FUNCTIONS(RELAY_FORWARDER)
#undef RELAY_FORWARDER

} // extern "C"
