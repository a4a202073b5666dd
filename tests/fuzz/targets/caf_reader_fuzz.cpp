// Take audio files as users keep and share them: any bytes through the CAF reader, every block
// read to the end. Whatever the header claims, reading ends when the data does.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "MemoryFile.h"
#include "media/CafReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file("caf");
    file.replace(data, size);
    auto reader = media::CafReader::open(file.path());
    if (!reader) return 0;
    if (reader->channels() < 1 || reader->channels() > 2) std::abort();
    std::vector<float> left(512), right(512);
    float* channels[] = {left.data(), right.data()};
    std::int64_t total = 0;
    while (const std::int64_t n = reader->read(
               std::span<float* const>(channels, static_cast<std::size_t>(reader->channels())), 512)) {
        if (n < 0 || n > 512) std::abort();
        total += n;
        // Each frame takes at least four bytes of the input.
        if (total * 4 > static_cast<std::int64_t>(size)) std::abort();
    }
    return 0;
}
