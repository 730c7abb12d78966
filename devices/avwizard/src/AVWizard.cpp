// The library's exported wizard functions.
#include "SetupAudioSheet.h"
#include "interfaces/AVWizard.h"

int DoAudioSettingWizard(int& device, int& codec, bool& noiseSuppression, bool& gainControl, bool& echoCancellation,
                         bool& voiceDetection, wxWindow* parent)
{
    // Gone when the function returns, not at the next idle time: callers
    // count their top-level windows.
    CSetupAudioSheet wizard(parent, LoadWizardPicture());
    CSetupAudioSheet* sheet = &wizard;
    sheet->device = device;
    sheet->codec = codec;
    sheet->noiseSuppression = noiseSuppression;
    sheet->gainControl = gainControl;
    sheet->echoCancellation = echoCancellation;
    sheet->voiceDetection = voiceDetection;
    const bool finished = sheet->Run();
    if (finished) {
        device = sheet->device;
        codec = sheet->codec;
        noiseSuppression = sheet->noiseSuppression;
        gainControl = sheet->gainControl;
        echoCancellation = sheet->echoCancellation;
        voiceDetection = sheet->voiceDetection;
    }
    return finished ? 1 : 0;
}
