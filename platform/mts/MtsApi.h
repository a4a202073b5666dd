#pragma once
// The four calls of the MTS-ESP client library we rely on. They are never linked directly:
// MtsLibrary resolves them at run time, and these declarations give the resolved pointers
// their exact types (and let a stand-in library be checked against them).
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// A registered client, opaque to us.
typedef struct MTSClient MTSClient;

MTSClient* MTS_RegisterClient(void);
void MTS_DeregisterClient(MTSClient* client);
bool MTS_HasMaster(MTSClient* client);
// Frequency in Hz of a MIDI note (0..127); a channel of -1 means no particular channel.
double MTS_NoteToFrequency(MTSClient* client, char midinote, char midichannel);

#ifdef __cplusplus
}
#endif
