#pragma once
// What the capture manager feeds: a capture channel (or a test's tap).
// Both calls run on the capture thread under the capture manager's lock.
class ICaptureBlockSink {
public:
    // The owner wants this block (asked before processing and again before
    // delivery).
    virtual bool IsCaptureWanted() = 0;
    // One processed block.
    virtual void OnCaptureBlock(const short* pcm, int bytes) = 0;

protected:
    ~ICaptureBlockSink() = default;
};
