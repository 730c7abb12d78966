/*
 * Runs one TCP connection: received bytes become handshakes and frames for the owner, and answers
 * are queued and written one buffer at a time. Reading goes from WaitReadable through OnReadable
 * to Deliver and back, and rests while m_pauses has a bit set, by the owner's Hold or by too many
 * unwritten bytes. Writing goes from Queue through Flush to Write. The handlers keep the object
 * alive through shared_from_this, so it must be held by a shared_ptr before Start is called.
 * CloseNow ends both directions.
 */
#include "FrameConnection.h"

#include <algorithm>
#include <array>

#include "base/Clock.h"

namespace {

std::string BigEndian32(std::uint32_t v)
{
    std::string out(4, '\0');
    out[0] = static_cast<char>(v >> 24);
    out[1] = static_cast<char>(v >> 16);
    out[2] = static_cast<char>(v >> 8);
    out[3] = static_cast<char>(v);
    return out;
}

// One read buffer for every connection of an I/O thread: a connection reads
// only when the socket is readable and hands the bytes to its frame reader
// at once.
std::array<char, 65536>& ReadBuffer()
{
    thread_local std::array<char, 65536> buffer;
    return buffer;
}

}  // namespace

CFrameConnection::CFrameConnection(boost::asio::ip::tcp::socket socket, IFrameConnectionOwner& owner, std::uint64_t id,
                                   const CConnectionLimits& limits, const CServerScript& script)
    : m_socket(std::move(socket)),
      m_owner(owner),
      m_id(id),
      m_limits(limits),
      m_script(script),
      m_reader(limits.frameCap),
      m_acceptedAt(GetTimestamp()),
      m_lastReadAt(m_acceptedAt),
      m_delay(m_socket.get_executor())
{
    // Errors land in ec instead of being thrown. A peer that is already gone, or one that is not
    // on IPv4, leaves the remote address and port at their initial values.
    boost::system::error_code ec;
    auto remote = m_socket.remote_endpoint(ec);
    if (!ec && remote.address().is_v4()) {
        m_remoteIp = remote.address().to_v4().to_uint();
        m_remotePort = remote.port();
    }
    m_socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    // OnReadable relies on this: a wake-up without bytes must give would_block, as a blocking read
    // would stop every connection of the thread.
    m_socket.non_blocking(true, ec);
}

void CFrameConnection::Start()
{
    WaitReadable();
}

void CFrameConnection::SetFrameCap(std::uint32_t frameCap)
{
    m_limits.frameCap = frameCap;
    m_reader.SetMaxFrameLength(frameCap);
}

void CFrameConnection::Hold()
{
    // Takes effect before the next event is drawn; frames already received stay in the reader.
    m_pauses |= kHeld;
}

void CFrameConnection::Resume()
{
    if (!(m_pauses & kHeld))
        return;
    m_pauses &= ~kHeld;
    // Delivery comes before waiting, since complete frames may already lie in the reader and the
    // socket would not report them. If the write pause still stands, Deliver hands out nothing.
    PostDeliver();
}

void CFrameConnection::WaitReadable()
{
    // Deliver can also run from a post while a wait is open; m_waiting keeps a second one from
    // being started.
    if (m_closed || m_waiting || m_pauses != 0)
        return;
    m_waiting = true;
    m_socket.async_wait(boost::asio::ip::tcp::socket::wait_read,
                        [self = shared_from_this()](const boost::system::error_code& ec) {
                            self->m_waiting = false;
                            self->OnReadable(ec);
                        });
}

void CFrameConnection::OnReadable(const boost::system::error_code& ec)
{
    if (m_closed)
        return;
    if (ec) {
        CloseNow(ec.message());
        return;
    }
    // Paused meanwhile: the bytes wait in the system until the pause ends.
    if (m_pauses != 0)
        return;
    auto& buffer = ReadBuffer();
    boost::system::error_code readError;
    std::size_t n = m_socket.read_some(boost::asio::buffer(buffer), readError);
    if (readError == boost::asio::error::would_block || readError == boost::asio::error::try_again) {
        WaitReadable();
        return;
    }
    if (readError) {
        CloseNow(readError == boost::asio::error::eof ? "closed by the peer" : readError.message());
        return;
    }
    m_lastReadAt = GetTimestamp();
    m_reader.Feed(buffer.data(), n);
    Deliver();
}

void CFrameConnection::Deliver()
{
    // Both conditions are read again after each event, because the owner may hold or close the
    // connection, or queue enough answers to pause it, inside its callback.
    while (!m_closed && m_pauses == 0) {
        CFrameReader::Event event = m_reader.Next();
        if (event == CFrameReader::Event::NeedMore)
            break;
        if (event == CFrameReader::Event::Error) {
            CloseNow(m_reader.Error());
            return;
        }
        if (event == CFrameReader::Event::Handshake)
            m_owner.OnHandshake(*this, m_reader.HandshakeType(), m_reader.HandshakeData());
        else
            m_owner.OnFrame(*this, m_reader.Payload(), m_reader.PayloadLength());
    }
    if (m_closed)
        return;
    // Also reached when a pause ended the loop, so the owner hears what the reader still buffers.
    m_owner.OnHeld(*this, m_reader.Buffered());
    WaitReadable();
}

void CFrameConnection::PostDeliver()
{
    // From a fresh handler: the owner may resume from inside its own call.
    boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        if (!self->m_closed)
            self->Deliver();
    });
}

void CFrameConnection::AnswerHandshake(std::uint32_t type, const std::string& data)
{
    m_answered = true;
    m_answeredAt = GetTimestamp();
    // Type and length come first, four bytes each, high byte first: type 1 with 3 bytes of data
    // starts 00 00 00 01 00 00 00 03. Being unshaped, the answer is neither split nor merged, but
    // the script's delay and reversal still apply.
    Queue(BigEndian32(type) + BigEndian32(static_cast<std::uint32_t>(data.size())) + data, false);
}

void CFrameConnection::SendFrame(const char* data, std::uint32_t len)
{
    std::string frame = BigEndian32(len);
    frame.append(data, len);
    Queue(std::move(frame), true);
}

void CFrameConnection::SendRaw(std::string bytes)
{
    Queue(std::move(bytes), true);
}

void CFrameConnection::Queue(std::string bytes, bool shaped)
{
    if (m_closed || m_closeAfterWrites)
        return;
    // Counts bytes from here until they are written, those in flight included.
    m_queued += bytes.size();
    if (m_queued > m_limits.closeBytes) {
        CloseNow("more than " + std::to_string(m_limits.closeBytes) + " bytes of answers not read");
        return;
    }
    if (m_queued >= m_limits.pauseBytes && !(m_pauses & kWriteFull)) {
        m_pauses |= kWriteFull;
        // Taken only as the pause begins, so that further answers do not restart the write-stall
        // limit.
        m_writePausedAt = GetTimestamp();
    }
    m_batch.push_back(CPending{std::move(bytes), shaped});
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    // Everything queued while one request is handled is one batch: the
    // script shapes batches, and a burst is one batch in one write.
    if (m_script.delayMs > 0) {
        // Cancelling the timer also runs the handler; Flush then returns because the connection is
        // closed.
        m_delay.expires_after(std::chrono::milliseconds(m_script.delayMs));
        m_delay.async_wait([self = shared_from_this()](const boost::system::error_code&) { self->Flush(); });
    } else {
        boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->Flush(); });
    }
}

void CFrameConnection::Flush()
{
    // Cleared first, so that an answer queued from now on schedules a flush of its own.
    m_flushScheduled = false;
    if (m_closed)
        return;
    std::vector<CPending> batch;
    batch.swap(m_batch);
    if (m_script.reverseAnswers)
        std::reverse(batch.begin(), batch.end());
    std::string burst;
    for (CPending& item : batch) {
        // In Burst mode an unshaped item goes ahead of the shaped ones, which are joined and
        // appended after the loop.
        if (!item.shaped) {
            m_writes.push_back(std::move(item.bytes));
            continue;
        }
        switch (m_script.writeMode) {
        case WriteMode::Frames:
            m_writes.push_back(std::move(item.bytes));
            break;
        case WriteMode::Burst:
            burst += item.bytes;
            break;
        case WriteMode::Split: {
            // At least 1, as a chunk of 0 would never advance pos. Ten bytes with a chunk of 4
            // become writes of 4, 4 and 2.
            std::size_t chunk = std::max<std::uint32_t>(1, m_script.splitChunk);
            for (std::size_t pos = 0; pos < item.bytes.size(); pos += chunk)
                m_writes.push_back(item.bytes.substr(pos, chunk));
            break;
        }
        }
    }
    if (!burst.empty())
        m_writes.push_back(std::move(burst));
    Write();
}

void CFrameConnection::Write()
{
    if (m_writing || m_closed)
        return;
    if (m_writes.empty()) {
        // A scheduled flush still has a batch to bring, so closing waits for it.
        if (m_closeAfterWrites && !m_flushScheduled)
            CloseNow("closed by the server");
        return;
    }
    m_writing = true;
    // Asio does not copy the buffer: the front string must stay in place until the handler runs
    // and is popped there. m_writing keeps a second write from mixing its bytes into this one.
    boost::asio::async_write(m_socket, boost::asio::buffer(m_writes.front()),
                             [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                                 self->m_writing = false;
                                 if (self->m_closed)
                                     return;
                                 if (ec) {
                                     self->CloseNow(ec.message());
                                     return;
                                 }
                                 self->OnWritten(self->m_writes.front().size());
                                 self->m_writes.pop_front();
                                 self->Write();
                             });
}

void CFrameConnection::OnWritten(std::size_t bytes)
{
    m_queued -= std::min<std::uint64_t>(m_queued, bytes);
    m_written += bytes;
    // Resuming at half the limit keeps reading from switching on and off with every write: with
    // pauseBytes 1000 it stops at 1000 and goes on at 500.
    if ((m_pauses & kWriteFull) && m_queued <= m_limits.pauseBytes / 2) {
        m_pauses &= ~kWriteFull;
        PostDeliver();
    }
}

void CFrameConnection::CloseAfterWrites()
{
    if (m_closed)
        return;
    // From here on Queue drops new answers, and Write closes once the last buffer is out. With
    // nothing outstanding no handler would come to do that, hence the check below.
    m_closeAfterWrites = true;
    if (!m_writing && m_writes.empty() && !m_flushScheduled)
        CloseNow("closed by the server");
}

void CFrameConnection::CloseNow(const std::string& reason)
{
    if (m_closed)
        return;
    // Set before anything else, so that a second call and the handlers still to run return early
    // and OnClosed is posted once.
    m_closed = true;
    boost::system::error_code ec;
    m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    m_socket.close(ec);
    m_delay.cancel();
    // The buffer of a write in flight stays until its handler has run; the
    // rest goes now, not when the last handler lets go of the connection.
    m_batch.clear();
    while (m_writes.size() > (m_writing ? 1u : 0u))
        m_writes.pop_back();
    m_queued = 0;
    // Told from a fresh handler, so that an owner never sees the close of a
    // connection from inside its own call on it.
    boost::asio::post(m_socket.get_executor(),
                      [self = shared_from_this(), reason] { self->m_owner.OnClosed(*self, reason); });
}
