// The scripts a browser window puts into its pages: the bridge that becomes
// window.external, and the rule that hides the pages' header block.
#pragma once

#include <QString>

namespace vz::browser {

// The values the getters answer with; they come from the server, so they are
// only ever placed into a script as JSON string literals.
struct PageValues {
    QString userId;
    QString userType;
    QString userName;
    QString userXm;
    QString server;
    QString backRtn;
};

// A JSON string literal of `text` that is also safe inside HTML: <, >, &, and
// the two JavaScript line separators are written as \u escapes.
QString JsonQuote(const QString& text);

// The bridge for the main frame, run at document creation in the page's own
// world. It defines window.external only when the document is one of the
// program's own pages or of `serverOrigin`; its waiting calls go to the bridge
// scheme with `token`.
QString BridgeScript(const PageValues& values, const QString& serverOrigin, const QString& token);

// Hides the header block of pages that style "#head{", once the document is parsed.
QString HeadRuleScript();

} // namespace vz::browser
