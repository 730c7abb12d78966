#pragma once
// The voice layer's own switch: voice-activity detection of its capture
// channels. Any thread.
bool VoiceActivityDetection();
