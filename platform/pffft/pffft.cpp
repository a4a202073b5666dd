// PFFFT's interface over KissFFT's real transform. KissFFT packs a real spectrum as N/2 + 1 complex
// bins; here it is repacked into PFFFT's ordered layout (DC and Nyquist share the first pair, since
// both are real). Both libraries leave the transforms unscaled, so no scaling is applied.
#include "pffft.h"

#include <cstdlib>
#include <kiss_fftr.h>

struct PFFFT_Setup {
    int n = 0;
    kiss_fftr_cfg forward = nullptr;
    kiss_fftr_cfg backward = nullptr;
    kiss_fft_cpx* bins = nullptr; // N/2 + 1 complex bins, the scratch of one transform
};

extern "C" {

PFFFT_Setup* pffft_new_setup(int N, pffft_transform_t transform) {
    if (transform != PFFFT_REAL || N < 2 || N % 2 != 0) return nullptr;
    auto* setup = static_cast<PFFFT_Setup*>(std::calloc(1, sizeof(PFFFT_Setup)));
    if (setup == nullptr) return nullptr;
    setup->n = N;
    setup->forward = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    setup->backward = kiss_fftr_alloc(N, 1, nullptr, nullptr);
    setup->bins =
        static_cast<kiss_fft_cpx*>(std::malloc(sizeof(kiss_fft_cpx) * static_cast<size_t>(N / 2 + 1)));
    if (setup->forward == nullptr || setup->backward == nullptr || setup->bins == nullptr) {
        pffft_destroy_setup(setup);
        return nullptr;
    }
    return setup;
}

void pffft_destroy_setup(PFFFT_Setup* setup) {
    if (setup == nullptr) return;
    kiss_fftr_free(setup->forward);
    kiss_fftr_free(setup->backward);
    std::free(setup->bins);
    std::free(setup);
}

void pffft_transform_ordered(PFFFT_Setup* setup, const float* input, float* output, float* /*work*/,
                             pffft_direction_t direction) {
    if (setup == nullptr || input == nullptr || output == nullptr) return;
    const int half = setup->n / 2;
    kiss_fft_cpx* bins = setup->bins;
    if (direction == PFFFT_FORWARD) {
        kiss_fftr(setup->forward, input, bins);
        output[0] = bins[0].r;
        output[1] = bins[half].r;
        for (int k = 1; k < half; ++k) {
            output[2 * k] = bins[k].r;
            output[2 * k + 1] = bins[k].i;
        }
    } else {
        bins[0].r = input[0];
        bins[0].i = 0.0f;
        bins[half].r = input[1];
        bins[half].i = 0.0f;
        for (int k = 1; k < half; ++k) {
            bins[k].r = input[2 * k];
            bins[k].i = input[2 * k + 1];
        }
        kiss_fftri(setup->backward, bins, output);
    }
}

void* pffft_aligned_malloc(size_t nb_bytes) {
    // aligned_alloc wants a whole number of alignment units and at least one.
    const size_t units = nb_bytes == 0 ? 1 : (nb_bytes + PFFFT_ALIGNMENT - 1) / PFFFT_ALIGNMENT;
    return std::aligned_alloc(PFFFT_ALIGNMENT, units * PFFFT_ALIGNMENT);
}

void pffft_aligned_free(void* p) { std::free(p); }

} // extern "C"
