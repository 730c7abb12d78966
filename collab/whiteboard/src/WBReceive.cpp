// Received command blocks: queued from any thread, applied in arrival order
// on the engine's thread.
#include <cairo.h>

#include "PageDC.h"
#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBPacking.h"
#include "base/DataBuffer.h"
#include "base/ThreadLoop.h"
#include "whiteboard/WBImpl.h"

// Takes in whiteboard command blocks and applies them to the pages. OnWBData copies each block
// into a buffer under m_csBuffers and asks m_drain for a drain; DrainReceived later takes the
// whole queue and passes the blocks to Dispatch in the order they came. Dispatch splits off the
// head and switches on the command, leaving new shapes to ReceiveObject and page changes to
// ReceivePage. ApplyBlock reaches Dispatch without the queue. Pages, pointer and background are
// changed outside the lock, which covers just the queue and the spare buffers, so that work
// belongs on the engine's thread.
void CWBImpl::OnWBData(const std::uint8_t* data, std::size_t length)
{
    if (!data || length < kWBBlockHeadSize || length > 0x7FFFFFFF || m_closed)
        return;
    {
        // One hold of the queue's lock per block: a spare buffer (or a new
        // one), the copy of a block of a few dozen bytes, the append.
        CAutoLock lock(&m_csBuffers);
        CDataBuffer* buffer = nullptr;
        if (!m_spare.empty()) {
            buffer = m_spare.back();
            m_spare.pop_back();
        } else {
            buffer = new CDataBuffer;
        }
        if (!buffer->StoreData(reinterpret_cast<const char*>(data), static_cast<int>(length))) {
            delete buffer;
            return;
        }
        // The size tells whether push_back took the buffer. If it did not grow, the buffer still
        // belongs to this method and has to be deleted here.
        const std::uint32_t before = m_listBuffers.size();
        m_listBuffers.push_back(buffer);
        if (m_listBuffers.size() == before) {
            delete buffer;
            return;
        }
    }
    // Requested after the lock is released, so a drain that starts at once does not wait for this
    // thread.
    if (m_drain)
        m_drain->Request();
}

void CWBImpl::DrainReceived()
{
    if (m_closed || !m_currentPage) {
        Flush();
        return;
    }
    m_draining = true;
    // Everything queued so far in one take, so that the network thread goes
    // on queueing while these are applied; what it queues meanwhile comes
    // with the next drain.
    std::vector<CDataBuffer*> taken;
    {
        CAutoLock lock(&m_csBuffers);
        taken.reserve(m_listBuffers.size());
        // Popping moves ownership to taken; from here each buffer must end up either in m_spare or
        // deleted.
        while (m_listBuffers.size() != 0) {
            taken.push_back(static_cast<CDataBuffer*>(m_listBuffers.front()));
            m_listBuffers.pop_front();
        }
    }
    // m_closed is tested for each block because applying one may close the board; the remaining
    // buffers still go through the recycling below.
    for (CDataBuffer* b : taken)
        if (!m_closed)
            Dispatch(reinterpret_cast<const std::uint8_t*>(b->GetData()), static_cast<std::size_t>(b->GetLen()));
    {
        // Small buffers go back for the next blocks; a steady stream then
        // costs no allocation per block.
        CAutoLock lock(&m_csBuffers);
        // Both limits matter: the count bounds how many buffers are kept, the capacity stops one
        // large picture block from holding its memory for good.
        for (CDataBuffer* b : taken)
            if (m_spare.size() < kSpareBuffers && b->GetCapacity() <= kSpareCapacity)
                m_spare.push_back(b);
            else
                delete b;
    }
    m_draining = false;
    // However many blocks set the flags, at most one render and one paint follow. exchange clears
    // a flag before the call, so a request raised during it is kept, and rendering goes first so
    // that a paint it asks for is met just below.
    if (std::exchange(m_renderPending, false))
        RenderPage();
    if (std::exchange(m_paintPending, false))
        Paint();
}

// Applies one block at once on the calling thread, ahead of any still queued. Unlike a drain it
// does not require a current page.
void CWBImpl::ApplyBlock(const std::uint8_t* data, std::size_t length)
{
    if (m_closed || !data || length < kWBBlockHeadSize)
        return;
    Dispatch(data, length);
}

// Expects length to be at least kWBBlockHeadSize, which both callers' paths check; a shorter one
// would make the payload size n wrap around.
void CWBImpl::Dispatch(const std::uint8_t* block, std::size_t length)
{
    CWBReader r(block, length);
    const std::uint32_t command = r.U32();
    WB_COMMAND_HEAD head;
    head.id = r.U32();
    head.page = r.U32();
    if (!r.Ok())
        return;
    const std::uint8_t* payload = block + kWBBlockHeadSize;
    const std::size_t n = length - kWBBlockHeadSize;
    // Page numbers from 0x7FFFFFFF up are looked up as -1 instead of being converted to an int.
    // The commands below that need an existing page skip their work when page is null.
    CShapePage* page = PageAt(head.page < 0x7FFFFFFF ? static_cast<int>(head.page) : -1);
    CWBReader in(payload, n);
    switch (command) {
    case kWBObjectAdded:
        // The announcement is answered with a request for the object; the shape itself comes in a
        // later kWBObject block.
        RequestObject(head.id, head.page);
        break;
    case kWBRequestObject:
        if (page)
            if (CShapeObj* s = page->Find(head.id))
                SendObject(*s, head.page);
        break;
    case kWBObject:
        if (head.page == kWBBoardPage)
            LoadBoardBlob(payload, n);
        else
            ReceiveObject(head, payload, n);
        break;
    case kWBDeleteObjects:
        if (page) {
            page->DeleteShapes(payload, n);
            RenderIfCurrent(page);
            PaintChange();
        }
        break;
    case kWBClearPage:
        if (page && page->ClearPage()) {
            RenderIfCurrent(page);
            PaintChange();
        }
        break;
    case kWBObjectRect:
        if (page && n >= 16) {
            page->SetShapeRect(head.id, in.Rect());
            RenderIfCurrent(page);
            PaintChange();
        }
        break;
    case kWBMoveObjects:
        if (page && n >= 8) {
            const int dx = in.I32(), dy = in.I32();
            // Trailing bytes that do not fill an id are cut off. With n = 18, ten bytes follow the
            // two offsets, 10 % 4 = 2 are dropped and two ids are moved.
            CWBReader ids(payload + 8, (n - 8) - (n - 8) % 4);
            while (ids.Left() >= 4)
                page->MoveShape(ids.U32(), dx, dy);
            RenderIfCurrent(page);
            PaintChange();
        }
        break;
    case kWBObjectsColor:
    case kWBObjectsFont:
    case kWBObjectsPenWidth:
    case kWBObjectText:
        if (page) {
            // Edits of other pages are drawn when those pages are shown.
            CPageDC dc(page == m_currentPage ? PageContext() : nullptr);
            if (command == kWBObjectsColor)
                page->ApplyColor(dc, payload, n);
            else if (command == kWBObjectsFont)
                page->ApplyFont(dc, payload, n);
            else if (command == kWBObjectsPenWidth)
                page->ApplyPenWidth(dc, payload, n);
            else
                page->ApplyText(dc, head.id, payload, n);
            // The edit was given the page's own context to draw with, so a paint is enough and no
            // full render is asked for.
            if (page == m_currentPage)
                PaintChange();
        }
        break;
    case kWBPointer: {
        const std::uint8_t op = in.U8();
        // Both numbers are read for either op, so a block that shows or hides the pointer must
        // carry the second one too, although it goes unused.
        const int a = in.I32(), b = in.I32();
        if (!in.Ok())
            break;
        if (op == 1) {
            m_pointerShown = a != 0;
        } else if (op == 2) {
            m_pointerX = a;
            m_pointerY = b;
            m_pointerShown = true;
        } else {
            break;
        }
        PaintChange();
        break;
    }
    case kWBScroll: {
        const int bar = in.I32(), pos = in.I32();
        if (in.Ok() && (bar == 0 || bar == 1)) {
            m_canvas.SetScrollPos(bar, pos);
            PaintChange();
        }
        break;
    }
    case kWBPage:
        ReceivePage(payload, n);
        break;
    case kWBBoardFile:
        LoadBoardBlob(payload, n);
        break;
    case kWBBackgroundPicture: {
        const std::uint32_t raw = in.U32();
        std::vector<std::uint8_t> image;
        // in.Ok() has to be tested first: it proves the four size bytes are there, without which n
        // - 4 would wrap around.
        if (!in.Ok() || !UnpackBytes(payload + 4, n - 4, raw, image)) {
            LogPictureRefused("background", 0);
            break;
        }
        CWBBitmap bmp = DibToBitmap(image.data(), image.size());
        if (!bmp) {
            LogPictureRefused("background", 0);
            break;
        }
        SetBackground(std::move(bmp));
        break;
    }
    case kWBBackgroundColor: {
        const WBColor c = in.U32();
        if (!in.Ok())
            break;
        // Stored before SetBackground runs, so the new colour is already in place when the empty
        // bitmap replaces the picture.
        m_backgroundColor = c;
        SetBackground(CWBBitmap());
        break;
    }
    case kWBLock: {
        const std::uint8_t locked = in.U8();
        if (in.Ok())
            Lock(locked != 0);
        break;
    }
    default:
        // The object store's own commands and numbers unknown to this board.
        break;
    }
}

// Adds one received shape. On an existing page an id already present is ignored, so a block that
// arrives twice adds nothing; for a page not yet there, the pages up to it are made first.
void CWBImpl::ReceiveObject(const WB_COMMAND_HEAD& head, const std::uint8_t* payload, std::size_t n)
{
    CWBReader r(payload, n);
    const auto kind = static_cast<std::int32_t>(r.U32());
    const std::uint32_t length = r.U32();
    // The id is the start of the record, so length counts it and body begins at it. With n = 28, a
    // length of up to 20 fits.
    const std::uint32_t id = r.U32();
    // The record must lie within its block.
    if (!r.Ok() || static_cast<std::uint64_t>(length) > n - 8)
        return;
    const std::uint8_t* body = payload + 8;
    if (CShapePage* page = PageAt(head.page < 0x7FFFFFFF ? static_cast<int>(head.page) : -1)) {
        if (!page->Find(id) && page->CreateFromRecord(kind, body, length, true)) {
            RenderIfCurrent(page);
            PaintChange();
        }
        return;
    }
    if (!AllowPage(head.page))
        return;
    // Fills the gap with blank board pages. With one page and head.page = 3 this makes indexes 1
    // and 2; index 3 is made below, since its tree item depends on the shape.
    while (PageCount() < static_cast<int>(head.page)) {
        m_pages.push_back(std::make_unique<CShapePage>(*this));
        m_tree.AddBoardPageItem(PageCount() - 1);
    }
    m_pages.push_back(std::make_unique<CShapePage>(*this));
    CShapePage* target = m_pages.back().get();
    const int index = PageCount() - 1;
    CShapeObj* s = target->CreateFromRecord(kind, body, length, true);
    if (s && s->kind == kShapeDocPage) {
        const auto& doc = static_cast<CDocImageObj&>(*s);
        // Has to be asked before the item is added, as the document would be found afterwards.
        // Thus just a document's first page switches the view, and the later ones arrive quietly.
        const bool firstOfDocument = m_tree.FindTopItem(doc.docId) < 0;
        m_tree.AddDocumentPageItem(doc.docId, doc.docName, index);
        if (firstOfDocument)
            SetCurrent(target);
    } else {
        m_tree.AddBoardPageItem(index);
    }
    m_canvas.TreeChanged();
    if (target == m_currentPage)
        RefreshAfterPageSwitch();
    ShowPageBar();
}

void CWBImpl::ReceivePage(const std::uint8_t* payload, std::size_t n)
{
    CWBReader in(payload, n);
    const std::uint8_t op = in.U8();
    const std::int32_t i = in.I32();
    // Done before any switch, while the page being typed on is still the current one.
    EndTextEntry();
    if (!in.Ok())
        return;
    // Op 1 grows the board to hold index i and goes there; op 2 goes to a page that must already
    // exist. i counts from zero, while the canvas is given i + 1.
    if (op == 1 && i > 0) {
        if (!GrowTo(static_cast<std::uint32_t>(i), true))
            return;
        SetCurrent(m_pages[i].get());
        m_canvas.TreeChanged();
        ShowPageBar();
        ScrollHome();
        // Pictures follow the page on screen, as at every switch.
        for (auto& p : m_pages)
            p->ShowDocumentPictures(p.get() == m_currentPage);
        RenderPage();
        PaintChange();
    } else if (op == 2 && i >= 0 && i < PageCount()) {
        SetCurrent(m_pages[i].get());
        m_canvas.SetCurrentPage(i + 1);
        RefreshAfterPageSwitch();
    }
}
