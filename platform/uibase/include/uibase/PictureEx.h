#pragma once
// A picture held for painting: loaded from a file (any format the image
// decoders read; an animated GIF plays its frames on the user-interface
// thread's timers and repaints the window it is drawn into), drawn
// stretched into a rectangle of a device context, and freed.
//
// User-interface thread.
#include <memory>
#include <string>

#include <wx/dc.h>
#include <wx/window.h>

#include "skin/ImageStatic.h"
#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

class CGifAnimator;

class KVUIBASE_API CPictureEx {
public:
    CPictureEx();
    ~CPictureEx();
    CPictureEx(const CPictureEx&) = delete;
    CPictureEx& operator=(const CPictureEx&) = delete;

    // False, and the previous picture freed, when the file does not decode.
    bool Load(const std::wstring& path);
    // The current frame stretched into rect; nothing when none is loaded.
    void Draw(wxDC& dc, const CRect& rect) const;
    void Free();

    // The window whose paint draws the picture: an animation repaints it
    // on each frame, on the loop's timers (the user-interface thread's
    // when null). Set before Load; the window must outlive the picture or
    // be set to null first.
    void SetOwner(wxWindow* owner, IThreadLoop* loop = nullptr);

    bool IsLoaded() const { return !m_frames.frames.empty(); }
    bool IsAnimated() const { return m_frames.frames.size() > 1 && !m_frames.delays.empty(); }
    int GetFrame() const { return m_frame; }
    CSize GetSize() const;

private:
    CPictureFrames m_frames;
    int m_frame = 0;
    wxWindow* m_owner = nullptr;
    IThreadLoop* m_loop = nullptr;
    std::unique_ptr<CGifAnimator> m_animator;
};
