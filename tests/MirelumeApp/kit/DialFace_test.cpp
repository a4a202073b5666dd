// A resting knob face copied from its own image must look like the face drawn directly, and must be
// drawn again whenever anything that shapes it changes.
#include "ImageDifference.h"
#include "KitFixture.h"

#include "kit/MachinedPaint.h"
#include "kit/OvColor.h"
#include "kit/model/KnobModel.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;

// Every part of a resting face blends normally; laid over from its image a channel may round one
// step the other way.
constexpr int kDialRounding = 1;

// The centre is in points and may be fractional, which the tests use to place a face between
// pixels. The default is the middle of the 80 point canvas.
struct Face {
    DialPaintState state;
    QPointF centre{40, 40};
    int scale = 1;
};

QImage picture(const Face& face,
               const std::function<void(QPainter&, QPointF, const DialPaintState&)>& paint) {
    QImage img(QSize(80, 80) * face.scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(face.scale);
    img.fill(ovColor(OvTheme::cardSurface));
    QPainter p(&img);
    paint(p, face.centre, face.state);
    return img;
}

// Leaves active, activeAmount, sweep and rings at their defaults; the tests set those to turn this
// into a moving or ringed face.
DialPaintState resting(float value) {
    DialPaintState st;
    st.size = 44;
    st.value = value;
    st.pointer = OvTheme::knobFill;
    return st;
}

// The painter is a member so that its kept image and its draw count last from one copied() call to
// the next within a test. direct() builds a new painter each time, so its reference can't come
// from a kept image and doesn't touch that count.
class DialFace : public ::testing::Test {
protected:
    DialFace() { kitApp(); }
    DialPainter painter;
    QImage copied(const Face& face) {
        return picture(face,
                       [this](QPainter& p, QPointF c, const DialPaintState& st) { painter.paint(p, c, st); });
    }
    static QImage direct(const Face& face) {
        DialPainter fresh;
        return picture(face, [&fresh](QPainter& p, QPointF c, const DialPaintState& st) {
            fresh.paintDirectly(p, c, st);
        });
    }
};

TEST_F(DialFace, EveryChangeThatShapesARestingFaceDrawsItAgain) {
    DialPaintState ringed = resting(0.4f);
    ringed.rings.push_back({50, 2, 5, 120, 0.9, 0.3, OvTheme::bloom});
    DialPaintState pointer = resting(0.4f);
    pointer.pointer = KnobModel::neutralPointer;
    DialPaintState larger = resting(0.4f);
    larger.size = 52;
    struct Change {
        const char* what;
        Face face;
    };
    // The order is part of the test. The last entry repeats the first and must still be drawn
    // again, so the painter is expected to hold the latest face and not one image per state. The
    // nine entries end at a count of 9.
    const Change changes[] = {
        {"first", {resting(0.4f)}},
        {"value", {resting(0.7f)}},
        {"ring", {ringed}},
        {"pointer colour", {pointer}},
        {"size", {larger}},
        {"device scale", {resting(0.4f), QPointF(40, 40), 2}},
        {"half a point over", {resting(0.4f), QPointF(40.5, 40)}},
        {"a quarter down", {resting(0.4f), QPointF(40, 40.25)}},
        {"back to the first", {resting(0.4f)}},
    };
    int draws = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        EXPECT_LE(largestDifference(copied(change.face), direct(change.face)), kDialRounding);
        // Checked after the comparison, because it is copied() on the line above that causes the
        // draw.
        EXPECT_EQ(painter.restingFaceDraws(), ++draws);
        // Painted again unchanged (and moved by whole pixels): copied, not drawn.
        Face moved = change.face;
        // Whole steps keep the fraction of the centre: 40.5 becomes 43.5 and 40.25 becomes 38.25.
        // At scale 2 the move is 6 and -4 device pixels, still whole.
        moved.centre += QPointF(3, -2);
        EXPECT_LE(largestDifference(copied(moved), direct(moved)), kDialRounding);
        EXPECT_EQ(painter.restingFaceDraws(), draws);
    }
}

TEST_F(DialFace, AMovingOrHalfShownFaceIsDrawnDirectly) {
    DialPaintState dragged = resting(0.5f);
    dragged.active = true;
    dragged.activeAmount = 1;
    dragged.sweep = 40;
    DialPaintState easing = resting(0.5f);
    // Not active, yet partway through the change: a check of the active flag alone would take this
    // face for a resting one.
    easing.activeAmount = 0.3;
    for (const DialPaintState& st : {dragged, easing}) {
        const Face face{st};
        EXPECT_EQ(copied(face), direct(face));
    }
    // Draws the same resting face under a changed painter, either through the member painter or
    // directly, with all else equal.
    const auto under = [&](const std::function<void(QPainter&)>& set, bool viaCache) {
        QImage img(QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
        img.fill(ovColor(OvTheme::cardSurface));
        QPainter p(&img);
        set(p);
        if (viaCache)
            painter.paint(p, QPointF(40, 40), resting(0.5f));
        else
            DialPainter().paintDirectly(p, QPointF(40, 40), resting(0.5f));
        return img;
    };
    // The rotation turns about the face's own centre at (40, 40), so the face stays in place and
    // just its angle is off.
    const std::function<void(QPainter&)> painters[] = {
        [](QPainter& p) { p.setOpacity(0.35); },
        [](QPainter& p) {
            p.translate(40, 40);
            p.rotate(10);
            p.translate(-40, -40);
        },
        [](QPainter& p) { p.scale(0.9, 0.9); },
    };
    for (const auto& set : painters) EXPECT_EQ(under(set, true), under(set, false));
    // One check for the two moving states and the three painters together: none of them may have
    // made a resting image.
    EXPECT_EQ(painter.restingFaceDraws(), 0);
}

} // namespace
