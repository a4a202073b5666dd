// Telemetry take records as a shared file gives them: any bytes through the wire frame decoder.
// Whatever it accepts must be within the caps, and must come back from a trip through the encoder
// as itself (after the one-byte quantisers and the int16 sample grid); doubled impulse lists must
// come back thinned to the loudest.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "OrvaneKit/viz/VizWireFrame.h"
#include "WireFrameIdentity.h"

using namespace OrvaneKit;

namespace {

void fail(const std::string& why) {
    std::fprintf(stderr, "viz_wire_frame: %s\n", why.c_str());
    std::abort();
}

void checkRoundTrip(const VizWireFrame& frame, WireSkinCode skin, const char* what) {
    const auto bytes = viz_test::encodeFrame(frame, skin);
    const auto back = VizWireFrame::decode(bytes);
    if (!back) fail(std::string(what) + ": the encoder's bytes were rejected");
    const std::string difference = viz_test::frameDifference(*back, viz_test::afterRoundTrip(frame, skin));
    if (!difference.empty()) fail(std::string(what) + ": " + difference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = VizWireFrame::decode(std::span<const std::uint8_t>(data, size));
    if (!frame) return 0;

    if (frame->impulses.size() > 28 || frame->heads.size() != 3 || frame->voices.size() > 4 ||
        frame->noteOnsets.size() > 4)
        fail("decoded lists beyond the caps");
    if (frame->scopes) {
        const WireScopeBlock& s = *frame->scopes;
        const std::size_t m = s.exciter.size();
        if (m > 256 || s.master.size() > 320 || s.resA.size() != m || s.reverb.size() != m ||
            s.dry.size() != s.master.size())
            fail("decoded scope windows beyond the caps or of unequal length");
    }

    const WireSkinCode skin = frame->skinCode.value_or(WireSkinCode::cloud);
    checkRoundTrip(*frame, skin, "decoded frame");

    // Past the cap the encoder thins: the loudest first, NaN amplitudes last.
    if (frame->impulses.size() > 14) {
        VizWireFrame doubled = *frame;
        doubled.impulses.insert(doubled.impulses.end(), frame->impulses.begin(), frame->impulses.end());
        const auto thinned = VizWireFrame::thinImpulses(doubled.impulses, VizWireFrame::maxImpulseCount);
        if (thinned.size() != 28) fail("thinning kept the wrong count");
        for (std::size_t i = 1; i < thinned.size(); ++i) {
            const float a = thinned[i - 1].amplitude;
            const float b = thinned[i].amplitude;
            if (std::isnan(a) ? !std::isnan(b) : (!std::isnan(b) && b > a))
                fail("thinned impulses out of order");
        }
        checkRoundTrip(doubled, skin, "doubled impulses");
    }
    return 0;
}
