#include "online/actualizando.h"
#include "browser/ui_style.h"

#include "browser/artwork.h"
#include "online/update_procedure.h"
#include "platform/message_boxes.h"
#include "platform/update_lock.h"
#include "store/tbd.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace quivandra {

namespace {

QLabel* etiqueta(QWidget* parent, const char* name, const QString& text, QPoint at, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    l->move(at);
    l->adjustSize();
    return l;
}

// A text wider than the room left in the dialog (with a font put in Tahoma's place) is
// drawn smaller rather than cut off at the frame.
void caberEn(QLabel* label, int right)
{
    QFont font = label->font();
    while (label->geometry().left() + label->sizeHint().width() > right && font.pixelSize() > 9) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
    }
    label->adjustSize();
}

// The waiting animation: our frames shown in a loop while the label is on screen.
QLabel* animacionEspera(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("animacion"));
    label->setGeometry(168, 48, 90, 13);
    const QList<QPixmap> frames = artwork::esperaFrames();
    label->setPixmap(frames.first());
    auto* timer = new QTimer(label);
    timer->setInterval(artwork::kEsperaFrameMs);
    QObject::connect(timer, &QTimer::timeout, label, [label, frames, frame = 0]() mutable {
        frame = (frame + 1) % frames.size();
        label->setPixmap(frames[frame]);
    });
    timer->start();
    return label;
}

} // namespace

TActualizando::TActualizando(Trabajo trabajo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_trabajo(std::move(trabajo))
{
    setObjectName(QStringLiteral("Actualizando"));
    setWindowTitle(QStringLiteral("actualizando"));
    setFixedSize(300, 155);
    setFont(tahoma(16, true));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* shape1 = new QFrame(this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setGeometry(rect());
    shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: white; border: 1px solid black; }"));

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(32, 25, 50, 48);
    image1->setPixmap(artwork::actualizando());

    m_label1 = etiqueta(this, "Label1", QStringLiteral("Actualizando..."), { 136, 25 }, tahoma(16, true));
    m_animacion = animacionEspera(this);
    m_label3 = etiqueta(this, "Label3", QStringLiteral("La actualización puede tardar unos minutos"),
        { 24, 88 }, tahoma(13, false));
    m_label2
        = etiqueta(this, "Label2", QStringLiteral("Aguarde por favor..."), { 24, 104 }, tahoma(13, false));
    caberEn(m_label3, width() - 8);

    QFont link = tahoma(13, true);
    link.setUnderline(true);
    m_label23 = etiqueta(
        this, "Label23", QString::fromStdString(m_trabajo.bd.settings().siteHost), { 158, 122 }, link);
    m_label23->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned against the frame; a longer host name grows to the left.
    const int right = width() - 8;
    const int textWidth = std::max(m_label23->width(), right - 158);
    m_label23->setGeometry(right - textWidth, 122, textWidth, m_label23->height());
    QPalette lp = m_label23->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    m_label23->setPalette(lp);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TActualizando::~TActualizando()
{
    // The dialog outlives its worker: a close is refused until the worker has ended.
    if (m_actualizador.joinable())
        m_actualizador.join();
}

void TActualizando::FormCreate()
{
    const Settings& settings = m_trabajo.bd.settings();
    m_update.setCredentials(m_trabajo.bd.desencriptar(settings.httpUserCipher),
        m_trabajo.bd.desencriptar(settings.httpPasswordCipher));
    m_actualizador = std::thread([this] {
        QString error;
        try {
            actualizadorExecute();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("Error desconocido");
        }
        m_error = error;
        // The last act of the worker; the end reaches the user-interface thread as an event.
        m_terminado = true;
        QMetaObject::invokeMethod(
            this, [this] { trabajoTerminado(); }, Qt::QueuedConnection);
    });
}

void TActualizando::actualizadorExecute()
{
    // The start-up run reports nothing: only the animation shows that it works.
    UpdateObserver silencioso;
    UpdateContext context { m_trabajo.bd, m_update, m_trabajo.informacion, m_trabajo.buttons, silencioso };
    context.clock = m_trabajo.reloj;
    // Another user's program updating the same collection goes first; this run then finds its
    // cheats in place instead of racing it for them.
    const platform::UpdateLock turno(platform::updateLockFile());
    UpdateProcedure(UpdateVariant::Startup, std::move(context)).run();
}

void TActualizando::trabajoTerminado()
{
    if (m_actualizador.joinable())
        m_actualizador.join();
    if (!m_error.isNull())
        m_trabajo.boxes.error(this, QStringLiteral("Quivandra 2.1"), m_error);
    actualizadorFinish();
}

void TActualizando::actualizadorFinish()
{
    // Before the modal loop has begun a close would be lost: it is made when the dialog shows.
    if (!isVisible()) {
        m_cerrarAlMostrar = true;
        return;
    }
    close();
}

bool TActualizando::FormCloseQuery() const
{
    return !m_actualizador.joinable() || m_terminado;
}

void TActualizando::done(int result)
{
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}

void TActualizando::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TActualizando::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_cerrarAlMostrar)
        QTimer::singleShot(0, this, &TActualizando::close);
}

QLabel* TActualizando::label(int n) const
{
    switch (n) {
    case 1:
        return m_label1;
    case 2:
        return m_label2;
    case 3:
        return m_label3;
    case 23:
        return m_label23;
    default:
        return nullptr;
    }
}

} // namespace quivandra
