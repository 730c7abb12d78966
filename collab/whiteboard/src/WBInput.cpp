/*
 * Turns mouse, wheel, keyboard and menu input into actions on the board. LButtonDown chooses a
 * kind of drag from the point and the tool, MouseMove advances it, and EndDrag applies the result
 * to the page and clears the drag state. Text takes another path: a text box of the host is
 * opened, and CommitText reads it back and adds a shape or changes the one in m_editedText. Mouse
 * points arrive in client coordinates and must be converted wherever they meet page coordinates.
 */
#include "whiteboard/WBInput.h"

#include <cairo.h>

#include <algorithm>
#include <cwctype>

#include "PageDC.h"
#include "ShapeObj.h"
#include "whiteboard/WBImpl.h"

namespace {

const wchar_t kUnsupported[] = L"不支持此格式的文件";

std::wstring Upper(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

std::wstring FileNameOf(const std::wstring& path)
{
    // Both separators count. A path without one is returned whole, and a path ending in one gives
    // an empty name.
    const auto slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

int CursorOf(int tool)
{
    switch (tool) {
    case kToolPen:
    case kToolMarker:
        return kCursorPen;
    case kToolText:
        return kCursorText;
    case kToolSelect:
        return kCursorSelect;
    case kToolEraser:
        return kCursorEraser;
    default:
        return kCursorFigure;
    }
}

bool IsFigure(int tool)
{
    // Relies on the figure tools having consecutive values from kToolRect to kToolFilledEllipse.
    return tool >= kToolRect && tool <= kToolFilledEllipse;
}

}  // namespace

CWBInput::CWBInput(CWBImpl& board, IWBInputHost& host) : m_board(board), m_host(host) {}

void CWBInput::SetTool(int tool)
{
    m_tool = tool;
    m_toolCursor = CursorOf(tool);
    m_host.SetToolCursor(m_toolCursor);
    if (tool != kToolText) {
        // The commit comes before the hiding, because CommitText ignores a box that is no longer
        // visible.
        CommitText();
        m_host.HideTextBox();
    }
}

bool CWBInput::OnPointer(WBPoint client) const
{
    const CWBBitmap& pic = m_board.PointerBitmap();
    if (!m_board.PointerShown() || !pic)
        return false;
    // This is a copy in page coordinates, converted so that it can be compared with the mouse
    // point.
    WBPoint at = m_board.Pointer();
    PageToClient(&m_board.Canvas(), at);
    return WBRect{at.x, at.y, at.x + pic.Width(), at.y + pic.Height()}.Contains(client);
}

WBPoint CWBInput::Squared(WBPoint end, bool leftCtrl) const
{
    // The height is taken from the signed width, so the mouse's own y is ignored: a drag from
    // (10,10) to (50,90) ends at (50,50), and one to (0,90) ends at (0,0).
    if (leftCtrl && IsFigure(m_tool))
        end.y = m_dragStart.y + (end.x - m_dragStart.x);
    return end;
}

void CWBInput::LButtonDown(const WBMouse& m)
{
    CShapePage* page = m_board.CurrentPage();
    if (!page || m_board.Locked())
        return;
    const WBPoint p = m.client;
    // EndDrag and RButtonUp undo this. A press with the text tool starts no tool drag, so it does
    // not confine the mouse.
    if (m_tool != kToolText)
        m_host.ConfineMouse(true);
    // Tested before the tools, so the pointer picture can be dragged whichever tool is chosen.
    if (OnPointer(p)) {
        m_drag = Drag::Pointer;
        m_dragStart = p;
        return;
    }
    if (m_tool == kToolSelect) {
        // The order sets the priority: a tracker of the selection first, then a shape under the
        // mouse, and a rubber band if neither takes the press.
        if (page->BeginTrack(p)) {
            m_drag = Drag::Track;
            return;
        }
        if (page->ClickAt(p.x, p.y, true, m.leftCtrl)) {
            m_board.Paint();
            return;
        }
        m_drag = Drag::Band;
        m_bandSelect = true;
        m_band.BeginRubberBand(p);
        return;
    }
    if (m_tool == kToolEraser) {
        if (page->ClickAt(p.x, p.y, false, m.leftCtrl)) {
            // Erasing changes what the page bitmap shows, so it is rendered again; the selection
            // above needs a paint alone, as trackers are drawn over the bitmap.
            m_board.RenderPage();
            m_board.Paint();
            return;
        }
        m_drag = Drag::Band;
        m_bandSelect = false;
        m_band.BeginRubberBand(p);
        return;
    }
    if (m_tool >= kToolPen && m_tool <= kToolFilledEllipse) {
        // A second press during a drawing leaves the points gathered so far untouched.
        if (m_dragging)
            return;
        m_dragStart = m_dragEnd = p;
        m_dragging = true;
        m_drag = Drag::Draw;
        m_strokePoints.clear();
        m_strokePoints.push_back(p);
        return;
    }
    if (m_tool == kToolText) {
        // A press inside the open box belongs to the box and must not commit it.
        const WBTextBox box = m_host.TextBox();
        if (box.visible && box.client.Normalized().Contains(p))
            return;
        // Committed before the lookup, so that FindTextAt searches a page that already holds the
        // text just typed.
        CommitText();
        if (CShapeObj* t = page->FindTextAt(p)) {
            StartEditText(t->id);
            return;
        }
        // Zero tells CommitText to add a new text rather than change an existing one.
        m_editedText = 0;
        m_host.ShowTextBox({p.x, p.y, p.x + 100, p.y + 20}, L"", false);
    }
}

void CWBInput::MouseMove(const WBMouse& m)
{
    if (!m.leftButton) {
        // A release the window never saw ends the drag here.
        if (m_drag != Drag::None || m_dragging)
            LButtonUp(m);
        return;
    }
    const WBPoint p = m.client;
    switch (m_drag) {
    case Drag::Pointer:
        // MovePointer gets the step since the last event, which is why m_dragStart moves along: a
        // press at x 100 followed by moves to 110 and 125 gives steps of 10 and 15.
        m_board.MovePointer(p.x - m_dragStart.x, p.y - m_dragStart.y);
        m_dragStart = p;
        m_board.Paint();
        m_board.SendPointer(2, m_board.Pointer().x, m_board.Pointer().y);
        return;
    case Drag::Track:
        if (CShapePage* page = m_board.CurrentPage())
            page->TrackStep(p);
        m_board.Paint();
        return;
    case Drag::Band:
        m_band.Drag(p);
        m_board.Paint();
        return;
    case Drag::Draw:
        if (!m_dragging)
            return;
        m_dragEnd = Squared(p, m.leftCtrl);
        // Pen and marker keep each point they pass; the figures need just the start and the latest
        // end.
        if (m_tool == kToolPen || m_tool == kToolMarker)
            m_strokePoints.push_back(p);
        ComposePreview();
        if (m_preview)
            m_host.ShowPreview(m_preview);
        return;
    case Drag::None:
        return;
    }
}

// Starts from a fresh copy of the page bitmap at each move, so the figure of the previous move
// leaves no trace. Nothing reaches the page itself until EndDrag. The outline is 1 wide here
// whatever the pen width is.
void CWBInput::ComposePreview()
{
    int w = 0, h = 0;
    m_board.Canvas().GetClientSize(w, h);
    if (w < 1 || h < 1)
        return;
    // The bitmap is reused between moves and made anew when the client size has changed.
    if (!m_preview || m_preview.Width() != w || m_preview.Height() != h)
        m_preview = CWBBitmap(w, h);
    if (!m_preview)
        return;
    cairo_t* cr = cairo_create(m_preview.Surface());
    const WBPoint off = m_board.ScrollOffset();
    m_board.PageBitmap().BlitTo(cr, 0, 0, off.x, off.y, w, h);
    SetSourceColor(cr, m_board.Color());
    cairo_set_line_width(cr, 1);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (m_tool == kToolPen || m_tool == kToolMarker) {
        for (std::size_t i = 0; i < m_strokePoints.size(); ++i) {
            // Half a pixel moves the line to the middle of the pixels, so a line of width 1 covers
            // one row or column.
            const double x = m_strokePoints[i].x + 0.5, y = m_strokePoints[i].y + 0.5;
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
    } else if (m_tool == kToolLine) {
        cairo_move_to(cr, m_dragStart.x + 0.5, m_dragStart.y + 0.5);
        cairo_line_to(cr, m_dragEnd.x + 0.5, m_dragEnd.y + 0.5);
        cairo_stroke(cr);
    } else {
        // A drag may go up or to the left, which would leave the rectangle with negative sides.
        const WBRect r = WBRect{m_dragStart.x, m_dragStart.y, m_dragEnd.x, m_dragEnd.y}.Normalized();
        const bool filled = m_tool == kToolFilledRect || m_tool == kToolFilledEllipse;
        const bool ellipse = m_tool == kToolEllipse || m_tool == kToolFilledEllipse;
        // A flat ellipse is skipped: scaling by 0 would put the cairo context into an error state.
        if (ellipse && r.Width() > 0 && r.Height() > 0) {
            cairo_save(cr);
            cairo_translate(cr, r.left + r.Width() / 2.0, r.top + r.Height() / 2.0);
            // A unit circle is stretched to the rectangle. The scale is restored before the
            // stroke, or the line width would be stretched with it.
            cairo_scale(cr, r.Width() / 2.0, r.Height() / 2.0);
            cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
            cairo_restore(cr);
        } else if (!ellipse) {
            cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width(), r.Height());
        }
        filled ? cairo_fill(cr) : cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Finishes the drawing in the surface before its pixels are used elsewhere.
    cairo_surface_flush(m_preview.Surface());
}

void CWBInput::EndDrag(WBPoint p, bool leftCtrl)
{
    CShapePage* page = m_board.CurrentPage();
    // The kind is copied and cleared first, and the rest works from the copy. A drawing is
    // recognised by m_dragging instead, which stays set until the end of the method.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Track) {
        if (page)
            page->EndTrack(p);
        m_board.RenderPage();
        m_board.Paint();
    } else if (drag == Drag::Band) {
        WBRect band;
        m_band.Release(p, band);
        // A band without area, such as 40 by 0, counts as a click on empty space: it clears the
        // selection when selecting and erases nothing when erasing.
        const bool hasBand = band.Width() != 0 && band.Height() != 0;
        if (page) {
            if (m_bandSelect) {
                if (hasBand)
                    page->SelectOrEraseInRect(band, true, leftCtrl);
                else
                    page->DeselectAll();
                m_board.Paint();
            } else {
                if (hasBand)
                    page->SelectOrEraseInRect(band, false, leftCtrl);
                m_board.RenderPage();
                m_board.Paint();
            }
        }
    }
    if (m_dragging && page) {
        // The end is squared again from the release point, so the modifier held at release decides
        // the final shape.
        m_dragEnd = Squared(p, leftCtrl);
        // A click with a drawing tool makes no shape.
        if (!(m_dragEnd == m_dragStart)) {
            // A stroke takes the points collected by LButtonDown and MouseMove, a figure its two
            // corners.
            CPageDC dc(m_board.PageContext());
            if (m_tool == kToolPen || m_tool == kToolMarker)
                page->AddStroke(dc, m_tool, m_strokePoints, m_board.PenWidth(), m_board.Color());
            else
                page->AddFigure(dc, m_tool, m_dragStart, m_dragEnd, m_board.PenWidth(), m_board.Color());
        }
        m_board.Paint();
    }
    m_host.ConfineMouse(false);
    // Cleared on all paths, even without a current page, so that the next press can begin a new
    // drawing.
    m_dragging = false;
    m_strokePoints.clear();
}

void CWBInput::LButtonUp(const WBMouse& m)
{
    EndDrag(m.client, m.leftCtrl);
}

bool CWBInput::RubberBand(WBRect& band) const
{
    if (m_drag != Drag::Band)
        return false;
    // The stored rectangle follows the mouse and may be inverted, so callers get it normalized.
    band = m_band.m_rect.Normalized();
    return true;
}

int CWBInput::TrackerHitAt(WBPoint client) const
{
    CShapePage* page = m_board.CurrentPage();
    int hit = -1;
    // Handles are reported for the select tool alone and not during a drawing; -1 stands for no
    // handle.
    if (!page || m_dragging || m_tool != kToolSelect || !page->HitTracker(client, hit))
        return -1;
    return hit;
}

// --- text ---

void CWBInput::StartEditText(std::uint32_t textId)
{
    CShapePage* page = m_board.CurrentPage();
    CShapeObj* s = page ? page->Find(textId) : nullptr;
    if (!s || s->kind != kShapeText)
        return;
    m_editedText = textId;
    WBRect r = s->rect;
    // The shape's rectangle is in page coordinates, the text box in client coordinates; CommitText
    // converts back the other way.
    RectPageToClient(&m_board.Canvas(), r);
    m_host.ShowTextBox(r, static_cast<CTextObj*>(s)->text, true);
}

void CWBInput::CommitText()
{
    const WBTextBox box = m_host.TextBox();
    if (!box.visible)
        return;
    // Cleared ahead of the early returns, so that an emptied box also ends the edit. In that case
    // the old shape keeps its text.
    const std::uint32_t edited = std::exchange(m_editedText, 0);
    CShapePage* page = m_board.CurrentPage();
    if (box.text.empty() || !page)
        return;
    WBRect r = box.client;
    RectClientToPage(&m_board.Canvas(), r);
    r = r.Normalized();
    const auto index = static_cast<std::uint32_t>(m_board.CurrentIndex());
    if (edited) {
        // The shape is looked up again by its id, since it may have left the page while the box
        // was open.
        if (CShapeObj* s = page->Find(edited); s && s->kind == kShapeText) {
            auto* t = static_cast<CTextObj*>(s);
            // Both comparisons must come before the assignments below, which make the values
            // equal.
            const bool fontChanged = !(t->font == m_board.Font());
            const bool colorChanged = t->color != m_board.Color();
            // Measured anew for a new font (with the old text), as the
            // members measure it, and anew for the text when it is sent.
            t->rect = r;
            t->font = m_board.Font();
            if (fontChanged)
                t->Measure();
            t->text = box.text;
            t->color = m_board.Color();
            page->DeselectAll();
            page->MakeCurrent(t->id);
            // Command 11 carries the text alone: the members learn a new
            // font or colour of the shape from 9 and 8 first.
            const std::vector<std::uint8_t> ids = CWBDataTransCenter::PackIds({t->id});
            if (fontChanged)
                m_board.SendObjectsFont(index, ids.data(), ids.size(), t->font);
            if (colorChanged)
                m_board.SendObjectsColor(index, ids.data(), ids.size(), t->color);
            m_board.SendObjectText(index, *t);
        }
        m_board.RenderPage();
    } else {
        CPageDC dc(m_board.PageContext());
        page->AddText(dc, r, box.text, m_board.Font(), m_board.Color());
    }
    m_board.Paint();
}

void CWBInput::PasteText(const std::wstring& text)
{
    // Without this the pasted text would replace a text still being edited. The text then travels
    // through the box, because CommitText takes it from there along with its place at the top left
    // of the view.
    m_editedText = 0;
    m_host.ShowTextBox({0, 0, 100, 20}, text, true);
    CommitText();
    m_host.HideTextBox();
}

// --- pointer, scrolling ---

void CWBInput::ShowPointer(bool show)
{
    m_board.SetPointerShown(show);
    m_board.Paint();
    m_board.SendPointer(1, show ? 1 : 0, 0);
}

int CWBInput::ScrollMax(int bar) const
{
    int w = 0, h = 0;
    m_board.Canvas().GetClientSize(w, h);
    const int page = bar == 0 ? m_board.PageBitmap().Width() : m_board.PageBitmap().Height();
    // The same limit as the board's scroll range: a page 1000 wide in a client 600 wide gives 400,
    // and a page that fits gives 0.
    return std::max(0, page - (bar == 0 ? w : h));
}

void CWBInput::ScrollTo(int bar, int position)
{
    if (!m_board.CurrentPage())
        return;
    // Reduces the argument to 0 for horizontal or 1 for vertical before it is used to pick a bar.
    bar &= 1;
    IWBCanvas& canvas = m_board.Canvas();
    const int old = canvas.GetScrollPos(bar);
    // Callers may pass positions out of range, as Wheel does near the ends; they are brought back
    // here.
    const int now = std::clamp(position, 0, ScrollMax(bar));
    canvas.SetScrollPos(bar, now);
    if (canvas.CanDraw())
        m_board.SendScroll(bar, now);
    // The text box stays over the page point it was typed at.
    if (now != old)
        bar == 0 ? m_host.MoveTextBox(old - now, 0) : m_host.MoveTextBox(0, old - now);
    m_board.Paint();
}

void CWBInput::ScrollRequest(int bar, int code, int thumb)
{
    const int pos = m_board.Canvas().GetScrollPos(bar & 1);
    switch (code) {
    case 0:
        return ScrollTo(bar, pos - 1);
    case 1:
        return ScrollTo(bar, pos + 1);
    case 2:
        return ScrollTo(bar, pos - kScrollStep);
    case 3:
        return ScrollTo(bar, pos + kScrollStep);
    case 4:
    case 5:
        return ScrollTo(bar, thumb);
    default:
        return;
    }
}

void CWBInput::Wheel(bool towardsUser)
{
    const int pos = m_board.Canvas().GetScrollPos(1);
    ScrollTo(1, towardsUser ? pos + kScrollStep : pos - kScrollStep);
}

// --- keyboard, menu ---

bool CWBInput::KeyDown(int key, bool leftCtrl, bool leftShift)
{
    if (!m_board.CurrentPage())
        return false;
    switch (key) {
    case kKeyTab:
        m_board.SelectNextShape();
        return true;
    case kKeySpace:
        // Space scrolls down and shift with space scrolls up, by the same step as the wheel.
        Wheel(!leftShift);
        return true;
    case kKeyDelete:
        m_board.DeleteSelection();
        return true;
    default:
        break;
    }
    // Plain letters are reported as not handled; the shortcuts below need the control key.
    if (!leftCtrl)
        return false;
    switch (key) {
    case 'A':
        m_board.SelectAll();
        return true;
    case 'C':
        m_board.CopyShape();
        return true;
    case 'F':
        // Placed at the top left of the visible part, as a key press has no mouse point.
        InsertPictureFile(0, 0);
        return true;
    case 'I':
        m_board.InvertSelection();
        return true;
    case 'O':
        OpenBoardFile();
        return true;
    case 'S':
        SaveBoardAs();
        return true;
    case 'V':
        m_board.PasteShape();
        return true;
    default:
        return false;
    }
}

std::vector<WBMenuItem> CWBInput::ContextMenu()
{
    CShapePage* page = m_board.CurrentPage();
    const bool empty = !page || page->Count() == 0;
    const int selected = page ? page->CountSelected() : 0;
    std::vector<WBMenuItem> items = {
        {kMenuOpen, L"打开(&O)..."},
        {kMenuSaveAs, L"另存为(&S)..."},
        {},
        {kMenuSavePage, L"保存当前页的图像(&A)"},
        {kMenuSaveAllPages, L"保存所有页的图像(&B)"},
        {},
        {kMenuInsertPicture, L"插入图片(&P)..."},
        {kMenuShareDocument, L"文档共享(&P)..."},
        {},
        {kMenuCopy, L"复制(&C)"},
        {kMenuPaste, L"粘贴(&V)"},
        {kMenuDelete, L"删除(&D)"},
        {kMenuDeleteAll, L"全部删除(&E)"},
        {},
        {kMenuSelectNext, L"选择下一个(&N)"},
        {},
        {kMenuSelectAll, L"全选(&A)"},
        {kMenuInvert, L"反向选择(&K)"},
        {kMenuToolBar, L"显示工具栏(&T)"},
    };
    // These states are worked out when the menu is built, so a new menu is needed for each
    // opening.
    const bool noPaste = m_board.GetPasteFormat().empty();
    const bool canDraw = m_board.Canvas().CanDraw();
    for (WBMenuItem& it : items) {
        switch (it.id) {
        case kMenuSelectAll:
        case kMenuInvert:
        case kMenuDeleteAll:
        case kMenuSelectNext:
        case kMenuSavePage:
        case kMenuSaveAllPages:
        case kMenuSaveAs:
            it.enabled = !empty;
            break;
        case kMenuDelete:
            it.enabled = selected > 0;
            break;
        case kMenuCopy:
            // Copying takes exactly one shape, while deleting accepts one or more.
            it.enabled = selected == 1;
            break;
        case kMenuPaste:
            it.enabled = !noPaste;
            break;
        case kMenuShareDocument:
            it.enabled = canDraw;
            break;
        case kMenuToolBar:
            it.checked = m_host.IsToolBarShown();
            break;
        default:
            break;
        }
    }
    return items;
}

void CWBInput::RButtonUp(const WBMouse& m)
{
    if (!m_board.CurrentPage())
        return;
    m_host.ConfineMouse(false);
    // A right click abandons the running drag: the points are dropped and no shape is made. This
    // happens before the menu, so a later move finds no drag to continue.
    m_drag = Drag::None;
    m_dragging = false;
    m_strokePoints.clear();
    const int chosen = m_host.TrackMenu(ContextMenu(), m.client);
    // Zero means that nothing was chosen. The click point is passed on because an inserted picture
    // is placed there.
    if (chosen)
        OnMenuCommand(chosen, m.client);
}

void CWBInput::OnMenuCommand(int id, WBPoint client)
{
    switch (id) {
    case kMenuOpen:
        return OpenBoardFile();
    case kMenuSaveAs:
        return SaveBoardAs();
    case kMenuSavePage:
        return SaveImages(false);
    case kMenuSaveAllPages:
        return SaveImages(true);
    case kMenuInsertPicture:
        return InsertPictureFile(client.x, client.y);
    case kMenuShareDocument:
        return ShareDocument();
    case kMenuCopy:
        return m_board.CopyShape();
    case kMenuPaste:
        return m_board.PasteShape();
    case kMenuDelete:
        return m_board.DeleteSelection();
    case kMenuDeleteAll:
        return m_board.ClearPage();
    case kMenuSelectNext:
        return m_board.SelectNextShape();
    case kMenuSelectAll:
        return m_board.SelectAll();
    case kMenuInvert:
        return m_board.InvertSelection();
    case kMenuToolBar:
        return m_host.ToggleToolBar();
    default:
        return;
    }
}

// --- files, pictures ---

void CWBInput::SaveImages(bool all)
{
    std::wstring path;
    if (m_host.AskPath(all ? WBPathDialog::SaveAllImages : WBPathDialog::SavePageImage, path))
        m_board.SavePageImages(path, all);
}

void CWBInput::OpenBoardFile()
{
    std::wstring path;
    if (!m_host.AskPath(WBPathDialog::OpenBoard, path))
        return;
    // The file name is cut out first, so a dot in a folder's name is not taken for an extension,
    // and upper case makes "wtb" and "WTB" equal.
    if (Upper(GetFileExtension(FileNameOf(path))) != L"WTB") {
        m_host.ShowMessage(L"文件格式错误，请重新选择", L"系统提示");
        return;
    }
    m_host.SetBusy(true);
    const CWBImpl::BoardOpen result = m_board.OpenSharedBoardFile(path);
    // The busy state ends before a message is shown.
    m_host.SetBusy(false);
    if (result == CWBImpl::BoardOpen::NotABoard)
        m_host.ShowMessage(L"文件格式错误，请重新选择", L"系统提示");
    else if (result == CWBImpl::BoardOpen::TooLarge)
        m_host.ShowMessage(kBoardTooLarge, L"系统提示");
}

void CWBInput::SaveBoardAs()
{
    std::wstring path;
    if (!m_host.AskPath(WBPathDialog::SaveBoard, path))
        return;
    m_host.SetBusy(true);
    const bool saved = m_board.SaveBoardFile(path);
    m_host.SetBusy(false);
    if (!saved)
        m_host.ShowMessage(L"白板文件保存失败：" + path, L"系统提示");
}

void CWBInput::ShareDocument()
{
    std::wstring path;
    if (!m_host.AskPath(WBPathDialog::ShareDocument, path))
        return;
    const std::wstring name = FileNameOf(path);
    m_board.OpenDocument(path, GetFileExtension(name), name);
}

void CWBInput::InsertPictureFile(int x, int y)
{
    std::wstring path;
    if (!m_host.AskPath(WBPathDialog::InsertPicture, path))
        return;
    const std::wstring ext = Upper(GetFileExtension(FileNameOf(path)));
    if (ext != L"JPG" && ext != L"JPEG" && ext != L"GIF" && ext != L"BMP") {
        m_host.ShowMessage(kUnsupported, L"");
        return;
    }
    int w = 0, h = 0;
    GetPictureSize(path, w, h);
    // The size is checked before the picture is loaded, so that one with too long a side is not
    // decoded at all.
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        m_host.ShowMessage(kUnsupported, L"");
        return;
    }
    CWBBitmap picture = LoadPictureFile(path);
    if (!picture)
        return;
    m_board.InsertPicture(std::move(picture), {x, y});
    m_board.Paint();
}

void CWBInput::StartCapture()
{
    m_host.StartCapture();
}

void CWBInput::OnCaptureDone(bool cancelled, CWBBitmap captured)
{
    // The capture view is taken down in either case, even when there is no picture to insert.
    m_host.HideCapture();
    if (cancelled || !captured)
        return;
    m_board.InsertPicture(std::move(captured), {0, 0});
    m_board.Paint();
}
