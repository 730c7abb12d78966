#pragma once
// Documents through the virtual printer: the board hands an office or PDF
// file to the printing program Dispcheck, which prints it on the queue
// "qov virtual printer"; the queue's converter writes one page file per page
// and reports in the progress block, which this class polls every 40 ms.
// When all pages are written it posts the job's first index, page total and
// document name to the board (the finished-conversion call), which moves the
// page files into its own folder before the block goes idle.
//
// The block is the user's, shared by every client: a job that is timed out,
// cancelled or refused puts it back to idle and removes the page files no
// board took, and a block that another job left behind is taken over once it
// has shown no life for a while.
//
// What it reaches is passed in: the block, the queue, the program starter,
// the progress dialog (behind IPrintStateView) and the loop whose timers
// and posted calls drive it; tests pass fakes and drive a test clock.
//
// Threads: every call, timer and handler on the loop's thread (the board's).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ThreadLoop.h"
#include "printblock/PrintQueue.h"
#include "printblock/ProgressBlock.h"
#include "whiteboard/WBTypes.h"

// The progress dialog (961): its text (963) and bar (962). Enter, Escape
// and closing only hide it; the job is followed on.
class IPrintStateView {
public:
    virtual ~IPrintStateView() = default;
    // Centred on the board, the bar at 0.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetText(const std::wstring& text) = 0;
    // The bar's range 0..total and its position.
    virtual void SetProgress(int current, int total) = 0;
};

class IProgramStarter {
public:
    virtual ~IProgramStarter() = default;
    // Starts the program hidden with its arguments, one argument each; false
    // when it cannot be started.
    virtual bool Start(const std::wstring& program, const std::vector<std::wstring>& args) = 0;
};

// The system's: a program that is not there, or not executable, is
// reported at once, not later as a missing exit.
class KVWB_API CProgramStarter : public IProgramStarter {
public:
    bool Start(const std::wstring& program, const std::vector<std::wstring>& args) override;
};

struct VirtualPrinterOptions {
    // Where "Dispcheck" lives, ending in '/'.
    std::wstring programFolder;
    // A job whose block stays unchanged this long has failed: counted from
    // the last change, the printing program's heartbeat included.
    std::uint32_t stallLimitMs = 120000;
    // The converter's page folder (a path of this system), where page files
    // that no board took are removed; "" leaves it alone.
    std::wstring pageFolder;
};

class KVWB_API CVirtualPrinter {
public:
    CVirtualPrinter(IThreadLoop& loop, kvprint::IProgressBlock& block, kvprint::IPrintQueue& queue,
                    IProgramStarter& starter, IPrintStateView& view, VirtualPrinterOptions options = {});
    ~CVirtualPrinter();
    CVirtualPrinter(const CVirtualPrinter&) = delete;
    CVirtualPrinter& operator=(const CVirtualPrinter&) = delete;

    // The finished conversion: first index and total as the block gave them
    // when it showed state 3, and the document's name.
    using DoneFn = std::function<void(std::int32_t first, std::int32_t total, const std::wstring& name)>;
    // A message for the user.
    using MessageFn = std::function<void(const std::wstring& text)>;
    void SetHandlers(DoneFn done, MessageFn message);

    // Starts converting one document: the dialog shows the waiting text and
    // Dispcheck starts two seconds later. Refused, with the message "正在转换
    // 另一个文档，请稍后再试", while a board of this process converts; with
    // the failure message when the block is not available. A block that is
    // not idle is watched first: the same message comes when it changes (a
    // job of another client lives), else it becomes this job's.
    bool PrintDocument(const std::wstring& path);
    // Stops following the job: when the job is this board's own, state 0 is
    // written and the page files no board took are removed; timers gone,
    // dialog hidden.
    void Stop();
    // Stop; the board's page files are its own folder's business.
    void Close();
    // The file-name part of the document, "" when none was set.
    std::wstring GetDocumentName() const;
    bool Converting() const { return m_ownJob; }

    // "共有 %d 页, 正在转换第 %d 页 完成百分比： %.2f%%" with current x 100 /
    // total.
    static std::wstring ProgressText(int current, int total);
    // "文档转换失败：%s" with the document's name.
    static std::wstring FailureText(const std::wstring& name);
    // Removes the regular files of this user named "temp_NNN.emf" in the
    // folder (none of its folders, links or other files); how many went.
    static int RemoveLeftoverPages(const std::wstring& folder);

private:
    void OnStartTimer();
    // True once a block left by another job is this job's; false while it is
    // still watched or when the job was refused.
    bool TakeOver();
    void OnPollTimer();
    void EndJob(bool removeLeftovers);
    void Fail();
    void Message(const std::wstring& text);

    IThreadLoop& m_loop;
    kvprint::IProgressBlock& m_block;
    kvprint::IPrintQueue& m_queue;
    IProgramStarter& m_starter;
    IPrintStateView& m_view;
    VirtualPrinterOptions m_options;
    DoneFn m_done;
    MessageFn m_message;
    std::wstring m_documentPath;
    IThreadLoop::TimerId m_startTimer = 0;
    IThreadLoop::TimerId m_pollTimer = 0;
    bool m_ownJob = false;
    // The block was not idle at PrintDocument: watched, not written.
    bool m_takeover = false;
    std::uint32_t m_takeoverSince = 0;
    std::int32_t m_lastShownPage = 0;
    std::int32_t m_seen[4] = {0, 0, 0, 0};
    std::uint32_t m_lastChange = 0;
    CLoopToken m_token;  // last: goes first, dropping a queued timer or call
};
