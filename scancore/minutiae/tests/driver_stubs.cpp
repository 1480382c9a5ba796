// Test-only stand-ins for the driver's frame helpers, so that the stage tests run
// without libscancore. The quality stand-in grows with contrast and is 0 for a flat image.
#include <cstdlib>
#include <cstring>

#include "scancore/driver/post_process.h"

int GetFingerImageQuality(int height, const unsigned char* image, int width) {
    if (!image || width <= 0 || height <= 0) return -1;
    long sum = 0, sq = 0;
    const long n = static_cast<long>(width) * height;
    for (long i = 0; i < n; ++i) { sum += image[i]; sq += image[i] * image[i]; }
    const long mean = sum / n, var = sq / n - mean * mean;
    const long q = var / 40;
    return static_cast<int>(q > 100 ? 100 : q);
}

void FlipRowsVertical(int rows, unsigned char* destination, int rowBytes, const unsigned char* source) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + static_cast<long>(y) * rowBytes, source + static_cast<long>(rows - 1 - y) * rowBytes, rowBytes);
}

void* ScanMemAlloc(std::size_t bytes) { return std::malloc(bytes); }
void ScanMemFree(void* block) { std::free(block); }
