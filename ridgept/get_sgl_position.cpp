// GetSglPosition: the position of a fingerprint's core.
#include <memory>
#include <new>
#include <vector>

#include "ridgept/ridgept.h"
#include "ridgept/singular_point_extractor.h"

VZ_EXPORT int VZ_CALL GetSglPosition(const unsigned char* image, int width, int height, int* column, int* row) {
    if (!image || !column || !row || width < 32 || height < 32 || width > 4096 || height > 4096) return -1;
    try {
        std::vector<unsigned char> work(static_cast<std::size_t>(width) * height);
        auto extractor = std::make_unique<vz::ridgept::SingularPointExtractor>(width, height);
        extractor->Run(image, work.data());
        if (const vz::ridgept::Point* p = vz::ridgept::ReportedCore(extractor->cores())) {
            *column = p->column;
            *row = p->row;
        }
        return static_cast<int>(extractor->cores().size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
