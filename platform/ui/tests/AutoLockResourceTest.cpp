#include "ui/AutoLockResource.h"

#include <gtest/gtest.h>

// A library's factory may run under the program's guard (a window made while
// a dialog of the program starts) and the program's under a library's: each
// puts its own module first and the one before back on the way out.
TEST(AutoLockResource, PutsItsModuleFirstAndRestoresOnTheWayOut)
{
    int program = 0, library = 0, other = 0;
    SetAppInstanceHandle(&program);
    SetResourceHandle(&other);
    {
        AutoLockResource outer;
        EXPECT_EQ(GetResourceHandle(), &program);
        {
            AutoLockResource inner(&library);
            EXPECT_EQ(GetResourceHandle(), &library);
            {
                AutoLockResource innermost;
                EXPECT_EQ(GetResourceHandle(), &program);
            }
            EXPECT_EQ(GetResourceHandle(), &library);
        }
        EXPECT_EQ(GetResourceHandle(), &program);
    }
    EXPECT_EQ(GetResourceHandle(), &other);
    SetAppInstanceHandle(nullptr);
    SetResourceHandle(nullptr);
}
