/*
 * Builds the XML and packages the tests work on by joining strings, and reads text back out of
 * such XML. The pieces nest: paragraphs go into a text box paragraph or straight into a document
 * body, and the document goes into a package held in memory. Nothing is escaped on the way, so
 * callers pass well-formed markup.
 */
#include "app/docx/tests/docx_fixtures.h"

#include <pugixml.hpp>

namespace vz::docx::testing {

std::string documentXml(const std::string& body)
{
    // `body` may use only the prefixes bound here. The section properties follow it as the last
    // child of w:body.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
           " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
           " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
           " xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

DocxPackage minimalPackage(const std::string& document)
{
    // Parts keep the order in which they are set, so the content types come first and the main
    // document last.
    DocxPackage package;
    package.setPart("[Content_Types].xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    package.setPart("_rels/.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    package.setPart(kMainDocumentPart, document);
    return package;
}

std::string textBoxParagraph(int id, const std::string& paragraphs)
{
    // The same number and the same paragraphs go into both copies, so a test can expect them to be
    // equal.
    const std::string n = std::to_string(id);
    return "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
           "<wp:docPr id=\"" + n + "\" name=\"box " + n + "\"/><a:graphic><a:graphicData><wps:wsp>"
           "<wps:txbx><w:txbxContent>" + paragraphs + "</w:txbxContent></wps:txbx></wps:wsp>"
           "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
           "<mc:Fallback><w:pict><v:shape id=\"box " + n + "\"><v:textbox><w:txbxContent>" + paragraphs +
           "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
}

std::string paragraph(const std::string& text, const std::string& runFormat)
{
    // Without a run format no w:rPr is written at all. xml:space keeps blanks at the ends of
    // `text`, as in "a ".
    return "<w:p><w:r>" + (runFormat.empty() ? std::string() : "<w:rPr>" + runFormat + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

std::string allText(const std::string& xml)
{
    pugi::xml_document document;
    // By default pugixml drops text made only of white space; parse_ws_pcdata keeps a w:t that
    // holds a single blank.
    document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    std::string text;
    // Paragraphs are joined without a separator, and a text box written twice gives its text
    // twice.
    for (const pugi::xpath_node& node : document.select_nodes("//w:t"))
        text += node.node().text().get();
    return text;
}

} // namespace vz::docx::testing
