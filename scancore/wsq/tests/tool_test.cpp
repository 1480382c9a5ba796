// The command-line tool, driven as another codec's test script would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "wsq_test_support.h"

namespace {

namespace fs = std::filesystem;
using wsqtest::Bytes;

struct ToolRun {
    int status;
    std::string out;
};

ToolRun tool(const std::string& args) {
    const std::string cmd = std::string(WSQ_TOOL) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ToolRun r{-1, {}};
    if (!p) return r;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class WsqTool : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("wsq-tool-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    void write(const char* name, const Bytes& b) const {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    fs::path dir_;
};

TEST_F(WsqTool, EncodesAndDecodesRawFiles) {
    Bytes img(120 * 90);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(i % 120 * 0.5 + i / 120 * 0.2));
    write("in.raw", img);
    ASSERT_EQ(tool("encode " + path("in.raw") + " 120 90 1.5 " + path("out.wsq") + " 500").status, 0);
    const ToolRun d = tool("decode " + path("out.wsq") + " " + path("back.raw"));
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.out, "120 90\n");
    const Bytes back = wsqtest::readFile(path("back.raw"));
    ASSERT_EQ(back.size(), img.size());
    EXPECT_GT(wsqtest::psnr(back, img), 30.0);
}

TEST_F(WsqTool, RefusesBadArgumentsAndFiles) {
    write("in.raw", Bytes(100 * 100, 7));
    write("junk.wsq", Bytes{0xFF, 0xA0, 0x12, 0x34});
    struct Case {
        const char* what;
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"no verb", "", 2},
        {"missing output", "encode " + path("in.raw") + " 100 100 0.75", 2},
        {"size not matching the file", "encode " + path("in.raw") + " 100 99 0.75 " + path("o.wsq"), 1},
        {"bit rate not a number", "encode " + path("in.raw") + " 100 100 fast " + path("o.wsq"), 1},
        {"missing input", "encode " + path("none.raw") + " 100 100 0.75 " + path("o.wsq"), 1},
        {"damaged WSQ file", "decode " + path("junk.wsq") + " " + path("o.raw"), 1},
        {"bit rate the quantizer cannot honour", "encode " + path("in.raw") + " 100 100 9 " + path("o.wsq"), 1},
        {"folder as input", "decode " + dir_.string() + " " + path("o.raw"), 1},
        {"endless device as input", "decode /dev/zero " + path("o.raw"), 1},
        {"endless device as raw input", "encode /dev/zero 100 100 0.75 " + path("o.wsq"), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(tool(c.args).status, c.status) << c.what;
    EXPECT_FALSE(fs::exists(path("o.raw")));
    EXPECT_FALSE(fs::exists(path("o.wsq")));
}

// The reason reaches the user, and an oversized input is refused without being read.
TEST_F(WsqTool, SaysWhyAnInputIsRefused) {
    {
        std::ofstream big(dir_ / "big.wsq", std::ios::binary);
        big.seekp((std::streamoff{1} << 26) + 1);
        big.put(0);
    }
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"decode " + dir_.string() + " " + path("o.raw"), "is not a regular file"},
        {"decode /dev/zero " + path("o.raw"), "is not a regular file"},
        {"decode " + path("big.wsq") + " " + path("o.raw"), "is larger than 64 MiB"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

}  // namespace
