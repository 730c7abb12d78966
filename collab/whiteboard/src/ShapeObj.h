#pragma once
// The shapes of a board page. Every coordinate a shape holds is a page
// coordinate (client coordinate of the canvas plus its scroll position); a
// shape reaches its canvas only through IShapeHost. Records are the board's
// unit of page streams, files, the clipboard and command 3:
//   u32 kind, u32 length (bytes after this field), u32 id, the kind's fields.
// Engine thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "EmfPlayer.h"
#include "whiteboard/RectTracker.h"
#include "whiteboard/ShapeHost.h"
#include "whiteboard/WBBitmap.h"
#include "whiteboard/WBTypes.h"

typedef struct _cairo cairo_t;

class KVWB_API CShapeObj {
public:
    CShapeObj();
    virtual ~CShapeObj() = default;
    CShapeObj(const CShapeObj&) = delete;
    CShapeObj& operator=(const CShapeObj&) = delete;

    virtual void Draw(cairo_t* cr) = 0;
    virtual void Move(int dx, int dy);
    // The whole record in out; false (out untouched) when the shape has none.
    virtual bool Serialize(std::vector<std::uint8_t>& out) = 0;
    // Fills the shape from a record body (from its id on; length = the
    // record's length field). The bytes consumed, or 0 when the body is
    // short or a count in it claims more than length: the record is refused.
    virtual std::size_t Load(const std::uint8_t* body, std::size_t length) = 0;

    // The frame of a selected, non-empty shape in client coordinates.
    bool MakeTracker(CRectTracker& tracker) const;
    void DrawTracker(cairo_t* cr) const;
    // The pressed client point starts a drag of this shape's frame: only a
    // selected shape, and only inside the frame for kinds that cannot be
    // resized.
    bool CanTrackAt(WBPoint client) const;
    bool HitTest(int x, int y) const { return rect.Normalized().Contains({x, y}); }

    std::uint32_t id;
    WBColor color = 0;
    std::int32_t kind = kShapeNone;
    std::int32_t penWidth = 1;
    WBRect rect;
    bool selected = false;
    IShapeHost* canvas = nullptr;

protected:
    // The record's kind, a length to patch, and the id.
    std::size_t BeginRecord(class CWBWriter& w) const;
    static void EndRecord(class CWBWriter& w, std::size_t lengthAt);
};

class KVWB_API CPenObj : public CShapeObj {
public:
    void Draw(cairo_t* cr) override;
    void Move(int dx, int dy) override;
    bool Serialize(std::vector<std::uint8_t>& out) override;
    std::size_t Load(const std::uint8_t* body, std::size_t length) override;

    std::vector<WBPoint> points;
};

class KVWB_API CLineObj : public CShapeObj {
public:
    void Draw(cairo_t* cr) override;
    bool Serialize(std::vector<std::uint8_t>& out) override;
    std::size_t Load(const std::uint8_t* body, std::size_t length) override;
};

class KVWB_API CTextObj : public CShapeObj {
public:
    // Draws the text word-wrapped at the rectangle's width; the rectangle
    // stays as it is.
    void Draw(cairo_t* cr) override;
    bool Serialize(std::vector<std::uint8_t>& out) override;
    std::size_t Load(const std::uint8_t* body, std::size_t length) override;
    // Measures the text (word-wrapped at the rectangle's width) into
    // rect.right and rect.bottom, on a scratch context. Called only when the
    // text, its font or its rectangle changes, so every board holding the
    // shape keeps the same rectangle however often it draws it.
    void Measure();

    WBLogFont font;
    std::wstring text;

private:
    void Layout(cairo_t* cr, bool measure);
};

class KVWB_API CBitmapObj : public CShapeObj {
public:
    void Draw(cairo_t* cr) override;
    bool Serialize(std::vector<std::uint8_t>& out) override;
    std::size_t Load(const std::uint8_t* body, std::size_t length) override;

    CWBBitmap bitmap;
};

class KVWB_API CDocImageObj : public CShapeObj {
public:
    void Draw(cairo_t* cr) override;
    bool Serialize(std::vector<std::uint8_t>& out) override;
    std::size_t Load(const std::uint8_t* body, std::size_t length) override;

    void SetOriginalSize(int width, int height)
    {
        origWidth = width;
        origHeight = height;
    }
    void ShowPicture(bool show);

    std::wstring docName;
    std::wstring localPath;
    CEmfPlayer player;
    std::int32_t origWidth = 0;
    std::int32_t origHeight = 0;
    std::uint32_t docId = 0;
};

// A shape of that kind (1-10), or null for any other.
KVWB_API std::unique_ptr<CShapeObj> MakeShape(std::int32_t kind);
