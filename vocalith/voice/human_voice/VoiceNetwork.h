#pragma once
// The branched tube network of a human voice: lungs, trachea, glottis, pharynx, the oral and
// nasal tracts with their side cavities, sized for one body and simulation rate.
#include "airway/network/AirwayNetwork.h"
#include "anatomy/human/BodyPreset.h"

#include <cstddef>

namespace vocalith {

struct SegmentCounts {
    std::size_t trachea = 0;
    std::size_t pharynx = 0;
    std::size_t oral = 0;
    std::size_t nasal = 0;
    std::size_t piriform = 0;
};

// Shortest segment the explicit pressure update stays stable with at `internal_rate` (cm).
double minimum_segment_length(double internal_rate);

// Segment counts for body scale `s`, pharynx scale `k` and the simulation rate.
SegmentCounts segment_counts(double s, double k, double internal_rate);

// Where the side branches leave their tubes (segment index within the tube).
std::size_t piriform_junction(std::size_t pharynx_segments);
std::size_t sinus_neck_junction(std::size_t nasal_segments);

struct VoiceNetwork {
    explicit VoiceNetwork(double internal_rate) : network(internal_rate) {}

    AirwayNetwork network;
    Tube trachea, pharynx, oral, nasal, piriform, lungs, sinus;
    // Branch indices.
    std::size_t bronchi = 0;
    std::size_t glottis = 0;
    std::size_t oropharynx = 0;
    std::size_t velum = 0;
    std::size_t piriform_branch = 0;
    std::size_t sinus_neck = 0;
};

// Builds and finalizes the network. Port 0 is the lips, port 1 the nostrils; the lungs'
// segment is the network's fixed segment.
VoiceNetwork build_voice_network(const BodyPreset& body, double internal_rate);

} // namespace vocalith
