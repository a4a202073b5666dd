#pragma once
// Hand-built chunks for the codec tests: every field written explicitly, so a test shows the bytes
// it feeds the reader.
#include "iplug/IByteChunk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvstate::testing {

// The parameters a stored state carries.
inline constexpr int kParams = 71;

class ChunkBuilder {
public:
    ChunkBuilder& u32(std::uint32_t v) {
        chunk.Put(v);
        return *this;
    }
    ChunkBuilder& f64(double v) {
        chunk.Put(v);
        return *this;
    }
    ChunkBuilder& word(std::uint64_t v) {
        chunk.Put(v);
        return *this;
    }
    ChunkBuilder& text(const std::string& s) {
        chunk.PutBytes(s.data(), static_cast<int>(s.size()));
        return *this;
    }
    ChunkBuilder& paramHeader(std::uint32_t count, std::uint32_t version = 1) {
        return text("QVPH").u32(version).u32(count);
    }
    ChunkBuilder& values(int n, double first = 0.0) {
        for (int i = 0; i < n; ++i) f64(first + i);
        return *this;
    }
    ChunkBuilder& dropLast(int n) {
        chunk.Resize(chunk.Size() - n);
        return *this;
    }

    iplug::IByteChunk chunk;
};

inline std::vector<std::uint8_t> bytesOf(const iplug::IByteChunk& chunk, int from = 0, int to = -1) {
    if (to < 0) to = chunk.Size();
    return std::vector<std::uint8_t>(chunk.GetData() + from, chunk.GetData() + to);
}

} // namespace qvstate::testing
