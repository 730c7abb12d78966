#pragma once
// The ready-made controls of the suite, in one include. GetAplicationPath is
// the base library's (base/Paths.h): the controls resolve relative file names
// below the program's folder with it.
//
// Threads: every class here lives on the user-interface thread.
#include "base/Paths.h"
#include "uibase/ListBoxST.h"
#include "uibase/MyBitMap.h"
#include "uibase/PathDialog.h"
#include "uibase/PicStatic.h"
#include "uibase/PropertyPage.h"
#include "uibase/TaskbarNotifier.h"
#include "uibase/ToolTipButton.h"
#include "uibase/TreePropSheet.h"
