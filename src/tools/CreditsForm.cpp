/*
 * Shows a frameless fixed-size about box: a painted gradient band with the program icon on top,
 * the title, version and credits labels placed over it, a clickable home page label and a Continue
 * button. The home page label is watched by eventFilter, which hands a left-button release to
 * DoHomepage and through it to OnHomepage.
 */
#include "tools/CreditsForm.h"

#include "platform/Paths.h"
#include "settings/MessageTexts.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Height of the top band in pixels; the labels placed inside it use white text.
constexpr int kBandHeight = 100;

void SetTextColor(QLabel *label, const QColor &color)
{
    // Changing WindowText in the label's own palette colours only that label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QIcon ProgramIcon()
{
    QIcon icon;
    const QString drawing = Paths.DataPath + QStringLiteral("vantora.svg");
    // Only icon files that exist are added; with none at all the icon is null, which paintEvent
    // skips.
    if (QFileInfo::exists(drawing))
        icon.addFile(drawing);
    // Each size is added as its own file so the icon can pick the closest one when painted at 72
    // by 72.
    for (const char *size : {"64x64", "128x128"}) {
        const QString path = Paths.DataPath + QStringLiteral("icons/%1/vantora.png").arg(QLatin1String(size));
        if (QFileInfo::exists(path))
            icon.addFile(path);
    }
    return icon;
}

} // namespace

QString TCreditsForm::CreditsText()
{
    // %1 takes the Qt version reported at run time by qVersion.
    return QStringLiteral("A development environment for PHP web sites.\n"
                          "\u00A9 Tallowmere Software\n"
                          "\n"
                          "Built on Qt %1 (LGPL 3), nettle (cryptography)\n"
                          "and Boost.Stacktrace.\n"
                          "Action pictures: the program's own set, public domain.\n"
                          "Runs the PHP interpreter installed on this computer.")
        .arg(QString::fromLatin1(qVersion()));
}

TCreditsForm::TCreditsForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CreditsForm"));
    setWindowTitle(QStringLiteral("About %1").arg(QString::fromUtf16(kApplicationTitle)));
    setFixedSize(kWidth, kHeight);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(8);
    setFont(font);

    auto *title = new QLabel(QString::fromUtf16(kApplicationTitle), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont = font;
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // Every widget gets an absolute geometry inside the fixed kWidth by kHeight area; no layout
    // moves them.
    title->setGeometry(112, 30, 280, 40);
    SetTextColor(title, Qt::white);

    VersionLabel = new QLabel(QStringLiteral("version %1").arg(QStringLiteral(VANTORA_VERSION)), this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setGeometry(225, 75, 160, 16);
    SetTextColor(VersionLabel, Qt::white);

    CreditsLabel = new QLabel(CreditsText(), this);
    CreditsLabel->setObjectName(QStringLiteral("CreditsLabel"));
    CreditsLabel->setWordWrap(true);
    CreditsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CreditsLabel->setGeometry(20, 112, 360, 140);

    Label5 = new QLabel(QStringLiteral("<u>tallowmere software</u>"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned, 6 pixels in from the right edge: x = 400 - 150 - 6 = 244.
    Label5->setGeometry(kWidth - 150 - 6, 4, 150, 20);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setToolTip(QStringLiteral("Home page"));
    // The filter lets the label, which has no click signal, act as a link.
    Label5->installEventFilter(this);
    SetTextColor(Label5, Qt::white);

    ContinueButton = new QPushButton(QStringLiteral("&Continue"), this);
    ContinueButton->setObjectName(QStringLiteral("ContinueButton"));
    ContinueButton->setDefault(true);
    ContinueButton->setGeometry(kWidth - 100, kHeight - 40, 84, 26);
    // The default and the cancel button: Enter and Esc both end the box.
    connect(ContinueButton, &QPushButton::clicked, this, [this] { done(1); });
}

void TCreditsForm::DoHomepage()
{
    // Without OnHomepage set, a click does nothing.
    if (OnHomepage)
        OnHomepage();
}

bool TCreditsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        DoHomepage();
        // Returning true consumes the release so it goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TCreditsForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient band(0, 0, kWidth, 0);
    band.setColorAt(0, QColor(0x1F, 0x3A, 0x63));
    band.setColorAt(1, QColor(0x3C, 0x6E, 0xA8));
    // The top band fades left to right across the full width; the page below fades top to bottom.
    painter.fillRect(QRect(0, 0, kWidth, kBandHeight), band);
    QLinearGradient page(0, kBandHeight, 0, kHeight);
    page.setColorAt(0, QColor(0xE8, 0xEE, 0xF6));
    page.setColorAt(1, QColor(0xFF, 0xFF, 0xFF));
    painter.fillRect(QRect(0, kBandHeight, kWidth, kHeight - kBandHeight), page);
    painter.setPen(QColor(0x2B, 0x4C, 0x7E));
    // The rectangle shrinks by one pixel so the one-pixel border falls inside the widget on the
    // right and bottom.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The icon is rebuilt from its files on every paint.
    const QIcon icon = ProgramIcon();
    if (!icon.isNull())
        icon.paint(&painter, QRect(24, 14, 72, 72));
}
