#include "soundbrowser/PresetBrowser.h"

#include "kit/OvColor.h"

#include <QPainter>
#include <QVBoxLayout>

namespace MirelumeApp {

PresetBrowser::PresetBrowser(PresetBrowserInputs inputs, PresetBrowserSetup setup, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<PresetBrowserModel>(std::move(inputs), std::move(setup))) {
    setObjectName(QStringLiteral("qv-preset-browser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet_ = new SoundBrowserSheet(model_->sheetInputs(), model_->standardDefaults(), this);
    layout->addWidget(sheet_);
    sheet_->setOnAppear([this] { model_->refresh(); });
    // refresh() publishes the effect-edition names last: the lists are whole by then.
    listsChanged_ = model_->fxUserNames.subscribe([this](const std::set<std::string>&) { sheet_->reload(); },
                                                  foundation::SubscribeOptions{.dropFirst = 1});
}

PresetBrowser::~PresetBrowser() {
    listsChanged_.cancel();
    // The sheet's callbacks reach the model: the sheet goes first.
    delete sheet_;
    sheet_ = nullptr;
}

void PresetBrowser::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::background));
}

} // namespace MirelumeApp
