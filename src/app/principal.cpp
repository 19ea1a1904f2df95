/*
 * Builds the main window and runs its start-up and shut-down. The constructor lays out the header,
 * the banner viewer and four tab pages, which share one TBD, one ProgramValues, one HTTP client
 * and the services bundle, and which report errors through informarError. FormCreate must run
 * after construction and before show. It records the program version, hands the deciphered HTTP
 * credentials to the client, connects the database and loads the buttons. It may run the start-up
 * update, then fills the list, loads the banner, plays the intro sound and checks for a new
 * version. Its result tells main whether to show the window or end, and closing is refused while
 * the update button is disabled.
 */
#include "app/principal.h"
#include "browser/ui_style.h"

#include "app/shutdown.h"
#include "app/startup_check.h"
#include "online/actualizando.h"
#include "online/banner.h"
#include "online/date_stamps.h"
#include "online/http_client.h"
#include "online/recommended_tab.h"
#include "online/update_tab.h"
#include "online/version_notice.h"
#include "browser/artwork.h"
#include "browser/list_tab.h"
#include "platform/folders.h"
#include "platform/message_boxes.h"
#include "platform/registry.h"
#include "platform/shell_opener.h"
#include "platform/wave_player.h"
#include "store/tbd.h"
#include "store/text_codec.h"
#include "viewer/cheat_tab.h"
#include "viewer/html_viewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace quivandra {

namespace {

// Creates a named viewer at a fixed position; its Qt parent owns it and deletes it.
HtmlViewer* htmlViewer(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* v = new HtmlViewer(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setGeometry(geometry);
    return v;
}

} // namespace

QString mensajeErrorIrrecuperable()
{
    // The character 13 is a carriage return, which splits the message box text into two lines.
    return QStringLiteral("Ha ocurrido un error irrecuperable de aplicación") + QChar(13)
        + QStringLiteral("La reinstalación de la aplicación solucionará el problema.");
}

QString mensajeColeccionEnUso()
{
    return QStringLiteral("La colección de trucos está abierta por otro programa de este equipo.") + QChar(13)
        + QStringLiteral("Ciérrelo y vuelva a abrir Quivandra.");
}

QString avisoLegal()
{
    return QStringLiteral(
        "Quivandra no está afiliado a ninguna compañía de videojuegos. Los nombres de juegos y "
        "plataformas son marcas de sus respectivos dueños. Los trucos se ofrecen tal cual: úsalos "
        "bajo tu responsabilidad y guarda tu partida antes de probarlos.");
}

// CustomizeWindowHint drops the default buttons, so only a title, system menu, minimise and close
// remain, with no maximise, matching the fixed size.
TPrincipal::TPrincipal(TBD& bd, platform::Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_bd(bd), m_services(services)
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(QStringLiteral("Quivandra"));
    setFont(tahoma(11));
    // 802 x 589 outside, with the frame and title bar of the window manager around it.
    setFixedSize(794, 556);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(pal);
    // These are the default start-up steps and clock; a test may replace them after construction
    // and before FormCreate.
    reloj = [] { return QDateTime::currentDateTime(); };
    actualizacionInicial = [](TPrincipal& w) { w.ejecutarActualizacionInicial(); };
    cargarPublicidad = [](TPrincipal& w) { w.cargarPublicidadInicial(); };
    avisoVersion = [](TPrincipal& w) { w.ejecutarAvisoVersion(); };

    // The client is created before buildHeader and buildPages because the banner and the update
    // tab keep references to it.
    m_actualizador = std::make_unique<HttpClient>(ClientRole::actualizador);
    // Off until an update runs from the update tab.
    m_refrescador = new QTimer(this);
    m_refrescador->setObjectName(QStringLiteral("refrescador"));
    m_refrescador->setInterval(1000);
    connect(m_refrescador, &QTimer::timeout, this, &TPrincipal::refrescadorTimer);

    buildHeader();
    buildPages();

    // The window is centred on the primary screen; with no screen it keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPrincipal::buildHeader()
{
    auto* image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setGeometry(202, 0, 626, 89);
    image2->setPixmap(artwork::header(QSize(626, 89)));
    image2->setScaledContents(true);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(0, 0, 274, 89);
    image1->setPixmap(artwork::logo(QSize(274, 89)));
    image1->setScaledContents(true);

    placedLabel(this, QStringLiteral("Label1"), QStringLiteral("Versión"), {201, 52}, tahoma(11, true), Qt::white);
    placedLabel(this, QStringLiteral("Label11"), QStringLiteral("2.1"), {246, 50}, tahoma(13, true), Qt::white);

    auto* label23 = new QLabel(this);
    label23->setObjectName(QStringLiteral("Label23"));
    label23->setGeometry(671, 66, 115, 16);
    label23->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont linkFont = tahoma(13);
    linkFont.setUnderline(true);
    label23->setFont(linkFont);
    label23->setText(QString::fromStdString(m_bd.settings().siteHost));
    // A host name wider than the designed box grows to the left, keeping its right edge.
    const int textWidth = label23->fontMetrics().horizontalAdvance(label23->text()) + 2;
    if (textWidth > label23->width())
        label23->setGeometry(label23->geometry().right() + 1 - textWidth, 66, textWidth, 16);
    QPalette lp = label23->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 255, 255));
    label23->setPalette(lp);
    label23->setCursor(Qt::PointingHandCursor);
    // Clicks on this label reach eventFilter, which recognises it by its object name.
    label23->installEventFilter(this);

    m_publicidad = htmlViewer(this, "publicidad", {321, 5, 468, 60});
    m_publicidad->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_publicidad->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its timer runs from here on, before the start-up sequence.
    m_banner = new Publicidad(m_bd, *m_actualizador, *m_publicidad, this);
}

void TPrincipal::buildPages()
{
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("paginas"));
    m_paginas->setGeometry(0, 90, 793, 466);
    m_paginas->tabBar()->setFont(tahoma(12, true));
    m_paginas->tabBar()->setExpanding(false);
    m_paginas->tabBar()->setUsesScrollButtons(false);

    // The list tab is also tab sheet 1, and it shares m_values and the sound player with the other
    // tabs.
    m_tabSheet1 = m_listTab = new ListTab(m_bd, m_values, m_services.player);
    m_listTab->setObjectName(QStringLiteral("TabSheet1"));
    m_paginas->addTab(m_listTab, artwork::tabIcon(0), QStringLiteral("Quivandra"));

    m_tabSheet2 = new RecommendedTab(m_values, [this](const QString& text) { informarError(text); });
    m_recomendadoshtml = m_tabSheet2->recomendadoshtml();
    m_paginas->addTab(m_tabSheet2, artwork::tabIcon(1), QStringLiteral("Recomendados"));
    // The recommended page runs its show step only when it becomes the current tab, and the
    // connection ends when that page is destroyed.
    connect(m_paginas, &QTabWidget::currentChanged, m_tabSheet2, [this] {
        if (m_paginas->currentWidget() == m_tabSheet2)
            m_tabSheet2->TabSheet2Show();
    });
    // Picture requests from the recommended viewer are served by the banner, which buildHeader has
    // already created.
    m_recomendadoshtml->setPictureRequest(
        [this](const QString& source) { return m_banner->publicidadImageRequest(source); });

    // The cheat tab gets the tab widget and the list tab so that it can work with both pages.
    m_tabSheet5 = m_cheatTab = new CheatTab(m_bd, m_values, m_services.player, m_services.shell, *m_paginas,
                                            *m_listTab, [this](const QString& text) { informarError(text); });
    m_tabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    m_paginas->addTab(m_tabSheet5, artwork::tabIcon(2), QStringLiteral("Truco"));
    // The grid's events cannot take an error: it goes to the default error report.
    const auto reported = [this](const std::function<void()>& handler) {
        try {
            handler();
        } catch (const std::exception& e) {
            informarError(QString::fromLocal8Bit(e.what()));
        }
    };
    connect(m_listTab, &ListTab::trucosDblClick, m_cheatTab,
            [this, reported] { reported([this] { m_cheatTab->trucosDblClick(); }); });
    connect(m_listTab, &ListTab::trucosKeyUp, m_cheatTab, [this, reported](int key, Qt::KeyboardModifiers modifiers) {
        // The inner lambda captures key and modifiers by reference, because reported calls it
        // before it returns.
        reported([&] { m_cheatTab->trucosKeyUp(key, modifiers); });
    });
    // One link handler for all three viewers.
    connect(m_recomendadoshtml, &HtmlViewer::linkClicked, m_cheatTab, &CheatTab::trucoHotSpotClick);
    connect(m_publicidad, &HtmlViewer::linkClicked, m_cheatTab, &CheatTab::trucoHotSpotClick);

    // The update tab receives the shared state plus the refresh timer and this window.
    m_tabSheet4 = new UpdateTab({m_bd, m_values, m_services, *m_actualizador, *m_paginas, *m_listTab, *m_publicidad,
        *m_recomendadoshtml, *m_refrescador, *this, [this](const QString& text) { informarError(text); }});
    // The call goes through this->reloj each time, so a clock set later by a test also reaches the
    // update tab.
    m_tabSheet4->reloj = [this] { return reloj(); };
    m_paginas->addTab(m_tabSheet4, artwork::tabIcon(3), QStringLiteral("Actualización"));
}

TPrincipal::~TPrincipal() = default;

QPushButton* TPrincipal::actualizar() const
{
    return m_tabSheet4->actualizar();
}

QLabel* TPrincipal::label13() const
{
    return m_tabSheet4->label(13);
}

// The numbers follow the tab sheet names; 3 and any other number give nullptr.
QWidget* TPrincipal::tabSheet(int n) const
{
    switch (n) {
    case 1: return m_tabSheet1;
    case 2: return m_tabSheet2;
    case 5: return m_tabSheet5;
    case 4: return m_tabSheet4;
    default: return nullptr;
    }
}

bool TPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    // Only a mouse release on the object named Label23 counts, and the event still goes on to the
    // base filter, so it is not consumed.
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("Label23"))
        Label23Click();
    return QWidget::eventFilter(watched, event);
}

void TPrincipal::informarError(const QString& text)
{
    // The message box has the main window as parent, while ErrorIrrecuperable uses none because
    // FormCreate calls it before the window is shown.
    m_services.boxes.error(this, QStringLiteral("Quivandra 2.1"), text);
}

void TPrincipal::ErrorIrrecuperable()
{
    m_services.boxes.error(nullptr, QStringLiteral("Quivandra 2.1"), mensajeErrorIrrecuperable());
}

void TPrincipal::escribirInfoRegistro()
{
    // The value is written only when empty, so a version already recorded is kept.
    if (m_services.informacion.read(QStringLiteral("PRG_ver")).isEmpty())
        m_services.informacion.write(QStringLiteral("PRG_ver"), QStringLiteral("2.1"));
}

TPrincipal::Arranque TPrincipal::FormCreate()
{
    // Clearing the replies keeps an earlier run's answers from reaching the banner and the version
    // notice.
    m_respuestas.clear();
    try {
        escribirInfoRegistro();
    } catch (const std::exception& e) {
        informarError(QString::fromLocal8Bit(e.what()));
        return Arranque::Detenido;
    }
    m_values.descending = false;
    m_values.pageColour = QColor(255, 204, 153);
    // The HTTP client takes these; they are deciphered here and nowhere kept in a file.
    try {
        // A deciphering failure stops start-up before the database is connected, and the
        // credentials are never set.
        const std::string user = m_bd.desencriptar(m_bd.settings().httpUserCipher);
        const std::string password = m_bd.desencriptar(m_bd.settings().httpPasswordCipher);
        m_actualizador->setCredentials(user, password);
        m_httpUser = fromCp1252(user);
        m_httpPassword = fromCp1252(password);
    } catch (const std::exception& e) {
        informarError(QString::fromLocal8Bit(e.what()));
        return Arranque::Detenido;
    }
    m_values.buttons.clear();

    try {
        // Any connection failure is Fatal; only a DbError that reports the database in use gets
        // its own message.
        m_bd.conectar();
    } catch (const DbError& e) {
        if (e.inUse())
            m_services.boxes.error(nullptr, QStringLiteral("Quivandra 2.1"), mensajeColeccionEnUso());
        else
            ErrorIrrecuperable();
        return Arranque::Fatal;
    } catch (const std::exception&) {
        ErrorIrrecuperable();
        return Arranque::Fatal;
    }

    try {
        // A missing or unreadable btns.dat leaves no buttons and is not an error.
        m_values.buttons = readLines(platform::dataFile(QStringLiteral("btns.dat")));
    } catch (const std::exception&) {
        m_values.buttons.clear();
    }

    // The start-up update runs only when the registry's U_act date, read with the clock and the
    // system date separator, says one is pending and a step is set.
    if (actualizacionPendiente(m_services.informacion.read(QStringLiteral("U_act")), reloj(), systemDateSeparator())
        && actualizacionInicial) {
        try {
            actualizacionInicial(*this);
        } catch (const std::exception& e) {
            informarError(QString::fromLocal8Bit(e.what()));
            return Arranque::Detenido;
        }
        // The repaint and event processing redraw the window after the modal update dialog closes.
        repaint();
        QCoreApplication::processEvents();
    }

    try {
        // Failing to load or sort the list is Fatal, unlike the platforms step below.
        m_listTab->cargarValoresBD();
        m_listTab->ordenarTablaVisible("JUEGO");
    } catch (const std::exception&) {
        ErrorIrrecuperable();
        return Arranque::Fatal;
    }

    try {
        m_listTab->completarPlataformas();
    } catch (const std::exception& e) {
        informarError(QString::fromLocal8Bit(e.what()));
        return Arranque::Detenido;
    }

    // The cheat page starts hidden, and the list page is current.
    m_paginas->setTabVisible(m_paginas->indexOf(m_tabSheet5), false);
    m_paginas->setCurrentWidget(m_tabSheet1);

    if (cargarPublicidad)
        cargarPublicidad(*this);
    m_publicidad->repaint();

    m_services.player.setFile(platform::dataFile(QStringLiteral("dat/intro.wav")));
    try {
        // Any failure to play the intro is ignored, and the player is then left set to s1.wav.
        m_services.player.play();
    } catch (...) {
    }
    m_services.player.setFile(platform::dataFile(QStringLiteral("dat/s1.wav")));

    // The legal notice goes in label 13 of the update tab.
    label13()->setText(avisoLegal());

    if (avisoVersion) {
        try {
            // Any failure of the version notice is ignored, so start-up still ends Completo.
            avisoVersion(*this);
        } catch (...) {
        }
    }
    return Arranque::Completo;
}

void TPrincipal::ejecutarActualizacionInicial()
{
    // Owned by the application, not by this window, which is not shown yet.
    TActualizando dialogo({m_bd, m_services.informacion, m_values.buttons, m_services.boxes, reloj});
    // exec blocks until the dialog closes, and an exception from it reaches FormCreate's catch,
    // which gives Detenido.
    dialogo.exec();
}

void TPrincipal::cargarPublicidadInicial()
{
    // The banner reads and fills the same replies list that the version notice uses later.
    m_banner->cargarPublicidad(m_respuestas);
}

void TPrincipal::ejecutarAvisoVersion()
{
    // Silent: no network, a server error or a bad answer gives no notice and no message.
    try {
        // The free function of the notice, not the step member of the same name.
        quivandra::avisoVersion(
            AvisoVersion{m_bd, *m_actualizador, m_services.informacion, m_services.boxes, m_services.shell},
            m_respuestas);
    } catch (...) {
    }
}

void TPrincipal::instanciasInstanceCreated()
{
    // The window is restored if minimised before it is raised and activated, so it becomes
    // visible.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TPrincipal::Label23Click()
{
    // The site's home page opens through the shell service.
    m_services.shell.open(QString::fromStdString(m_bd.settings().siteHome));
}

void TPrincipal::refrescadorTimer()
{
    // The refresh timer only processes pending events; it stays off until an update from the
    // update tab starts it.
    QCoreApplication::processEvents();
}

void TPrincipal::FormClose()
{
    // Deletes the temporary files from the data folder's dat directory.
    borrarImagenesTemporales(platform::dataFile(QStringLiteral("dat")));
}

void TPrincipal::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery: an update running from the update tab keeps the window open.
    if (!actualizar()->isEnabled()) {
        // A disabled update button means an update is running, so the close is refused and
        // FormClose does not run.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

} // namespace quivandra
