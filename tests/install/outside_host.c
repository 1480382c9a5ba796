/* An outside program built only from the installed headers and pkg-config: opens
 * the scanner, takes one frame and prints its size and grey range. */
#include <livescan.h>
#include <mosaic.h>
#include <scanwire.h>

#include <stdio.h>
#include <stdlib.h>

static int check(const char* what, int code)
{
    if (code != 1) {
        char text[256] = "";
        LIVESCAN_GetErrorInfo(code, text);
        fprintf(stderr, "%s: %d %s\n", what, code, text);
        exit(1);
    }
    return code;
}

int main(void)
{
    int width = 0, height = 0;
    check("LIVESCAN_Init", LIVESCAN_Init());
    if (LIVESCAN_GetChannelCount() < 1) {
        fprintf(stderr, "no channel\n");
        return 1;
    }
    check("LIVESCAN_GetMaxImageSize", LIVESCAN_GetMaxImageSize(0, &width, &height));
    unsigned char* image = malloc((size_t)width * (size_t)height);
    if (!image)
        return 1;
    check("LIVESCAN_BeginCapture", LIVESCAN_BeginCapture(0));
    check("LIVESCAN_GetFPRawData", LIVESCAN_GetFPRawData(0, image));
    check("LIVESCAN_EndCapture", LIVESCAN_EndCapture(0));
    unsigned char low = 255, high = 0;
    for (long i = 0; i < (long)width * height; ++i) {
        if (image[i] < low)
            low = image[i];
        if (image[i] > high)
            high = image[i];
    }
    free(image);
    check("LIVESCAN_Close", LIVESCAN_Close());
    printf("frame %dx%d grey %d-%d version %d\n", width, height, low, high, LIVESCAN_GetVersion());
    return 0;
}
