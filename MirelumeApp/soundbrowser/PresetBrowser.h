#pragma once
// The preset browser on Qt: the sound browser sheet filled and served by a PresetBrowserModel, on
// the theme's background. Its presenter (the chrome bar) shows it in a 380 × 560 popover, makes a
// new one each time and puts the favourites store into its inputs. Each time the sheet is shown
// the browser refreshes its lists first; after a save or a delete the sheet redraws with the new
// lists.
#include "soundbrowser/SoundBrowserSheet.h"
#include "model/PresetBrowserModel.h"

#include <QWidget>

#include <memory>

namespace MirelumeApp {

class PresetBrowser final : public QWidget {
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 560;

    PresetBrowser(PresetBrowserInputs inputs, PresetBrowserSetup setup = {}, QWidget* parent = nullptr);
    ~PresetBrowser() override;

    PresetBrowserModel& model() { return *model_; }
    SoundBrowserSheet* sheet() const { return sheet_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<PresetBrowserModel> model_;
    SoundBrowserSheet* sheet_ = nullptr;
    foundation::Subscription listsChanged_;
};

} // namespace MirelumeApp
