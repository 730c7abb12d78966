// A recording cut off anywhere, or damaged: the repairer's scan must stay
// inside the file and leave a file the reader takes or refuses cleanly. The
// input follows an unfinished head, so that every input is accepted and
// scanned.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzRecordFile.h"
#include "interfaces/IRecover.h"
#include "interfaces/KVCRecordFormat.h"
#include "record/RecordTestHooks.h"

namespace {

class CDone final : public kvrecord::CRecoverEnd {
    void OnState(int state, int value) override
    {
        // Progress moves forward through the data area only.
        if (state == RECOVER_SCANNED && (value < 40 || value < m_last))
            __builtin_trap();
        if (state == RECOVER_SCANNED)
            m_last = value;
    }
    int m_last = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    std::vector<std::uint8_t> file(kKVCFileHeadSize);
    WriteKVCFileHead(KVC_FILE_HEAD{}, file.data());
    file.insert(file.end(), data, data + size);
    if (!WriteFuzzRecord(file))
        return 0;

    CDone done;
    IRecoverFactory* repairer = nullptr;
    if (!CreateKVCRecoverFactory(&repairer))
        return 0;
    const bool accepted = repairer->Open(FuzzRecordPath().c_str(), &done);
    // An unfinished recording with its head whole is always taken.
    if (!accepted)
        __builtin_trap();
    if (repairer->Start() && done.Wait() != RECOVER_FINISHED)
        __builtin_trap();
    repairer->Release();
    ReadFuzzRecord({0, 500, 0xFFFFFFFFu});
    return 0;
}
