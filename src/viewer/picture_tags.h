#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QTextDocument;

namespace quivandra {

// Qt's HTML import looks at the whole paragraph again for every picture it inserts, so a long
// cheat full of button pictures takes a time that grows with their product. Pictures are instead
// cut out before the import, each left as one marker character, and put back afterwards with the
// format that the import gives each distinct picture tag, parsed once.
struct PictureCut {
    QString html; // the page with every picture tag replaced by the marker
    QStringList tags; // the tags cut out, in page order
};

// Nothing when the page has no picture tag or already holds the marker character.
std::optional<PictureCut> cutPictureTags(const QString& html);

// Replaces the markers of a document imported from cut.html by the pictures. False, with the
// document untouched, when the import did not keep every marker in order (a tag inside a
// comment or an attribute): the page must then be imported whole.
bool restorePictureTags(QTextDocument& document, const PictureCut& cut);

} // namespace quivandra
