// The pieces of the browser window that need no window: which pages get the
// bridge, the script's literals, the bridge requests, the parameter slots and
// what OnSaveAs works out before its dialogs.
#include "net/browser/bridge_request.h"
#include "net/browser/origin_policy.h"
#include "net/browser/page_script.h"
#include "net/browser/param_slots.h"
#include "net/browser/save_as.h"

#include <QJsonDocument>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace vz::browser {
namespace {

TEST(BrowserOriginPolicy, OnlyOwnPagesAndTheServersOriginPass)
{
    const OriginPolicy policy(QStringLiteral("127.0.0.1"), QStringLiteral("8080"));
    EXPECT_EQ(policy.serverOrigin(), "http://127.0.0.1:8080");
    struct Case { const char* url; bool allowed; } cases[] = {
        {"qrc:/pages/browser.html", true},
        {"http://127.0.0.1:8080/index.asp?id=1", true},
        {"http://127.0.0.1:8081/index.asp", false},
        {"https://127.0.0.1:8080/", false},
        {"http://127.0.0.2:8080/", false},
        {"http://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"data:text/html,hi", false},
        {"about:blank", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(policy.allows(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(BrowserOriginPolicy, DefaultPortAndHostCase)
{
    const OriginPolicy policy(QStringLiteral("WWW.Example.COM"), QStringLiteral("80"));
    EXPECT_EQ(policy.serverOrigin(), "http://www.example.com");
    EXPECT_TRUE(policy.allows(QUrl(QStringLiteral("http://www.example.com/a"))));
    EXPECT_TRUE(policy.allows(QUrl(QStringLiteral("http://www.example.com:80/a"))));
    EXPECT_FALSE(policy.allows(QUrl(QStringLiteral("http://example.com/a"))));
}

// "" and "abc" do not parse, 0 and 70000 lie outside 1 to 65535. The refused page names the
// configured host at port 80, so a silent fallback to the default port would show up here.
TEST(BrowserOriginPolicy, UnusableSettingsLetOnlyOwnPagesThrough)
{
    for (const char* port : {"", "abc", "0", "70000"}) {
        const OriginPolicy policy(QStringLiteral("127.0.0.1"), QString::fromLatin1(port));
        EXPECT_TRUE(policy.serverOrigin().isEmpty()) << port;
        EXPECT_FALSE(policy.allows(QUrl(QStringLiteral("http://127.0.0.1/")))) << port;
        EXPECT_TRUE(policy.allows(QUrl(QStringLiteral("qrc:/pages/browser.html"))));
    }
    // Here the port is usable and the empty host alone stops the constructor.
    EXPECT_TRUE(OriginPolicy(QString(), QStringLiteral("80")).serverOrigin().isEmpty());
}

TEST(BrowserPageScript, JsonQuoteKeepsEveryCharacterAsText)
{
    // Mixes a quote, a backslash, markup, a newline, a tab, U+2028 and a bare control character
    // with Chinese text that needs no escape.
    const QString crafted = QStringLiteral("\"</script><script>alert(1)</script>\\ 张三\n\t\u2028&\x01");
    const QString quoted = JsonQuote(crafted);
    for (const char* absent : {"</script", "<script", "\n", "\u2028"})
        EXPECT_FALSE(quoted.contains(QString::fromUtf8(absent))) << absent;
    // A JSON reader gets the text back unchanged.
    const auto doc = QJsonDocument::fromJson(("[" + quoted + "]").toUtf8());
    // The literal is read back as element 0 of an array, since a QJsonDocument is built around an
    // array or an object.
    ASSERT_TRUE(doc.isArray());
    EXPECT_EQ(doc.array().at(0).toString(), crafted);
}

TEST(BrowserPageScript, ValuesAreLiteralsAndNeverExpandSlots)
{
    PageValues values;
    // The user id spells the token's slot. Replacing name by name over the whole script could put
    // the token there; the single pass leaves these characters alone.
    values.userId = QStringLiteral("%TOKEN%");
    values.userName = QStringLiteral("a\"b");
    const QString script = BridgeScript(values, QStringLiteral("http://127.0.0.1:81"), QStringLiteral("f00d"));
    EXPECT_TRUE(script.contains(QStringLiteral("userId: \"%TOKEN%\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("userName: \"a\\\"b\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("token = \"f00d\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("location.origin !== \"http://127.0.0.1:81\"")));
    // A remaining prefix would mean a template slot without an entry in fills. Values left unset
    // still count as filled, with "".
    EXPECT_FALSE(script.contains(QStringLiteral("%VALUE_")));
}

// Arguments must be split first and decoded afterwards: %26%3D%2B has to arrive as the one
// argument "&=+", not as new separators.
TEST(BrowserBridgeRequest, WellFormedCallsOnly)
{
    const auto ok = ParseBridgeRequest(QUrl(QStringLiteral("vidazo://bridge/SetParam?t=ab12&a=%E5%BC%A0%20x&a=%26%3D%2B")));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->token, "ab12");
    EXPECT_EQ(ok->method, "SetParam");
    EXPECT_EQ(ok->args, (QStringList{QStringLiteral("张 x"), QStringLiteral("&=+")}));
    // A call without arguments is valid; the bridge sends SetDirty and MOVE this way.
    const auto none = ParseBridgeRequest(QUrl(QStringLiteral("vidazo://bridge/SetDirty?t=ab12")));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->args.isEmpty());

    // One defect per entry, in order: no token, token not first, wrong host, wrong scheme, no
    // method, a path of two parts, a parameter not named a, an empty token.
    for (const char* bad : {"vidazo://bridge/SetDirty", "vidazo://bridge/SetDirty?a=1&t=ab", "vidazo://other/SetDirty?t=ab",
                            "http://bridge/SetDirty?t=ab", "vidazo://bridge/?t=ab", "vidazo://bridge/a/b?t=ab",
                            "vidazo://bridge/GetParam?t=ab&b=1", "vidazo://bridge/GetParam?t="})
        EXPECT_FALSE(ParseBridgeRequest(QUrl(QString::fromLatin1(bad)))) << bad;
}

// Slots count from 1, so index 0 has to be caught before index - 1 wraps around. 65535 is the
// largest index the bridge's u16 can send.
TEST(BrowserParamSlots, TwoSlotsSharedOtherIndexesEmpty)
{
    SetParams(QStringLiteral("一"), QStringLiteral("two"));
    EXPECT_EQ(Param(1), "一");
    EXPECT_EQ(Param(2), "two");
    for (unsigned index : {0u, 3u, 65535u})
        EXPECT_EQ(Param(index), "") << index;
}

TEST(BrowserSaveAs, FileTypeTable)
{
    // "a.pdf.rar" and "a.rar.pdf" both give pdf because that check runs last. ".pdf/b.rar" gives
    // rar, as its .pdf sits at position 0. Text in a query counts like the rest of the path.
    struct Case { const char* path; const char* type; } cases[] = {
        {"files/report.doc", "doc"},   {"x.rar", "rar"},           {"a.pdf.rar", "pdf"},
        {"a.rar.pdf", "pdf"},          {"X.PDF", "pdf"},           {".pdf", "doc"},
        {".rar", "doc"},               {".pdf/b.rar", "rar"},      {"down.asp?f=1.pdf", "pdf"},
        {"", "doc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveAsFileType(QString::fromLatin1(c.path)), c.type) << c.path;
    EXPECT_EQ(SaveAsFilter(QStringLiteral("pdf")), "文件类型(*.pdf)|*.pdf||");
}

// The extension may come with or without its dot, and an empty one adds nothing, not even a
// trailing dot.
TEST(BrowserSaveAs, DefaultExtensionOnlyWhenNoneChosen)
{
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/tmp/a"), QStringLiteral("pdf")), "/tmp/a.pdf");
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/tmp/a"), QStringLiteral(".pdf")), "/tmp/a.pdf");
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/tmp/a.doc"), QStringLiteral("pdf")), "/tmp/a.doc");
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/tmp/a"), QString()), "/tmp/a");
}

TEST(BrowserSaveAs, ServerFileUrlEncodesThePath)
{
    const QString host = QStringLiteral("127.0.0.1"), port = QStringLiteral("8080");
    // ?, = and & stay literal so that a page can address a script with a query, and %20 is not
    // encoded twice. # is encoded, since it would otherwise start a fragment and cut the path
    // short.
    struct Case { const char* path; const char* url; } cases[] = {
        {"files/report.pdf", "http://127.0.0.1:8080/files/report.pdf"},
        {"down.asp?id=5&n=a%20b", "http://127.0.0.1:8080/down.asp?id=5&n=a%20b"},
        {"a b#c\"<>.doc", "http://127.0.0.1:8080/a%20b%23c%22%3C%3E.doc"},
        {"100%.doc", "http://127.0.0.1:8080/100%25.doc"},
        {"报告.pdf", "http://127.0.0.1:8080/%B1%A8%B8%E6.pdf"},  // the code page's bytes
        {"\x7f\t", "http://127.0.0.1:8080/%7F%09"},
    };
    for (const Case& c : cases) {
        const auto url = ServerFileUrl(host, port, QString::fromUtf8(c.path));
        ASSERT_TRUE(url) << c.path;
        EXPECT_EQ(*url, c.url) << c.path;
    }
    // The first three stop at the CR/LF check. The last is a four-byte UTF-8 character that GBK
    // cannot hold, so there the conversion refuses.
    for (const char* bad : {"a\r\nHost: evil", "a\nb", "a\rb", "\xF0\x9F\x98\x80.pdf"})
        EXPECT_FALSE(ServerFileUrl(host, port, QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace vz::browser
