// docx-pack FOLDER PACKAGE: makes a word-processor package of the files under
// FOLDER, each under its path relative to FOLDER, "[Content_Types].xml" first.
#include "app/docx/docx_package.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: docx-pack FOLDER PACKAGE\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            names.push_back(fs::relative(it->path(), folder).generic_string());
    if (ec) {
        std::fprintf(stderr, "docx-pack: %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool typesA = a == "[Content_Types].xml", typesB = b == "[Content_Types].xml";
        return typesA != typesB ? typesA : a < b;
    });
    vz::docx::DocxPackage package;
    for (const std::string& name : names) {
        std::ifstream in(folder / name, std::ios::binary);
        package.setPart(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::string detail;
    if (!package.save(argv[2], &detail)) {
        std::fprintf(stderr, "docx-pack: %s: %s\n", argv[2], detail.c_str());
        return 1;
    }
    // Installed beside the program for every user to read.
    fs::permissions(argv[2], fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read, ec);
    return 0;
}
