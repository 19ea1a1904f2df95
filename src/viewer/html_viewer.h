#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextBrowser>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace quivandra {

// The HTML viewer of the main window: shows one page from a text, a list of lines or a file,
// keeps that text as its document source, prints without a dialog, and reports link clicks and
// picture requests instead of acting on them itself.
class HtmlViewer final : public QTextBrowser {
    Q_OBJECT
public:
    // Gives a picture's bytes, or nothing to have the viewer read the source as a local file.
    using PictureRequest = std::function<std::optional<QByteArray>(const QString& source)>;
    // Makes the printer a print goes to; throws when there is none.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

    explicit HtmlViewer(QWidget* parent = nullptr);

    // Shows the page, keeps its text as the document source and scrolls to the top.
    void loadText(const QString& html);
    // The lines joined by CR LF.
    void loadLines(const QStringList& lines);
    // Reads the page from a file (character set from its meta tag, else Windows-1252). Throws
    // std::runtime_error, with the viewer unchanged, when the file cannot be read.
    void loadFile(const QString& path);
    // The text last loaded, exactly as it was given.
    const QString& documentSource() const { return m_source; }

    void setDefaultBackground(const QColor& colour);
    QColor defaultBackground() const;

    // Prints pages firstPage..lastPage (clamped to the document) on the printer the factory
    // makes (by default the system's default printer), with 2 cm margins at scale 1. Throws
    // std::runtime_error with a message for the user when it cannot print.
    void print(int firstPage, int lastPage);
    void setPrinterFactory(PrinterFactory factory) { m_printerFactory = std::move(factory); }
    static std::unique_ptr<QPrinter> defaultPrinter();

    void setPictureRequest(PictureRequest handler) { m_pictureRequest = std::move(handler); }

signals:
    // A click on a link, with the address as the page writes it; the viewer does not navigate.
    void linkClicked(const QUrl& address);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVariant loadPicture(const QUrl& name);

    QString m_source;
    PictureRequest m_pictureRequest;
    PrinterFactory m_printerFactory;
    // Pictures that could not be had: answered with a placeholder so layout stops asking.
    QSet<QString> m_missingPictures;
};

} // namespace quivandra
