// Calls one relay forwarder, typed by the interface's own prototype, with arguments
// that differ for every function and position: ints of both signs, pointers and window
// ids above 32 bits, pointers into a canary buffer that nobody may write.
#pragma once

#include "vz_export.h"
#include "adapters/lsrelay/tests/fake_target.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace relaytest {

class ArgumentPool {
public:
    static constexpr unsigned char kCanary = 0xA5;
    ArgumentPool() : canary_(8192, kCanary) {}

    template <class T>
    T value(int function, std::size_t position)
    {
        const std::size_t slot = static_cast<std::size_t>(function) * 8 + position;
        if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
            return reinterpret_cast<T>(std::uintptr_t{0x7f3e00000000} + slot * 16);
        } else if constexpr (std::is_pointer_v<T>) {
            return reinterpret_cast<T>(canary_.data() + slot * 16);
        } else if constexpr (std::is_same_v<T, VzWindowId>) {
            return VzWindowId{0x5a5a00000000} + slot;
        } else {
            const int magnitude = 100000 * (function + 1) + static_cast<int>(position) + 1;
            return static_cast<T>(position % 2 ? -magnitude : magnitude);
        }
    }

    bool canaryIntact() const
    {
        for (unsigned char b : canary_)
            if (b != kCanary)
                return false;
        return true;
    }

private:
    std::vector<unsigned char> canary_;
};

struct ForwarderCall {
    int result = 0;
    std::vector<std::uint64_t> arguments; // what was handed to the forwarder
};

template <class Fn>
struct TypedForwarder;

template <class R, class... A>
struct TypedForwarder<R (*)(A...)> {
    static ForwarderCall call(void* entry, int function, ArgumentPool& pool)
    {
        return callIndexed(entry, function, pool, std::index_sequence_for<A...>{});
    }

    template <std::size_t... I>
    static ForwarderCall callIndexed(void* entry, [[maybe_unused]] int function,
                                     [[maybe_unused]] ArgumentPool& pool, std::index_sequence<I...>)
    {
        const std::tuple<A...> arguments{pool.template value<A>(function, I)...};
        const auto forwarder = reinterpret_cast<R(VZ_CALL*)(A...)>(entry);
        ForwarderCall call;
        call.arguments = {argumentBits(std::get<I>(arguments))...};
        call.result = forwarder(std::get<I>(arguments)...);
        return call;
    }
};

// One line of a relay's function table as the tests see it.
struct TableEntry {
    const char* name;
    const char* binding;
    ForwarderCall (*call)(void* entry, int function, ArgumentPool& pool);
};

} // namespace relaytest

#define RELAYTEST_TABLE_ENTRY(name, binding, result, parameters, arguments) \
    {#name, #binding, &relaytest::TypedForwarder<decltype(&::name)>::call},
