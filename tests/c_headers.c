/* The interface headers must stay plain C that an outside host can include. */
#include "vz_export.h"

int main(void)
{
    VzWindowId none = VZ_NO_WINDOW;
    return none == 0 ? 0 : 1;
}
