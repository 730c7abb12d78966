/*
 * Keeps the pages of one board and draws the current page in two stages. RenderPage composes
 * background and shapes into the off-screen page bitmap, and PaintTo later copies the scrolled
 * part of that bitmap to the client and puts trackers and pointer over it. A change to shapes or
 * background therefore needs a render before a paint, while a change of selection needs just the
 * paint. During a drain of received data both stages are noted as pending instead. Create has to
 * succeed before there is a bitmap to draw on.
 */
#include "whiteboard/WBImpl.h"

#include <cairo.h>

#include <algorithm>

#include "DocFolder.h"
#include "PageDC.h"
#include "base/DataBuffer.h"
#include "ShapeObj.h"
#include "base/ThreadLoop.h"
#include "paths/WinPath.h"
#include "whiteboard/VirtualPrinter.h"

// The folder path is read from m_options because the parameter has already been moved from, so
// m_options must stay declared ahead of m_folder.
CWBImpl::CWBImpl(IWBCanvas& canvas, WBEngineOptions options)
    : m_canvas(canvas),
      m_options(std::move(options)),
      m_folder(std::make_unique<CDocFolder>(kvpath::MapWindowsPath(m_options.pageFolder)))
{
    // On a thread without a loop m_drain stays null.
    if (IThreadLoop* loop = GetCurrentThreadLoop())
        m_drain = std::make_unique<CCoalescedPost>(*loop, [this] { DrainReceived(); });
}

CWBImpl::~CWBImpl()
{
    // The callback behind m_drain captures this, so it goes before the state it works on is torn
    // down.
    m_drain.reset();
    Close();
    // The printer holds handlers that capture this; passing null makes it drop them.
    SetVirtualPrinter(nullptr);
    for (CDataBuffer* b : m_spare)
        delete b;
}

const std::wstring& CWBImpl::ReceivedFolder() const
{
    return m_folder->Path();
}

bool CWBImpl::Create(int pageWidth, int pageHeight, CWBBitmap background)
{
    if (pageWidth < 1 || pageHeight < 1)
        return false;
    // OnPrintFinished refuses results while this flag is set, so a board created again after Close
    // must clear it.
    m_closed = false;
    m_pages.clear();
    m_pages.push_back(std::make_unique<CShapePage>(*this));
    m_currentPage = m_pages.front().get();
    m_background = std::move(background);
    if (!m_pageBitmap.Create(pageWidth, pageHeight))
        return false;
    RenderPage();
    SetScrollRanges();
    m_pointerX = m_pointerY = 0;
    m_tree.Clear();
    m_tree.AddBoardPageItem(0);
    m_canvas.TreeChanged();
    ShowPageBar();
    return true;
}

void CWBImpl::Close()
{
    // The printer's own close first: a job still followed ends.
    if (m_printer)
        m_printer->Close();
    m_closed = true;
    Flush();
    DeleteAllPages();
    m_pageBitmap.Release();
    m_background = CWBBitmap();
    m_pointerBitmap = CWBBitmap();
    m_tree.Clear();
    if (m_folder)
        m_folder->Empty();
}

WBPoint CWBImpl::ScrollOffset() const
{
    return {m_canvas.GetScrollPos(0), m_canvas.GetScrollPos(1)};
}

void CWBImpl::SetScrollRanges()
{
    int w = 0, h = 0;
    m_canvas.GetClientSize(w, h);
    // A bitmap 1000 wide in a client 600 wide scrolls by up to 400; one that fits gets a range of
    // 0.
    m_canvas.SetScrollRanges(std::max(0, m_pageBitmap.Width() - w), std::max(0, m_pageBitmap.Height() - h));
}

cairo_t* CWBImpl::PageContext()
{
    if (!m_pageBitmap.GetBitmap())
        return nullptr;
    // Each call makes a new context that the caller has to release.
    return cairo_create(m_pageBitmap.GetBitmap().Surface());
}

void CWBImpl::RenderPage()
{
    if (m_draining) {
        // A drain renders once, after its last block.
        m_renderPending = true;
        return;
    }
    if (!m_pageBitmap.GetBitmap())
        return;
    // The order matters: colour, then background picture, then shapes, each covering the one
    // before.
    m_pageBitmap.Fill(0, 0, 0, 0, m_backgroundColor);
    if (m_background)
        m_pageBitmap.Paste(m_background, false, 0, 0);
    if (m_currentPage) {
        CPageDC dc(PageContext());
        m_currentPage->DrawAll(dc);
    }
}

void CWBImpl::PaintChange()
{
    if (m_draining)
        m_paintPending = true;
    else
        Paint();
}

void CWBImpl::RenderIfCurrent(const CShapePage* page)
{
    // The bitmap holds the current page alone, so a change on another page needs no redraw.
    if (page && page == m_currentPage)
        RenderPage();
}

void CWBImpl::PaintTo(cairo_t* client)
{
    if (!client || !m_currentPage || !m_pageBitmap.GetBitmap())
        return;
    int w = 0, h = 0;
    m_canvas.GetClientSize(w, h);
    const WBPoint off = ScrollOffset();
    m_pageBitmap.BlitTo(client, 0, 0, off.x, off.y, w, h);
    m_currentPage->DrawTrackers(client);
    // The pointer is kept in page coordinates: at x 300 with a scroll of 120 it is drawn at 180.
    if (m_pointerShown && m_pointerBitmap)
        m_pageBitmap.DrawTransparent(client, m_pointerBitmap, WrapSub(m_pointerX, off.x), WrapSub(m_pointerY, off.y));
}

void CWBImpl::SetColor(WBColor color)
{
    m_color = color;
    if (m_currentPage) {
        CPageDC dc(PageContext());
        m_currentPage->SetColorOfSelected(dc, color);
    }
    Paint();
}

void CWBImpl::SetPenWidth(int width)
{
    m_penWidth = width;
    if (m_currentPage) {
        CPageDC dc(PageContext());
        m_currentPage->SetPenWidthOfSelected(dc, width);
    }
    Paint();
}

void CWBImpl::SetFont(WBColor color, const WBLogFont& font)
{
    m_color = color;
    m_font = font;
    if (m_currentPage) {
        CPageDC dc(PageContext());
        m_currentPage->SetFontOfSelected(dc, font);
    }
    Paint();
}

void CWBImpl::ClearPage()
{
    if (!m_currentPage)
        return;
    if (m_currentPage->ClearPage()) {
        RenderPage();
        Paint();
    }
    SendClearPage(static_cast<std::uint32_t>(CurrentIndex()));
}

void CWBImpl::DeleteSelection()
{
    if (!m_currentPage)
        return;
    m_currentPage->DeleteSelected();
    RenderPage();
    Paint();
}

void CWBImpl::SelectAll()
{
    if (m_currentPage)
        m_currentPage->SelectAll();
    Paint();
}

void CWBImpl::InvertSelection()
{
    if (m_currentPage)
        m_currentPage->InvertSelection();
    Paint();
}

void CWBImpl::SelectNextShape()
{
    if (m_currentPage)
        m_currentPage->SelectNext();
    Paint();
}

void CWBImpl::SetBackground(CWBBitmap bitmap)
{
    m_background = std::move(bitmap);
    RenderPage();
    PaintChange();
}

void CWBImpl::SendBackground(CWBBitmap bitmap)
{
    SetBackground(std::move(bitmap));
    // The parameter was moved into m_background by SetBackground, so the picture to send is read
    // from the member; null means colour alone.
    SendBackgroundPicture(m_background ? &m_background : nullptr, m_backgroundColor);
}

void CWBImpl::Lock(bool locked)
{
    m_locked = locked;
    m_canvas.SetLocked(locked);
}

void CWBImpl::MoveShapeLive(std::uint32_t id, int dx, int dy)
{
    if (!m_currentPage)
        return;
    m_currentPage->MoveShape(id, dx, dy);
    RenderPage();
    Paint();
}

void CWBImpl::InsertPicture(CWBBitmap bitmap, WBPoint client)
{
    if (!m_currentPage || !bitmap)
        return;
    const WBPoint off = ScrollOffset();
    // Client point plus scroll gives the page position: x 10, scroll 50 and width 200 give 60 to
    // 260. The size must be read before the bitmap is moved away below.
    const WBRect r{client.x + off.x, client.y + off.y, client.x + off.x + bitmap.Width(),
                   client.y + off.y + bitmap.Height()};
    CPageDC dc(PageContext());
    m_currentPage->AddPicture(dc, r, std::move(bitmap));
}
