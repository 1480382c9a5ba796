// A package part's XML, parsed so that every character of the text survives
// (runs holding only blanks included) and written back as compact UTF-8.
#pragma once

#include <pugixml.hpp>

#include <string>

namespace vz::docx {

// False with a reason in `error` when the bytes are not well-formed XML.
bool parseXmlPart(const std::string& bytes, pugi::xml_document& document, std::string* error = nullptr);
std::string serialiseXmlPart(const pugi::xml_document& document);

} // namespace vz::docx
