/*
 * Shows one cheat in a tab of the main window's tab widget. trucosDblClick, also reached from
 * trucosKeyUp on Return or Enter, copies the list's current row and hands it to mostrarTruco.
 * mostrarTruco reads the encrypted text from the database, decrypts it, converts it to HTML and
 * fills the labels, and trucosDblClick then brings the tab forward. The shown row is kept in
 * m_mostrado, which the print and web actions read; both do nothing until a cheat has been shown.
 * Button, label and link clicks go through reportErrors, so a std::exception reaches the error
 * report rather than Qt's event loop.
 */
#include "viewer/cheat_tab.h"
#include "browser/ui_style.h"

#include "browser/artwork.h"
#include "browser/list_tab.h"
#include "platform/folders.h"
#include "platform/shell_opener.h"
#include "platform/wave_player.h"
#include "store/tbd.h"
#include "store/text_codec.h"
#include "viewer/cheat_page.h"
#include "viewer/html_viewer.h"
#include "viewer/markup.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

namespace quivandra {

namespace {

// Right edge that Label26 keeps. placeLabel26 subtracts the label's width from it, so a 200-pixel
// text starts at x 576.
constexpr int kLabel26Right = 776;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, const QColor& colour)
{
    // Game and platform names are shown as they are, never read as markup.
    return placedLabel(parent, QString::fromLatin1(name), text, at, tahoma(11, true), colour);
}

// A flat 20x20 button on the top row at the given x. NoFocus means a click does not take keyboard
// focus.
QToolButton* speedButton(
    QWidget* parent, const char* name, int left, const QString& hint, artwork::Glyph glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 8, 20, 20);
    b->setToolTip(hint);
    b->setIcon(artwork::glyph(glyph));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The query is closed by the operation that opened it, whatever happens in between.
struct CloseQuery {
    Query& query;
    ~CloseQuery() { query.close(); }
};

} // namespace

CheatTab::CheatTab(TBD& bd, const ProgramValues& values, platform::WavePlayer& player,
    platform::ShellOpener& shell, QTabWidget& paginas, ListTab& lista, ErrorReport informarError,
    QWidget* parent)
    : QWidget(parent)
    , m_bd(bd)
    , m_values(values)
    , m_player(player)
    , m_shell(shell)
    , m_paginas(paginas)
    , m_lista(lista)
    , m_informarError(std::move(informarError))
{
    // Background frame filling the tab. TabSheet5Show sets its Window colour, which shows only
    // because autoFillBackground is on.
    m_fondotruco = new QFrame(this);
    m_fondotruco->setObjectName(QStringLiteral("fondotruco"));
    m_fondotruco->setGeometry(0, 0, 785, 437);
    m_fondotruco->setFrameShape(QFrame::Box);
    m_fondotruco->setAutoFillBackground(true);

    m_label25 = makeLabel(this, "Label25", QStringLiteral("Juego:"), { 8, 8 }, Qt::black);
    m_label24 = makeLabel(this, "Label24", QStringLiteral("Plataforma:"), { 8, 24 }, Qt::black);
    m_label27 = makeLabel(this, "Label27", QStringLiteral("-"), { 80, 8 }, Qt::blue);
    m_label28 = makeLabel(this, "Label28", QStringLiteral("-"), { 80, 24 }, Qt::blue);

    m_imprimir
        = speedButton(this, "imprimir", 704, QStringLiteral("Imprimir este truco"), artwork::Glyph::Print);
    m_web = speedButton(
        this, "web", 730, QStringLiteral("Mas sobre 'NOMBRE JUEGO' en la web"), artwork::Glyph::Web);
    m_speedButton3 = speedButton(
        this, "SpeedButton3", 756, QStringLiteral("Cerrar pestaña de truco"), artwork::Glyph::Close);
    // Each click runs through reportErrors, so a std::exception thrown by the handler is passed to
    // m_informarError.
    connect(m_imprimir, &QToolButton::clicked, this, [this] { reportErrors([this] { imprimirClick(); }); });
    connect(m_web, &QToolButton::clicked, this, [this] { reportErrors([this] { webClick(); }); });
    connect(m_speedButton3, &QToolButton::clicked, this,
        [this] { reportErrors([this] { SpeedButton3Click(); }); });

    m_truco = new HtmlViewer(this);
    m_truco->setObjectName(QStringLiteral("truco"));
    m_truco->setGeometry(16, 48, 761, 367);
    // The address is captured by reference. This holds up because reportErrors runs the inner
    // handler before the outer lambda returns.
    connect(m_truco, &HtmlViewer::linkClicked, this,
        [this](const QUrl& address) { reportErrors([&] { trucoHotSpotClick(address); }); });

    // A hidden second viewer, child of the shown one. imprimirClick loads the print page into it,
    // so the cheat on screen is not replaced.
    m_imprimirTruco = new HtmlViewer(m_truco);
    m_imprimirTruco->setObjectName(QStringLiteral("imprimir_truco"));
    m_imprimirTruco->setGeometry(0, 0, 761, 367);
    m_imprimirTruco->hide();

    m_label26 = makeLabel(this, "Label26", QStringLiteral("MAS TRUCOS"), { 0, 416 }, Qt::blue);
    QFont linkFont = tahoma(13, false);
    linkFont.setUnderline(true);
    m_label26->setFont(linkFont);
    m_label26->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label26->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter turns a mouse release on this label into
    // webClick.
    m_label26->installEventFilter(this);
    placeLabel26();

    // The page colour is applied again each time this tab becomes current, so a changed colour in
    // the program values shows on the next visit.
    connect(&m_paginas, &QTabWidget::currentChanged, this, [this] {
        if (m_paginas.currentWidget() == this)
            TabSheet5Show();
    });
}

QLabel* CheatTab::label(int n) const
{
    switch (n) {
    case 24:
        return m_label24;
    case 25:
        return m_label25;
    case 26:
        return m_label26;
    case 27:
        return m_label27;
    case 28:
        return m_label28;
    default:
        // Any number other than 24 to 28 gives null.
        return nullptr;
    }
}

bool CheatTab::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on release, as a click does. The event is still passed on afterwards.
    if (watched == m_label26 && event->type() == QEvent::MouseButtonRelease)
        reportErrors([this] { webClick(); });
    return QWidget::eventFilter(watched, event);
}

void CheatTab::reportErrors(const std::function<void()>& handler)
{
    try {
        // Only std::exception is caught; other thrown types go on to the caller. what() is decoded
        // as local 8-bit text.
        handler();
    } catch (const std::exception& e) {
        m_informarError(QString::fromLocal8Bit(e.what()));
    }
}

void CheatTab::playClick()
{
    try {
        // A failure to play the sound is ignored, so the action that follows still runs.
        m_player.play();
    } catch (...) {
    }
}

// Grows to the left from its right edge, as a right-aligned label does.
void CheatTab::placeLabel26()
{
    // adjustSize first sizes the label to its new text. x is then moved so the right edge stays at
    // kLabel26Right, with a fixed height of 16.
    m_label26->adjustSize();
    const int width = m_label26->width();
    m_label26->setGeometry(kLabel26Right - width, 416, width, 16);
}

void CheatTab::trucosDblClick()
{
    if (const CheatRow* actual = m_lista.filaActual()) {
        // A copy: the list may be reloaded or re-sorted while the tab shows this cheat.
        const CheatRow fila = *actual;
        mostrarTruco(fila);
        const int index = m_paginas.indexOf(this);
        QString caption = tabCaption(fromCp1252(fila.Juego));
        // A '&' in a tab text marks a shortcut letter, so each one is doubled to show it
        // literally. "Ratchet & Clank" becomes "Ratchet && Clank" and displays as written.
        m_paginas.setTabText(index, caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // SpeedButton3Click may have hidden the tab, so it is shown again before being made
        // current.
        m_paginas.setTabVisible(index, true);
        m_paginas.setCurrentWidget(this);
    }
    // The sound plays even when the list has no current row.
    playClick();
}

void CheatTab::trucosKeyUp(int key, Qt::KeyboardModifiers /*modifiers*/)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        trucosDblClick();
}

void CheatTab::mostrarTruco(const CheatRow& fila)
{
    armarHTMLTruco(fila);
    // Set only after armarHTMLTruco has returned. If loading the text throws, the previous row
    // stays recorded and the labels are unchanged.
    m_mostrado = fila;
    const QString juego = fromCp1252(fila.Juego);
    const QString siteName = QString::fromStdString(m_bd.settings().siteName);
    m_label27->setText(juego);
    m_label27->adjustSize();
    m_label28->setText(fromCp1252(fila.Plataforma));
    m_label28->adjustSize();
    m_imprimir->setToolTip(QStringLiteral("Imprimir ") + juego);
    m_label26->setText(QStringLiteral("Mas trucos de ") + juego + QStringLiteral(" en ") + siteName);
    // The label's text changes length, so it is placed again to keep its right edge fixed.
    placeLabel26();
    m_web->setToolTip(QStringLiteral("Mas sobre ") + juego + QStringLiteral(" en la ") + siteName);
}

void CheatTab::armarHTMLTruco(const CheatRow& fila)
{
    std::string cipherText;
    {
        // The cheat number is put into the query text. CloseQuery closes the query when the block
        // ends, even if text() throws.
        m_bd.consulta.setSql(cheatTextQuery(fila.Id));
        m_bd.consulta.open();
        const CloseQuery closing { m_bd.consulta };
        cipherText = m_bd.consulta.text("TEXTO");
    }
    // The text is decrypted first. Button tags then become picture addresses under the common
    // application data folder, using '/' as separator.
    const std::string markup = m_bd.desencriptar(cipherText);
    const std::string html
        = convertirMarkupAHtml(markup, m_values.buttons, toCp1252(platform::commonAppDataFolder()), '/');
    m_truco->loadText(fromCp1252(html));
    // Repaints now rather than waiting for the next paint event.
    m_truco->viewport()->repaint();
}

void CheatTab::TabSheet5Show()
{
    QPalette pal = m_fondotruco->palette();
    pal.setColor(QPalette::Window, m_values.pageColour);
    m_fondotruco->setPalette(pal);
    // Both the frame and the viewer's base take the page colour.
    m_truco->setDefaultBackground(m_values.pageColour);
}

void CheatTab::imprimirClick()
{
    playClick();
    // Nothing is printed until a cheat has been shown, though the sound has already played.
    if (!m_mostrado)
        return;
    const QString page = printPage(fromCp1252(m_mostrado->Juego), fromCp1252(m_mostrado->Plataforma),
        m_truco->documentSource(), QString::fromStdString(m_bd.settings().siteHost));
    // The page is split on CR LF, CR or LF, and loadLines joins it back with CR LF, so every line
    // end becomes CR LF. A last page of 9999 prints the whole document, because print clamps it to
    // the page count.
    m_imprimirTruco->loadLines(page.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    m_imprimirTruco->print(1, 9999);
}

void CheatTab::webClick()
{
    playClick();
    if (!m_mostrado)
        return;
    // The address is the site home, then "juego/", then for example "half-life-2-17", then
    // ".html". gamePageName yields only ASCII, so Latin-1 decoding is exact.
    m_shell.open(QString::fromStdString(m_bd.settings().siteHome) + QStringLiteral("juego/")
        + QString::fromLatin1(gamePageName(m_mostrado->Juego, m_mostrado->IDjuego))
        + QStringLiteral(".html"));
}

void CheatTab::SpeedButton3Click()
{
    playClick();
    // The list first: hiding the active tab would otherwise show some other tab on the way.
    m_paginas.setCurrentWidget(&m_lista);
    m_paginas.setTabVisible(m_paginas.indexOf(this), false);
}

void CheatTab::trucoHotSpotClick(const QUrl& address)
{
    // Pages from the network may link anything; only web addresses go to the browser.
    const QString scheme = address.scheme().toLower();
    // The scheme is lowered first, so "HTTP:" links open too. Any other scheme, such as file or
    // mailto, is ignored without a message.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        m_shell.open(address.toString());
}

} // namespace quivandra
