#pragma once
// The main window's status bar: seven panels (80, 80, 80, 80, 80 and 160
// pixels wide, the first six centred, the seventh taking the rest), or one
// simple panel while no document is open. A text longer than its panel is
// cut to it: the bar never asks the window for more width. Clicks report
// their x position from the bar's left edge.

#include <QStatusBar>

#include <array>
#include <functional>

class QLabel;
class QStackedWidget;

class TMainStatusBar : public QStatusBar
{
public:
    static constexpr int kPanelCount = 7;
    static constexpr std::array<int, kPanelCount - 1> kPanelWidths = {80, 80, 80, 80, 80, 160};

    explicit TMainStatusBar(QWidget *parent = nullptr);

    void SetSimplePanel(bool simple);
    bool SimplePanel() const { return m_simple; }

    void SetPanelText(int index, const QString &text);
    QString PanelText(int index) const;
    void SetSimpleText(const QString &text);
    QString SimpleText() const;

    // The x position of a click, from the bar's left edge.
    std::function<void(int x)> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_simple = false;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_simpleLabel = nullptr;
    std::array<QLabel *, kPanelCount> m_panels{};
};
