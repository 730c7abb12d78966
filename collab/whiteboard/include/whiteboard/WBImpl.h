#pragma once
// The whiteboard engine behind every board window: the pages, the page
// picture, received command blocks applied in order, the attribute and
// selection operations, page switching, board files and the clipboard. It
// reaches its window only through IWBCanvas and sends every shared change
// as a command block (CWBDataTransCenter).
//
// Threads: OnWBData from any thread; everything else on the thread whose
// loop was current at construction (the window's), where the received
// blocks are applied too. Destroyed on that thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/BufferPool.h"
#include "whiteboard/IWBCanvas.h"
#include "whiteboard/PageBitmap.h"
#include "whiteboard/ShapeHost.h"
#include "whiteboard/ShapePage.h"
#include "whiteboard/TreePage.h"
#include "whiteboard/WBDataTransCenter.h"

class CCoalescedPost;
class CDataBuffer;
class CDocFolder;
class CVirtualPrinter;
class IThreadLoop;

struct WBEngineOptions {
    // Pages a board holds at most; page indexes from peers and files beyond
    // are refused.
    int maxPages = 5000;
    // The page folder, as the settings and the converter name it.
    std::wstring pageFolder = L"C:\\kVTemp\\";
};

class KVWB_API CWBImpl : public CWBDataTransCenter, private CBufferPool, private IShapeHost {
public:
    explicit CWBImpl(IWBCanvas& canvas, WBEngineOptions options = {});
    ~CWBImpl() override;

    // False for a size below 1. A first page, current; the page picture of
    // that size; the scroll ranges; page 0 in the tree.
    bool Create(int pageWidth, int pageHeight, CWBBitmap background = {});
    // Pages, pictures and the received-picture folder go; later blocks and
    // a drain still queued do nothing.
    void Close();

    // --- received blocks (any thread) ---
    void OnWBData(const std::uint8_t* data, std::size_t length);
    // Applies every queued block in order, then renders and paints once.
    void DrainReceived();
    // Applies one block at once, for a host already on the engine's thread.
    void ApplyBlock(const std::uint8_t* data, std::size_t length);

    // --- drawing ---
    void RenderPage();
    void Paint() { m_canvas.Paint(); }
    // The window's paint: the visible part of the page picture, the
    // selection frames and the pointer.
    void PaintTo(cairo_t* client);
    void SetPointerBitmap(CWBBitmap bitmap) { m_pointerBitmap = std::move(bitmap); }
    const CWBBitmap& PointerBitmap() const { return m_pointerBitmap; }
    void SetPointerShown(bool shown) { m_pointerShown = shown; }
    void MovePointer(int dx, int dy)
    {
        m_pointerX = WrapAdd(m_pointerX, dx);
        m_pointerY = WrapAdd(m_pointerY, dy);
    }
    // A context on the page picture (null without one); release with
    // cairo_destroy.
    cairo_t* PageContext();

    // --- attributes, selection ---
    void SetColor(WBColor color);
    void SetPenWidth(int width);
    void SetFont(WBColor color, const WBLogFont& font);
    void ClearPage();
    void DeleteSelection();
    void SelectAll();
    void InvertSelection();
    void SelectNextShape();
    void SetBackground(CWBBitmap bitmap);
    void SendBackground(CWBBitmap bitmap);
    void Lock(bool locked);
    void SendLock(bool locked) { SendLockCommand(locked); }
    void MoveShapeLive(std::uint32_t id, int dx, int dy) override;

    // --- pages ---
    // op 1 adds a blank page (n its number to be), op 2 goes to page n.
    void PageCommand(int op, int n);
    void RefreshAfterPageSwitch();
    int PageIndexOf(const CShapePage* page) const;
    CShapePage* PageAt(int index) const;
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CShapePage* CurrentPage() const { return m_currentPage; }
    int CurrentIndex() const { return PageIndexOf(m_currentPage); }
    void DeleteAllPages();
    // All pages go, the received pictures too; one empty page stays.
    void ClearBoard();
    void AddDocumentPageShape(CShapePage& page, int width, int height, std::uint32_t docId, const std::wstring& docName,
                              const std::wstring& localPath);
    // A picture (JPG, JPEG, GIF, BMP, PNG) as a document page of its own;
    // other extensions go to the virtual printer. False when nothing was
    // added.
    bool OpenDocument(const std::wstring& path, const std::wstring& extension, const std::wstring& name);
    // The virtual printer that converts office documents and PDFs for this
    // board (none: they are refused with the failure message). Its finished
    // conversions load their pages here; it outlives the board's use of it.
    void SetVirtualPrinter(CVirtualPrinter* printer);
    CVirtualPrinter* VirtualPrinter() const { return m_printer; }
    // The finished conversion: a first index of 0 or more and a total of 1
    // to 4,999 load the pages; anything else nothing.
    void OnPrintFinished(std::int32_t first, std::int32_t total, const std::wstring& name);
    // The job's page files "temp_NNN.emf" (first + 1 to first + count) move
    // from the page folder into this board's own folder and become pages of
    // one document; files missing, not EMF or links are skipped. The first
    // page added becomes current. Returns the pages added.
    int AddPrintedPages(int first, int count, const std::wstring& name);
    void ZoomDocument(float factor);
    void FitDocumentWidth();
    void FitDocumentPage();
    // The current page to path, or every page to "<path without its
    // extension><k>.bmp".
    void SavePageImages(const std::wstring& path, bool all);

    // --- board files, clipboard ---
    bool SaveBoardFile(const std::wstring& path);
    bool LoadBoardFile(const std::wstring& path, std::size_t offset = 0);
    enum class BoardOpen { Shared, NotABoard, TooLarge };
    // A board file the user opens, loaded and shared: as one block when it
    // fits the sessions' frame cap; else as an empty board (every peer drops
    // its pages) and then each shape announced on its page, as drawing
    // does, so that the store keeps them for late joiners. NotABoard or
    // TooLarge (a file over 256 MiB, a record no block carries) leave the
    // board as it was and send nothing.
    BoardOpen OpenSharedBoardFile(const std::wstring& path);
    // A board file's image (received 3 with page 8193, 15); nothing sent.
    bool LoadBoardBlob(const std::uint8_t* bytes, std::size_t length);
    std::vector<std::uint8_t> SaveBoardBytes();
    void CopyShape();
    // kClipText, kClipBitmap, kClipShape or "".
    std::string GetPasteFormat();
    void PasteShape();
    // A picture as a new shape at the client point, as inserting one does.
    void InsertPicture(CWBBitmap bitmap, WBPoint client);

    // --- state the window shows ---
    IWBCanvas& Canvas() { return m_canvas; }
    const CTreePage& Tree() const { return m_tree; }
    CTreePage& Tree() { return m_tree; }
    const CPageBitmap& PageBitmap() const { return m_pageBitmap; }
    WBColor BackgroundColor() const { return m_backgroundColor; }
    const CWBBitmap& Background() const { return m_background; }
    bool Locked() const { return m_locked; }
    bool PointerShown() const { return m_pointerShown; }
    WBPoint Pointer() const { return {m_pointerX, m_pointerY}; }
    WBColor Color() const { return m_color; }
    int PenWidth() const { return m_penWidth; }
    const WBLogFont& Font() const { return m_font; }
    // Page indexes refused for the page limit.
    std::uint64_t RefusedPages() const { return m_refusedPages; }
    const std::wstring& ReceivedFolder() const;

    void SendData(const std::uint8_t* data, std::size_t length) override { m_canvas.SendWBData(data, length); }

    // IShapeHost, for the pages.
    WBPoint ScrollOffset() const override;
    WBRect DesktopRect() const override { return m_canvas.GetDesktopRect(); }
    CDocFolder* DocFolder() override { return m_folder.get(); }

private:
    friend class CShapePage;
    void Dispatch(const std::uint8_t* block, std::size_t length);
    void ReceiveObject(const WB_COMMAND_HEAD& head, const std::uint8_t* payload, std::size_t n);
    void ReceivePage(const std::uint8_t* payload, std::size_t n);
    // Appends pages (each with a blank node when blankNodes) until index
    // exists; false when index is beyond the limit.
    bool GrowTo(std::uint32_t index, bool blankNodes);
    bool AllowPage(std::uint64_t index);
    void ShowPageBar();
    void SetCurrent(CShapePage* page);
    void ScrollHome();
    void EndTextEntry();
    void RenderIfCurrent(const CShapePage* page);
    void PaintChange();
    void SetScrollRanges();

    IWBCanvas& m_canvas;
    WBEngineOptions m_options;
    std::vector<std::unique_ptr<CShapePage>> m_pages;
    CShapePage* m_currentPage = nullptr;
    CPageBitmap m_pageBitmap;
    WBColor m_backgroundColor = 0xFFFFFF;
    CWBBitmap m_background;
    CWBBitmap m_pointerBitmap;
    WBLogFont m_font;
    WBColor m_color = 0;
    int m_penWidth = 1;
    int m_pointerX = 0;
    int m_pointerY = 0;
    bool m_pointerShown = false;
    bool m_locked = false;
    bool m_closed = false;
    bool m_draining = false;
    bool m_renderPending = false;
    bool m_paintPending = false;
    std::uint64_t m_refusedPages = 0;
    CTreePage m_tree;
    std::unique_ptr<CDocFolder> m_folder;
    CVirtualPrinter* m_printer = nullptr;
    std::uint32_t m_printJobs = 0;
    static constexpr std::size_t kSpareBuffers = 16384;
    static constexpr int kSpareCapacity = 256;
    std::vector<CDataBuffer*> m_spare;        // under m_csBuffers
    std::unique_ptr<CCoalescedPost> m_drain;  // last: goes first, dropping a queued drain
};
