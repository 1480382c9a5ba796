/* The mosaic interface headers are plain C an outside host can include. */
#include "mosaic_table.h"
#include "mosaic/rollmix/rollmix_extras.h"

#include <stddef.h>

static const char *const names[] = {MOSAIC_TABLE_NAMES};

int main(void)
{
    MosaicTable table = {0};
    int ok = sizeof names / sizeof names[0] == MOSAIC_TABLE_ENTRIES &&
             offsetof(MosaicTable, module) == MOSAIC_TABLE_ENTRIES * sizeof(void *) &&
             table.module == NULL && MOSAIC_ERROR_ROLL_BACK == MOSAIC_ERROR_UNKNOWN &&
             MOSAIC_ERROR_FINGER_DRAGGED == MOSAIC_ERROR_NO_TARGET;
    return ok ? 0 : 1;
}
