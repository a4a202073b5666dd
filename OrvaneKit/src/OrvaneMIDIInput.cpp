/*
 * Decodes MIDI packets and passes them to the engine on two paths. Notes go through a ring with
 * one producer, receivePacket, and one consumer, deliverPending, while controller changes go to
 * the engine directly from the packet handler. The start method sets up the controller map before
 * it connects the sources, and stop closes the backend before it touches state the handler uses. A
 * tuning table reaches the handler through an atomic pointer.
 */
#include "OrvaneKit/OrvaneMIDIInput.h"

#include "OrvaneKit/OrvaneMidiCc.h"
#include "OrvaneKit/OrvaneParamApply.h"

#include <orvane_midi_cc.h>

#include <algorithm>
#include <limits>

namespace OrvaneKit {

OrvaneMIDIInput::OrvaneMIDIInput(::OrvaneEngine* handle,
                                 std::unique_ptr<midiservice::MidiInputService> backend,
                                 std::shared_ptr<foundation::PreferenceSuite> preferences)
    : handle_(handle), backend_(std::move(backend)),
      preferences_(preferences ? std::move(preferences) : foundation::PreferenceSuite::standard()) {}

OrvaneMIDIInput::~OrvaneMIDIInput() { stop(); }

void OrvaneMIDIInput::start() {
    if (started_) {
        return;
    }
    started_ = true;
    portOpen_ = backend_ && backend_->open(clientName, portName, *this);
    orve_midi_cc_set_channel(handle_, static_cast<int>(OrvaneMidiCcChannelSetting::stored(preferences_)));
    const std::string overrides = OrvaneMidiCcOverridesSetting::stored(preferences_);
    orve_midi_cc_overrides_decode(handle_, overrides.c_str());
    orve_midi_cc_set_apply(handle_, &OrvaneMIDIInput::applyMidiCc, handle_);
    if (portOpen_) {
        // Sources are connected last, so the first packet already meets the stored channel, the
        // overrides and the apply callback.
        backend_->connectAllSources();
    }
}

void OrvaneMIDIInput::stop() {
    if (!started_) {
        return;
    }
    orve_midi_cc_set_apply(handle_, nullptr, nullptr);
    if (backend_) {
        // Closing has to come before the push and the reset of activeMapped_ below, since both
        // belong to the packet handler while the port is open.
        backend_->close();
    }
    portOpen_ = false;
    started_ = false;
    orve_all_notes_off(handle_);
    // No packet handler runs now, so this thread may produce: notes still queued are followed
    // by a release of everything when they are delivered.
    push({EventKind::allNotesOff, 0, 0.0f});
    activeMapped_.fill(false);
    // Only the newest table can still be read (by the next packets after a restart).
    const NoteTable* current = table_.load(std::memory_order_acquire);
    // Replaced tables are kept until this point because a handler might still have been reading
    // one. If the tuning was removed, current is null and all of them go.
    std::erase_if(tables_, [current](const auto& t) { return t.get() != current; });
}

void OrvaneMIDIInput::sourcesChanged() {
    if (portOpen_ && backend_) {
        backend_->connectAllSources();
    }
}

std::int64_t OrvaneMIDIInput::ccChannel() const { return OrvaneMidiCcChannelSetting::stored(preferences_); }

void OrvaneMIDIInput::setCcChannel(std::int64_t channel) {
    OrvaneMidiCcChannelSetting::setStored(channel, preferences_);
    const bool fits =
        channel >= std::numeric_limits<int>::min() && channel <= std::numeric_limits<int>::max();
    // The preference keeps the number as given, while the engine gets -1 for one that does not fit
    // an int.
    orve_midi_cc_set_channel(handle_, fits ? static_cast<int>(channel) : -1);
}

void OrvaneMIDIInput::setTuningMap(TuningMap map) {
    tuningMap_ = std::move(map);
    if (!tuningMap_) {
        table_.store(nullptr, std::memory_order_release);
        return;
    }
    auto table = std::make_unique<NoteTable>();
    for (std::size_t note = 0; note < table->size(); ++note) {
        (*table)[note] = tuningMap_(static_cast<int>(note));
    }
    // The table is complete before the release store, which pairs with the acquire load in
    // receivePacket, so the handler sees finished pitches. Moving the pointer into tables_
    // afterwards does not move the table itself.
    table_.store(table.get(), std::memory_order_release);
    tables_.push_back(std::move(table));
}

void OrvaneMIDIInput::push(Event e) {
    const std::size_t head = ringHead_.load(std::memory_order_relaxed);
    const std::size_t tail = ringTail_.load(std::memory_order_acquire);
    // Head and tail count upwards and are reduced to a slot only on access, so their difference is
    // the number of queued events. When the ring is full the new event is dropped and counted, and
    // the queued ones stay.
    if (head - tail >= ringCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring_[head % ringCapacity] = e;
    // The slot is written first and the head released after it, so the consumer cannot see a
    // half-written event.
    ringHead_.store(head + 1, std::memory_order_release);
}

void OrvaneMIDIInput::deliverPending() {
    std::size_t tail = ringTail_.load(std::memory_order_relaxed);
    // The head is read once, so events that arrive during delivery wait for the next call and the
    // loop stays bounded.
    const std::size_t head = ringHead_.load(std::memory_order_acquire);
    for (; tail != head; ++tail) {
        const Event& e = ring_[tail % ringCapacity];
        switch (e.kind) {
            case EventKind::noteOn:
                orve_note_on_host(handle_, e.pitch, e.velocity);
                break;
            case EventKind::noteOff:
                orve_note_off_host(handle_, e.pitch);
                break;
            case EventKind::allNotesOff:
                orve_all_notes_off_host(handle_);
                break;
        }
        // The slot is given back only after the engine call, since e still refers to it and the
        // producer could overwrite it.
        ringTail_.store(tail + 1, std::memory_order_release);
    }
}

void OrvaneMIDIInput::noteOff(std::uint8_t note) {
    // The release must carry the pitch that was sent at the note-on. Looking it up again would
    // miss the sounding note if the tuning changed while the key was held.
    if (activeMapped_[note]) {
        activeMapped_[note] = false;
        push({EventKind::noteOff, 0, activePitch_[note]});
    } else {
        push({EventKind::noteOff, 0, static_cast<float>(note)});
    }
}

void OrvaneMIDIInput::receivePacket(std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), maxPacketBytes);
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t s = bytes[i];
        if ((s & 0x80) == 0) { // a data byte without a status: no running status
            ++i;
            continue;
        }
        if (s >= 0xF8) { // a real-time byte stands alone, even between a message's bytes
            ++i;
            continue;
        }
        const std::uint8_t d1 = i + 1 < n ? bytes[i + 1] : 0;
        const bool complete = i + 2 < n;
        const std::uint8_t d2 = complete ? bytes[i + 2] : 0;
        const std::uint8_t kind = s & 0xF0;
        // A note-on with velocity 0 is a release in MIDI, so 0x90 60 0 goes to the next branch.
        if (kind == 0x90 && complete && d2 > 0) {
            float pitch = static_cast<float>(d1);
            if (const NoteTable* table = table_.load(std::memory_order_acquire)) {
                pitch = (*table)[d1];
                activePitch_[d1] = pitch;
                activeMapped_[d1] = true;
            }
            push({EventKind::noteOn, d2, pitch});
        } else if (kind == 0x80 || kind == 0x90) {
            noteOff(d1);
        } else if (kind == 0xB0) {
            // Controller 123 is All Notes Off. It takes the ring so that it keeps its place among
            // the queued notes.
            if (d1 == 123) {
                push({EventKind::allNotesOff, 0, 0.0f});
            } else {
                orve_midi_cc_in(handle_, s & 0x0F, d1, d2);
            }
        }
        // Program change and channel pressure carry one data byte, so they take 2 bytes where a
        // note or controller message takes 3.
        i += kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
}

void OrvaneMIDIInput::applyMidiCc(void* context, int target, float value) {
    // The context is the engine handle registered in start. A negative target must stop here, as
    // the unsigned cast would make it a huge address.
    if (context == nullptr || target < 0) {
        return;
    }
    orvaneEngineApplyParam(static_cast<::OrvaneEngine*>(context), static_cast<std::uint64_t>(target), value);
}

} // namespace OrvaneKit
