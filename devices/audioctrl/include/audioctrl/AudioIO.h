#pragma once
// The process-wide audio engine: started once by the main program (which
// passes false) and stopped at its exit. User-interface thread.
#define KVAUDIOCTRL_API __attribute__((visibility("default")))

KVAUDIOCTRL_API bool InitAudioIO(bool flag);
KVAUDIOCTRL_API void UnInitAudioIO();
KVAUDIOCTRL_API bool IsAudioIOStarted();
