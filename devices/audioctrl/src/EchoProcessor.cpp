/*
 * Removes the played sound from the captured sound, then suppresses noise and adjusts gain.
 * AddReference queues played frames with their times, and ProcessCapture takes captured frames one
 * by one, with TakeReference choosing the played frame to match. The ring and the time queue form
 * one FIFO in two parts and must change together under m_lock. A captured frame without a match
 * skips the canceller but can still go through the preprocessor.
 */
#include "EchoProcessor.h"

#include <algorithm>

// With 20 ms frames the nominal delay is 40 ms, the lower bound 20 and the upper bound 80. The
// last reference time starts at creation, as if a frame had just been used.
CEchoProcessor::CEchoProcessor(int sampleRate, int frameMs, int frameBytes)
    : m_sampleRate(sampleRate),
      m_frameMs(frameMs),
      m_frameBytes(frameBytes),
      m_nominalDelay(2 * frameMs),
      m_lowerBound(2 * frameMs - frameMs),
      m_upperBound(2 * frameMs + 2 * frameMs),
      m_lastReferenceTime(m_clock.NowMs())
{
    m_ring.Resize(kReferenceFrames * frameBytes);
    const int samples = frameBytes / 2;
    // An echo tail of 32 frames (1.28 s at 20 ms).
    m_echo = speex_echo_state_init(samples, samples * 64);
    int rate = sampleRate;
    speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    m_near.assign(static_cast<std::size_t>(samples), 0);
    m_far.assign(static_cast<std::size_t>(samples), 0);
    m_out.assign(static_cast<std::size_t>(samples), 0);
    m_preprocess = speex_preprocess_state_init(samples, sampleRate);
    // Taken from the applied flags, so that ApplySwitches later sees exactly what the preprocessor
    // was given.
    int denoise = m_appliedDenoise ? 1 : 0;
    int agc = m_appliedGain ? 1 : 0;
    float level = kAgcLevel;
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC, &agc);
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
    // Lets the preprocessor suppress the echo left over by the canceller. It keeps this pointer,
    // so the echo state is created before it and destroyed after it.
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo);
}

CEchoProcessor::~CEchoProcessor()
{
    if (m_preprocess)
        speex_preprocess_state_destroy(m_preprocess);
    if (m_echo)
        speex_echo_state_destroy(m_echo);
    m_ring.Clear();
}

int CEchoProcessor::ReferenceFrames()
{
    return m_ring.Used() / m_frameBytes;
}

void CEchoProcessor::AddReference(const short* pcm, int bytes)
{
    // While cancelling is off nothing is queued, and references already waiting stay.
    if (!m_echoCancel)
        return;
    for (int at = 0; at + m_frameBytes <= bytes; at += m_frameBytes) {
        const std::int64_t now = m_clock.NowMs();
        CMediaAutoLock lock(&m_lock);
        // A full ring drops the frame; no time is queued for it.
        if (m_ring.Write(pcm + at / 2, m_frameBytes) && m_timeCount < kReferenceFrames) {
            // The slot wraps around: head 19 with 4 waiting gives 23 % 21 = 2.
            m_times[(m_timeHead + m_timeCount) % kReferenceFrames] = now;
            ++m_timeCount;
        }
    }
    // Until this is set, ProcessFrame does not look for a reference.
    m_referenceSeen = true;
}

bool CEchoProcessor::TakeReference(std::int64_t now, std::int64_t& time)
{
    // Measured from when the last used reference was played, not from when it was used. If that
    // was 1000, then at 1015 nothing is due, at 1050 the oldest is taken whatever its age, and at
    // 1100 the search for a fresh enough one begins.
    const std::int64_t sinceLast = now - m_lastReferenceTime;
    if (sinceLast < m_lowerBound)
        return false;
    CMediaAutoLock lock(&m_lock);
    if (sinceLast <= m_upperBound) {
        if (m_timeCount == 0 || !m_ring.Read(m_far.data(), m_frameBytes))
            return false;
        time = m_times[m_timeHead];
        m_timeHead = (m_timeHead + 1) % kReferenceFrames;
        --m_timeCount;
        return true;
    }
    // Capture ran late: drop the references that are too old by now.
    for (;;) {
        if (m_timeCount == 0)
            return false;
        const std::int64_t t = m_times[m_timeHead];
        // Played no earlier than now: not due yet, and it stays queued with
        // its frame, so that ring and times remain in step.
        if (t >= now)
            return false;
        // Dropped frames are read out as well, to keep the ring in step with the times; the next
        // read overwrites m_far.
        if (!m_ring.Read(m_far.data(), m_frameBytes))
            return false;
        m_timeHead = (m_timeHead + 1) % kReferenceFrames;
        --m_timeCount;
        // At 1100 with an upper bound of 80, a reference from 1010 is 90 old and dropped, while
        // one from 1030 is 70 old and used.
        if (now - t <= m_upperBound) {
            time = t;
            return true;
        }
    }
}

void CEchoProcessor::ApplySwitches()
{
    // Read once into a local, since another thread may flip the switch between the comparison and
    // the store.
    const bool denoise = m_denoise;
    if (denoise != m_appliedDenoise) {
        int on = denoise ? 1 : 0;
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
        m_appliedDenoise = denoise;
    }
    const bool gain = m_gainControl;
    if (gain != m_appliedGain) {
        int on = gain ? 1 : 0;
        float level = kAgcLevel;
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC, &on);
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
        m_appliedGain = gain;
    }
}

void CEchoProcessor::ProcessCapture(short* pcm, int bytes)
{
    // SpeexDSP's states are not locked, so switch changes are applied here, on the thread that
    // uses them.
    ApplySwitches();
    for (int at = 0; at + m_frameBytes <= bytes; at += m_frameBytes)
        ProcessFrame(pcm + at / 2);
}

void CEchoProcessor::ProcessFrame(short* frame)
{
    ++m_capturedFrames;
    const std::size_t samples = m_near.size();
    if (m_echoCancel && m_referenceSeen) {
        // The canceller works on a copy and writes to m_out, so when no reference is due the
        // caller's frame is still untouched for the path below.
        std::copy(frame, frame + samples, m_near.begin());
        const std::int64_t now = m_clock.NowMs();
        std::int64_t time = 0;
        if (TakeReference(now, time)) {
            // The next frame's bounds count from this play time.
            m_lastReferenceTime = time;
            speex_echo_cancellation(m_echo, m_near.data(), m_far.data(), m_out.data());
            // Has to follow the cancellation, because it works on the cancelled frame and uses the
            // echo state just updated.
            speex_preprocess_run(m_preprocess, m_out.data());
            std::copy(m_out.begin(), m_out.end(), frame);
            ++m_cancelledFrames;
            return;
        }
    }
    // Without a reference the preprocessor runs in place on the captured frame. With all three
    // switches off the frame passes unchanged.
    if (AnyProcessing())
        speex_preprocess_run(m_preprocess, frame);
}
