/*
 * Appends and parses the length-prefixed run of opaque bytes that closes a state chunk. The writer
 * works directly on the caller's chunk and cuts it back if a step fails. The reader checks header
 * and extent before it copies, and reports a missing tail by returning the position it was given.
 */
#include "qvstate/EditorStateTail.h"

#include <climits>

namespace qvstate {

bool writeEditorStateTail(iplug::IByteChunk& chunk, const std::uint8_t* bytes, int length) {
    if (length < 0 || static_cast<std::uint32_t>(length) > kMaxEditorStateBytes ||
        (bytes == nullptr && length > 0))
        return false;
    // Summed in 64 bits, since header, content and current size together could pass INT_MAX, the
    // limit of the chunk's int size.
    if (std::int64_t{12} + length > INT_MAX - static_cast<std::int64_t>(chunk.Size())) return false;
    const int before = chunk.Size();
    const bool ok = chunk.Put(kEditorStateTailMagic) >= 0 && chunk.Put(kEditorStateTailVersion) >= 0 &&
                    chunk.Put(static_cast<std::uint32_t>(length)) >= 0 &&
                    (length == 0 || chunk.PutBytes(bytes, length) >= 0);
    if (!ok) chunk.Resize(before);
    return ok;
}

int readEditorStateTail(const iplug::IByteChunk& chunk, int position, std::vector<std::uint8_t>& bytes) {
    const std::int64_t size = chunk.Size();
    if (position < 0 || std::int64_t{position} + 12 > size) return position;
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    chunk.Get(&magic, position);
    chunk.Get(&version, position + 4);
    chunk.Get(&length, position + 8);
    // A version above 1 is accepted and read with this same layout.
    if (magic != kEditorStateTailMagic || version < 1 || length > kMaxEditorStateBytes ||
        std::int64_t{position} + 12 + length > size)
        return position;
    const std::uint8_t* first = chunk.GetData() + position + 12;
    bytes.assign(first, first + length);
    return static_cast<int>(std::int64_t{position} + 12 + length);
}

} // namespace qvstate
