#pragma once
// A skin's small picture at the head of its row in the visualizer picker: the image named for the
// skin, built into the program, filling a rounded square (cropped, smoothly scaled) with a faint
// inner border. A name without an image draws only the border. Hidden from assistive tools: the
// row beside it names the skin.
#include <QImage>
#include <QWidget>

#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VisualizerCatalog.h"

namespace MirelumeApp {

class SkinThumbnail final : public QWidget {
public:
    SkinThumbnail(OrvaneKit::VisualizerSkinID skin, std::vector<OrvaneKit::VisualizerColor> palette, int size,
                  QWidget* parent = nullptr);
    // The picture of another name for the skin (the name rule's, above).
    SkinThumbnail(OrvaneKit::VisualizerSkinID skin, const std::string& assetName,
                  std::vector<OrvaneKit::VisualizerColor> palette, int size, QWidget* parent = nullptr);

    OrvaneKit::VisualizerSkinID skin() const { return skin_; }
    // The preview colours, carried for the picker; the thumbnail does not draw them.
    const std::vector<OrvaneKit::VisualizerColor>& palette() const { return palette_; }
    bool hasImage() const { return !image_.isNull(); }

    // The built-in image of that name, or a null image.
    static QImage image(const std::string& assetName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneKit::VisualizerSkinID skin_;
    std::vector<OrvaneKit::VisualizerColor> palette_;
    int size_;
    QImage image_;
};

} // namespace MirelumeApp
