/*
 * Plays a looping phrase through a real engine on a thread of its own. For each block the thread
 * sends the notes due in it, renders, pushes the samples to the ring and sleeps until the block's
 * end, so the ring fills at real-time pace. The writer only borrows engine and ring, so it must be
 * destroyed before both.
 */
#include "VizHostRig.h"

#include <QDir>

#include <array>
#include <chrono>
#include <vector>

namespace viz_host_test {

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 400; // 1/120 s
struct NoteEvent {
    double at; // seconds into the phrase
    int note;
};
// The demo phrase: four notes a third of a second apart, each held a quarter second, then a rest.
constexpr std::array<NoteEvent, 4> kNotes{{{0.0, 60}, {1.0 / 3.0, 64}, {2.0 / 3.0, 67}, {1.0, 72}}};
constexpr double kHeld = 0.25;
constexpr double kPhrase = 1.5;

} // namespace

// The thread starts inside the initializer list; thread_ is declared last in the class so that
// run() finds the other members, stop_ included, already set.
DemoPhraseWriter::DemoPhraseWriter(::OrvaneEngine* engine, qvviz::AnalysisPushBuffer* ring)
    : engine_(engine), ring_(ring), thread_([this] { run(); }) {}

DemoPhraseWriter::~DemoPhraseWriter() {
    stop_ = true;
    thread_.join();
}

void DemoPhraseWriter::run() {
    using clock = std::chrono::steady_clock;
    std::vector<float> left(kBlock), right(kBlock);
    const auto start = clock::now();
    for (long long k = 0; !stop_; ++k) {
        const double t0 = static_cast<double>(k) * kBlock / kRate;
        const double t1 = static_cast<double>(k + 1) * kBlock / kRate;
        for (const NoteEvent& n : kNotes) {
            // Tells whether a phrase time falls in this block, after folding the block's start
            // into one phrase. At t0 = 1.75 the fold gives a = 0.25 and b about 0.258, so the
            // first note's release at 0.25 is due. The last release is at 1.25, before the phrase
            // ends at 1.5, so no event has to wrap round.
            const auto crosses = [&](double at) {
                const double a = t0 - kPhrase * static_cast<long long>(t0 / kPhrase);
                const double b = a + (t1 - t0);
                return at >= a && at < b;
            };
            // This thread plays the audio thread's part: notes go in between renders.
            if (crosses(n.at)) orve_note_on_host(engine_, static_cast<float>(n.note), 100);
            if (crosses(n.at + kHeld)) orve_note_off_host(engine_, static_cast<float>(n.note));
        }
        orve_render(engine_, nullptr, left.data(), right.data(), kBlock);
        ring_->push(left.data(), right.data(), kBlock);
        // The deadline is counted from the start rather than from now, so lateness does not add
        // up; a late block returns at once and the loop catches up.
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(t1)));
    }
}

EngineRig::EngineRig() : engine(orve_create(512, kRate)) {}
EngineRig::~EngineRig() { orve_destroy(engine); }

QString savePicture(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(MIRELUME_PICTURES_DIR));
    const QString path = QStringLiteral(MIRELUME_PICTURES_DIR) + "/" + name + ".png";
    image.save(path);
    return path;
}

} // namespace viz_host_test
