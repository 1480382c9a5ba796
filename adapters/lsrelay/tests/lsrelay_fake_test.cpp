// The live-scan relay over scripted fake targets: what it exports, that every
// forwarder hands over its arguments and the target's result unchanged, and how it
// binds targets that lack names or are missing.
#include "livescan.h"
#include "library_message.h"
#include "relay.h"
#include "adapters/lsrelay/lsrelay_functions.h"
#include "adapters/lsrelay/tests/forwarder_check.h"
#include "adapters/lsrelay/tests/relay_install.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>

using namespace relaytest;

namespace {

const TableEntry kTable[] = {LSRELAY_FUNCTIONS(RELAYTEST_TABLE_ENTRY)};

fs::path relayFile() { return LSRELAY_FILE; }
fs::path fake(const std::string& variant) { return fs::path(FAKE_FOLDER) / variant / LSRELAY_TARGET_FILE_NAME; }

int countBinding(const char* binding)
{
    int n = 0;
    for (const TableEntry& e : kTable)
        n += std::strcmp(e.binding, binding) == 0;
    return n;
}

class LsRelay : public ::testing::Test {
protected:
    void SetUp() override { hostMessages().clear(); }
};

} // namespace

TEST(LsRelayTable, HoldsTheFortyNamesByBinding)
{
    EXPECT_EQ(std::size(kTable), 40u);
    EXPECT_EQ(countBinding("Required"), 25);
    EXPECT_EQ(countBinding("Optional"), 11);
    EXPECT_EQ(countBinding("Unchecked"), 4);
}

TEST(LsRelayTable, ExportsExactlyTheTableNames)
{
    std::set<std::string> expected;
    for (const TableEntry& e : kTable)
        expected.insert(e.name);
    EXPECT_EQ(exportedNames(relayFile()), expected);
}

TEST_F(LsRelay, EveryForwarderPassesArgumentsAndResultUnchanged)
{
    RelayBesideFake install(relayFile(), fake("fake_full"));
    ASSERT_NE(install.script(), nullptr);
    FakeScript& script = *install.script();
    ArgumentPool pool;
    const int results[] = {1, 0, -1, -3, -7, -101, -108, 640, INT_MAX, INT_MIN};
    for (int f = 0; f < static_cast<int>(std::size(kTable)); ++f) {
        const TableEntry& e = kTable[f];
        void* entry = install.entry(e.name);
        ASSERT_NE(entry, nullptr) << e.name;
        for (int expected : results) {
            script.calls.clear();
            script.results[e.name] = expected;
            const ForwarderCall call = e.call(entry, f, pool);
            EXPECT_EQ(call.result, expected) << e.name;
            ASSERT_EQ(script.calls.size(), 1u) << e.name;
            EXPECT_EQ(script.calls[0].name, e.name);
            EXPECT_EQ(script.calls[0].arguments, call.arguments) << e.name;
        }
    }
    EXPECT_TRUE(pool.canaryIntact()) << "something wrote into a caller's buffer";
    EXPECT_TRUE(hostMessages().empty());
}

TEST_F(LsRelay, MissingOptionalAndUncheckedNamesAnswerNotImplementedWithoutACall)
{
    RelayBesideFake install(relayFile(), fake("fake_partial"));
    ASSERT_NE(install.script(), nullptr);
    FakeScript& script = *install.script();
    ArgumentPool pool;
    for (int f = 0; f < static_cast<int>(std::size(kTable)); ++f) {
        const TableEntry& e = kTable[f];
        const bool missing = std::strcmp(e.name, "LIVESCAN_AutoAdjust") == 0 ||
                             std::strcmp(e.name, "LIVESCAN_GetPreviewData") == 0;
        script.calls.clear();
        script.results[e.name] = -101;
        const ForwarderCall call = e.call(install.entry(e.name), f, pool);
        EXPECT_EQ(call.result, missing ? LIVESCAN_ERROR_NOT_IMPLEMENTED : -101) << e.name;
        EXPECT_EQ(script.calls.size(), missing ? 0u : 1u) << e.name;
    }
    EXPECT_TRUE(hostMessages().empty()) << "a missing optional name is not reported";
}

TEST_F(LsRelay, MissingRequiredNameLeavesTheRelayUnbound)
{
    RelayBesideFake install(relayFile(), fake("fake_incomplete"));
    ASSERT_TRUE(install.relay()) << "the relay itself loads";
    ASSERT_NE(install.script(), nullptr) << "its target was found";
    FakeScript& script = *install.script();
    ASSERT_EQ(hostMessages().size(), 1u) << "one box only: the target was found";
    EXPECT_EQ(hostMessages()[0].text, "Load function error");
    EXPECT_EQ(hostMessages()[0].caption, "");
    EXPECT_EQ(hostMessages()[0].icon, VZ_MESSAGE_ICON_ERROR);

    auto version = reinterpret_cast<int (*)()>(install.entry("LIVESCAN_GetVersion"));
    EXPECT_EQ(version(), LSRELAY_UNBOUND) << "what hosts ask right after loading";
    ArgumentPool pool;
    for (int f = 0; f < static_cast<int>(std::size(kTable)); ++f) {
        const TableEntry& e = kTable[f];
        script.results[e.name] = 77;
        EXPECT_EQ(e.call(install.entry(e.name), f, pool).result, LSRELAY_UNBOUND) << e.name;
    }
    EXPECT_TRUE(script.calls.empty()) << "an unbound relay calls nothing";
}

namespace {

struct ProbeResult {
    std::string word;
    fs::path target;
    int result = 0;
    int calls = -1;
};

ProbeResult probe(const fs::path& relay, const std::string& libraryPath)
{
    std::istringstream out(probeInChild(relay, LSRELAY_TARGET_FILE_NAME, "LIVESCAN_GetVersion", libraryPath));
    ProbeResult r;
    std::string resultWord, callsWord;
    out >> r.word;
    if (r.word == "loaded")
        out >> r.target >> resultWord >> r.result >> callsWord >> r.calls;
    return r;
}

} // namespace

TEST(LsRelayTarget, CopyBesideTheRelayWinsOverTheLibraryPath)
{
    ScratchFolder own("own"), path("path");
    const fs::path relay = own.add(relayFile());
    const fs::path beside = own.add(fake("fake_full"));
    path.add(fake("fake_other"));
    const ProbeResult r = probe(relay, path.path().string());
    ASSERT_EQ(r.word, "loaded");
    EXPECT_TRUE(fs::equivalent(r.target, beside)) << r.target;
    EXPECT_EQ(r.result, kUnscriptedResult);
    EXPECT_EQ(r.calls, 1) << "the query reached the copy beside the relay";
}

TEST(LsRelayTarget, TargetOnlyOnTheLibraryPathIsLoadedFromThere)
{
    ScratchFolder own("own"), path("path");
    const fs::path relay = own.add(relayFile());
    const fs::path onPath = path.add(fake("fake_other"));
    const ProbeResult r = probe(relay, path.path().string());
    ASSERT_EQ(r.word, "loaded");
    EXPECT_TRUE(fs::equivalent(r.target, onPath)) << r.target;
    EXPECT_EQ(r.calls, 1);
}

TEST(LsRelayTarget, RelayRefusesToLoadWithoutItsTarget)
{
    ScratchFolder own("own"), empty("empty");
    const fs::path relay = own.add(relayFile());
    const std::string out = probeInChild(relay, LSRELAY_TARGET_FILE_NAME, "LIVESCAN_GetVersion", empty.path().string());
    EXPECT_EQ(out.rfind("refused", 0), 0u) << out;
    EXPECT_NE(out.find(LSRELAY_TARGET_FILE_NAME), std::string::npos) << out;
}
