// Shared pieces of the program's tests: a private temporary folder, small BMP
// fixtures and file helpers.
#pragma once

#include "platform/testing/temp_env.h"

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vz::app::testing {

using TempFolder = vz::test::TempFolder;

// An 8-bit grey BMP (1078-byte header and palette) whose pixel p of row r is
// (r * width + p + seed) % 256.
std::vector<std::uint8_t> greyBmp(int width, int height, int seed = 0);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
void writeText(const std::filesystem::path& file, const std::string& text);
std::string readText(const std::filesystem::path& file);

// `bytes` with every byte combined with the record folder's scramble byte.
std::vector<std::uint8_t> scrambled(std::vector<std::uint8_t> bytes);

// The file's text converted from GBK by the system's iconv program.
std::string iconvFromGbk(const std::filesystem::path& file);

using vz::test::runWithFileSizeLimit;

} // namespace vz::app::testing
