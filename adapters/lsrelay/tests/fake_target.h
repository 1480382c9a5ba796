// What a scripted fake target of a relay keeps: every call with its arguments as raw
// bits, and the result each name was told to give. The fakes export it under
// kFakeScriptSymbol; tests read it through the fake's handle.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace relaytest {

struct FakeCall {
    std::string name;
    std::vector<std::uint64_t> arguments;
};

struct FakeScript {
    std::vector<FakeCall> calls;
    std::map<std::string, int> results; // unscripted names answer kUnscriptedResult
};

inline constexpr int kUnscriptedResult = 1;
inline constexpr char kFakeScriptSymbol[] = "FakeTarget_Script";
using FakeScriptFn = FakeScript* (*)();

// All 64 bits of an argument, so a value cut to 32 bits shows.
template <class T>
std::uint64_t argumentBits(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(value);
    else if constexpr (std::is_signed_v<T>)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    else
        return static_cast<std::uint64_t>(value);
}

template <class... A>
std::vector<std::uint64_t> argumentList(A... arguments)
{
    return {argumentBits(arguments)...};
}

// The body of every fake entry point.
inline int fakeAnswer(FakeScript& script, const char* name, std::vector<std::uint64_t> arguments)
{
    script.calls.push_back({name, std::move(arguments)});
    const auto it = script.results.find(name);
    return it == script.results.end() ? kUnscriptedResult : it->second;
}

} // namespace relaytest

// Fake entry points by argument count, written from the interface's prototypes alone
// (a second copy of the relay's list would repeat its mistakes): arguments are recorded
// in declaration order. Each fake defines fakeScript().
#define RELAYTEST_RECORD(name, ...) relaytest::fakeAnswer(fakeScript(), #name, relaytest::argumentList(__VA_ARGS__))
#define RELAYTEST_FAKE0(name) \
    VZ_EXPORT int VZ_CALL name() { return RELAYTEST_RECORD(name); }
#define RELAYTEST_FAKE1(name, A) \
    VZ_EXPORT int VZ_CALL name(A a) { return RELAYTEST_RECORD(name, a); }
#define RELAYTEST_FAKE2(name, A, B) \
    VZ_EXPORT int VZ_CALL name(A a, B b) { return RELAYTEST_RECORD(name, a, b); }
#define RELAYTEST_FAKE3(name, A, B, C) \
    VZ_EXPORT int VZ_CALL name(A a, B b, C c) { return RELAYTEST_RECORD(name, a, b, c); }
#define RELAYTEST_FAKE4(name, A, B, C, D) \
    VZ_EXPORT int VZ_CALL name(A a, B b, C c, D d) { return RELAYTEST_RECORD(name, a, b, c, d); }
#define RELAYTEST_FAKE5(name, A, B, C, D, E) \
    VZ_EXPORT int VZ_CALL name(A a, B b, C c, D d, E e) { return RELAYTEST_RECORD(name, a, b, c, d, e); }
#define RELAYTEST_FAKE6(name, A, B, C, D, E, F) \
    VZ_EXPORT int VZ_CALL name(A a, B b, C c, D d, E e, F f) { return RELAYTEST_RECORD(name, a, b, c, d, e, f); }
