// Small packages for the document layer's tests, written from XML in the test.
#pragma once

#include "app/docx/docx_package.h"
#include "platform/testing/temp_env.h"

#include <filesystem>
#include <string>

namespace vz::docx::testing {

using ScratchFolder = vz::test::TempFolder;

// `w:document` with the namespaces of a current word processor around `body`.
std::string documentXml(const std::string& body);

// A package of the content types, the package relationships and `documentXml`.
DocxPackage minimalPackage(const std::string& documentXml);

// A paragraph holding one floating text box written twice (drawing shape and VML
// fallback) whose content is `paragraphs` (w:p elements).
std::string textBoxParagraph(int id, const std::string& paragraphs);

// One paragraph of one run with `text`.
std::string paragraph(const std::string& text, const std::string& runFormat = {});

// The text of every w:t under `xml`, in order (for checks).
std::string allText(const std::string& xml);

} // namespace vz::docx::testing
