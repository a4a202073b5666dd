/*
 * Declares the stream through which component and controller state is read and written, with byte
 * counts and positions returned through pointers and separate from the result code.
 */
#pragma once
// A byte stream the host hands over for state.
#include "vst3/FUnknown.h"

namespace vst3 {

class IBStream : public FUnknown {
public:
    using Base = FUnknown;
    enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    // The count is a signed 32-bit value, so larger data has to be moved in several calls.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;

    static constexpr Iid iid = makeIid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

protected:
    ~IBStream() = default;
};

} // namespace vst3
