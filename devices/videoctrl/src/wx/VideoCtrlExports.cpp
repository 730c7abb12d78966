// The factories of the video library that place their pictures in windows
// of the caller: they give the managers the render window and the camera
// property dialog.
#include "interfaces/IVideoCap.h"
#include "videoctrl/CameraControlsDialog.h"
#include "videoctrl/VideoCaptureMgr.h"
#include "videoctrl/VideoPlayMgr.h"
#include "videoctrl/VideoRenderWindow.h"

IVideoCap* CreateVideoCaptureMgr(wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec, KVVIDEO_SIZE_TYPE size,
                                 FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace,
                                 IVideoCapNotify& notify)
{
    return videoctrl::CreateCaptureMgr(videoctrl::WindowCaptureEnvironment(), window, index, codec, size, rate,
                                       quality, denoise, deinterlace, notify);
}

IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window)
{
    return videoctrl::CreatePlayMgr(notify, window, videoctrl::RenderWindowFactory());
}
