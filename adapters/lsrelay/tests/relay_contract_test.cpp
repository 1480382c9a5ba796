#include "adapters/lsrelay/tests/relay_contract.h"

#include <climits>
#include <ostream>
#include <set>
#include <sstream>

namespace relaytest {

std::string caseName(const ::testing::TestParamInfo<RelayCase>& info) { return info.param.label; }

void PrintTo(const RelayCase& c, std::ostream* out) { *out << c.label; }

namespace {

struct ProbeResult {
    std::string word;
    fs::path target;
    int result = 0;
    int calls = -1;
};

ProbeResult probe(const RelayCase& c, const fs::path& relay, const fs::path& libraryPath)
{
    std::istringstream out(probeInChild(relay, c.targetFile, c.versionQuery, libraryPath.string()));
    ProbeResult r;
    std::string resultWord, callsWord;
    out >> r.word;
    if (r.word == "loaded")
        out >> r.target >> resultWord >> r.result >> callsWord >> r.calls;
    return r;
}

} // namespace

TEST_P(RelayContract, ExportsExactlyTheTableNames)
{
    std::set<std::string> expected;
    for (const TableEntry& e : GetParam().table)
        expected.insert(e.name);
    EXPECT_EQ(exportedNames(GetParam().relay), expected);
}

TEST_P(RelayContract, EveryForwarderPassesArgumentsAndResultUnchanged)
{
    const RelayCase& c = GetParam();
    RelayBesideFake install(c.relay, c.fake("full"));
    ASSERT_NE(install.script(), nullptr);
    FakeScript& script = *install.script();
    ArgumentPool pool;
    const int results[] = {1, 0, -1, -3, -7, -101, -102, -116, 640, INT_MAX, INT_MIN};
    for (int f = 0; f < static_cast<int>(c.table.size()); ++f) {
        const TableEntry& e = c.table[f];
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

TEST_P(RelayContract, MissingRequiredNameLeavesTheRelayUnbound)
{
    const RelayCase& c = GetParam();
    RelayBesideFake install(c.relay, c.fake("incomplete"));
    ASSERT_TRUE(install.relay()) << "the relay itself loads";
    ASSERT_NE(install.script(), nullptr) << "its target was found";
    FakeScript& script = *install.script();
    ASSERT_EQ(hostMessages().size(), 1u);
    EXPECT_EQ(hostMessages()[0].text, c.unboundMessage.text);
    EXPECT_EQ(hostMessages()[0].caption, c.unboundMessage.caption);
    EXPECT_EQ(hostMessages()[0].icon, c.unboundMessage.icon);

    auto version = reinterpret_cast<int (*)()>(install.entry(c.versionQuery.c_str()));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), c.unboundCode) << "what hosts ask right after loading";
    ArgumentPool pool;
    for (int f = 0; f < static_cast<int>(c.table.size()); ++f) {
        const TableEntry& e = c.table[f];
        script.results[e.name] = 77;
        EXPECT_EQ(e.call(install.entry(e.name), f, pool).result, c.unboundCode) << e.name;
    }
    EXPECT_TRUE(script.calls.empty()) << "an unbound relay calls nothing";
}

TEST_P(RelayContract, CopyBesideTheRelayWinsOverTheLibraryPath)
{
    const RelayCase& c = GetParam();
    ScratchFolder own("own"), path("path");
    const fs::path relay = own.add(c.relay);
    const fs::path beside = own.add(c.fake("full"));
    path.add(c.fake("other"));
    const ProbeResult r = probe(c, relay, path.path());
    ASSERT_EQ(r.word, "loaded");
    EXPECT_TRUE(fs::equivalent(r.target, beside)) << r.target;
    EXPECT_EQ(r.result, kUnscriptedResult);
    EXPECT_EQ(r.calls, 1) << "the query reached the copy beside the relay";
}

TEST_P(RelayContract, TargetOnlyOnTheLibraryPathIsLoadedFromThere)
{
    const RelayCase& c = GetParam();
    ScratchFolder own("own"), path("path");
    const fs::path relay = own.add(c.relay);
    const fs::path onPath = path.add(c.fake("other"));
    const ProbeResult r = probe(c, relay, path.path());
    ASSERT_EQ(r.word, "loaded");
    EXPECT_TRUE(fs::equivalent(r.target, onPath)) << r.target;
    EXPECT_EQ(r.calls, 1);
}

TEST_P(RelayContract, RelayRefusesToLoadWithoutItsTarget)
{
    const RelayCase& c = GetParam();
    ScratchFolder own("own"), empty("empty");
    const fs::path relay = own.add(c.relay);
    const std::string out = probeInChild(relay, c.targetFile, c.versionQuery, empty.path().string());
    EXPECT_EQ(out.rfind("refused", 0), 0u) << out;
    EXPECT_NE(out.find(c.targetFile), std::string::npos) << out;
}

} // namespace relaytest
