#pragma once
// The voice engine's process-wide start and stop. The main program calls
// each once, at start-up and at exit, and relies on nothing they return.
// User-interface thread.
#define RYVOICEENGINE_API __attribute__((visibility("default")))

RYVOICEENGINE_API bool InitVoiceEngine();
RYVOICEENGINE_API void UnInitVoiceEngine();
// True between InitVoiceEngine and UnInitVoiceEngine.
RYVOICEENGINE_API bool IsVoiceEngineStarted();
