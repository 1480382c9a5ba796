// liblsrelay.so: every live-scan call goes, unchanged, to libscancore.so.
// The target is a link-time dependency (include/relay.h), so it is already loaded
// and initialised when the constructor below binds its entry points.
#include "livescan.h"
#include "relay.h"
#include "adapters/lsrelay/lsrelay_functions.h"
#include "platform/message_sink.h"
#include "platform/module.h"

#include <dlfcn.h>

namespace {

enum class Binding { Required, Optional, Unchecked };

struct Target {
    void* handle = nullptr;
#define LSRELAY_ENTRY(name, binding, result, parameters, arguments) decltype(&::name) name = nullptr;
    LSRELAY_FUNCTIONS(LSRELAY_ENTRY)
#undef LSRELAY_ENTRY
};

// Written once in the constructor, before any host can call a forwarder.
Target target;

constexpr int missingEntryResult(Binding binding)
{
    return binding == Binding::Required ? LSRELAY_UNBOUND : LIVESCAN_ERROR_NOT_IMPLEMENTED;
}

void bindTarget(const void* anchor)
{
    void* handle = vz::loadedDependency(anchor, LSRELAY_TARGET_FILE_NAME);
    Target bound;
    bool complete = handle != nullptr;
    if (handle) {
#define LSRELAY_RESOLVE(name, binding, result, parameters, arguments)          \
        bound.name = reinterpret_cast<decltype(bound.name)>(dlsym(handle, #name)); \
        if (!bound.name && Binding::binding == Binding::Required)             \
            complete = false;
        LSRELAY_FUNCTIONS(LSRELAY_RESOLVE)
#undef LSRELAY_RESOLVE
    }
    if (!complete) {
        // Found but incomplete: stay loaded and unbound, the host sees it at once.
        if (handle)
            dlclose(handle);
        vz::libraryMessage("Load function error", "", VZ_MESSAGE_ICON_ERROR);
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

__attribute__((destructor)) void detachProcess()
{
    void* handle = target.handle;
    target = Target{};
    if (handle)
        dlclose(handle);
}

} // namespace

extern "C" {

#define LSRELAY_FORWARDER(name, binding, result, parameters, arguments)   \
    VZ_EXPORT result VZ_CALL name parameters                              \
    {                                                                     \
        const auto entry = target.name;                                   \
        return entry ? entry arguments : missingEntryResult(Binding::binding); \
    }
LSRELAY_FUNCTIONS(LSRELAY_FORWARDER)
#undef LSRELAY_FORWARDER

} // extern "C"
