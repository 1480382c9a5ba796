/*
 * Does the string work behind a page's OnSaveAs: file type, dialog filter, final file name and
 * request address. The functions share no state and can be called in any order; ServerFileUrl is
 * the one that can refuse.
 */
#include "net/browser/save_as.h"

#include "platform/text.h"

#include <QFileInfo>

namespace vz::browser {

QString SaveAsFileType(const QString& serverPath)
{
    const QString lower = serverPath.toLower();
    QString type = QStringLiteral("doc");
    // indexOf gives the first match only, and position 0 does not count: both ".pdf" and
    // ".pdf/b.pdf" stay "doc".
    if (lower.indexOf(QLatin1String(".rar")) > 0)
        type = QStringLiteral("rar");
    if (lower.indexOf(QLatin1String(".pdf")) > 0)
        type = QStringLiteral("pdf");
    return type;
}

QString SaveAsFilter(const QString& type)
{
    return QStringLiteral("文件类型(*.%1)|*.%1||").arg(type);
}

QString WithDefaultExtension(const QString& chosen, const QString& extension)
{
    QString ext = extension;
    while (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // The suffix is whatever follows the last dot of the file name, so "a.v2" already has one and
    // is returned unchanged.
    if (ext.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QLatin1Char('.') + ext;
}

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps what a page may mean literally (slashes, a query, escapes it made
// itself); encodes what a request line cannot carry.
QString EncodePath(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    static const std::string unsafe = " \"<>`{}|^#";
    QString out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A % before two hex digits passes as an existing escape: "a%20b" stays as it is, while
        // "100%.doc" becomes "100%25.doc".
        const bool loneEscape = c == '%' && !(i + 2 < bytes.size() && IsHex(bytes[i + 1]) && IsHex(bytes[i + 2]));
        if (c < 0x20 || c >= 0x7F || unsafe.find(static_cast<char>(c)) != std::string::npos || loneEscape) {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        } else {
            out += QLatin1Char(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace

// Host and port go in as given; the path alone is checked and encoded.
std::optional<QString> ServerFileUrl(const QString& host, const QString& port, const QString& serverPath)
{
    if (serverPath.contains(QLatin1Char('\r')) || serverPath.contains(QLatin1Char('\n')))
        return std::nullopt;
    const auto gbk = vz::tryUtf8ToGbk(serverPath.toStdString());
    if (!gbk)
        return std::nullopt;
    return QStringLiteral("http://%1:%2/%3").arg(host, port, EncodePath(*gbk));
}

} // namespace vz::browser
