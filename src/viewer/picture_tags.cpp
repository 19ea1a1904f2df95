#include "viewer/picture_tags.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObject>

#include <vector>

namespace quivandra {

namespace {

// A private-use character: Windows-1252 texts cannot hold it.
constexpr QChar kMarker(0xE000);

// The format that the import gives a page holding only the tag; nothing (not a picture format)
// for a floating picture, which needs a frame object of its own document.
QTextCharFormat importedPictureFormat(const QString& tag, const QString& styleSheet)
{
    QTextDocument alone;
    alone.setDefaultStyleSheet(styleSheet);
    alone.setHtml(tag);
    for (QTextBlock block = alone.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextObject* object = alone.objectForFormat(format);
            if (object && object->format().toFrameFormat().position() != QTextFrameFormat::InFlow)
                return {};
            format.clearProperty(QTextFormat::ObjectIndex);
            return format;
        }
    return {};
}

} // namespace

std::optional<PictureCut> cutPictureTags(const QString& html)
{
    // A tag whose quoted attribute values may hold '>'.
    static const QRegularExpression pictureTag(
        QStringLiteral("<img\\b(?:[^>\"']|\"[^\"]*\"|'[^']*')*>"), QRegularExpression::CaseInsensitiveOption);
    if (html.contains(kMarker))
        return std::nullopt;
    PictureCut cut;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& m : pictureTag.globalMatch(html)) {
        cut.html += QStringView(html).mid(copied, m.capturedStart() - copied);
        cut.html += kMarker;
        cut.tags << m.captured();
        copied = m.capturedEnd();
    }
    if (cut.tags.isEmpty())
        return std::nullopt;
    cut.html += QStringView(html).mid(copied);
    return cut;
}

bool restorePictureTags(QTextDocument& document, const PictureCut& cut)
{
    // Document positions match the plain text's one to one.
    const QString plain = document.toPlainText();
    std::vector<int> positions;
    for (qsizetype at = plain.indexOf(kMarker); at >= 0; at = plain.indexOf(kMarker, at + 1)) {
        if (document.characterAt(static_cast<int>(at)) != kMarker)
            return false;
        positions.push_back(static_cast<int>(at));
    }
    if (positions.size() != static_cast<std::size_t>(cut.tags.size()))
        return false;

    QHash<QString, QTextCharFormat> formats;
    for (const QString& tag : cut.tags)
        if (!formats.contains(tag)) {
            const QTextCharFormat format = importedPictureFormat(tag, document.defaultStyleSheet());
            if (!format.isImageFormat())
                return false;
            formats.insert(tag, format);
        }

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        cursor.setPosition(positions[i]);
        cursor.setPosition(positions[i] + 1, QTextCursor::KeepAnchor);
        // The surroundings (link, colour, font) apply to the picture as the import applies them.
        QTextCharFormat picture = formats.value(cut.tags[static_cast<qsizetype>(i)]);
        picture.merge(cursor.charFormat());
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), picture);
    }
    cursor.endEditBlock();
    return true;
}

} // namespace quivandra
