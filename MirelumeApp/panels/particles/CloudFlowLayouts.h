#pragma once
// The particles panel's four containers as Qt layouts over the arithmetic of
// `model/CloudLayouts.h`: an item's ideal size is its size hint, its constrained height its height
// for a width (its size hint's height when it has none); the layout's size hint is the size for an
// unspecified width, its height for width the size at that width, and `setGeometry` places by the
// width of the rectangle it receives. Hidden items take no place. No cache: every call measures.
#include "panels/particles/model/CloudLayouts.h"

#include <QLayout>
#include <QList>

namespace MirelumeApp {

class CloudFlowLayoutBase : public QLayout {
public:
    explicit CloudFlowLayoutBase(QWidget* parent = nullptr) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~CloudFlowLayoutBase() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

protected:
    // The items that take part (not hidden), in order, with their ideal sizes.
    QList<QLayoutItem*> shown() const;
    std::vector<CloudLayouts::Size> idealSizes(const QList<QLayoutItem*>& items) const;
    virtual CloudLayouts::Size sizeFor(std::optional<double> width,
                                       const QList<QLayoutItem*>& items) const = 0;
    virtual std::vector<CloudLayouts::Placement> placeIn(const CloudLayouts::Rect& bounds,
                                                         const QList<QLayoutItem*>& items) const = 0;

private:
    QList<QLayoutItem*> items_;
};

class KnobFlowLayout final : public CloudFlowLayoutBase {
public:
    KnobFlowLayout(CloudLayouts::KnobFlow flow, QWidget* parent = nullptr)
        : CloudFlowLayoutBase(parent), flow_(flow) {}
    const CloudLayouts::KnobFlow& flow() const { return flow_; }

protected:
    CloudLayouts::Size sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const override;
    std::vector<CloudLayouts::Placement> placeIn(const CloudLayouts::Rect& bounds,
                                                 const QList<QLayoutItem*>& items) const override;

private:
    CloudLayouts::KnobFlow flow_;
};

class BandFlowLayout final : public CloudFlowLayoutBase {
public:
    BandFlowLayout(CloudLayouts::BandFlow flow, QWidget* parent = nullptr)
        : CloudFlowLayoutBase(parent), flow_(flow) {}

protected:
    CloudLayouts::Size sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const override;
    std::vector<CloudLayouts::Placement> placeIn(const CloudLayouts::Rect& bounds,
                                                 const QList<QLayoutItem*>& items) const override;

private:
    CloudLayouts::ConstrainedHeight constrained(const QList<QLayoutItem*>& items) const;
    CloudLayouts::BandFlow flow_;
};

class DesktopHeadKnobQLayout final : public CloudFlowLayoutBase {
public:
    DesktopHeadKnobQLayout(CloudLayouts::DesktopHeadKnobLayout grid, QWidget* parent = nullptr)
        : CloudFlowLayoutBase(parent), grid_(grid) {}

protected:
    CloudLayouts::Size sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const override;
    std::vector<CloudLayouts::Placement> placeIn(const CloudLayouts::Rect& bounds,
                                                 const QList<QLayoutItem*>& items) const override;

private:
    CloudLayouts::DesktopHeadKnobLayout grid_;
};

class IPadStudioHeadKnobQLayout final : public CloudFlowLayoutBase {
public:
    IPadStudioHeadKnobQLayout(CloudLayouts::IPadStudioHeadKnobLayout grid, QWidget* parent = nullptr)
        : CloudFlowLayoutBase(parent), grid_(grid) {}

protected:
    CloudLayouts::Size sizeFor(std::optional<double> width, const QList<QLayoutItem*>& items) const override;
    std::vector<CloudLayouts::Placement> placeIn(const CloudLayouts::Rect& bounds,
                                                 const QList<QLayoutItem*>& items) const override;

private:
    CloudLayouts::IPadStudioHeadKnobLayout grid_;
};

} // namespace MirelumeApp
