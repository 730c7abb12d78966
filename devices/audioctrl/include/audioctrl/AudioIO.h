#pragma once
// The process-wide audio engine: started once by the main program (which
// passes false) and stopped at its exit. User-interface thread.
#include "interfaces/KVExport.h"

KVAUDIOCTRL_API bool InitAudioIO(bool flag);
KVAUDIOCTRL_API void UnInitAudioIO();
KVAUDIOCTRL_API bool IsAudioIOStarted();
