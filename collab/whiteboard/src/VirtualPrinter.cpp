/*
 * Converts one document at a time by starting the Dispcheck program and following it through the
 * shared progress block. PrintDocument claims the job and sets a timer, OnStartTimer starts the
 * program, and OnPollTimer watches the block's four words until they show done or failed or stop
 * changing. Each of these endings goes through EndJob, which releases the claim, the timers and
 * the view. While m_takeover is set the block still belongs to another job, and EndJob leaves it
 * and the page files alone.
 */
#include "whiteboard/VirtualPrinter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Clock.h"
#include "paths/UserFolders.h"
#include "paths/WinPath.h"
#include "process/Process.h"

using namespace kvprint;

namespace {
constexpr std::uint32_t kStartDelayMs = 2000;
constexpr std::uint32_t kPollMs = 40;
constexpr int kQuality = 100;
// A block left in a converting state is another client's live job while it
// changes: its heartbeat beats every half second and its pages come at well
// under this apart. Done and failed states are dead at once.
constexpr std::uint32_t kTakeoverSilenceMs = 10000;
constexpr std::uint32_t kTakeoverCheckMs = 500;
// One conversion at a time in a process: the block has room for one job,
// and a second board's job would start before the first one's shows.
std::atomic<bool> g_converting{false};
}  // namespace

CVirtualPrinter::CVirtualPrinter(IThreadLoop& loop, IProgressBlock& block, IPrintQueue& queue, IProgramStarter& starter,
                                 IPrintStateView& view, VirtualPrinterOptions options)
    : m_loop(loop),
      m_block(block),
      m_queue(queue),
      m_starter(starter),
      m_view(view),
      m_options(std::move(options)),
      m_token(loop)
{
    // Left by a client that ended during a job: no board owns them.
    std::int32_t state = kIdle;
    // Pages are removed only when the block reads idle and this process converts nothing;
    // otherwise they may belong to a live job.
    if (!m_options.pageFolder.empty() && !g_converting.load() && m_block.IsOpen() && m_block.Read(kState, state) &&
        state == kIdle)
        RemoveLeftoverPages(m_options.pageFolder);
}

CVirtualPrinter::~CVirtualPrinter()
{
    // Also releases g_converting if this object holds it; left set, it would refuse each later
    // conversion in the process.
    Stop();
}

void CVirtualPrinter::SetHandlers(DoneFn done, MessageFn message)
{
    m_done = std::move(done);
    m_message = std::move(message);
}

std::wstring CVirtualPrinter::ProgressText(int current, int total)
{
    wchar_t text[128];
    // Page 3 of 8 shows 37.50%. A total of 0 shows 0.00% and avoids the division.
    std::swprintf(text, 128, L"共有 %d 页, 正在转换第 %d 页 完成百分比： %.2f%%", total, current,
                  total > 0 ? current * 100.0 / total : 0.0);
    return text;
}

std::wstring CVirtualPrinter::FailureText(const std::wstring& name)
{
    return L"文档转换失败：" + name;
}

std::wstring CVirtualPrinter::GetDocumentName() const
{
    const auto sep = m_documentPath.find_last_of(L"/\\");
    return sep == std::wstring::npos ? m_documentPath : m_documentPath.substr(sep + 1);
}

void CVirtualPrinter::Message(const std::wstring& text)
{
    if (m_message)
        m_message(text);
}

bool CVirtualPrinter::PrintDocument(const std::wstring& path)
{
    if (m_ownJob || g_converting.load()) {
        Message(L"正在转换另一个文档，请稍后再试");
        return false;
    }
    // The words are kept in m_seen as the picture TakeOver compares with later. The loop stops at
    // the first failed read.
    bool read = m_block.IsOpen();
    for (int w = 0; w < 4 && read; ++w)
        read = m_block.Read(static_cast<ProgressWord>(w), m_seen[w]);
    if (!read) {
        const auto sep = path.find_last_of(L"/\\");
        Message(FailureText(sep == std::wstring::npos ? path : path.substr(sep + 1)));
        return false;
    }
    // A block that is not idle may belong to a running job, so this one waits in TakeOver before
    // it touches anything.
    m_takeover = m_seen[kState] != kIdle;
    m_takeoverSince = GetTimestamp();
    m_documentPath = path;
    m_ownJob = true;
    g_converting.store(true);
    m_lastShownPage = 0;
    m_view.Show();
    m_view.SetText(L"请您稍等，正在打印文档：\n" + path);
    m_startTimer = m_token.SetTimer(
        kStartDelayMs, [this] { OnStartTimer(); }, false);
    return true;
}

void CVirtualPrinter::OnStartTimer()
{
    // The one-shot timer has fired, so its handle is cleared before EndJob could kill it. TakeOver
    // may set it again, which brings control back here.
    m_startTimer = 0;
    if (!m_ownJob || (m_takeover && !TakeOver()))
        return;
    if (!m_queue.Exists()) {
        std::fprintf(stderr, "KVWB: the virtual printer's queue is missing\n");
        Fail();
        return;
    }
    // A quality that cannot be set is only logged; the job goes on.
    if (m_queue.GetQuality() != kQuality && !m_queue.SetQuality(kQuality))
        std::fprintf(stderr, "KVWB: the virtual printer's quality could not be set to %d\n", kQuality);
    // Read again just before the start, since the block may have changed during the wait and
    // TakeOver may have reset it.
    for (int w = 0; w < 4; ++w)
        m_block.Read(static_cast<ProgressWord>(w), m_seen[w]);
    m_lastChange = GetTimestamp();
    m_pollTimer = m_token.SetTimer(kPollMs, [this] { OnPollTimer(); });
    if (!m_starter.Start(m_options.programFolder + L"Dispcheck", {m_documentPath})) {
        std::fprintf(stderr, "KVWB: Dispcheck did not start\n");
        Fail();
    }
}

// True means the block is free for this job. On false the job has either ended or set the timer
// for another look.
bool CVirtualPrinter::TakeOver()
{
    std::int32_t words[4] = {0, 0, 0, 0};
    bool read = true;
    for (int w = 0; w < 4 && read; ++w)
        read = m_block.Read(static_cast<ProgressWord>(w), words[w]);
    if (!read) {
        Fail();
        return false;
    }
    // The job that left it gave up meanwhile: an idle block, free.
    if (words[kState] == kIdle) {
        m_takeover = false;
        return true;
    }
    // Any change since PrintDocument shows that the other job is alive. m_takeover is still set
    // here, so EndJob does not write to that job's block.
    if (!std::equal(words, words + 4, m_seen)) {
        EndJob(false);
        Message(L"正在转换另一个文档，请稍后再试");
        return false;
    }
    const std::int32_t state = words[kState];
    const bool converting = state == kStarted || state == kPageWritten || state == kConverting;
    // The first look comes 2 seconds after PrintDocument, then one every half second until 10
    // seconds have passed without a change. A done or failed state skips the wait.
    if (converting && GetTimestamp() - m_takeoverSince < kTakeoverSilenceMs) {
        m_startTimer = m_token.SetTimer(
            kTakeoverCheckMs, [this] { OnStartTimer(); }, false);
        return false;
    }
    std::fprintf(stderr, "KVWB: the progress block was left in state %d by a job that is gone; taken over\n",
                 static_cast<int>(state));
    m_takeover = false;
    // OnPollTimer acts on the state itself, so an old done or failed left here would end the new
    // job at its first poll.
    m_block.Write(kState, kIdle);
    m_block.Write(kCurrentPage, 0);
    m_block.Write(kTotalPages, 0);
    RemoveLeftoverPages(m_options.pageFolder);
    return true;
}

void CVirtualPrinter::OnPollTimer()
{
    std::int32_t words[4] = {0, 0, 0, 0};
    bool read = true;
    for (int w = 0; w < 4 && read; ++w)
        read = m_block.Read(static_cast<ProgressWord>(w), words[w]);
    const std::uint32_t now = GetTimestamp();
    // A change in any of the four words counts as life and restarts the stall clock. A failed read
    // does not, so a block that stays unreadable ends at the stall limit.
    if (read && (words[0] != m_seen[0] || words[1] != m_seen[1] || words[2] != m_seen[2] || words[3] != m_seen[3])) {
        std::copy(words, words + 4, m_seen);
        m_lastChange = now;
    }
    if (read) {
        const std::int32_t state = words[kState];
        if (state == kDone) {
            // The block goes idle only once the board has moved the pages
            // into its folder: idle, they would be leftovers to the start of
            // another client.
            const std::int32_t first = words[kFirstIndex], total = words[kTotalPages];
            const std::wstring name = GetDocumentName();
            // Stopped before the post, or the next poll would see the done state again and report
            // the pages twice.
            m_token.KillTimer(m_pollTimer);
            m_pollTimer = 0;
            m_view.Hide();
            m_token.Post([this, first, total, name] {
                if (m_done)
                    m_done(first, total, name);
                EndJob(false);
            });
            return;
        }
        if (state == kFailed) {
            Fail();
            return;
        }
        if (state == kStarted || state == kPageWritten) {
            const std::int32_t current = words[kCurrentPage];
            // The view is touched only when the page number changes, not on each 40 ms poll.
            if (current != m_lastShownPage) {
                m_lastShownPage = current;
                const std::int32_t total = words[kTotalPages];
                if (total > 0) {
                    m_view.SetProgress(current, total);
                    m_view.SetText(ProgressText(current, total));
                }
            }
        }
    }
    if (now - m_lastChange >= m_options.stallLimitMs) {
        std::fprintf(stderr, "KVWB: the conversion of %ls stood still for %u ms\n", m_documentPath.c_str(),
                     m_options.stallLimitMs);
        Fail();
    }
}

void CVirtualPrinter::Fail()
{
    const std::wstring name = GetDocumentName();
    // The job is released before the message, so a handler that calls PrintDocument again is not
    // refused by its own old claim.
    Stop();
    Message(FailureText(name));
}

void CVirtualPrinter::Stop()
{
    EndJob(true);
}

void CVirtualPrinter::EndJob(bool removeLeftovers)
{
    // Worked out before the flags are cleared below, because the page removal at the end needs it
    // too.
    const bool own = m_ownJob && !m_takeover;
    if (own && m_block.IsOpen())
        m_block.Write(kState, kIdle);
    // Only the holder clears the process-wide flag, so stopping an idle object does not release
    // another board's job.
    if (m_ownJob)
        g_converting.store(false);
    m_ownJob = false;
    m_takeover = false;
    if (m_startTimer)
        m_token.KillTimer(m_startTimer);
    if (m_pollTimer)
        m_token.KillTimer(m_pollTimer);
    m_startTimer = m_pollTimer = 0;
    m_view.Hide();
    if (own && removeLeftovers)
        RemoveLeftoverPages(m_options.pageFolder);
}

int CVirtualPrinter::RemoveLeftoverPages(const std::wstring& folder)
{
    if (folder.empty())
        return 0;
    // Checks and removals below go through this descriptor, so they stay in the opened folder even
    // if its path changes meanwhile. O_NOFOLLOW refuses a folder that is itself a symbolic link.
    const int dir = ::open(kvpath::Utf8FromWide(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0)
        return 0;
    DIR* d = ::fdopendir(dir);
    // On failure the descriptor is still ours to close; on success closedir closes it along with
    // the stream.
    if (!d) {
        ::close(dir);
        return 0;
    }
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // "temp_" and at least three digits, as the converter numbers them.
        std::size_t digits = 0;
        while (5 + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[5 + digits])))
            ++digits;
        // "temp_001.emf" passes; "temp_12.emf" has too few digits, and "temp_001.emf.bak" has the
        // wrong ending.
        if (name.rfind("temp_", 0) != 0 || digits < 3 || name.substr(5 + digits) != ".emf")
            continue;
        struct stat st {};
        // Links, folders and files of other users are left in place.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(dir, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

void CVirtualPrinter::Close()
{
    Stop();
}

bool CProgramStarter::Start(const std::wstring& program, const std::vector<std::wstring>& args)
{
    const std::string path = kvpath::Utf8FromWide(kvpath::MapProgramName(program));
    // The mapped path serves only to check that the program can be executed; StartProgram is given
    // the name as it came.
    return ::access(path.c_str(), X_OK) == 0 && kvproc::StartProgram(program, args);
}
