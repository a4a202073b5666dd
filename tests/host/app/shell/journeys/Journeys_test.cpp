// Journeys: the real program used as a musician uses it, through every surface a user opens, on an
// X server with a window manager at two screen sizes, with a JACK keyboard and listener of the
// test's own. Each journey opens its surface with real pointer and key events and checks what a
// person sees and hears: the surface is mapped and wholly inside the screen's available area, looks
// like the same surface its own view test draws offscreen, its controls react, Escape or a click
// outside closes it, notes sound before and after at their pitch, and the main loop never stalls
// for more than 250 ms. Every step leaves a picture under build/pictures/journeys/.
#include "AppSession.h"
#include "Pictures.h"
#include "media/Ffprobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace journeys {
namespace {

using namespace std::chrono_literals;

// Journeys that fail on today's tree, each with the faults (of the issue that asked for these
// journeys) that make it fail: by journey name, or by screen and name ("1280x800_main_window") where
// only one size fails. A journey listed here is skipped with "fault N not yet mended"; take a
// fault's number out once its mend has merged, and the entry once it is empty.
// JOURNEYS_KNOWN_FAULTS=run runs them anyway.
const std::map<std::string, std::vector<int>> kKnownFaults = {};

// Why the journey is skipped, while a fault it needs mended is listed above.
std::optional<std::string> HeldBack(const std::string& key, const std::string& name) {
    const char* run = std::getenv("JOURNEYS_KNOWN_FAULTS");
    if (run && std::string(run) == "run") return std::nullopt;
    for (const std::string& entry : {key, name})
        if (const auto faults = kKnownFaults.find(entry);
            faults != kKnownFaults.end() && !faults->second.empty()) {
            std::string list;
            for (const int fault : faults->second) list += (list.empty() ? "" : ", ") + std::to_string(fault);
            return "fault " + list + " not yet mended";
        }
    return std::nullopt;
}

// The longest the main loop may go without turning: 250 ms, a pause a player notices. A machine
// busy with more runnable work than it has cores delays every process's turn as much, so there the
// allowance doubles (the faults it is meant to catch stall for seconds).
std::chrono::milliseconds StallLimit() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const auto base = load > double(cores) ? 500 : 250;
    return std::chrono::milliseconds(long(base * app_testing::AppProcess::timeScale()));
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds limit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(limit *
                                                                 app_testing::AppProcess::timeScale());
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + Scaled(limit);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(30ms);
    }
    return true;
}

// The share of pixels that differ clearly between two pictures of the same area.
double ChangedShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1.0;
    long changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            changed += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                           std::abs(qBlue(p[x]) - qBlue(q[x])) >
                       48;
    }
    return double(changed) / double(long(a.width()) * a.height());
}

// The bounding box of the pixels that differ clearly between two pictures of the same area (empty
// when none do): where something new appeared.
QRect ChangedBounds(const QImage& a, const QImage& b) {
    QRect bounds;
    if (a.size() != b.size()) return bounds;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                    std::abs(qBlue(p[x]) - qBlue(q[x])) >
                48)
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

// The mean brightness (0 … 255) of a picture.
double Brightness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) sum += qGray(p[x]);
    }
    return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}

std::string Describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

// One journey's hands, eyes and notebook.
class Trip {
public:
    Trip(AppSession& session, std::string folder, std::string name)
        : s(session), folder_(std::move(folder)), name_(std::move(name)) {}

    AppSession& s;

    XDesktop& X() { return s.Desktop(); }
    QPoint E(int x, int y) const { return s.AtEditor({x, y}); }

    std::set<XWindowId> Mapped() {
        std::set<XWindowId> ids;
        for (const TopWindow& w : X().Windows()) ids.insert(w.id);
        return ids;
    }

    // Acts, then waits for a window that was not mapped before and is big enough to be a surface
    // (not a tooltip); fails the journey when none comes.
    std::optional<TopWindow> Open(const std::function<void()>& act, const std::string& what) {
        const std::set<XWindowId> before = Mapped();
        act();
        std::optional<TopWindow> found;
        WaitUntil(
            [&] {
                for (const TopWindow& w : X().Windows())
                    if (!before.count(w.id) && w.frame.width() >= 80 && w.frame.height() >= 60) found = w;
                return found.has_value();
            },
            10s);
        if (!found) {
            ADD_FAILURE() << what << ": no window was mapped";
            Shot(what + "-missing");
            return found;
        }
        // Let it settle: a popover sizes itself to its content after it maps.
        QRect last;
        WaitUntil(
            [&] {
                for (const TopWindow& w : X().Windows())
                    if (w.id == found->id) found = w;
                const bool still = found->frame == last;
                last = found->frame;
                return still;
            },
            3s);
        std::this_thread::sleep_for(150ms);
        for (const TopWindow& w : X().Windows())
            if (w.id == found->id) found = w;
        Shot(what);
        return found;
    }

    // The window lies wholly inside the screen's available area.
    void ExpectOnScreen(const TopWindow& w, const std::string& what) {
        const QRect area = X().AvailableArea();
        EXPECT_TRUE(area.contains(w.frame))
            << what << " at " << Describe(w.frame) << " leaves the available area " << Describe(area);
    }

    // Acts and waits for the area's picture to change.
    bool Reacts(const QRect& area, const std::function<void()>& act, const std::string& what) {
        const QImage before = X().Capture(area);
        act();
        const bool changed = WaitUntil([&] { return ChangedShare(before, X().Capture(area)) > 0.002; }, 5s);
        Shot(what);
        EXPECT_TRUE(changed) << what << ": nothing changed in " << Describe(area);
        return changed;
    }

    // Acts and waits for the window to be unmapped.
    bool Closes(const TopWindow& w, const std::function<void()>& act, const std::string& what) {
        act();
        const bool gone = WaitUntil([&] { return !X().Viewable(w.id); }, 10s);
        Shot(what);
        EXPECT_TRUE(gone) << what << ": the window stayed";
        return gone;
    }

    // What the screen shows in `area` contains the reference picture (its bleed trimmed) closely.
    // Only the reference's top `band` rows are compared where given: a panel whose lower rows
    // depend on what was opened before (or scroll) is still known by its head.
    void ExpectLooksLike(const QRect& area, const QImage& reference, int bleed, const std::string& what,
                         double closeShare = 0.85, int band = 0) {
        ASSERT_FALSE(reference.isNull()) << what << ": no reference picture";
        const int height = reference.height() - 2 * bleed;
        const QImage trimmed = reference.copy(bleed, bleed, reference.width() - 2 * bleed,
                                              band > 0 ? std::min(band, height) : height);
        const QImage screen = X().Capture(area);
        const Resemblance r = Compare(screen, trimmed);
        SavePicture(trimmed, folder_, name_ + "-reference");
        EXPECT_TRUE(r.found) << what << ": the screen's " << Describe(area) << " cannot hold the reference "
                             << trimmed.width() << "x" << trimmed.height();
        EXPECT_GE(r.closeShare, closeShare)
            << what << ": only " << r.closeShare * 100
            << " % of the reference matches the screen (mean difference " << r.meanDifference << ") at "
            << r.offset.x() << "," << r.offset.y();
    }

    // A picture of the whole screen after a step, and the longest stall of the main loop during it
    // in the test's log, so a stall can be told to the step that caused it.
    void Shot(const std::string& step) {
        SavePicture(X().Capture(QRect(QPoint(0, 0), X().ScreenSize())), folder_,
                    name_ + "-" + std::to_string(++steps_) + "-" + step);
        std::printf("  %s: step %s, longest stall %lld ms\n", name_.c_str(), step.c_str(),
                    static_cast<long long>(s.LongestStall(stepStart_).count()));
        stepStart_ = Clock::now();
    }

    // Closes whatever a failed step left open, so the next journey starts on the bare window.
    void Tidy() {
        for (int i = 0; i < 4; ++i) {
            bool extra = false;
            for (const TopWindow& w : X().Windows())
                extra = extra || (w.id != s.MainWindow().id && w.frame.width() >= 80);
            if (!extra) return;
            X().Key("Escape");
            std::this_thread::sleep_for(300ms);
        }
    }

    const std::string& Folder() const { return folder_; }
    const std::string& Name() const { return name_; }

private:
    std::string folder_, name_;
    int steps_ = 0;
    Clock::time_point stepStart_ = Clock::now();
};

// A popover, sheet or menu: opened by a click at an editor point, on screen, optionally compared
// with its reference, its controls react to a click at a point of its own (a second click puts
// back what the first changed), and Escape (or a click outside) closes it.
struct Surface {
    QPoint opener{};                 // in the editor
    std::optional<QPoint> control{}; // in the surface; none: not clicked
    std::optional<QPoint> restore{}; // in the surface: a click that undoes the control's
    bool closeByClickOutside = false;
    std::function<QImage()> reference{}; // none: not compared
    int bleed = 16;
    int band = 0; // the reference's rows compared (0: all)
};

std::optional<TopWindow> VisitSurface(Trip& t, const std::string& what, const Surface& surface,
                                      bool close = true) {
    const auto w = t.Open([&] { t.X().Click(t.E(surface.opener.x(), surface.opener.y())); }, what);
    if (!w) return w;
    t.ExpectOnScreen(*w, what);
    if (surface.reference)
        t.ExpectLooksLike(w->frame, surface.reference(), surface.bleed, what, 0.85, surface.band);
    if (surface.control)
        t.Reacts(
            w->frame, [&] { t.X().Click(w->frame.topLeft() + *surface.control); }, what + "-reacts");
    if (surface.restore && t.X().Viewable(w->id)) t.X().Click(w->frame.topLeft() + *surface.restore);
    if (!close || !t.X().Viewable(w->id)) return w;
    if (surface.closeByClickOutside)
        t.Closes(
            *w, [&] { t.X().Click(t.E(640, 560)); }, what + "-closed");
    else
        t.Closes(
            *w, [&] { t.X().Key("Escape"); }, what + "-closed");
    return w;
}

// A surface the editor shows in its own window (an overlay over the panels): a click opens it and
// the editor's picture changes; it looks like its reference; its control reacts; Escape brings the
// panels back as they were.
struct InPlace {
    QPoint opener{};
    QRect area{}; // in the editor: where the surface shows
    std::optional<QPoint> control{};
    std::optional<QPoint> restore{};
    std::function<QImage()> reference{}; // of the whole editor
    std::optional<QPoint> closer{};      // in the editor; none: Escape
};

void VisitInPlace(Trip& t, const std::string& what, const InPlace& surface) {
    const QRect area = surface.area.translated(t.s.Editor().topLeft());
    ASSERT_TRUE(t.Reacts(
        area, [&] { t.X().Click(t.E(surface.opener.x(), surface.opener.y())); }, what));
    std::this_thread::sleep_for(300ms);
    if (surface.reference) t.ExpectLooksLike(t.s.Editor(), surface.reference(), 0, what, 0.75);
    if (surface.control)
        t.Reacts(
            area, [&] { t.X().Click(t.E(surface.control->x(), surface.control->y())); }, what + "-reacts");
    if (surface.restore) t.X().Click(t.E(surface.restore->x(), surface.restore->y()));
    // What shows under it may move (the hero draws live): closed is what no longer looks open.
    const QImage open = t.X().Capture(area);
    if (surface.closer)
        t.X().Click(t.E(surface.closer->x(), surface.closer->y()));
    else
        t.X().Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return ChangedShare(open, t.X().Capture(area)) > 0.03; }, 5s))
        << what << ": it stayed open";
    t.Shot(what + "-closed");
}

struct Journey {
    std::string name;
    std::function<void(Trip&)> run;
};

// A menu the editor draws over itself (not a window of its own): a click at its opener shows it
// within `area` of the editor. Its rectangle on the screen, or empty when none showed.
QRect OpenMenu(Trip& t, QPoint opener, QRect area, const QImage& bare) {
    const QRect onScreen = area.translated(t.s.Editor().topLeft());
    t.X().Click(t.E(opener.x(), opener.y()));
    QRect menu;
    WaitUntil(
        [&] {
            menu = ChangedBounds(bare, t.X().Capture(onScreen));
            return menu.width() >= 60 && menu.height() >= 40;
        },
        5s);
    std::this_thread::sleep_for(200ms);
    return ChangedBounds(bare, t.X().Capture(onScreen)).translated(onScreen.topLeft());
}

// Picks the item `index` of a menu of `count` items of equal height with a click.
void PickMenuItem(Trip& t, const QRect& menu, int index, int count) {
    const int height = menu.height() / count;
    t.X().Click({menu.left() + 40, menu.top() + height * index + height / 2});
}

// The menu must lie wholly on the screen, in the editor's dark theme; Escape takes it away.
void VisitMenu(Trip& t, const std::string& what, QPoint opener, QRect area) {
    const QRect onScreen = area.translated(t.s.Editor().topLeft());
    const QImage bare = t.X().Capture(onScreen);
    const QRect menu = OpenMenu(t, opener, area, bare);
    t.Shot(what);
    ASSERT_TRUE(menu.width() >= 60 && menu.height() >= 40) << what << ": no menu showed";
    EXPECT_TRUE(t.X().AvailableArea().contains(menu))
        << what << " at " << Describe(menu) << " leaves the screen";
    EXPECT_LT(Brightness(t.X().Capture(menu)), 90.0) << what << " is drawn light on the dark editor";
    t.X().Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return ChangedShare(bare, t.X().Capture(onScreen)) < 0.01; }, 5s))
        << what << ": Escape left it open";
    t.Shot(what + "-closed");
}

// A control's pointer affordances, as a user reaches them: the wheel over it steps it (one way or
// the other, whichever its value leaves room for), and "Set to Default" in its right-click menu
// puts back the default the geometry dump gives for it.
void ExpectAffordances(Trip& t, const std::string& label) {
    const auto control = t.s.FindControl(label);
    ASSERT_TRUE(control) << label << " is on screen but not in the geometry dump";
    const auto from = Clock::now();
    t.X().Wheel(control->Centre(), 1);
    t.X().Wheel(control->Centre(), -1);
    EXPECT_TRUE(t.s.Output().WaitFor("CTLEDIT via=scroll label=" + label + " ", from, 5s))
        << "the wheel missed " << label;
    const auto asked = Clock::now();
    t.X().Click(control->Centre(), 3);
    ASSERT_TRUE(t.s.Output().WaitFor("CTLMENU label=" + label + " ", asked, 5s)) << "no menu for " << label;
    t.Shot("menu-" + label);
    // The header is disabled: the first item the keys reach is "Set to Default".
    t.X().Key("Down");
    t.X().Key("Return");
    char value[32];
    std::snprintf(value, sizeof value, "%.4f", control->resetTarget);
    EXPECT_TRUE(t.s.Output().WaitFor("CTLMENU action=default label=" + label + " value=" + value, asked, 5s))
        << "\"Set to Default\" of " << label << " did not restore " << value;
}

// Waits for a geometry dump that lists the control (or, with `listed` false, no longer does).
bool WaitForDump(Trip& t, const std::string& label, bool listed) {
    return WaitUntil([&] { return (t.s.Controls().count(label) > 0) == listed; }, 10s);
}

// The editor's own pictures of the studio layout, drawn by the shell's view test.
QImage StudioPicture(const std::string& test, const std::string& suffix) {
    return ReferencePicture("StudioLayout." + test + suffix + ".png", EDITOR_SHELL_TESTS,
                            "StudioLayout." + test);
}

// Where things are in the editor (1280 × 760, the studio layout), for what the controls' geometry
// dump does not list (buttons, chips, menus).
namespace at {
const QPoint soundName{85, 18}, nextSound{126, 18}, modulation{1236, 18}, gear{1263, 19};
const QPoint modelMenu{113, 59}, resonatorSheet{346, 60}, exciterMenu{97, 170}, exciterEdit{336, 171};
const QPoint modulationBack{33, 58};
const QPoint skinChip{403, 60}, recordChip{454, 60}, maximise{836, 60}, engineMenu{973, 80};
const QPoint delayTab{1172, 326}, reverbTab{971, 326}, reverbWet{908, 398};
const QPoint key{38, 701}, autoPanel{100, 729}, learnDone{872, 81};
// The gliss strip's ribbon; its keys share its width equally.
const QRect ribbon{140, 690, 1124, 60};
// The hero's chips, to the right of the skin chip (the record and export chips show there).
const QRect heroChipRow{420, 42, 400, 38};
// The About window, centred over the whole editor.
const QRect aboutWindow{410, 170, 460, 420};
// The band of the playheads' knob captions (POSITION, SPEED, PITCH, PAN) of all three heads.
const QRect playheadCaptions{384, 586, 888, 20};
const QRect chrome{0, 0, 1280, 38}, resonatorCard{8, 40, 360, 310}, hero{380, 40, 480, 434},
    leftColumn{0, 40, 378, 440}, rightColumn{866, 40, 414, 440}, particlesCard{872, 40, 400, 272},
    effectsCard{872, 318, 400, 150}, panels{0, 40, 1280, 720};
} // namespace at

// Inside surfaces, from their top-left corner.
namespace in {
const QPoint browserStar{331, 299}, settingsTape{262, 88}, settingsFade{80, 88}, settingsLearn{47, 268};
const QPoint pickerIndigoInk{121, 406}, pickerCloud{104, 163}, pickerRecord{93, 77};
const QPoint autoArp{353, 40}, autoTuring{290, 40}, autoTuning{407, 94};
const QPoint tuningLoad{62, 205}, tuningStandard{62, 66};
const QPoint exportSave{241, 358};
// The exciter menu: where its entries' text begins, and the lines of "Flow" and "S&H".
const int menuTextFrom = 24, menuFlow = 3, menuSampleHold = 6;
const QPoint settingsAbout{71, 545};
// With a take: the record row's "Export…", and the run button of the settings it opens.
const QPoint pickerExport{330, 107}, settingsExport{241, 350};
// The catalogue's last two skins end its first section: their thumbnails lie above the next
// section's header, found by its accent bar once the list is turned this many notches down.
const int pickerLastSkinsNotches = 42;
const std::pair<int, int> pickerHeaderBar{14, 26};
const QRect pickerBenchThumb{28, -158, 44, 44}, pickerVocalThumb{28, -82, 44, 44}; // from the bar
} // namespace in

// The "Next sound" arrow where the chrome draws it now. It follows the sound's name: the dot an
// edited sound shows before the name moves it 11 points right (a click where it stood for the
// unedited sound then lands in the gap between the name and the arrow), and so does every longer
// name. It is the right-most mark in the left half of the chrome's row.
QPoint NextSoundArrow(Trip& t) {
    const QRect band = QRect(0, 8, 640, 22).translated(t.s.Editor().topLeft());
    const QImage row = t.X().Capture(band).convertToFormat(QImage::Format_RGB32);
    int right = -1;
    for (int y = 0; y < row.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(row.constScanLine(y));
        for (int x = right + 1; x < row.width(); ++x)
            if (qGray(p[x]) > 70) right = x;
    }
    // The chevron's tip is its right-most pixel; its middle lies three pixels to the left.
    if (right < 0) return t.E(at::nextSound.x(), at::nextSound.y());
    return band.topLeft() + QPoint(right - 3, band.height() / 2);
}

// A row of the plug-in's sound browser: the wheel notches (towards the user) that bring it into
// view from the top of the list, and where it then lies in the browser.
struct BrowserRow {
    int notches;
    QPoint row;
};
const BrowserRow kBrowserGlassBellBed{20, {190, 323}}, kBrowserEighthNoteEcho{6, {190, 239}};

// A Scala file of seven equal steps to the octave: neighbouring keys lie 171 cents apart.
std::filesystem::path WriteSevenStepScale(const std::filesystem::path& folder) {
    const auto file = folder / "seven.scl";
    std::ofstream out(file);
    out << "! seven.scl\nSeven equal steps\n7\n!\n";
    for (int i = 1; i <= 6; ++i) out << 1200.0 * i / 7 << "\n";
    out << "2/1\n";
    return file;
}

// Keys on the ribbon: two octaves of a seven-note scale and its top note, or of a seven-step tuning.
constexpr int kRibbonBands = 15;

double Cents(double from, double to) { return from > 0 && to > 0 ? 1200.0 * std::log2(to / from) : 0.0; }

// Types a path into the file dialog that has the focus and accepts it.
void AnswerFileDialog(Trip& t, const TopWindow& dialog, const std::filesystem::path& file) {
    t.X().Click(dialog.frame.topLeft() + QPoint(dialog.frame.width() / 2, 8)); // focus, on no control
    t.X().Key("a", {"Control_L"});
    t.X().Type(file.string());
    t.X().Key("Return");
}

// Waits until what `area` shows has kept still for a while (a scroll has ended and nothing
// deferred moved it again).
void WaitStill(Trip& t, const QRect& area) {
    QImage last = t.X().Capture(area);
    int still = 0;
    WaitUntil(
        [&] {
            std::this_thread::sleep_for(100ms);
            const QImage now = t.X().Capture(area);
            still = ChangedShare(last, now) == 0.0 ? still + 1 : 0;
            last = now;
            return still >= 4;
        },
        10s);
}

// Turns the wheel over `at` and waits for the list in `area` to move and come to rest. Turned
// further than the list goes, it rests at that end.
void WheelAndSettle(Trip& t, QPoint at, const QRect& area, int notches) {
    const QImage before = t.X().Capture(area);
    t.X().Wheel(at, notches);
    WaitUntil([&] { return ChangedShare(before, t.X().Capture(area)) > 0.001; }, 2s);
    WaitStill(t, area);
}

// The middle row of the first section header's accent bar (the short orange bar before a title)
// in a capture of the picker, scanning its columns `bar`; none when no header shows.
std::optional<int> SectionHeaderAt(const QImage& picker, std::pair<int, int> bar) {
    int first = -1, last = -1;
    for (int y = 0; y < picker.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(picker.constScanLine(y));
        bool orange = false;
        for (int x = bar.first; x <= bar.second && x < picker.width(); ++x)
            orange =
                orange || (qRed(p[x]) > 200 && qGreen(p[x]) > 80 && qGreen(p[x]) < 150 && qBlue(p[x]) < 100);
        if (orange && first < 0) first = y;
        if (orange) last = y;
        if (!orange && first >= 0) break;
    }
    if (first < 0 || last - first < 5) return std::nullopt;
    return (first + last) / 2;
}

// How much a picture varies: the number of distinct colours (4 bits a channel) and the standard
// deviation of its brightness. A flat fill has one colour and none.
struct Variety {
    int colours = 0;
    double deviation = 0;
};
Variety VarietyOf(const QImage& image) {
    std::set<int> colours;
    double sum = 0, squares = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            colours.insert((qRed(p[x]) >> 4) << 8 | (qGreen(p[x]) >> 4) << 4 | qBlue(p[x]) >> 4);
            const double g = qGray(p[x]);
            sum += g;
            squares += g * g;
        }
    }
    const double n = std::max(1.0, double(image.width()) * image.height());
    return {int(colours.size()), std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)))};
}

// Where a word in the system's red (a Cancel) shows in a picture: the box of the largest group of
// clearly red columns lying close together, when it holds enough pixels to be a word rather than
// a stray particle.
std::optional<QRect> RedWord(const QImage& image) {
    std::vector<QRect> groups;
    std::vector<int> counts;
    for (int x = 0; x < image.width(); ++x) {
        QRect column;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
            if (qRed(p) >= 200 && qGreen(p) <= 100 && qBlue(p) <= 100) {
                column |= QRect(x, y, 1, 1);
                ++count;
            }
        }
        if (count == 0) continue;
        if (!groups.empty() && x - groups.back().right() <= 8) {
            groups.back() |= column;
            counts.back() += count;
        } else {
            groups.push_back(column);
            counts.push_back(count);
        }
    }
    std::optional<QRect> word;
    int most = 0;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (counts[i] > most && counts[i] >= 15 && groups[i].width() <= 90 && groups[i].height() <= 20) {
            most = counts[i];
            word = groups[i];
        }
    return word;
}

// The most pixels in one row that differ clearly (by more than 24 levels in a channel) between a
// reference and the screen's picture holding it at `offset`.
int MostDifferentRow(const QImage& screen, const QImage& reference, QPoint offset) {
    int most = 0;
    for (int y = 0; y < reference.height(); ++y) {
        if (y + offset.y() < 0 || y + offset.y() >= screen.height()) continue;
        const auto* p = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(screen.constScanLine(y + offset.y()));
        int differing = 0;
        for (int x = std::max(0, -offset.x()); x < reference.width() && x + offset.x() < screen.width();
             ++x) {
            const QRgb a = p[x], b = q[x + offset.x()];
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 24;
        }
        most = std::max(most, differing);
    }
    return most;
}

// The text lines of a menu's capture, top to bottom: each line's box of clearly light pixels from
// column `fromX` on (past the check marks).
std::vector<QRect> TextLines(const QImage& menu, int fromX) {
    std::vector<QRect> lines;
    bool inLine = false;
    for (int y = 0; y < menu.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(menu.constScanLine(y));
        QRect ink;
        for (int x = fromX; x < menu.width(); ++x)
            if (qGray(p[x]) > 120) ink |= QRect(x, y, 1, 1);
        if (ink.isEmpty()) {
            inLine = false;
            continue;
        }
        if (inLine)
            lines.back() |= ink;
        else
            lines.push_back(ink);
        inLine = true;
    }
    return lines;
}

// Whether the export chip whose Cancel was found at `cancel` still shows in `row`: its film
// symbol, in the chips' warm grey, sits a fixed way left of the Cancel (past the bar and the
// percentage). A dimmed Cancel (a cancel under way) still counts as the chip.
bool ExportChipShows(const QImage& row, const QRect& cancel) {
    const QRect film = QRect(cancel.left() - 125, cancel.top() - 6, 30, cancel.height() + 12) & row.rect();
    int count = 0;
    for (int y = film.top(); y <= film.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(row.constScanLine(y));
        for (int x = film.left(); x <= film.right(); ++x)
            count += qRed(p[x]) >= 130 && qRed(p[x]) - qBlue(p[x]) >= 20 && qRed(p[x]) - qBlue(p[x]) <= 70 &&
                     std::abs(qRed(p[x]) - qGreen(p[x])) <= 25;
    }
    return count >= 15;
}

const std::vector<Journey>& Table() {
    static const std::vector<Journey> journeys = {
        {"main_window",
         [](Trip& t) {
             // The editor as it starts: wholly on the screen, as its own view test draws it.
             t.Shot("start");
             t.ExpectOnScreen(t.s.MainWindow(), "main window");
             const QImage studio = StudioPicture("FullArrangementGeometryAtTheDefaultSize", "1280x760");
             t.ExpectLooksLike(t.s.Editor(), studio, 0, "main window", 0.75);
             // The playheads' knob captions read once each: no faint second caption over them. No
             // row of the captions' band differs from the view test's picture in more than a few
             // pixels (a card's edge coloured by its head's state). Only where the editor has the
             // picture's size: on a smaller screen the window shrinks to fit and the cards move
             // by fractions of a pixel, which the row count cannot tell from a second caption.
             ASSERT_FALSE(studio.isNull());
             if (t.s.Editor().size() != studio.size()) return;
             const QImage captions = studio.copy(at::playheadCaptions).convertToFormat(QImage::Format_RGB32);
             const QImage screen = t.X().Capture(
                 at::playheadCaptions.adjusted(-6, -6, 6, 6).translated(t.s.Editor().topLeft()));
             SavePicture(captions, t.Folder(), t.Name() + "-captions-reference");
             SavePicture(screen, t.Folder(), t.Name() + "-captions");
             const Resemblance r = Compare(screen, captions);
             ASSERT_TRUE(r.found) << "the playheads' captions are not on the screen";
             EXPECT_LE(MostDifferentRow(screen, captions, r.offset), 20)
                 << "the playheads' captions show more than their picture (a second, faint caption?)";
         }},
        {"sound_browser",
         [](Trip& t) {
             VisitSurface(t, "browser",
                          {.opener = at::soundName, .control = in::browserStar, .restore = in::browserStar});
         }},
        {"settings",
         [](Trip& t) {
             VisitSurface(t, "settings",
                          {.opener = at::gear,
                           .control = in::settingsTape,
                           .restore = in::settingsFade,
                           .closeByClickOutside = true});
         }},
        {"midi_learn",
         [](Trip& t) {
             const auto settings = VisitSurface(t, "settings", {.opener = at::gear}, false);
             ASSERT_TRUE(settings);
             // Learn closes the settings and puts the learn banner over the editor.
             const QRect editor = t.s.Editor();
             t.Reacts(
                 editor, [&] { t.X().Click(settings->frame.topLeft() + in::settingsLearn); }, "learn");
             const auto sustain = t.s.FindControl("SUSTAIN");
             ASSERT_TRUE(sustain);
             t.X().Click(sustain->Centre());
             const QRect banner =
                 QRect(at::hero.x(), at::hero.y(), at::hero.width(), 50).translated(editor.topLeft());
             t.Reacts(
                 banner, [&] { t.s.SendCc(30, 100); }, "learnt");
             t.X().Click(t.E(at::learnDone.x(), at::learnDone.y()));
             // The learnt controller changes the sound and turns the knob on the screen.
             const QRect knob = sustain->rect.toRect();
             t.s.SendCc(30, 0);
             const Heard low = t.s.PlayA4();
             t.Reacts(
                 knob, [&] { t.s.SendCc(30, 127); }, "cc30-turns-sustain");
             const Heard high = t.s.PlayA4();
             EXPECT_GT(std::abs(high.levelDb - low.levelDb), 3.0) << "CC 30 did not reach the sound";
             t.s.SendCc(30, 64);
         }},
        {"about_window",
         [](Trip& t) {
             // From the settings, "About & License…" shows the About window over the editor with the
             // product's own texts, its notice naming the licence (GPL-3.0-or-later), line for line
             // as the plug-in's editor test draws it.
             const auto settings = VisitSurface(t, "settings", {.opener = at::gear}, false);
             ASSERT_TRUE(settings);
             const QRect about = at::aboutWindow.translated(t.s.Editor().topLeft());
             const QImage reference = ReferencePicture(
                 "EditorOnPlugin.TheEditorOpensOnTheStudioLayoutAndItsAboutWindowShowsTheProductsTextsabout."
                 "png",
                 EDITOR_SERVICES_TESTS,
                 "EditorOnPlugin.TheEditorOpensOnTheStudioLayoutAndItsAboutWindowShowsTheProductsTexts");
             ASSERT_FALSE(reference.isNull()) << "no picture of the About window";
             // Inside its rounded corners, which the screen fills with the dimmed editor.
             const QImage inside = reference.copy(reference.rect().adjusted(12, 12, -12, -12))
                                       .convertToFormat(QImage::Format_RGB32);
             SavePicture(inside, t.Folder(), t.Name() + "-reference");
             Resemblance r;
             int worst = 0;
             const auto looksLikeIt = [&] {
                 const QImage screen = t.X().Capture(about.adjusted(-8, -8, 8, 8));
                 r = Compare(screen, inside);
                 worst = r.found ? MostDifferentRow(screen, inside, r.offset) : inside.width();
                 return worst <= 20;
             };
             t.X().Click(settings->frame.topLeft() + in::settingsAbout);
             const bool shows = WaitUntil(looksLikeIt, 10s);
             t.Shot("about");
             EXPECT_TRUE(shows) << "no About window like its picture: a line differs in " << worst
                                << " pixels (" << r.closeShare * 100 << " % close)";
             t.X().Key("Escape");
             EXPECT_TRUE(WaitUntil([&] { return !looksLikeIt(); }, 5s))
                 << "Escape left the About window open";
             t.Shot("about-closed");
         }},
        {"midi_cc_follows",
         [](Trip& t) {
             // CC 22 is brightness in the standard map: the BRIGHT knob follows it.
             const auto bright = t.s.FindControl("BRIGHT");
             ASSERT_TRUE(bright);
             t.s.SendCc(22, 0);
             t.Reacts(
                 bright->rect.toRect(), [&] { t.s.SendCc(22, 127); }, "cc22-turns-bright");
             t.s.SendCc(22, 51);
         }},
        {"modulation_editor",
         [](Trip& t) {
             VisitInPlace(t, "modulation",
                          {.opener = at::modulation,
                           .area = at::panels,
                           .control = QPoint(337, 85),
                           .restore = QPoint(294, 85),
                           .reference = [] {
                               return StudioPicture(
                                   "ModulationRequestCoversThePanelsAndClosingShowsTheSameOnes",
                                   "modulation");
                           }});
         }},
        {"resonator_model_menu", [](Trip& t) { VisitMenu(t, "model-menu", at::modelMenu, at::leftColumn); }},
        {"exciter_menu",
         [](Trip& t) {
             VisitMenu(t, "exciter-menu", at::exciterMenu, at::leftColumn);
             // The kind "S&H" reads with its ampersand, not as "SH" with the H underlined: in the
             // menu's monospaced text its line is three characters wide, as "Flow" is four.
             const QImage bare = t.X().Capture(at::leftColumn.translated(t.s.Editor().topLeft()));
             const QRect menu = OpenMenu(t, at::exciterMenu, at::leftColumn, bare);
             t.Shot("exciter-kinds");
             ASSERT_TRUE(menu.width() >= 60 && menu.height() >= 40) << "no exciter menu";
             const QImage shown = t.X().Capture(menu);
             t.X().Key("Escape");
             const std::vector<QRect> lines = TextLines(shown, in::menuTextFrom);
             ASSERT_GT(lines.size(), size_t(in::menuSampleHold)) << "the exciter menu lists too few kinds";
             const double ratio =
                 double(lines[in::menuSampleHold].width()) / double(std::max(1, lines[in::menuFlow].width()));
             EXPECT_NEAR(ratio, 3.0 / 4.0, 0.1)
                 << "\"S&H\" is " << lines[in::menuSampleHold].width() << " pixels wide where \"Flow\" is "
                 << lines[in::menuFlow].width();
             const QRect column = at::leftColumn.translated(t.s.Editor().topLeft());
             EXPECT_TRUE(WaitUntil([&] { return ChangedShare(bare, t.X().Capture(column)) < 0.01; }, 5s))
                 << "Escape left the exciter menu open";
         }},
        {"engine_menu", [](Trip& t) { VisitMenu(t, "engine-menu", at::engineMenu, at::rightColumn); }},
        {"exciter_chain_editor",
         [](Trip& t) {
             VisitInPlace(t, "exciter-chain",
                          {.opener = at::exciterEdit,
                           .area = at::hero,
                           .control = QPoint(822, 358),
                           .restore = QPoint(822, 358),
                           .reference = [] {
                               return StudioPicture(
                                   "ModulationRequestCoversThePanelsAndClosingShowsTheSameOnes",
                                   "exciter-editor");
                           }});
         }},
        {"effects_tabs",
         [](Trip& t) {
             const QRect card = at::effectsCard.translated(t.s.Editor().topLeft());
             t.Reacts(
                 card, [&] { t.X().Click(t.E(at::delayTab.x(), at::delayTab.y())); }, "delay");
             t.Reacts(
                 card, [&] { t.X().Click(t.E(at::reverbTab.x(), at::reverbTab.y())); }, "reverb");
         }},
        {"knob_affordances",
         [](Trip& t) {
             // The wheel over the reverb's WET knob turns it, and every knob on screen is in the dump
             // (its reset target is the host's default of its parameter where it has one). The dump
             // names a control by its label, not by the caption drawn from it: the reverb's DAMP
             // knob reads "DAMPING" on screen, the resonator's BRIGHT "BRIGHTNESS".
             const auto from = Clock::now();
             t.X().Wheel(t.E(at::reverbWet.x(), at::reverbWet.y()), 1);
             EXPECT_TRUE(t.s.Output().WaitFor("CTLEDIT via=scroll label=WET", from, 5s))
                 << "the wheel missed WET";
             t.X().Wheel(t.E(at::reverbWet.x(), at::reverbWet.y()), -1);
             const auto controls = t.s.Controls();
             for (const char* label : {"HARMONICS", "BRIGHT", "SUSTAIN", "WET", "SIZE", "DAMP"})
                 EXPECT_TRUE(controls.count(label)) << label << " is on screen but not in the geometry dump";
             ExpectAffordances(t, "DAMP");

             // The exciter chain editor's envelope knobs while it is open, and gone once it closes.
             // The starting sound's envelope is inert (its knobs dimmed and disabled), so the
             // pointer's round is made on the filter's CUTOFF, which is live.
             t.X().Click(t.E(at::exciterEdit.x(), at::exciterEdit.y()));
             ASSERT_TRUE(WaitForDump(t, "ATTACK", true))
                 << "the exciter chain editor's ATTACK is not in the dump";
             t.Shot("exciter-chain");
             const auto open = t.s.Controls();
             for (const char* label : {"DELAY", "ATTACK", "DECAY", "SUS", "RELEASE", "SPREAD"})
                 EXPECT_TRUE(open.count(label)) << label << " is on screen but not in the geometry dump";
             ExpectAffordances(t, "CUTOFF");
             t.X().Key("Escape");
             EXPECT_TRUE(WaitForDump(t, "ATTACK", false))
                 << "ATTACK stays in the dump after the editor closed";

             // The modulation overlay's faders, the same way.
             t.X().Click(t.E(at::modulation.x(), at::modulation.y()));
             ASSERT_TRUE(WaitForDump(t, "Breathe depth", true)) << "\"Breathe depth\" is not in the dump";
             t.Shot("modulation");
             ExpectAffordances(t, "Breathe depth");
             t.X().Key("Escape");
             EXPECT_TRUE(WaitForDump(t, "Breathe depth", false))
                 << "\"Breathe depth\" stays in the dump after the overlay closed";
             t.Shot("closed");
         }},
        {"maximise",
         [](Trip& t) {
             const QRect panels = at::resonatorCard.translated(t.s.Editor().topLeft());
             const QImage bare = t.X().Capture(panels);
             t.Reacts(
                 panels, [&] { t.X().Click(t.E(at::maximise.x(), at::maximise.y())); }, "maximised");
             t.X().Key("Escape");
             EXPECT_TRUE(WaitUntil([&] { return ChangedShare(bare, t.X().Capture(panels)) < 0.05; }, 5s))
                 << "Escape did not bring the resonator card back as it was";
             t.Shot("restored");
         }},
        {"gliss_key", [](Trip& t) { VisitSurface(t, "key", {.opener = at::key}); }},
        {"auto_play_panel",
         [](Trip& t) {
             VisitSurface(t, "auto-play",
                          {.opener = at::autoPanel,
                           .control = in::autoArp,
                           .restore = in::autoTuring,
                           .reference =
                               [] {
                                   return ReferencePicture(
                                       "AutoPlayPanelViews.TuningStatesHintAndDisclosure_turing_open.png",
                                       AUTOPLAY_VIEW_TESTS,
                                       "AutoPlayPanelViews.TuningStatesHintAndDisclosure");
                               },
                           .band = 240});
         }},
        {"tuning_scale_file",
         [](Trip& t) {
             // An imported scale tunes what the strip plays; notes from the MIDI keyboard keep their
             // numbers. The strip's ninth and tenth keys (D4 and E♭4) lie a semitone apart in the
             // start sound's C Dorian, and one step of the imported scale apart after it.
             const auto touch = [&](int band) {
                 const QPoint spot =
                     t.E(at::ribbon.x() + at::ribbon.width() * (2 * band + 1) / (2 * kRibbonBands),
                         at::ribbon.center().y());
                 return t.s.Hold([&] { t.X().Press(spot); }, [&] { t.X().Release(); });
             };
             const auto step = [&](const std::string& when) {
                 const Heard low = touch(8), high = touch(9);
                 EXPECT_GT(low.levelDb, -65.0) << "the strip's ninth key " << when;
                 EXPECT_GT(high.levelDb, -65.0) << "the strip's tenth key " << when;
                 std::printf("  strip keys %s: %.2f and %.2f Hz\n", when.c_str(), low.pitchHz, high.pitchHz);
                 return Cents(low.pitchHz, high.pitchHz);
             };
             const double standard = step("before the import");
             t.Shot("strip-standard");
             const auto openTuning = [&] {
                 const auto panel = VisitSurface(t, "auto-play", {.opener = at::autoPanel}, false);
                 if (!panel) return std::optional<TopWindow>();
                 const auto tuning =
                     t.Open([&] { t.X().Click(panel->frame.topLeft() + in::autoTuning); }, "tuning");
                 if (tuning) t.ExpectOnScreen(*tuning, "tuning");
                 return tuning;
             };
             const auto tuning = openTuning();
             ASSERT_TRUE(tuning);
             const auto dialog =
                 t.Open([&] { t.X().Click(tuning->frame.topLeft() + in::tuningLoad); }, "file-dialog");
             ASSERT_TRUE(dialog);
             t.ExpectOnScreen(*dialog, "file dialog");
             AnswerFileDialog(t, *dialog, WriteSevenStepScale(t.s.App().work()));
             EXPECT_TRUE(WaitUntil([&] { return !t.X().Viewable(dialog->id); }, 10s)) << "the dialog stayed";
             t.Shot("imported");
             // The popovers take the next click outside them for themselves: close them first.
             t.Tidy();
             const double imported = step("after the import");
             t.Shot("strip-imported");
             // Under the scale's key C3, a retuned note 69 would lie three periods up.
             const Heard a4 = t.s.Hold([&] { t.s.SendNote(69, 100); }, [&] { t.s.SendNote(69, 0); });
             // The resonator's partials pull a note's measured pitch by up to ten cents; a step of
             // 171 cents and a semitone still lie far apart.
             EXPECT_NEAR(standard, 100.0, 20.0) << "a semitone on the strip before the import";
             EXPECT_NEAR(imported, 1200.0 / 7, 20.0) << "a step of the imported scale on the strip";
             EXPECT_NEAR(a4.pitchHz, 440.0, 4.4) << "MIDI note 69 with the imported scale in force";
             // Back to standard tuning for the journeys after this one.
             const auto again = openTuning();
             ASSERT_TRUE(again);
             t.Reacts(
                 again->frame, [&] { t.X().Click(again->frame.topLeft() + in::tuningStandard); },
                 "standard-again");
             t.Tidy();
         }},
        // Before the take: a take adds rows to the picker.
        {"skin_picker",
         [](Trip& t) {
             // Choosing another skin keeps the window responsive (the stall check below covers the
             // switch), and Cloud comes back the same way.
             const auto picker = VisitSurface(t, "skin-picker", {.opener = at::skinChip}, false);
             ASSERT_TRUE(picker);
             // The last two skins show pictures drawn by their own views, not an empty cell.
             const QPoint list = picker->frame.topLeft() + QPoint(picker->frame.width() / 2, 300);
             WheelAndSettle(t, list, picker->frame, 60);
             WheelAndSettle(t, list, picker->frame, -in::pickerLastSkinsNotches);
             t.Shot("last-skins");
             const QImage shown = t.X().Capture(picker->frame);
             const auto header = SectionHeaderAt(shown, in::pickerHeaderBar);
             ASSERT_TRUE(header) << "no section header below the last skins";
             for (const auto& [skin, cell] : {std::pair{"Signal Bench", in::pickerBenchThumb},
                                              std::pair{"Vocal Tract", in::pickerVocalThumb}}) {
                 const Variety v = VarietyOf(shown.copy(cell.translated(0, *header).adjusted(4, 4, -4, -4)));
                 EXPECT_TRUE(v.colours >= 12 && v.deviation >= 8.0)
                     << skin << "'s thumbnail is empty: " << v.colours << " colours, brightness deviation "
                     << v.deviation;
             }
             WheelAndSettle(t, list, picker->frame, 60);
             t.X().Click(picker->frame.topLeft() + in::pickerIndigoInk);
             std::this_thread::sleep_for(1500ms);
             t.Shot("indigo-ink");
             if (!t.X().Viewable(picker->id)) {
                 const auto again =
                     t.Open([&] { t.X().Click(t.E(at::skinChip.x(), at::skinChip.y())); }, "again");
                 ASSERT_TRUE(again);
             }
             t.X().Click(picker->frame.topLeft() + in::pickerCloud);
             std::this_thread::sleep_for(500ms);
             t.Shot("cloud");
             t.Tidy();
         }},
        {"record_and_export",
         [](Trip& t) {
             const auto picker = VisitSurface(t, "skin-picker", {.opener = at::skinChip}, false);
             ASSERT_TRUE(picker);
             t.X().Click(picker->frame.topLeft() + in::pickerRecord);
             // A few seconds of playing: long enough a take that its second export (below) is still
             // running when its chip's Cancel is clicked.
             for (int note = 0; note < 6; ++note) t.s.PlayA4();
             t.Shot("recording");
             const auto exportPanel =
                 t.Open([&] { t.X().Click(t.E(at::recordChip.x(), at::recordChip.y())); }, "export");
             ASSERT_TRUE(exportPanel);
             t.ExpectOnScreen(*exportPanel, "export");
             const auto dialog =
                 t.Open([&] { t.X().Click(exportPanel->frame.topLeft() + in::exportSave); }, "save-dialog");
             ASSERT_TRUE(dialog);
             t.ExpectOnScreen(*dialog, "save dialog");
             const auto movie = t.s.App().work() / ("take-" + t.Folder() + ".mov");
             AnswerFileDialog(t, *dialog, movie);
             ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(movie); }, 120s))
                 << "no movie was written";
             t.Shot("exported");
             const nlohmann::json streams = media_testing::ffprobeStreams(movie);
             ASSERT_FALSE(streams.is_null()) << "ffprobe cannot read the movie";
             bool video = false, audio = false;
             for (const auto& stream : streams)
                 (stream.value("codec_type", "") == "video" ? video : audio) = true;
             EXPECT_TRUE(video && audio) << streams.dump();
             t.Tidy();
             t.Shot("done");
         }},
        // After the take: its export from the picker's record row runs on the hero's export chip,
        // whose Cancel ends it without a movie.
        {"export_chip_cancel",
         [](Trip& t) {
             const QRect chipRow = at::heroChipRow.translated(t.s.Editor().topLeft());
             const auto picker = VisitSurface(t, "skin-picker", {.opener = at::skinChip}, false);
             ASSERT_TRUE(picker);
             // The record row heads the list.
             WheelAndSettle(t, picker->frame.topLeft() + QPoint(picker->frame.width() / 2, 300),
                            picker->frame, 60);
             const auto settings =
                 t.Open([&] { t.X().Click(picker->frame.topLeft() + in::pickerExport); }, "export-settings");
             ASSERT_TRUE(settings);
             const auto dialog =
                 t.Open([&] { t.X().Click(settings->frame.topLeft() + in::settingsExport); }, "save-dialog");
             ASSERT_TRUE(dialog);
             const auto movie = t.s.App().work() / ("cancelled-" + t.Folder() + ".mov");
             AnswerFileDialog(t, *dialog, movie);
             // Nothing opens: the chip with its red Cancel appears in the hero's row, and the
             // dialog, the settings and the picker are gone.
             std::optional<QRect> cancel;
             EXPECT_TRUE(
                 WaitUntil([&] { return (cancel = RedWord(t.X().Capture(chipRow))).has_value(); }, 10s))
                 << "no export chip showed in the hero's row";
             t.Shot("chip");
             for (const auto& [what, window] :
                  {std::pair{"the save dialog", *dialog}, std::pair{"the export settings", *settings},
                   std::pair{"the picker", *picker}})
                 EXPECT_FALSE(t.X().Viewable(window.id)) << what << " stayed open while the export ran";
             ASSERT_TRUE(cancel);
             t.X().Click(chipRow.topLeft() + cancel->center());
             // The export ends: the chip goes, and neither the movie nor a part of it is left.
             EXPECT_TRUE(ExportChipShows(t.X().Capture(chipRow), *cancel))
                 << "no film symbol left of the Cancel";
             EXPECT_TRUE(WaitUntil([&] { return !ExportChipShows(t.X().Capture(chipRow), *cancel); }, 30s))
                 << "the chip stayed after its Cancel";
             t.Shot("cancelled");
             EXPECT_FALSE(std::filesystem::exists(movie)) << "the cancelled export wrote its movie";
             std::error_code ignored;
             for (const auto& file : std::filesystem::recursive_directory_iterator(
                      t.s.App().temporary().parent_path() / "cache", ignored))
                 EXPECT_NE(file.path().extension(), ".mov") << "the cancelled export left " << file.path();
             t.Tidy();
         }},
        // Late: a broken engine change leaves the right-hand cards shrunk.
        {"engine_switch",
         [](Trip& t) {
             const QRect card = at::particlesCard.translated(t.s.Editor().topLeft());
             const QImage grains = t.X().Capture(card);
             // The menu lists Grains, Loop and Stretch.
             for (const int item : {2, 0}) {
                 const QRect menu =
                     OpenMenu(t, at::engineMenu, at::rightColumn,
                              t.X().Capture(at::rightColumn.translated(t.s.Editor().topLeft())));
                 ASSERT_GE(menu.height(), 40) << "no engine menu";
                 PickMenuItem(t, menu, item, 3);
                 std::this_thread::sleep_for(800ms);
                 t.Shot(item == 2 ? "stretch" : "grains");
             }
             std::this_thread::sleep_for(500ms);
             t.Shot("back-on-grains");
             EXPECT_LT(ChangedShare(grains, t.X().Capture(card)), 0.05)
                 << "the Particles card looks different after Stretch and back to Grains";
         }},
        // Late: a sheet that fails to map leaves a band over the resonator card.
        {"resonator_sheet",
         [](Trip& t) {
             // Its view test draws the sheet of the fifth model (Symp Quantized): the journey picks
             // that model from the menu, opens the sheet, and goes back to Modal.
             // The model menu shows its first twelve models.
             const auto chooseModel = [&](int item) {
                 const QRect menu =
                     OpenMenu(t, at::modelMenu, at::leftColumn,
                              t.X().Capture(at::leftColumn.translated(t.s.Editor().topLeft())));
                 ASSERT_GE(menu.height(), 40) << "no model menu";
                 PickMenuItem(t, menu, item, 12);
                 std::this_thread::sleep_for(500ms);
                 t.Shot("model-chosen");
             };
             chooseModel(4);
             VisitSurface(t, "sheet",
                          {.opener = at::resonatorSheet,
                           .reference =
                               [] {
                                   return ReferencePicture(
                                       "SheetControls.GroupsForEachKindOfModel-model-4.png", PANELS_TESTS,
                                       "SheetControls.GroupsForEachKindOfModel");
                               },
                           .band = 200});
             t.Tidy();
             chooseModel(0);
         }},
        // Last: the next factory preset changes the sound the other journeys listen to.
        {"next_sound",
         [](Trip& t) {
             const QRect name = at::chrome.translated(t.s.Editor().topLeft());
             const QPoint next = NextSoundArrow(t);
             t.Reacts(
                 name, [&] { t.X().Click(next); }, "next");
         }},
    };
    return journeys;
}

struct ScreenSize {
    int width, height;
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
void PrintTo(const ScreenSize& size, std::ostream* out) { *out << size.Name(); }
void PrintTo(const Journey& journey, std::ostream* out) { *out << journey.name; }

// One application start per screen size: the journeys of a size share it, in the table's order.
std::unique_ptr<AppSession>& Session() {
    static std::unique_ptr<AppSession> session;
    return session;
}

class SessionEnd : public testing::Environment {
public:
    void TearDown() override { Session().reset(); }
};
const auto* const kSessionEnd = testing::AddGlobalTestEnvironment(new SessionEnd);

class Journeys : public testing::TestWithParam<std::tuple<ScreenSize, Journey>> {
protected:
    AppSession* SessionFor(const ScreenSize& size) {
        auto& session = Session();
        if (!session || session->Screen() != QSize(size.width, size.height) || !session->Running()) {
            session.reset();
            session = std::make_unique<AppSession>(QSize(size.width, size.height));
        }
        return session.get();
    }
};

bool Available(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_P(Journeys, ThroughTheWindow) {
    const auto& [size, journey] = GetParam();
    for (const char* program : {"Xvfb", "openbox", "jackd", "ffprobe"})
        if (!Available(program)) GTEST_SKIP() << program << " is needed";
    if (const auto why = HeldBack(size.Name() + "_" + journey.name, journey.name)) GTEST_SKIP() << *why;
    AppSession* session = SessionFor(size);
    ASSERT_EQ(session->Failure(), "");
    Trip trip(*session, size.Name(), journey.name);
    trip.Tidy();
    const auto from = Clock::now();

    const Heard before = session->PlayA4();
    EXPECT_GT(before.levelDb, -65.0) << "A4 before the journey";
    EXPECT_NEAR(before.pitchHz, 440.0, 4.4) << "A4 before the journey";

    journey.run(trip);

    const Heard after = session->PlayA4();
    EXPECT_GT(after.levelDb, -65.0) << "A4 after the journey";
    EXPECT_NEAR(after.pitchHz, 440.0, 4.4) << "A4 after the journey";
    EXPECT_LE(session->LongestStall(from).count(), StallLimit().count()) << "the main loop stalled";
    EXPECT_TRUE(session->Running()) << session->App().errors();
    trip.Tidy();
}

std::string JourneyName(const testing::TestParamInfo<std::tuple<ScreenSize, Journey>>& info) {
    return std::get<0>(info.param).Name() + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Desktop, Journeys,
                         testing::Combine(testing::Values(ScreenSize{1600, 1000}, ScreenSize{1280, 800}),
                                          testing::ValuesIn(Table())),
                         JourneyName);

// The plug-in's editor in our VST3 test host's window on a 1280 × 800 screen with a window
// manager: it opens and paints, and its popovers stay on the screen and close with Escape.
class PluginHost {
public:
    PluginHost() : xserver_("1280x800x24") {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("mirelume_journey_host_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
        for (const char* kind : {"config", "data", "cache"})
            std::filesystem::create_directories(root_ / kind);
        if (!xserver_.Ready()) return;
        windowManager_ = StartWindowManager(xserver_.Display(), root_ / "config");
        desktop_ = std::make_unique<XDesktop>(xserver_.Display());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("DISPLAY", xserver_.Display().c_str(), 1);
            ::unsetenv("QT_QPA_PLATFORM");
            for (const char* kind : {"config", "data", "cache"}) {
                const std::string name = std::string("XDG_") +
                                         (kind == std::string("config") ? "CONFIG"
                                          : kind == std::string("data") ? "DATA"
                                                                        : "CACHE") +
                                         "_HOME";
                ::setenv(name.c_str(), (root_ / kind).c_str(), 1);
            }
            const int out = ::open((root_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) ::dup2(out, STDOUT_FILENO);
            ::execl(JOURNEY_PLUGIN_HOST, JOURNEY_PLUGIN_HOST, MIRELUME_FX_BUNDLE,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PluginHost() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(50ms);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        desktop_.reset();
        if (windowManager_ > 0) {
            ::kill(windowManager_, SIGTERM);
            ::waitpid(windowManager_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    bool Ready() const { return desktop_ && desktop_->Ok() && windowManager_ > 0 && pid_ > 0; }
    // The windows on the screen and what the host printed, for a failure's message.
    std::string Report() {
        std::string text = "windows:";
        for (const TopWindow& w : X().Windows()) text += " '" + w.name + "' " + Describe(w.frame);
        std::ifstream out(root_ / "stdout.txt");
        return text + "; host: " + std::string(std::istreambuf_iterator<char>(out), {});
    }
    XDesktop& X() { return *desktop_; }
    // The host's window, once the editor in it has painted.
    std::optional<TopWindow> Window() {
        std::optional<TopWindow> window;
        WaitUntil(
            [&] {
                for (const TopWindow& w : X().Windows())
                    if (w.name == "Mirelume test host" && w.frame.width() >= 1000) window = w;
                // Painted: the host's grey fill (0x202020) is covered by the editor's darker chrome.
                return window &&
                       Brightness(X().Capture(QRect(window->frame.topLeft(), QSize(1000, 60)))) < 28;
            },
            60s);
        return window;
    }

private:
    testsupport::XvfbServer xserver_;
    std::filesystem::path root_;
    pid_t windowManager_ = -1, pid_ = -1;
    std::unique_ptr<XDesktop> desktop_;
};

struct PluginJourney {
    std::string name;
    QPoint opener; // in the editor
};

void PrintTo(const PluginJourney& journey, std::ostream* out) { *out << journey.name; }

class PluginEditor : public testing::TestWithParam<PluginJourney> {};

TEST_P(PluginEditor, PopoverStaysOnScreen) {
    const PluginJourney& journey = GetParam();
    for (const char* program : {"Xvfb", "openbox"})
        if (!Available(program)) GTEST_SKIP() << program << " is needed";
    if (const auto why = HeldBack(journey.name, journey.name)) GTEST_SKIP() << *why;
    static std::unique_ptr<PluginHost> host;
    if (!host) host = std::make_unique<PluginHost>();
    ASSERT_TRUE(host->Ready());
    const auto window = host->Window();
    ASSERT_TRUE(window) << "the editor did not paint in the host's window: " << host->Report();
    const std::string folder = "plugin-1280x800";
    SavePicture(host->X().Capture(QRect(QPoint(0, 0), host->X().ScreenSize())), folder,
                journey.name + "-1-editor");
    std::set<XWindowId> before;
    for (const TopWindow& w : host->X().Windows()) before.insert(w.id);
    host->X().Click(window->frame.topLeft() + journey.opener);
    std::optional<TopWindow> popover;
    WaitUntil(
        [&] {
            for (const TopWindow& w : host->X().Windows())
                if (!before.count(w.id) && w.frame.width() >= 80 && w.frame.height() >= 60) popover = w;
            return popover.has_value();
        },
        10s);
    std::this_thread::sleep_for(300ms);
    SavePicture(host->X().Capture(QRect(QPoint(0, 0), host->X().ScreenSize())), folder,
                journey.name + "-2-open");
    ASSERT_TRUE(popover) << "no popover was mapped";
    for (const TopWindow& w : host->X().Windows())
        if (w.id == popover->id) popover = w;
    const QRect area = host->X().AvailableArea();
    EXPECT_TRUE(area.contains(popover->frame))
        << Describe(popover->frame) << " leaves the available area " << Describe(area);
    host->X().Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !host->X().Viewable(popover->id); }, 10s)) << "Escape left it open";
    SavePicture(host->X().Capture(QRect(QPoint(0, 0), host->X().ScreenSize())), folder,
                journey.name + "-3-closed");
}

INSTANTIATE_TEST_SUITE_P(Vst3Host, PluginEditor,
                         testing::Values(PluginJourney{"plugin_settings", at::gear},
                                         PluginJourney{"plugin_sound_browser", at::soundName},
                                         PluginJourney{"plugin_auto_play_panel", at::autoPanel}),
                         [](const testing::TestParamInfo<PluginJourney>& info) { return info.param.name; });

// The gliss strip's KEY box in the plug-in's editor names the key of the sound chosen in the
// browser at once, with no resize or other layout first: from the start sound's C3 to the C4 of
// "Glass Bell Bed", and back to the very same picture on a sound in C3 again.
TEST(PluginEditorKey, FollowsTheSoundChosenInTheBrowser) {
    for (const char* program : {"Xvfb", "openbox"})
        if (!Available(program)) GTEST_SKIP() << program << " is needed";
    const std::string name = "plugin_key_follows_sound", folder = "plugin-1280x800";
    if (const auto why = HeldBack(name, name)) GTEST_SKIP() << *why;
    PluginHost host;
    ASSERT_TRUE(host.Ready());
    const auto window = host.Window();
    ASSERT_TRUE(window) << "the editor did not paint in the host's window: " << host.Report();
    int steps = 0;
    const auto shot = [&](const std::string& step) {
        SavePicture(host.X().Capture(QRect(QPoint(0, 0), host.X().ScreenSize())), folder,
                    name + "-" + std::to_string(++steps) + "-" + step);
    };
    // The key button is 40 × 34; its note's name fills the upper 20 rows, "KEY" the rest.
    const QRect key(window->frame.topLeft() + at::key - QPoint(20, 17), QSize(40, 34));
    const QRect caption = key.adjusted(0, 21, 0, 0);
    const QImage c3 = host.X().Capture(key);
    shot("start");
    // Opens the browser, scrolls it by `notches` and picks the row at `row`; the browser closes.
    const auto choose = [&](const std::string& sound, int notches, QPoint row) {
        std::set<XWindowId> before;
        for (const TopWindow& w : host.X().Windows()) before.insert(w.id);
        host.X().Click(window->frame.topLeft() + at::soundName);
        std::optional<TopWindow> browser;
        WaitUntil(
            [&] {
                for (const TopWindow& w : host.X().Windows())
                    if (!before.count(w.id) && w.frame.width() >= 80 && w.frame.height() >= 60) browser = w;
                return browser.has_value();
            },
            10s);
        ASSERT_TRUE(browser) << "no browser opened for " << sound;
        // It centres the current sound's row once shown: let it settle before scrolling.
        QImage last;
        const auto settle = [&] {
            WaitUntil(
                [&] {
                    const QImage now = host.X().Capture(browser->frame);
                    const bool still = ChangedShare(last, now) < 0.001;
                    last = now;
                    return still;
                },
                5s);
        };
        settle();
        // From the top of the list, wherever it opened.
        for (const int turn : {20, -notches}) {
            host.X().Wheel(browser->frame.topLeft() + QPoint(190, 300), turn);
            settle();
        }
        shot(sound + "-in-browser");
        host.X().Click(browser->frame.topLeft() + row);
        if (!WaitUntil([&] { return !host.X().Viewable(browser->id); }, 3s)) host.X().Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !host.X().Viewable(browser->id); }, 10s)) << "the browser stayed";
    };

    choose("glass-bell-bed", kBrowserGlassBellBed.notches, kBrowserGlassBellBed.row);
    EXPECT_TRUE(WaitUntil([&] { return ChangedShare(c3, host.X().Capture(key)) > 0.02; }, 10s))
        << "the KEY box still shows the start sound's key";
    const QImage c4 = host.X().Capture(key);
    shot("glass-bell-bed");
    EXPECT_LT(ChangedShare(c3.copy(caption.translated(-key.topLeft())),
                           c4.copy(caption.translated(-key.topLeft()))),
              0.01)
        << "the caption under the note changed too";

    choose("eighth-note-echo", kBrowserEighthNoteEcho.notches, kBrowserEighthNoteEcho.row);
    EXPECT_TRUE(WaitUntil([&] { return ChangedShare(c3, host.X().Capture(key)) < 0.002; }, 10s))
        << "back on a sound in C3 the KEY box does not show what it showed at the start";
    shot("eighth-note-echo");
    for (const TopWindow& w : host.X().Windows())
        if (w.id == window->id) {
            EXPECT_EQ(w.frame, window->frame) << "the host's window changed its size";
        }
}

} // namespace
} // namespace journeys
