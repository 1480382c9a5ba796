// zip-tool FOLDER ARCHIVE: zips a folder the way the program does, so that other
// tools can check what we write.
#include "net/zip/zip_folder.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zip-tool FOLDER ARCHIVE\n");
        return 2;
    }
    std::string reason;
    std::vector<std::string> links;
    if (!ZipFolder(argv[1], argv[2], reason, &links)) {
        std::fprintf(stderr, "zip-tool: %s\n", reason.c_str());
        return 1;
    }
    for (const auto& link : links) std::fprintf(stderr, "zip-tool: link left out: %s\n", link.c_str());
    return 0;
}
