// Frame post-processing helpers that other parts of scancore call.
#pragma once
#include <cstddef>

// Finger quality score of an 8-bit top-down image; -1 when the image is not readable,
// 0 when no finger area of more than 11 x 11 blocks is found.
int GetFingerImageQuality(int height, const unsigned char* image, int width);

// Copies rows in reverse order: row 0 of destination is the last row of source.
void FlipRowsVertical(int rows, unsigned char* destination, int rowBytes, const unsigned char* source);

void* ScanMemAlloc(std::size_t bytes);
void ScanMemFree(void* block);
