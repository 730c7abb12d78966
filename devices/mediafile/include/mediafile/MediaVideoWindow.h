#pragma once
// The program's video window of a file: a box in the owner's video parent
// at (0, 0) with its client size, holding the video library's render
// window. The owner moves and hides the box; the render window fills it.
#include "mediafile/MediaVideoOutput.h"

class wxWindow;

namespace mediafile {

// Outputs inside parent, made on the user-interface thread; an empty
// factory for a null parent (nothing is shown).
MediaVideoOutputFactory RenderWindowOutputs(wxWindow* parent);

}  // namespace mediafile
