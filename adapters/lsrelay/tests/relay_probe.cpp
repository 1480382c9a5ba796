// Child process of the relay tests: loads a relay the way a host does, under the
// library path its parent chose, and prints which target the relay loaded.
#include "adapters/lsrelay/tests/fake_target.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: relay_probe RELAY TARGET_FILE QUERY\n");
        return 2;
    }
    void* relay = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!relay) {
        std::printf("refused %s\n", dlerror());
        return 0;
    }
    auto query = reinterpret_cast<int (*)()>(dlsym(relay, argv[3]));
    if (!query) {
        std::printf("no query %s\n", argv[3]);
        return 1;
    }
    const int result = query();
    void* target = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD);
    link_map* map = nullptr;
    if (!target || dlinfo(target, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        std::printf("no target\n");
        return 1;
    }
    auto scriptOf = reinterpret_cast<relaytest::FakeScriptFn>(dlsym(target, relaytest::kFakeScriptSymbol));
    const relaytest::FakeScript* script = scriptOf ? scriptOf() : nullptr;
    std::printf("loaded %s result %d calls %d\n", map->l_name, result,
                script ? static_cast<int>(script->calls.size()) : -1);
    return 0;
}
