#pragma once
// The ready-made controls of the suite, in one include. GetAplicationPath is
// the base library's (base/Paths.h): the controls resolve relative file names
// below the program's folder with it.
//
// Threads: every class here lives on the user-interface thread.
#include "base/Paths.h"
#include "uibase/ButtonST.h"
#include "uibase/EditEx.h"
#include "uibase/EmotionText.h"
#include "uibase/ImageSelector.h"
#include "uibase/Label.h"
#include "uibase/LineMenu.h"
#include "uibase/ListBoxST.h"
#include "uibase/MacSliderCtrl.h"
#include "uibase/MeSlider.h"
#include "uibase/MsnSliderCtrl.h"
#include "uibase/MyBitMap.h"
#include "uibase/MyMStatic.h"
#include "uibase/PathDialog.h"
#include "uibase/PicStatic.h"
#include "uibase/PictureEx.h"
#include "uibase/ProgressCtrlX.h"
#include "uibase/PropertyPage.h"
#include "uibase/RichEditCtrlEx.h"
#include "uibase/StaticTextLayout.h"
#include "uibase/TaskbarNotifier.h"
#include "uibase/ToolTipButton.h"
#include "uibase/TreePropSheet.h"
#include "uibase/WBButton.h"
#include "uibase/WindowMessage.h"
#include "uibase/ZipData.h"
