/*
 * Builds both scripts as text from raw-string templates; BridgeScript fills the bridge's slots
 * with literals made by JsonQuote. Inside the page, the getters for the user, the server and
 * backRtn answer from values embedded when the script was built, while calls that act on the
 * program go out as synchronous GET requests carrying the token. A value that changes later
 * therefore reaches a page only through a newly built script.
 */
#include "net/browser/page_script.h"

#include "net/browser/bridge_request.h"

namespace vz::browser {

// Works on UTF-16 units, so a character outside the basic plane passes through as its two
// surrogates. The reserved size covers the text and its quotes; escapes can make the result
// longer.
QString JsonQuote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || u == u'<' || u == u'>' || u == u'&' || u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

// %ORIGIN%, %BASE%, %TOKEN% and the %VALUE_...% slots are filled with JSON literals.
const char* const kBridge = R"JS((function () {
  "use strict";
  if (window.top !== window) return;
  if (location.protocol !== "qrc:" && (%ORIGIN% === "" || location.origin !== %ORIGIN%)) return;
  var base = %BASE%, token = %TOKEN%;
  var values = { userId: %VALUE_ID%, userType: %VALUE_TYPE%, userName: %VALUE_NAME%, userXm: %VALUE_XM%,
                 server: %VALUE_SERVER%, backRtn: %VALUE_BACK% };
  function call(method, args) {
    var query = "t=" + encodeURIComponent(token);
    for (var i = 0; i < args.length; ++i) query += "&a=" + encodeURIComponent(String(args[i]));
    var request = new XMLHttpRequest();
    request.open("GET", base + method + "?" + query, false);
    try {
      request.send();
    } catch (e) {
      return null;
    }
    return request.status === 200 ? request.responseText : null;
  }
  function text(v) { return v === undefined || v === null ? "" : String(v); }
  function u16(v) { return Number(v) & 0xFFFF; }
  function int(v, otherwise) { var n = parseInt(v, 10); return isNaN(n) ? otherwise : n; }
  var bridge = {
    GetUserId: function () { return values.userId; },
    GetUserType: function () { return values.userType; },
    GetUserName: function () { return values.userName; },
    GetUserXm: function () { return values.userXm; },
    GetServer: function () { return values.server; },
    SetParam: function (first, second) { call("SetParam", [text(first), text(second)]); },
    GetParam: function (index) { return text(call("GetParam", [u16(index)])); },
    SetDirty: function () { call("SetDirty", []); },
    GetBackRtn: function () { return values.backRtn; },
    OnSaveAs: function (path, name, ext) { return int(call("OnSaveAs", [text(path), text(name), text(ext)]), 0); },
    OpenDlg: function (url, width, height) { return int(call("OpenDlg", [text(url), u16(width), u16(height)]), -1); },
    MOVE: function () { call("MOVE", []); },
    DelUser: function (index) { return 0; }
  };
  Object.defineProperty(window, "external", { value: Object.freeze(bridge), writable: false, configurable: false });
  function within(event, id) {
    var node = event.target;
    return node && node.closest ? node.closest("#" + id) !== null : false;
  }
  document.addEventListener("click", function (event) {
    if (within(event, "ButtonOK")) call("End", [1]);
    else if (within(event, "ButtonCancel")) call("End", [2]);
  }, true);
  document.addEventListener("mousedown", function (event) {
    if (event.button === 0 && within(event, "page")) call("MOVE", []);
  }, true);
})();
)JS";

// The search reads the page's markup, so it finds nothing if it runs before that markup is parsed.
// The match is exact: "#head {" with a space does not count. The added rule wins over an earlier
// one of equal specificity and touches display alone, leaving the page's other declarations in
// force.
const char* const kHeadRule = R"JS((function () {
  var root = document.documentElement;
  if (!root || root.innerHTML.indexOf("#head{") < 0) return;
  var style = document.createElement("style");
  style.textContent = "#head{display:none}";
  (document.head || root).appendChild(style);
})();
)JS";

} // namespace

// The slots stand bare in the template because JsonQuote brings the quotes; quotes written around
// a slot would end up doubled and break the script.
QString BridgeScript(const PageValues& values, const QString& serverOrigin, const QString& token)
{
    QString script = QString::fromUtf8(kBridge);
    // Each name ends in its own %, so no name is the start of another and the order of the entries
    // does not matter.
    const std::pair<const char*, QString> fills[] = {
        {"%ORIGIN%", serverOrigin},       {"%BASE%", BridgeCallBase()},       {"%TOKEN%", token},
        {"%VALUE_ID%", values.userId},    {"%VALUE_TYPE%", values.userType},  {"%VALUE_NAME%", values.userName},
        {"%VALUE_XM%", values.userXm},    {"%VALUE_SERVER%", values.server}, {"%VALUE_BACK%", values.backRtn},
    };
    // Every slot is replaced in one pass over the template, so a value that
    // happens to spell another slot's name is never expanded.
    QString out;
    out.reserve(script.size() + 256);
    // Everything before `at` has already been copied or replaced and is not looked at again.
    qsizetype at = 0;
    while (at < script.size()) {
        const qsizetype mark = script.indexOf(QLatin1Char('%'), at);
        if (mark < 0) {
            out += QStringView(script).mid(at);
            break;
        }
        out += QStringView(script).mid(at, mark - at);
        bool replaced = false;
        for (const auto& [name, value] : fills) {
            const QLatin1String key(name);
            if (QStringView(script).mid(mark).startsWith(key)) {
                out += JsonQuote(value);
                at = mark + key.size();
                replaced = true;
                break;
            }
        }
        // A % that starts no slot is copied alone and the scan moves on by one character, so
        // "5%%TOKEN%" in the template would still have its slot filled.
        if (!replaced) {
            out += QLatin1Char('%');
            at = mark + 1;
        }
    }
    return out;
}

QString HeadRuleScript()
{
    return QString::fromUtf8(kHeadRule);
}

} // namespace vz::browser
