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
    if (!ZipFolder(argv[1], argv[2], reason)) {
        std::fprintf(stderr, "zip-tool: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
