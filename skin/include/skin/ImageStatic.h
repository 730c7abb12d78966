#pragma once
// A picture control: shows a picture file (any format the image decoders
// read) stretched to the control, framed, and plays animated GIFs frame by
// frame with each frame's own delay, with pause and resume.
//
// The animation runs on timers of the user-interface thread's registered
// loop (GTK paints only there), not on a thread of its own; the frames are decoded and composed
// once when the file is loaded. A picture with several frames but no frame
// delays (a multi-page TIFF) is shown as a still picture of its first page.
//
// The control's state (picture, frames, animation) needs no display; Create
// gives it its window, which paints the current frame.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "base/ThreadLoop.h"
#include "skin/GifAnimator.h"
#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

class wxDC;

struct CPictureFrames {
    std::vector<wxImage> frames;       // each the whole picture
    std::vector<std::uint32_t> delays; // milliseconds, one per frame (empty: a still picture)
};
// Decodes a picture file; animated GIFs give their composed frames. No
// frames when the file cannot be read. Pictures whose frames together would
// exceed kMaxFramePixels keep their first frame only.
inline constexpr std::uint64_t kMaxFramePixels = 64ull * 1024 * 1024;
KVSKIN_API CPictureFrames DecodePicture(const std::wstring& path);

class wxWindow;
class CImageStaticWnd;

class KVSKIN_API CImageStatic {
public:
    CImageStatic();
    virtual ~CImageStatic();
    CImageStatic(const CImageStatic&) = delete;
    CImageStatic& operator=(const CImageStatic&) = delete;

    // Makes the control's window as a child of parent at rect.
    bool Create(wxWindow* parent, UINT id, const CRect& rect);
    wxWindow* GetWindow() const;

    // The loop whose timers play the animation: by default the loop
    // registered for the thread that loads the picture. Set before Load.
    void SetTimerLoop(IThreadLoop* loop);

    // False for an empty path or a file that does not decode (the control
    // is then empty and white).
    bool Load(const std::wstring& path);
    // Stops the animation and frees the picture; the control shows white.
    void Destroy();
    void SetPause(bool pause);
    bool IsPaused() const { return m_animator && m_animator->IsPaused(); }
    bool IsAnimatedGIF() const { return m_frames.frames.size() > 1 && !m_frames.delays.empty(); }
    bool IsLoaded() const { return !m_frames.frames.empty(); }
    int GetFrameCount() const { return static_cast<int>(m_frames.frames.size()); }
    int GetCurrentFrame() const { return m_current; }
    // Repaints a still picture; nothing for an animation or an empty control.
    void Draw();

    // Paints the control's client area of that size.
    void Paint(wxDC& dc, CSize size) const;

private:
    friend class CImageStaticWnd;
    void ShowFrame(int frame);
    void Repaint();

    CImageStaticWnd* m_wnd = nullptr;
    IThreadLoop* m_loop = nullptr;
    std::unique_ptr<CGifAnimator> m_animator;
    CPictureFrames m_frames;
    int m_current = 0;
};
