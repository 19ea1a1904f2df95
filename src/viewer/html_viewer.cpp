/*
 * Turns QTextBrowser into a read-only page viewer. loadText keeps the exact text as the document
 * source, cuts picture tags out before setHtml and puts them back into the document, then resets
 * history and scrolling. Pictures the document asks for go through loadResource to the optional
 * picture request, then to a local file, and finally to a grey placeholder remembered per source.
 * print clones the document, lays it out at screen scale and draws its pages scaled to a printer
 * from the factory or the system default. Failures raise std::runtime_error with a Spanish message
 * for the user. Link clicks are only re-emitted as linkClicked.
 */
#include "viewer/html_viewer.h"

#include "store/text_codec.h"
#include "viewer/picture_tags.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>

namespace quivandra {

namespace {

// 20 mm on every side, giving 2 cm margins.
constexpr qreal kPrintMarginMm = 20.0;

// Courier New if it is installed (name compared case-insensitively), otherwise the system's
// fixed-pitch font. It is used for pre blocks.
QString preformattedFamily()
{
    const QString wanted = QStringLiteral("Courier New");
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// What a picture that cannot be had looks like: an empty grey frame.
QImage missingPicture()
{
    // A 16x16 transparent image with a 1-pixel grey border. drawRect(0, 0, 15, 15) outlines pixels
    // 0 to 15 in each direction.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 15, 15);
    return image;
}

// Pages without a usable charset in their meta tag are Windows-1252, as the server writes them.
QString decodePage(const QByteArray& bytes)
{
    // A UTF-8 byte order mark takes precedence over any meta tag, and its three bytes are
    // stripped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Only the first 1024 bytes are searched, and in lower case, so "Charset=UTF-8" also matches.
    // For charset="utf-8" the leading quote is skipped first. Any other named charset falls back
    // to Windows-1252.
    const QByteArray head = bytes.left(1024).toLower();
    const qsizetype at = head.indexOf("charset=");
    if (at >= 0) {
        const QByteArray rest = head.mid(at + 8);
        const QByteArray name = rest.startsWith('"') || rest.startsWith('\'') ? rest.mid(1) : rest;
        if (name.startsWith("utf-8") || name.startsWith("utf8"))
            return QString::fromUtf8(bytes);
    }
    return fromCp1252(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

HtmlViewer::HtmlViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The browser never navigates by itself; anchorClicked is forwarded as linkClicked instead.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // Links stay clickable; text cannot be selected or edited.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::NoContextMenu);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);
    document()->setDefaultFont(font);
    document()->setDefaultStyleSheet(QStringLiteral("pre { font-family: '%1'; }").arg(preformattedFamily()));
    setDefaultBackground(Qt::white);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlViewer::linkClicked);
}

void HtmlViewer::loadText(const QString& html)
{
    m_source = html;
    // Without a cut, the raw HTML is shown. If restorePictureTags reports failure, the original
    // text is set again, so the page still appears.
    const std::optional<PictureCut> cut = cutPictureTags(html);
    setHtml(cut ? cut->html : html);
    if (cut && !restorePictureTags(*document(), *cut))
        setHtml(html);
    // Each load starts with an empty history and shows the top-left corner.
    clearHistory();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void HtmlViewer::loadLines(const QStringList& lines)
{
    // The line end the cheat texts and pages are stored with.
    loadText(lines.join(QStringLiteral("\r\n")));
}

void HtmlViewer::loadFile(const QString& path)
{
    // Both throws come before loadText, so a failed open or read leaves the shown page and the
    // document source as they were.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No se puede abrir el archivo \"%1\": %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    const QByteArray bytes = file.readAll();
    // readAll gives no failure flag of its own, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("No se puede leer el archivo \"%1\": %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    loadText(decodePage(bytes));
}

void HtmlViewer::setDefaultBackground(const QColor& colour)
{
    QPalette pal = palette();
    // The Base role is the colour QTextBrowser fills its viewport with.
    pal.setColor(QPalette::Base, colour);
    setPalette(pal);
}

QColor HtmlViewer::defaultBackground() const
{
    return palette().color(QPalette::Base);
}

std::unique_ptr<QPrinter> HtmlViewer::defaultPrinter()
{
    // Without a default printer, the first available one is used. If there are none at all, it
    // throws.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (all.isEmpty())
            throw std::runtime_error(
                "No hay ninguna impresora instalada. Instale una impresora para poder imprimir.");
        info = all.first();
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void HtmlViewer::print(int firstPage, int lastPage)
{
    // A factory that has been set replaces the default printer lookup.
    std::unique_ptr<QPrinter> printer = m_printerFactory ? m_printerFactory() : defaultPrinter();
    printer->setFullPage(false);
    printer->setPageMargins(
        QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm), QPageLayout::Millimeter);

    // Scale 1: the page is laid out at the screen's resolution and drawn scaled to the
    // printer's, so it prints at the size it shows.
    const qreal scaleX = printer->logicalDpiX() / qreal(logicalDpiX());
    const qreal scaleY = printer->logicalDpiY() / qreal(logicalDpiY());
    // Example: a 600 dpi printer over a 96 dpi screen gives a scale of 6.25. A 4800-pixel-high
    // printable area then becomes a 768-unit page in screen terms.
    const QRectF paintRect = printer->pageRect(QPrinter::DevicePixel);
    const QSizeF page(paintRect.width() / scaleX, paintRect.height() / scaleY);

    // A copy without the document's own frame margin, paginated to the printable area; its
    // parent is the shown document, so its pictures resolve as they do on screen.
    std::unique_ptr<QTextDocument> copy(document()->clone(document()));
    copy->setDocumentMargin(0);
    copy->setPageSize(page);
    // print(1, 9999) on a 3-page document prints pages 1 to 3. A range wholly outside the document
    // returns before the printer is opened.
    const int first = std::max(firstPage, 1);
    const int last = std::min(lastPage, copy->pageCount());
    if (first > last)
        return;

    QPainter painter;
    // begin fails when the printer cannot be opened; nothing has been printed at that point.
    if (!painter.begin(printer.get()))
        throw std::runtime_error(QStringLiteral("No se puede imprimir en la impresora \"%1\".")
                                     .arg(printer->printerName())
                                     .toStdString());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Default text is forced to black whatever the screen palette, so light-on-dark themes still
    // print readable text.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int n = first; n <= last; ++n) {
        // newPage comes before every page except the first. If it fails, the painter is ended
        // before throwing.
        if (n > first && !printer->newPage()) {
            painter.end();
            throw std::runtime_error("La impresión se interrumpió antes de terminar.");
        }
        // Page n covers y from (n-1) times the page height to n times it in the laid-out copy. The
        // painter is shifted up by that amount and clipped, so only that page is drawn.
        const QRectF area(0, (n - 1) * page.height(), page.width(), page.height());
        painter.save();
        painter.scale(scaleX, scaleY);
        painter.translate(0, -area.top());
        painter.setClipRect(area);
        context.clip = area;
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    // The printer's state is checked after end, so an error the printer reports late is raised as
    // well.
    if (!painter.end() || printer->printerState() == QPrinter::Error)
        throw std::runtime_error("La impresión no pudo terminarse.");
}

// The text control selects all on its shortcut whatever the interaction flags say.
void HtmlViewer::keyPressEvent(QKeyEvent* event)
{
    // An ignored key event goes on to the parent widget, so a shortcut handled higher up still
    // sees it.
    if (event->matches(QKeySequence::SelectAll)) {
        event->ignore();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

QVariant HtmlViewer::loadResource(int type, const QUrl& name)
{
    // Only images take the custom path; other resources use QTextBrowser's own lookup.
    if (type == QTextDocument::ImageResource)
        return loadPicture(name);
    return QTextBrowser::loadResource(type, name);
}

QVariant HtmlViewer::loadPicture(const QUrl& name)
{
    const QString source = name.toString();
    // Layout and repaints ask for pictures many times, so a source that failed once is not asked
    // for again.
    if (m_missingPictures.contains(source))
        return missingPicture();
    if (m_pictureRequest) {
        // Asked during layout and painting, where an escaping error has nowhere to go: a
        // failed request is one that gave nothing.
        try {
            // Bytes that do not decode as an image fall through to the file lookup, as an empty
            // answer does.
            if (const std::optional<QByteArray> bytes = m_pictureRequest(source)) {
                QImage image;
                if (image.loadFromData(*bytes))
                    return image;
            }
        } catch (...) {
        }
    }
    // A file URL uses its local path, and an address without a scheme is read as a path. Any other
    // scheme, such as http, has no file to read and ends as missing.
    const QString path = name.isLocalFile() ? name.toLocalFile()
        : name.scheme().isEmpty()           ? name.path()
                                            : QString();
    if (!path.isEmpty()) {
        const QImage image(path);
        if (!image.isNull())
            return image;
    }
    // Remembered so later requests go straight to the placeholder. Loading another page does not
    // clear this set.
    m_missingPictures.insert(source);
    return missingPicture();
}

} // namespace quivandra
