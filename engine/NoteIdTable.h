#pragma once
// Remembers which note id each held note was given, so a note-off can carry the id of
// its note-on. When full, the oldest claim is stolen.
#include <algorithm>
#include <cstdint>

namespace Orvane {

template <int N> struct NoteIdTable {
    struct Entry {
        int32_t note = -1; // -1: free
        uint32_t id = 0;
        uint32_t order = 0;
    };
    Entry entries[N];
    uint32_t claims = 0;

    void claim(int note, uint32_t id) noexcept {
        note = std::clamp(note, 0, 127);
        int target = -1;
        for (int i = 0; i < N; ++i)
            if (entries[i].note < 0) {
                target = i;
                break;
            }
        if (target < 0) {
            target = 0;
            for (int i = 1; i < N; ++i)
                if (entries[i].order < entries[target].order) target = i;
        }
        entries[target] = {note, id, ++claims};
    }

    // The id of the most recent claim of the note, or 0 when it is not held.
    uint32_t release(int note) noexcept {
        note = std::clamp(note, 0, 127);
        int found = -1;
        for (int i = 0; i < N; ++i)
            if (entries[i].note == note && (found < 0 || entries[i].order > entries[found].order)) found = i;
        if (found < 0) return 0;
        const uint32_t id = entries[found].id;
        entries[found] = Entry{};
        return id;
    }

    template <typename Action> void releaseAll(Action&& action) {
        for (Entry& e : entries) {
            if (e.note < 0) continue;
            action(e.note, e.id);
            e = Entry{};
        }
    }

    void clear() noexcept {
        for (Entry& e : entries) e = Entry{};
        claims = 0;
    }
};

} // namespace Orvane
