#include "app/docx/xml_part.h"

#include <sstream>

namespace vz::docx {

bool parseXmlPart(const std::string& bytes, pugi::xml_document& document, std::string* error)
{
    // Whitespace-only text is content in a document ("<w:t> </w:t>").
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8);
    if (!result && error)
        *error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
    return static_cast<bool>(result);
}

std::string serialiseXmlPart(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

} // namespace vz::docx
