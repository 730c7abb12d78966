#pragma once
// IWinVNCDll over the server engine, with the screen and input it is given.
#include <memory>

#include "ScreenSource.h"
#include "vnc/VncDll.h"

namespace kvvnc {

IWinVNCDll* CreateWinVNCWith(IWinVNCDllNotify* notify, std::unique_ptr<IScreenSource> source,
                             std::unique_ptr<IInputSink> input);

}  // namespace kvvnc
