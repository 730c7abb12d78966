#include "ui/UiEnvironment.h"

#include <cstdlib>

void PrepareUiEnvironment()
{
    setenv("GDK_BACKEND", "x11", 1);
}
