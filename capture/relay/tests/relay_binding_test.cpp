// Binding the relays from stand-in libraries laid out as program folders: complete
// relays, missing and optional names, missing and unbound relays, a second call, and
// where the relays are looked for.
#include "capture/relay/relay_binding.h"
#include "platform/paths.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

// Copies a table's entries out as plain pointers so that they can be counted and compared. It
// relies on the layout the binding code also uses: function pointers only, then the module handle,
// which the - 1 leaves out.
template <class Table>
std::vector<const void*> entriesOf(const Table& table)
{
    std::vector<const void*> out(sizeof(Table) / sizeof(void*) - 1);
    std::memcpy(out.data(), &table, out.size() * sizeof(void*));
    return out;
}

template <class Table>
int nonNull(const Table& table)
{
    int n = 0;
    for (const void* p : entriesOf(table))
        n += p != nullptr;
    return n;
}

// Asks the bound relay for its variant name, which proves both that the pointer can be called and
// which file it came from. An unbound table gives an empty string.
std::string describe(const LiveScanTable& t)
{
    char text[LIVESCAN_DESC_TEXT_SIZE] = {};
    return t.GetDesc && t.GetDesc(text) == 1 ? text : "";
}

std::string describe(const MosaicTable& t)
{
    char text[MOSAIC_DESC_SIZE] = {};
    return t.GetDesc && t.GetDesc(text) == 1 ? text : "";
}

// Each test gets its own program folder. Tables and modules are global to the process, so TearDown
// has to unload them; otherwise the next test would find relays already bound and skip opening its
// own.
class RelayBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(program);
        setProgramFolderForTesting(program);
    }
    void TearDown() override
    {
        unloadRelaysForTesting();
        setProgramFolderForTesting({});
    }
    // Puts the stand-in `variant` into `folder` under its relay's file name.
    static void place(const fs::path& folder, const std::string& variant)
    {
        if (variant.empty())
            return;
        const fs::path built = fs::path(FAKE_RELAY_FOLDER) / variant;
        // Links keep the built file's name, which is the one the loader looks for. A second
        // variant of the same relay in one folder makes create_symlink throw, so the earlier link
        // must be removed first.
        for (const auto& entry : fs::directory_iterator(built))
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    // Flattens each message box to caption|text|error, in the order shown.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& call : ui.calls)
            out << call.caption + "|" + call.text + (call.icon == MessageIcon::Error ? "|error" : "|?");
        return out;
    }

    test::TempFolder dir;
    // Built from dir, so it must stay declared after it.
    fs::path program = dir / "program";
    testing::RecordingUiServices ui;
};

struct Case {
    const char* name;
    const char* liveScan;  // stand-in variants in the program folder; "" for none
    const char* mosaic;
    int result;
    QStringList messages;
    int liveScanEntries;   // non-null entries of each table after the call
    int mosaicEntries;
};

class RelayBindingCases : public RelayBinding, public ::testing::WithParamInterface<Case> {};

TEST_P(RelayBindingCases, ResultMessagesAndTables)
{
    const Case& c = GetParam();
    place(program, c.liveScan);
    place(program, c.mosaic);
    EXPECT_EQ(LoadLiveScanRelay(), c.result);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(nonNull(liveScanTable()), c.liveScanEntries);
    // The live-scan table alone decides the result; a failed mosaic binding still gives 1.
    EXPECT_EQ(liveScanRelayBound(), c.result == 1);
    EXPECT_EQ(liveScanTable().module != nullptr, c.liveScanEntries > 0);
    EXPECT_EQ(nonNull(mosaicTable()), c.mosaicEntries);
    EXPECT_EQ(mosaicTable().module != nullptr, c.mosaicEntries > 0);
    // The description can be asked for only while the table is bound.
    if (c.liveScanEntries > 0) {
        EXPECT_EQ(describe(liveScanTable()), c.liveScan);
    }
    if (c.mosaicEntries > 0) {
        EXPECT_EQ(describe(mosaicTable()), c.mosaic);
    }
}

const QStringList kNone;
// It begins with a bar because this message box has an empty caption.
const QStringList kLoadError{"|Load function error|error"};
const QStringList kNoLiveScan{"Error|Not find lsrelay.dll|error"};
const QStringList kNoMosaic{"Error|Not find mcrelay.dll|error"};

// When the live-scan relay fails, the call returns before it looks for the mosaic relay, hence one
// message and 0 mosaic entries even with mc_full in place. Dropping the two optional names leaves
// 22 - 2 = 20 entries. A mosaic relay lacking one needed name ends with 0 entries, not 17, because
// a partly resolved table is never kept.
INSTANTIATE_TEST_SUITE_P(
    Relays, RelayBindingCases,
    ::testing::Values(
        Case{"Full", "ls_full", "mc_full", 1, kNone, 22, 18},
        // The dialog's frame callback needs LIVESCAN_SetBeginVideo: without it the relay is unusable.
        Case{"WithoutTheThreeOptionalNames", "ls_no_optional", "mc_full", 0, kLoadError, 0, 0},
        Case{"WithoutTheTwoUnusedOptionalNames", "ls_no_unused_optional", "mc_full", 1, kNone, 20, 18},
        Case{"OneRequiredNameMissing", "ls_no_desc", "mc_full", 0, kLoadError, 0, 0},
        Case{"FirstRequiredNameMissing", "ls_no_init", "mc_full", 0, kLoadError, 0, 0},
        Case{"NoLiveScanRelay", "", "mc_full", 0, kNoLiveScan, 0, 0},
        Case{"UnboundLiveScanRelay", "ls_unbound", "mc_full", 0, kNoLiveScan, 0, 0},
        Case{"NoMosaicRelay", "ls_full", "", 1, kNoMosaic, 22, 0},
        Case{"UnboundMosaicRelay", "ls_full", "mc_unbound", 1, kNoMosaic, 22, 0},
        Case{"MosaicRelayWithoutAnEntryTheDialogCalls", "ls_full", "mc_no_domosaic", 1, kLoadError, 22, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayBinding, SecondCallResolvesAgainAndLeavesTheMosaicRelay)
{
    place(program, "ls_full");
    place(program, "mc_full");
    ASSERT_EQ(LoadLiveScanRelay(), 1);
    // Copies, not references: the second call writes the live-scan table again, and a reference
    // would only compare it with itself.
    const LiveScanTable first = liveScanTable();
    const MosaicTable mosaic = mosaicTable();
    // The mosaic file may go: a bound relay is not looked for again.
    fs::remove(program / "libmcrelay.so");
    EXPECT_EQ(LoadLiveScanRelay(), 1);
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(entriesOf(liveScanTable()), entriesOf(first));
    EXPECT_EQ(liveScanTable().module, first.module);
    EXPECT_EQ(entriesOf(mosaicTable()), entriesOf(mosaic));
    EXPECT_EQ(mosaicTable().module, mosaic.module);
}

TEST_F(RelayBinding, AFailedBindingLeavesNothingBehindAndALaterOneSucceeds)
{
    place(program, "ls_no_desc");
    ASSERT_EQ(LoadLiveScanRelay(), 0);
    // Removes just the link. The second call also shows that the failed relay was closed: had it
    // stayed open, its names would be resolved again and the missing one would fail once more.
    fs::remove(program / "liblsrelay.so");
    place(program, "ls_full");
    place(program, "mc_full");
    EXPECT_EQ(LoadLiveScanRelay(), 1);
    EXPECT_EQ(describe(liveScanTable()), "ls_full");
    EXPECT_EQ(nonNull(mosaicTable()), 18);
}

TEST_F(RelayBinding, TheProgramFolderComesFirstAndTheCurrentFolderNever)
{
    const fs::path current = dir / "current";
    fs::create_directories(current);
    place(current, "ls_full");
    place(current, "mc_full");
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is restored further down.
    fs::current_path(current);
    EXPECT_EQ(LoadLiveScanRelay(), 0) << "a relay in the current folder is never taken";
    EXPECT_EQ(messages(), kNoLiveScan);

    // These variants differ from the ones in the current folder, so the description tells which
    // copy was bound.
    place(program, "ls_no_unused_optional");
    place(program, "mc_no_domosaic");
    EXPECT_EQ(LoadLiveScanRelay(), 1);
    fs::current_path(before);
    EXPECT_EQ(describe(liveScanTable()), "ls_no_unused_optional");
    // The program folder's mosaic relay lacks a needed name, and the complete one in the current
    // folder is not taken in its place.
    EXPECT_EQ(mosaicTable().module, nullptr);
}

} // namespace
} // namespace vz::capture
