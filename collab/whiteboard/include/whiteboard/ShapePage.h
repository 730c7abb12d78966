#pragma once
// One board page: its shapes in ascending id order (drawn in that order,
// hit-tested in it, the lowest id winning), which are selected, and the
// edits the canvas applies for the local user or a received command. Local
// changes the members must see go out through the owner's encoder. Points
// named "client" are canvas client points; all others page points.
// Engine thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "whiteboard/RectTracker.h"
#include "whiteboard/WBBitmap.h"
#include "whiteboard/WBTypes.h"

typedef struct _cairo cairo_t;
class CShapeObj;
class CTextObj;
class CDocImageObj;
class CWBImpl;
class CWBWriter;
class CWBReader;

class KVWB_API CShapePage {
public:
    explicit CShapePage(CWBImpl& owner);
    virtual ~CShapePage();
    CShapePage(const CShapePage&) = delete;
    CShapePage& operator=(const CShapePage&) = delete;

    void DrawAll(cairo_t* dc);
    void DrawTrackers(cairo_t* dc);
    void DeselectAll();
    void SelectAll();
    void InvertSelection();
    void SelectNext();
    int CountSelected() const;
    CShapeObj* Find(std::uint32_t id) const;
    CShapeObj* FindTextAt(WBPoint client) const;
    // The frame of a selected shape under the client point (the window sets
    // the frame's cursor for that hit code).
    bool HitTracker(WBPoint client, int& hit) const;

    // The selection dragged with the mouse: Track press, steps, release. A
    // press that takes no selected shape's frame starts nothing. A document
    // page moves live at each step. The release moves the selection
    // (command 7) or resizes the tracked shape (command 6); true when a
    // shape was tracked.
    bool BeginTrack(WBPoint client);
    void TrackStep(WBPoint client);
    bool EndTrack(WBPoint client);
    bool Tracking() const { return m_trackId != 0 || m_tracking; }

    bool ClickAt(int x, int y, bool select, bool leftCtrl);
    bool SelectOrEraseInRect(const WBRect& clientBand, bool select, bool leftCtrl);
    void DeleteSelected();
    // Every shape but document pages; true when any went.
    bool ClearPage();
    void SetColorOfSelected(cairo_t* dc, WBColor color);
    void SetFontOfSelected(cairo_t* dc, const WBLogFont& font);
    void SetPenWidthOfSelected(cairo_t* dc, int width);

    CShapeObj* AddStroke(cairo_t* dc, int kind, const std::vector<WBPoint>& clientPoints, int width, WBColor color);
    CShapeObj* AddFigure(cairo_t* dc, int kind, WBPoint start, WBPoint end, int width, WBColor color);
    CTextObj* AddText(cairo_t* dc, const WBRect& rect, const std::wstring& text, const WBLogFont& font, WBColor color);
    CShapeObj* AddPicture(cairo_t* dc, const WBRect& rect, CWBBitmap bitmap);
    CDocImageObj* AddDocumentPage(const WBRect& rect, std::uint32_t docId, const std::wstring& docName,
                                  const std::wstring& localPath);
    // Rebuilds a shape from a record body (from its id; length as in the
    // record). Null when the kind is unknown, the body is refused, or the
    // id is on the page already.
    CShapeObj* CreateFromRecord(std::int32_t kind, const std::uint8_t* body, std::size_t length, bool keepId);
    void DeleteAllShapes();

    void MoveShape(std::uint32_t id, int dx, int dy);
    void SetShapeRect(std::uint32_t id, const WBRect& rect);
    void DeleteShapes(const std::uint8_t* ids, std::size_t byteLength);
    void ApplyColor(cairo_t* dc, const std::uint8_t* payload, std::size_t length);
    void ApplyPenWidth(cairo_t* dc, const std::uint8_t* payload, std::size_t length);
    void ApplyFont(cairo_t* dc, const std::uint8_t* payload, std::size_t length);
    void ApplyText(cairo_t* dc, std::uint32_t id, const std::uint8_t* ansi, std::size_t n);

    CDocImageObj* FindDocumentPage() const;
    std::uint32_t DocumentIdOfPage() const;
    void ShowDocumentPictures(bool show);
    void ZoomDocument(float factor);
    void FitDocumentWidth();
    void FitDocumentPage();

    // n, then the records in id order; a shape without a record is left out
    // and not counted. Returns the record bytes written.
    std::size_t WriteStream(CWBWriter& out);
    // Reads a page stream, keeping ids. False when it ended early (a count
    // beyond the data, a record longer than what is left).
    bool ReadStream(CWBReader& in);
    bool ExportPicture(const std::wstring& path, WBColor background, int width, int height);

    const std::map<std::uint32_t, std::unique_ptr<CShapeObj>>& Shapes() const { return m_shapes; }
    CShapeObj* Current() const { return m_current; }
    void MakeCurrent(std::uint32_t id) { m_current = Find(id); }
    std::size_t Count() const { return m_shapes.size(); }

private:
    std::uint32_t Index() const;
    WBPoint ToPage(WBPoint client) const;
    CShapeObj* Insert(std::unique_ptr<CShapeObj> shape, cairo_t* dc, bool draw);
    void Erase(std::uint32_t id);
    std::vector<std::uint32_t> SelectedIds() const;
    void ApplyToIds(const std::uint8_t* ids, std::size_t byteLength, const std::function<void(CShapeObj&)>& fn);

    CWBImpl& m_owner;
    std::map<std::uint32_t, std::unique_ptr<CShapeObj>> m_shapes;
    CShapeObj* m_current = nullptr;

    CRectTracker m_tracker;
    std::uint32_t m_trackId = 0;
    bool m_tracking = false;
    WBRect m_trackStart;  // client frame at the press
    WBRect m_lastRect;    // client; a document page's live moves count from it
};
