/*
 * Builds a fixed 289 x 137 frameless white splash window. It holds a painted logo, a white version
 * label over the logo, and an underlined host label that works as a link to the regional site
 * through the shell opener. A one-second timer drains pending events and repaints the window on
 * each tick. Close requests are refused, so the owner has to hide or delete the window itself.
 */
#include "app/splash.h"

#include "browser/artwork.h"
#include "platform/shell_opener.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace quivandra {

// The shell opener is held by reference, so it must outlive the splash.
TSplash::TSplash(const QString& siteHost, const QString& regionalSite, platform::ShellOpener& shell)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_regionalSite(regionalSite), m_shell(shell)
{
    setObjectName(QStringLiteral("Splash"));
    setFixedSize(289, 137);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    setFont(font);

    auto* shape1 = new QFrame(this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    // Runs after setFixedSize, so rect() is already the final size and the box border traces the
    // whole window edge.
    shape1->setGeometry(rect());
    shape1->setFrameShape(QFrame::Box);

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(8, 8, 274, 104);
    // The logo is painted at the label's exact size, so it is never scaled.
    image1->setPixmap(artwork::logo(QSize(274, 104)));

    auto* label1 = new QLabel(QStringLiteral("Versión 2.1"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(200, 16);
    QPalette white = label1->palette();
    // White text is used because the label sits over the logo's dark blue gradient.
    white.setColor(QPalette::WindowText, Qt::white);
    label1->setPalette(white);
    label1->adjustSize();

    auto* label2 = new QLabel(siteHost, this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(167, 112, 115, 16);
    label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont link = font;
    link.setBold(false);
    link.setUnderline(true);
    label2->setFont(link);
    QPalette blue = label2->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label2->setPalette(blue);
    label2->setCursor(Qt::PointingHandCursor);
    // A QLabel emits no click signal, so this widget's event filter catches the label's mouse
    // release and turns it into Label2Click.
    label2->installEventFilter(this);

    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("JvThreadTimer1"));
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TSplash::JvThreadTimer1Timer);
    timer->start();

    // Centred on the primary screen's available area; with no screen the window keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplash::Label2Click()
{
    m_shell.open(m_regionalSite);
}

void TSplash::JvThreadTimer1Timer()
{
    // Drains waiting events, then forces a repaint right away instead of scheduling an update.
    QCoreApplication::processEvents();
    repaint();
}

void TSplash::closeEvent(QCloseEvent* event)
{
    // Ignoring the event refuses every close request, including the window manager's, so the
    // splash stays up until it is hidden or deleted.
    event->ignore();
}

bool TSplash::eventFilter(QObject* watched, QEvent* event)
{
    // The label is matched by object name, so any watched object named "Label2" would trigger the
    // click; the event still goes on to the base filter.
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("Label2"))
        Label2Click();
    return QWidget::eventFilter(watched, event);
}

} // namespace quivandra
