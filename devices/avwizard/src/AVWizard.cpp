// The library's exported wizard functions.
#include "SetupAudioSheet.h"
#include "SetupVideoSheet.h"
#include "interfaces/AVWizard.h"

// Runs the audio wizard as a modal step over the caller's settings. The arguments are both input
// and output: they seed the sheet, and only a finished run copies the sheet's values back.
// Otherwise the result is 0 and they keep what they had.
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
    // The seeds above must be in place before this call, and the results are read only after it.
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

// Follows the same contract as the audio wizard: 1 with all seven settings updated, or 0 with none
// of them touched.
int DoVideoSettingWizard(int& device, int& codec, int& rate, int& size, int& quality, bool& deinterlace, bool& denoise,
                         wxWindow* parent)
{
    CSetupVideoSheet sheet(parent, LoadWizardPicture());
    sheet.device = device;
    sheet.codec = codec;
    sheet.rate = rate;
    sheet.size = size;
    sheet.quality = quality;
    sheet.deinterlace = deinterlace;
    sheet.denoise = denoise;
    // Leaves before the first assignment, so no setting is changed alone.
    if (!sheet.Run())
        return 0;
    device = sheet.device;
    codec = sheet.codec;
    rate = sheet.rate;
    size = sheet.size;
    quality = sheet.quality;
    deinterlace = sheet.deinterlace;
    denoise = sheet.denoise;
    return 1;
}
