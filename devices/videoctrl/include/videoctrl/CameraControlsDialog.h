#pragma once
// The property page of a V4L2 camera: a modal dialog over its controls,
// integers as sliders and booleans as check boxes, each change applied at
// once. The only other window of the video library besides the render
// window.
#include "videoctrl/VideoCaptureGraph.h"

namespace videoctrl {

// Shows the dialog owned by owner at its top left (0, 0); returns when it
// is closed. User-interface thread.
void ShowCameraControlsDialog(wxWindow* owner, const std::vector<CameraControl>& controls,
                              const std::function<bool(std::uint32_t, int)>& set);

// The program's environment of the capture managers: render windows and
// this dialog.
CaptureEnvironment WindowCaptureEnvironment();

}  // namespace videoctrl
