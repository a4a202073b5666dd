/*
 * Turns per-tick voice samples into note spans and matches them with MIDI note-ons. observe()
 * opens and closes spans by slot, settles the source of those left unknown too long and prunes old
 * ones. attribute() can claim a span only while its source is unknown, so it has to run before
 * observe() settles it. openIndex points into the span buffer, so whatever moves spans must also
 * correct those indexes.
 */
#include "signalbench/model/QvNoteLog.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

void QvNoteLog::closeOpen(int slot, double now) {
    int& open = openIndex[static_cast<std::size_t>(slot)];
    if (open >= 0) buffer[static_cast<std::size_t>(open)].t1 = now;
    open = -1;
}

void QvNoteLog::observe(std::span<const QvVoiceSample> voices, double now) {
    for (const QvVoiceSample& v : voices) {
        if (v.slot < 0 || v.slot >= kSlots) continue;
        const auto s = static_cast<std::size_t>(v.slot);
        if (hasGeneration[s] && v.generation == lastGeneration[s]) {
            // The same strike: it ends when the key is let go.
            if (!v.gated) closeOpen(v.slot, now);
            continue;
        }
        // A new strike (or the slot's first sighting): whatever it played before ends now.
        hasGeneration[s] = true;
        lastGeneration[s] = v.generation;
        // Must come before removeFront(), while openIndex still names this slot's old span.
        closeOpen(v.slot, now);
        // A strike already released when first seen leaves no span, though its generation is
        // remembered.
        if (!v.gated) continue;
        // Makes room before count is used as the index. The front span goes even if it still
        // sounds; its slot then has no open span and a later release changes nothing.
        if (count == kCapacity) removeFront(1);
        buffer[static_cast<std::size_t>(count)] =
            QvNoteSpan{v.note, now, std::nullopt, 0, QvNoteSource::unknown};
        openIndex[s] = count;
        ++count;
    }
    for (int i = 0; i < count; ++i) {
        QvNoteSpan& span = buffer[static_cast<std::size_t>(i)];
        if (span.source == QvNoteSource::unknown && now - span.t0 > kAttributionWindow)
            span.source = QvNoteSource::autoPlayer;
    }
    prune(now);
}

void QvNoteLog::prune(double now) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const QvNoteSpan& span = buffer[static_cast<std::size_t>(i)];
        // Open spans have no t1 and are kept however old they are.
        if (span.t1 && *span.t1 < now - kKeepSeconds) continue;
        if (kept != i) {
            buffer[static_cast<std::size_t>(kept)] = span;
            // The span moved from i to kept, so the slot that holds it open must follow. kept
            // stays below later values of i, so an index is not moved twice.
            for (int& open : openIndex)
                if (open == i) open = kept;
        }
        ++kept;
    }
    count = kept;
}

void QvNoteLog::removeFront(int k) {
    if (k <= 0) return;
    const int m = std::min(k, count);
    std::copy(buffer.begin() + m, buffer.begin() + count, buffer.begin());
    count -= m;
    for (int& open : openIndex)
        if (open >= 0) open = open < m ? -1 : open - m;
}

void QvPendingNoteOns::push(int note, int velocity, double t) {
    if (count == kCapacity) {
        // When the ring is full the oldest entry's place is also the next one to write, so start
        // moves on by one.
        buffer[static_cast<std::size_t>(start)] = Entry{note, velocity, t};
        start = (start + 1) % kCapacity;
        return;
    }
    buffer[static_cast<std::size_t>((start + count) % kCapacity)] = Entry{note, velocity, t};
    ++count;
}

void QvPendingNoteOns::attribute(QvNoteLog& notes, double now) {
    if (count == 0) return;
    int kept = 0;
    for (int j = 0; j < count; ++j) {
        // A copy, because kept entries are written back into the same ring during the loop.
        const Entry entry = buffer[static_cast<std::size_t>((start + j) % kCapacity)];
        int best = -1;
        double bestDistance = 0.0;
        for (int i = 0; i < notes.count; ++i) {
            const QvNoteSpan& span = notes.buffer[static_cast<std::size_t>(i)];
            if (span.source != QvNoteSource::unknown || span.note != entry.note) continue;
            const double distance = std::abs(span.t0 - entry.t);
            // Strictly nearer only: on a tie the earlier span keeps the claim.
            if (distance <= QvNoteLog::kAttributionWindow && (best < 0 || distance < bestDistance)) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best >= 0) {
            QvNoteSpan& span = notes.buffer[static_cast<std::size_t>(best)];
            // Marks the span as taken, so that a second note-on of the same note has to find
            // another one.
            span.source = QvNoteSource::midi;
            span.velocity = entry.velocity;
            continue;
        }
        if (now - entry.t > QvNoteLog::kAttributionWindow) continue;
        buffer[static_cast<std::size_t>((start + kept) % kCapacity)] = entry;
        ++kept;
    }
    count = kept;
}

} // namespace MirelumeApp
