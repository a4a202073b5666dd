#pragma once
// The plain body the hero area's views show until their own issues draw them: the editor's
// background with one faint line of text naming what would be there (a skin's raw value).
#include <QString>
#include <QWidget>

namespace MirelumeApp {

class QvHeroPlaceholder : public QWidget {
public:
    explicit QvHeroPlaceholder(QString label, QWidget* parent = nullptr);
    const QString& label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

} // namespace MirelumeApp
