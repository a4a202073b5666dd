// A stand-in MTS-ESP client library. Tests switch its master on and off, choose the frequency it
// answers with and read back how it was called, through the fake_mts_* controls.
#include "MtsApi.h"

struct MTSClient {
    int id;
};

namespace {

bool g_master = false;
double g_frequency = 0.0;
bool g_refuseClients = false;
int g_liveClients = 0;
int g_lastNote = -1000;
int g_lastChannel = -1000;
MTSClient g_clients[8];
int g_nextClient = 0;

} // namespace

extern "C" {

MTSClient* MTS_RegisterClient(void) {
    if (g_refuseClients) return nullptr;
    ++g_liveClients;
    MTSClient* client = &g_clients[g_nextClient++ % 8];
    client->id = g_nextClient;
    return client;
}

void MTS_DeregisterClient(MTSClient*) { --g_liveClients; }

bool MTS_HasMaster(MTSClient*) { return g_master; }

double MTS_NoteToFrequency(MTSClient*, char midinote, char midichannel) {
    g_lastNote = midinote;
    g_lastChannel = midichannel;
    return g_frequency;
}

void fake_mts_reset(void) {
    g_master = false;
    g_frequency = 0.0;
    g_refuseClients = false;
    g_liveClients = 0;
    g_lastNote = -1000;
    g_lastChannel = -1000;
}
void fake_mts_set_master(bool present, double frequency) {
    g_master = present;
    g_frequency = frequency;
}
void fake_mts_refuse_clients(bool refuse) { g_refuseClients = refuse; }
int fake_mts_live_clients(void) { return g_liveClients; }
int fake_mts_last_note(void) { return g_lastNote; }
int fake_mts_last_channel(void) { return g_lastChannel; }

} // extern "C"
