/*
 * Holds the shapes of one page by id and turns clicks, bands, drags and new figures into changes.
 * Points and bands from the pointer arrive in client coordinates and are converted before they
 * meet a shape's rectangle. Most user edits change the map first and then go out through the
 * owner; the Apply methods, MoveShape, SetShapeRect, DeleteShapes and ReadStream change the page
 * without sending. New shapes pass through Insert and records through CreateFromRecord, which
 * settle the id before the map takes ownership. m_current points into the map, so each removal
 * path clears it; a drag remembers an id instead and looks it up again.
 */
#include "whiteboard/ShapePage.h"

#include <cairo.h>

#include <algorithm>
#include <limits>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "base/BmpFile.h"
#include "base/Ssrc.h"
#include "base/TextConv.h"
#include "whiteboard/PageBitmap.h"
#include "whiteboard/WBImpl.h"

CShapePage::CShapePage(CWBImpl& owner) : m_owner(owner) {}

CShapePage::~CShapePage() = default;

std::uint32_t CShapePage::Index() const
{
    // A negative index becomes 0. Without the max, -1 would turn into 4294967295 in the unsigned
    // result.
    return static_cast<std::uint32_t>(std::max(0, m_owner.PageIndexOf(this)));
}

WBPoint CShapePage::ToPage(WBPoint client) const
{
    ClientToPage(&m_owner.Canvas(), client);
    return client;
}

void CShapePage::DrawAll(cairo_t* dc)
{
    // The map's iteration order is the paint order, so a later shape covers an earlier one where
    // they overlap.
    for (auto& [id, s] : m_shapes)
        s->Draw(dc);
}

void CShapePage::DrawTrackers(cairo_t* dc)
{
    for (auto& [id, s] : m_shapes)
        s->DrawTracker(dc);
}

void CShapePage::DeselectAll()
{
    for (auto& [id, s] : m_shapes)
        s->selected = false;
}

void CShapePage::SelectAll()
{
    for (auto& [id, s] : m_shapes)
        s->selected = true;
}

void CShapePage::InvertSelection()
{
    for (auto& [id, s] : m_shapes)
        s->selected = !s->selected;
}

void CShapePage::SelectNext()
{
    if (m_shapes.empty())
        return;
    // The selected shape must be found before DeselectAll clears the flags it is found by.
    auto it = std::find_if(m_shapes.begin(), m_shapes.end(), [](const auto& e) { return e.second->selected; });
    DeselectAll();
    // With three shapes and the last one selected, the increment reaches the end and the first is
    // taken. With none selected, the first is taken as well.
    if (it == m_shapes.end() || ++it == m_shapes.end())
        it = m_shapes.begin();
    it->second->selected = true;
    m_current = it->second.get();
}

int CShapePage::CountSelected() const
{
    return static_cast<int>(
        std::count_if(m_shapes.begin(), m_shapes.end(), [](const auto& e) { return e.second->selected; }));
}

CShapeObj* CShapePage::Find(std::uint32_t id) const
{
    const auto it = m_shapes.find(id);
    return it == m_shapes.end() ? nullptr : it->second.get();
}

CShapeObj* CShapePage::FindTextAt(WBPoint client) const
{
    const WBPoint p = ToPage(client);
    // The first shape hit decides the answer: if it is not a text, the result is null even when a
    // text also lies under the point.
    for (const auto& [id, s] : m_shapes)
        if (s->HitTest(p.x, p.y))
            return s->kind == kShapeText ? s.get() : nullptr;
    return nullptr;
}

bool CShapePage::HitTracker(WBPoint client, int& hit) const
{
    for (const auto& [id, s] : m_shapes) {
        CRectTracker t;
        if (!s->MakeTracker(t))
            continue;
        // On a false return, hit holds the last tracker's hitNothing, or the caller's own value if
        // no shape gave a tracker.
        hit = t.HitTest(client);
        if (hit != CRectTracker::hitNothing)
            return true;
    }
    return false;
}

bool CShapePage::BeginTrack(WBPoint client)
{
    // The old drag is dropped first, so a press that hits no frame leaves TrackStep and EndTrack
    // with nothing to do.
    m_trackId = 0;
    m_tracking = false;
    for (auto& [id, s] : m_shapes) {
        if (!s->CanTrackAt(client))
            continue;
        s->MakeTracker(m_tracker);
        m_tracker.Press(client, m_tracker.HasHandles());
        m_trackId = id;
        m_tracking = true;
        // Both start as the pressed frame in client coordinates. m_lastRect follows each step of a
        // live move, while m_trackStart stays put so that EndTrack can work out the whole
        // distance.
        m_lastRect = m_tracker.m_rect;
        m_trackStart = m_tracker.m_rect;
        return true;
    }
    return false;
}

void CShapePage::TrackStep(WBPoint client)
{
    if (!m_tracking)
        return;
    // The tracker follows the pointer for every kind, but only a document page moves during the
    // drag. Other shapes wait for EndTrack.
    const WBRect r = m_tracker.Drag(client);
    CShapeObj* s = Find(m_trackId);
    if (s && s->kind == kShapeDocPage) {
        // Each step sends only the distance since the one before: a left edge going from 100 to
        // 104 to 109 gives 4, then 5, which add up to the full 9.
        const int dx = r.left - m_lastRect.left, dy = r.top - m_lastRect.top;
        m_lastRect = r;
        if (dx || dy)
            m_owner.MoveShapeLive(m_trackId, dx, dy);
    }
}

bool CShapePage::EndTrack(WBPoint client)
{
    if (!m_tracking)
        return false;
    // The last step must run while m_tracking is still set, or TrackStep would return at once and
    // a document page would stop short of the release point.
    TrackStep(client);
    m_tracking = false;
    const std::uint32_t trackedId = std::exchange(m_trackId, 0);
    // The shape may have been removed during the drag. Looking it up by id then gives null, where
    // a kept pointer would dangle.
    CShapeObj* s = Find(trackedId);
    WBRect result;
    // The return value tells whether the drag had a shape. A release the tracker turns down still
    // counts as handled if the shape is there.
    if (!m_tracker.Release(client, result) || !s)
        return s != nullptr;
    // result stays in client coordinates for the distance from m_trackStart; the copy is converted
    // for comparing with, and storing in, the shape's page rectangle.
    WBRect page = result;
    RectClientToPage(&m_owner.Canvas(), page);
    const int dx = result.left - m_trackStart.left, dy = result.top - m_trackStart.top;
    // An unchanged width and height is taken as a move of the whole selection. Any other size is a
    // resize, which touches the tracked shape alone.
    if (page.Width() == s->rect.Width() && page.Height() == s->rect.Height()) {
        const std::vector<std::uint32_t> ids = SelectedIds();
        for (std::uint32_t id : ids) {
            CShapeObj* o = Find(id);
            // The tracked document page has moved live already; every other
            // listed shape, other document pages too, moves now, as it does
            // at every member that receives the move.
            if (o && !(s->kind == kShapeDocPage && id == trackedId))
                o->Move(dx, dy);
        }
        const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds(ids);
        m_owner.SendMoveObjects(Index(), packed.data(), packed.size(), dx, dy);
        return true;
    }
    // A resize of these kinds is dropped: their rectangle stays and nothing is sent, yet the drag
    // counts as handled.
    if (s->kind == kShapePen || s->kind == kShapeMarker || s->kind == kShapeText)
        return true;
    // For a line stored as {50, 10, 20, 40} and a new frame {60, 10, 100, 50}, left and right are
    // swapped, giving {100, 10, 60, 50}, so it still runs from right to left.
    WBRect r = page;
    if (s->kind == kShapeLine) {
        // A line keeps the direction it was drawn in.
        if (s->rect.right < s->rect.left)
            std::swap(r.left, r.right);
        if (s->rect.bottom < s->rect.top)
            std::swap(r.top, r.bottom);
    }
    s->rect = r;
    m_owner.SendObjectRect(s->id, Index(), r.left, r.top, r.right, r.bottom);
    return true;
}

std::vector<std::uint32_t> CShapePage::SelectedIds() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [id, s] : m_shapes)
        if (s->selected)
            ids.push_back(id);
    return ids;
}

void CShapePage::Erase(std::uint32_t id)
{
    const auto it = m_shapes.find(id);
    if (it == m_shapes.end())
        return;
    // Compared before the erase, which destroys the shape and would leave m_current dangling.
    if (m_current == it->second.get())
        m_current = nullptr;
    m_shapes.erase(it);
}

bool CShapePage::ClickAt(int x, int y, bool select, bool leftCtrl)
{
    const WBPoint p = ToPage({x, y});
    for (auto& [id, s] : m_shapes) {
        // The eraser passes over document pages, so it can still reach a shape that comes later in
        // the map at the same point.
        if (!s->HitTest(p.x, p.y) || (!select && s->kind == kShapeDocPage))
            continue;
        if (select) {
            // With Ctrl the click toggles this shape and leaves the others alone; without it the
            // shape becomes the only selected one.
            if (leftCtrl) {
                s->selected = !s->selected;
            } else {
                DeselectAll();
                s->selected = true;
            }
            m_current = s.get();
        } else {
            // The id is packed before Erase because id and s refer into the map element that Erase
            // destroys. For the same reason the loop must end here and not step on.
            const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds({id});
            m_owner.SendDeleteObjects(Index(), packed.data(), packed.size());
            Erase(id);
        }
        return true;
    }
    return false;
}

bool CShapePage::SelectOrEraseInRect(const WBRect& clientBand, bool select, bool leftCtrl)
{
    WBRect band = clientBand;
    RectClientToPage(&m_owner.Canvas(), band);
    // A band may be dragged in any direction, so its edges are put in order before the comparisons
    // below.
    band = band.Normalized();
    std::vector<std::uint32_t> erased;
    bool any = false;
    for (auto it = m_shapes.begin(); it != m_shapes.end();) {
        CShapeObj& s = *it->second;
        const WBRect r = s.rect.Normalized();
        const bool tl = band.Contains({r.left, r.top}), br = band.Contains({r.right, r.bottom});
        const bool inside =
            band.left >= r.left && band.right <= r.right && band.top >= r.top && band.bottom <= r.bottom;
        // With Ctrl the band must hold both corners; without it one corner is enough, or a band
        // lying wholly within the shape. For a shape {10, 10, 50, 50}, the band {0, 0, 20, 20}
        // hits without Ctrl but not with it.
        const bool hit = leftCtrl ? (tl && br) : (inside || tl || br);
        if (!hit) {
            // A shape the band misses loses its selection, in erase mode too.
            s.selected = false;
            ++it;
            continue;
        }
        any = true;
        // Document pages are never erased by a band; in erase mode they are selected instead.
        if (select || s.kind == kShapeDocPage) {
            s.selected = true;
            ++it;
            continue;
        }
        // The id is kept and m_current checked while the element still exists. erase then returns
        // the next element, so this branch must not advance the iterator itself.
        erased.push_back(it->first);
        if (m_current == it->second.get())
            m_current = nullptr;
        it = m_shapes.erase(it);
    }
    // All erased shapes go out in one message after the walk.
    if (!erased.empty()) {
        const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds(erased);
        m_owner.SendDeleteObjects(Index(), packed.data(), packed.size());
    }
    return any;
}

void CShapePage::DeleteSelected()
{
    // The ids are gathered first, both for the message and so that nothing is erased during a walk
    // of the map. A selected document page is deleted too, unlike in ClearPage.
    const std::vector<std::uint32_t> ids = SelectedIds();
    for (std::uint32_t id : ids)
        m_shapes.erase(id);
    // Cleared without a check, so the current shape is forgotten even if it was not selected and
    // stays on the page.
    m_current = nullptr;
    if (!ids.empty()) {
        const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds(ids);
        m_owner.SendDeleteObjects(Index(), packed.data(), packed.size());
    }
}

// Removes everything but the document pages and sends nothing. The result tells the caller whether
// any shape went.
bool CShapePage::ClearPage()
{
    bool any = false;
    for (auto it = m_shapes.begin(); it != m_shapes.end();) {
        if (it->second->kind == kShapeDocPage) {
            ++it;
            continue;
        }
        if (m_current == it->second.get())
            m_current = nullptr;
        it = m_shapes.erase(it);
        any = true;
    }
    return any;
}

void CShapePage::SetColorOfSelected(cairo_t* dc, WBColor color)
{
    const std::vector<std::uint32_t> ids = SelectedIds();
    for (std::uint32_t id : ids) {
        // Not checked for null: the ids were just read from the map, and nothing in this loop
        // removes a shape.
        CShapeObj* s = Find(id);
        s->color = color;
        s->Draw(dc);
    }
    if (ids.empty())
        return;
    const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds(ids);
    m_owner.SendObjectsColor(Index(), packed.data(), packed.size(), color);
}

void CShapePage::SetFontOfSelected(cairo_t* dc, const WBLogFont& font)
{
    std::vector<std::uint32_t> ids;
    for (auto& [id, s] : m_shapes)
        if (s->selected && s->kind == kShapeText) {
            auto& t = static_cast<CTextObj&>(*s);
            t.font = font;
            // The new font changes the text's extent, so the rectangle is measured before the text
            // is drawn and before it is sent below.
            t.Measure();
            t.Draw(dc);
            ids.push_back(id);
        }
    if (ids.empty())
        return;
    const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds(ids);
    m_owner.SendObjectsFont(Index(), packed.data(), packed.size(), font);
    // The rectangles follow the font. ApplyFont measures again on the board that runs it, so a
    // rectangle that arrived earlier would be overwritten.
    for (std::uint32_t id : ids)
        m_owner.SendMeasuredRect(Index(), static_cast<CTextObj&>(*Find(id)));
}

void CShapePage::SetPenWidthOfSelected(cairo_t* dc, int width)
{
    const std::vector<std::uint32_t> ids = SelectedIds();
    for (std::uint32_t id : ids) {
        CShapeObj* s = Find(id);
        s->penWidth = width;
        s->Draw(dc);
    }
    if (ids.empty())
        return;
    const std::vector<std::uint8_t> packed = CWBDataTransCenter::PackIds(ids);
    m_owner.SendObjectsPenWidth(Index(), packed.data(), packed.size(), width);
}

CShapeObj* CShapePage::Insert(std::unique_ptr<CShapeObj> shape, cairo_t* dc, bool draw)
{
    // Set before Draw, since a shape reaches its canvas only through this pointer.
    shape->canvas = &m_owner;
    if (draw)
        shape->Draw(dc);
    DeselectAll();
    // Ids are drawn per shape; two equal ones on a page would hide one.
    while (m_shapes.count(shape->id))
        shape->id = GenerateSSRC();
    // The pointer is taken before the move. The shape keeps its address when ownership passes to
    // the map, so the pointer stays valid.
    CShapeObj* s = shape.get();
    m_shapes.emplace(s->id, std::move(shape));
    m_current = s;
    // Announced last, when the id is final and the shape can be found on the page.
    m_owner.NotifyObjectAdded(*s, Index());
    return s;
}

CShapeObj* CShapePage::AddStroke(cairo_t* dc, int kind, const std::vector<WBPoint>& clientPoints, int width,
                                 WBColor color)
{
    if (kind != kShapePen && kind != kShapeMarker)
        return nullptr;
    auto pen = std::make_unique<CPenObj>();
    pen->kind = kind;
    pen->color = color;
    // A marker is twice as wide as a pen at the same setting: 3 becomes 6.
    pen->penWidth = kind == kShapeMarker ? width * 2 : width;
    // The box starts inside out so that the first point sets all four edges: (30, 40) gives {30,
    // 40, 30, 40}, and (10, 50) then widens it to {10, 40, 30, 50}.
    WBRect box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
               std::numeric_limits<int>::min()};
    for (const WBPoint& c : clientPoints) {
        const WBPoint p = ToPage(c);
        pen->points.push_back(p);
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
    // With no points the box would still be inside out, so an empty rectangle is stored instead.
    pen->rect = clientPoints.empty() ? WBRect{} : box;
    return Insert(std::move(pen), dc, true);
}

CShapeObj* CShapePage::AddFigure(cairo_t* dc, int kind, WBPoint start, WBPoint end, int width, WBColor color)
{
    // The range check relies on the figure kinds being numbered without a gap between these two.
    if (kind < kShapeLine || kind > kShapeFilledEllipse)
        return nullptr;
    auto line = std::make_unique<CLineObj>();
    line->kind = kind;
    line->color = color;
    line->penWidth = width;
    const WBPoint a = ToPage(start), b = ToPage(end);
    // A line keeps start and end as drawn, so right may be less than left; EndTrack reads the
    // direction from that. Other figures are normalized below.
    line->rect = {a.x, a.y, b.x, b.y};
    if (kind != kShapeLine)
        line->rect = line->rect.Normalized();
    return Insert(std::move(line), dc, true);
}

CTextObj* CShapePage::AddText(cairo_t* dc, const WBRect& rect, const std::wstring& text, const WBLogFont& font,
                              WBColor color)
{
    auto t = std::make_unique<CTextObj>();
    t->kind = kShapeText;
    t->color = color;
    // Taken as page coordinates already: unlike the points of AddStroke and AddFigure, this
    // rectangle is not converted.
    t->rect = rect.Normalized();
    t->text = text;
    t->font = font;
    // Measured before Insert, which draws the text and announces the shape with its rectangle.
    t->Measure();
    return static_cast<CTextObj*>(Insert(std::move(t), dc, true));
}

CShapeObj* CShapePage::AddPicture(cairo_t* dc, const WBRect& rect, CWBBitmap bitmap)
{
    auto b = std::make_unique<CBitmapObj>();
    b->kind = kShapePicture;
    b->rect = rect.Normalized();
    b->bitmap = std::move(bitmap);
    return Insert(std::move(b), dc, true);
}

CDocImageObj* CShapePage::AddDocumentPage(const WBRect& rect, std::uint32_t docId, const std::wstring& docName,
                                          const std::wstring& localPath)
{
    auto d = std::make_unique<CDocImageObj>();
    d->kind = kShapeDocPage;
    d->rect = rect.Normalized();
    // ZoomDocument and the fit methods scale from this size, not from the current rectangle, so
    // repeated zooms do not add up.
    d->SetOriginalSize(d->rect.Width(), d->rect.Height());
    d->docId = docId;
    d->docName = docName;
    d->localPath = localPath;
    // Inserted without drawing, which is why a null context is fine here.
    return static_cast<CDocImageObj*>(Insert(std::move(d), nullptr, false));
}

// keepId separates two uses. With it, the record's id stays and nothing is announced, as for a
// page stream; without it, the shape is a new one with a fresh id and is announced like an
// inserted shape.
CShapeObj* CShapePage::CreateFromRecord(std::int32_t kind, const std::uint8_t* body, std::size_t length, bool keepId)
{
    std::unique_ptr<CShapeObj> s = MakeShape(kind);
    if (!s || !body)
        return nullptr;
    s->canvas = &m_owner;
    if (s->Load(body, length) == 0)
        return nullptr;
    if (!keepId) {
        s->id = GenerateSSRC();
        while (m_shapes.count(s->id))
            s->id = GenerateSSRC();
    }
    // Only a kept id can collide here, since a fresh one was drawn until free. The shape already
    // on the page stays; the new one is dropped, and for a document page the file at its localPath
    // is removed with it.
    if (m_shapes.count(s->id)) {
        if (auto* d = dynamic_cast<CDocImageObj*>(s.get()); d && !d->localPath.empty())
            std::remove(WCS2FSPath(d->localPath).c_str());
        return nullptr;
    }
    CShapeObj* raw = s.get();
    m_shapes.emplace(raw->id, std::move(s));
    m_current = raw;
    if (!keepId)
        m_owner.NotifyObjectAdded(*raw, Index());
    return raw;
}

// Document pages go too, and a drag in progress ends, since its shape no longer exists.
void CShapePage::DeleteAllShapes()
{
    m_shapes.clear();
    m_current = nullptr;
    m_tracking = false;
    m_trackId = 0;
}

void CShapePage::MoveShape(std::uint32_t id, int dx, int dy)
{
    if (CShapeObj* s = Find(id))
        s->Move(dx, dy);
}

void CShapePage::SetShapeRect(std::uint32_t id, const WBRect& rect)
{
    if (CShapeObj* s = Find(id))
        s->rect = rect;
}

void CShapePage::ApplyToIds(const std::uint8_t* ids, std::size_t byteLength, const std::function<void(CShapeObj&)>& fn)
{
    // An incomplete id at the end is ignored: 10 bytes are read as two ids. Ids not on this page
    // are skipped.
    CWBReader r(ids, byteLength - byteLength % 4);
    while (r.Left() >= 4)
        if (CShapeObj* s = Find(r.U32()))
            fn(*s);
}

void CShapePage::DeleteShapes(const std::uint8_t* ids, std::size_t byteLength)
{
    // Gathered first, because erasing inside the callback would destroy the shape it was just
    // handed. An id listed twice does no harm: the second Erase finds nothing.
    std::vector<std::uint32_t> gone;
    ApplyToIds(ids, byteLength, [&](CShapeObj& s) { gone.push_back(s.id); });
    for (std::uint32_t id : gone)
        Erase(id);
}

void CShapePage::ApplyColor(cairo_t* dc, const std::uint8_t* payload, std::size_t length)
{
    // The payload is a 4-byte colour followed by ids, so 8 bytes are the least that names a shape.
    if (!payload || length < 8)
        return;
    CWBReader r(payload, length);
    const WBColor c = r.U32();
    ApplyToIds(payload + 4, length - 4, [&](CShapeObj& s) {
        s.color = c;
        s.Draw(dc);
    });
}

void CShapePage::ApplyPenWidth(cairo_t* dc, const std::uint8_t* payload, std::size_t length)
{
    if (!payload || length < 8)
        return;
    CWBReader r(payload, length);
    const std::int32_t w = r.I32();
    ApplyToIds(payload + 4, length - 4, [&](CShapeObj& s) {
        s.penWidth = w;
        s.Draw(dc);
    });
}

void CShapePage::ApplyFont(cairo_t* dc, const std::uint8_t* payload, std::size_t length)
{
    if (!payload || length < kLogFontSize + 4)
        return;
    CWBReader r(payload, length);
    const WBLogFont f = r.Font();
    // The ids start right behind the font. Shapes that are not texts are passed over, as the cast
    // below requires.
    ApplyToIds(payload + kLogFontSize, length - kLogFontSize, [&](CShapeObj& s) {
        if (s.kind != kShapeText)
            return;
        auto& t = static_cast<CTextObj&>(s);
        t.font = f;
        t.Measure();
        t.Draw(dc);
    });
}

void CShapePage::ApplyText(cairo_t* dc, std::uint32_t id, const std::uint8_t* ansi, std::size_t n)
{
    CShapeObj* s = Find(id);
    if (!s || s->kind != kShapeText)
        return;
    auto& t = static_cast<CTextObj&>(*s);
    // No bytes means an empty text, and Measure then shrinks the rectangle to its top left corner.
    t.text = n && ansi ? PA2W(std::string(reinterpret_cast<const char*>(ansi), n)) : std::wstring();
    t.Measure();
    t.Draw(dc);
}

CDocImageObj* CShapePage::FindDocumentPage() const
{
    for (const auto& [id, s] : m_shapes)
        if (s->kind == kShapeDocPage)
            return static_cast<CDocImageObj*>(s.get());
    return nullptr;
}

std::uint32_t CShapePage::DocumentIdOfPage() const
{
    const CDocImageObj* d = FindDocumentPage();
    // 0 is the answer for a page without a document.
    return d ? d->docId : 0;
}

void CShapePage::ShowDocumentPictures(bool show)
{
    for (auto& [id, s] : m_shapes)
        if (s->kind == kShapeDocPage)
            static_cast<CDocImageObj&>(*s).ShowPicture(show);
}

void CShapePage::ZoomDocument(float factor)
{
    CDocImageObj* d = FindDocumentPage();
    if (!d)
        return;
    // Truncated as the zoom always was, within what a rectangle holds.
    auto scaled = [factor](std::int32_t v) {
        // Scaled as a double and clamped before the cast, because casting a double outside the
        // range of int32 is undefined. An original width of 800 at factor 1.5 gives 1200, whatever
        // the current width.
        const double x = static_cast<double>(v) * factor;
        return static_cast<std::int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
    };
    d->rect.right = WrapAdd(d->rect.left, scaled(d->origWidth));
    d->rect.bottom = WrapAdd(d->rect.top, scaled(d->origHeight));
    m_owner.SendObjectRect(d->id, Index(), d->rect.left, d->rect.top, d->rect.right, d->rect.bottom);
}

void CShapePage::FitDocumentWidth()
{
    CDocImageObj* d = FindDocumentPage();
    int w = 0, h = 0;
    m_owner.Canvas().GetClientSize(w, h);
    if (!d || w <= 0 || h <= 0 || d->origWidth <= 0 || d->origHeight <= 0)
        return;
    // Dividing as doubles keeps the ratio: an 800 by 600 original in a client 400 wide becomes 400
    // by 300, placed at the page origin.
    d->rect = {0, 0, w, static_cast<std::int32_t>(static_cast<double>(d->origHeight) / d->origWidth * w)};
    m_owner.SendObjectRect(d->id, Index(), d->rect.left, d->rect.top, d->rect.right, d->rect.bottom);
}

void CShapePage::FitDocumentPage()
{
    CDocImageObj* d = FindDocumentPage();
    int w = 0, h = 0;
    m_owner.Canvas().GetClientSize(w, h);
    if (!d || w <= 0 || h <= 0 || d->origWidth <= 0 || d->origHeight <= 0)
        return;
    // An upright original takes the client height: 600 by 800 in a height of 400 becomes 300 by
    // 400. A wide or square one takes the client width.
    if (d->origWidth < d->origHeight)
        d->rect = {0, 0, static_cast<std::int32_t>(static_cast<double>(d->origWidth) / d->origHeight * h), h};
    else
        d->rect = {0, 0, w, static_cast<std::int32_t>(static_cast<double>(d->origHeight) / d->origWidth * w)};
    m_owner.SendObjectRect(d->id, Index(), d->rect.left, d->rect.top, d->rect.right, d->rect.bottom);
}

std::size_t CShapePage::WriteStream(CWBWriter& out)
{
    const std::size_t countAt = out.Size();
    // Holds the place of the count, which is known only after the walk because shapes without a
    // record are left out. The returned byte total does not include these four bytes.
    out.U32(0);
    std::uint32_t n = 0;
    std::size_t bytes = 0;
    std::vector<std::uint8_t> record;
    for (auto& [id, s] : m_shapes) {
        if (!s->Serialize(record))
            continue;
        out.Bytes(record.data(), record.size());
        bytes += record.size();
        ++n;
    }
    out.PatchU32(countAt, n);
    return bytes;
}

bool CShapePage::ReadStream(CWBReader& in)
{
    const std::uint32_t n = in.U32();
    if (!in.Ok())
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        // 8 bytes are the kind and length that head each record. On a false return the shapes read
        // so far stay on the page.
        if (in.Left() < 8)
            return false;
        const auto kind = static_cast<std::int32_t>(in.U32());
        const std::uint32_t length = in.U32();
        const std::uint8_t* body = in.Take(length);
        if (!body)
            return false;
        // Take has already passed the body, so a record that CreateFromRecord refuses is skipped
        // and reading goes on. Kind -1 ends the stream early; 0 and other negative kinds are
        // passed over.
        if (kind > 0)
            CreateFromRecord(kind, body, length, true);
        else if (kind == -1)
            break;
    }
    return true;
}

bool CShapePage::ExportPicture(const std::wstring& path, WBColor background, int width, int height)
{
    CWBBitmap bmp(width, height);
    if (!bmp)
        return false;
    cairo_t* cr = cairo_create(bmp.Surface());
    SetSourceColor(cr, background);
    cairo_paint(cr);
    DrawAll(cr);
    cairo_destroy(cr);
    std::vector<std::uint8_t> image = BitmapToDib(bmp);
    // The first 14 bytes of the image are not handed on, so an image no longer than that counts as
    // a failure.
    return image.size() > 14 && SaveToBMPFile(path, image.data() + 14);
}
