/* The interface headers must stay plain C that an outside host can include. */
#include "livescan.h"
#include "livescan_table.h"
#include "mosaic.h"
#include "mosaic_table.h"
#include "vz_export.h"

int main(void)
{
    VzWindowId none = VZ_NO_WINDOW;
    return none == 0 ? 0 : 1;
}
