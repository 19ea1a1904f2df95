/*
 * Reads the four text files of a collection folder, checks them and turns them into a Catalog of
 * games, platforms, button names and cheats, with every text kept as Windows-1252 bytes. Source
 * cuts a file into numbered lines, decodes each from UTF-8, converts it and raises each problem as
 * a CatalogError labelled "file:line: message". Games, platforms and buttons are parsed first, and
 * their ids and names become the sets each @truco ... @fin block is checked against, so cheats
 * come last. The first fault throws, and no partial catalog is returned.
 */
#include "catalog/catalog.h"

#include "store/text_codec.h"

#include <QFile>
#include <QStringDecoder>

#include <map>
#include <set>
#include <utility>

namespace quivandra::catalog {

namespace {

// What the record answers use to cut records and fields: a text holding one cannot be sent.
constexpr std::string_view kFieldSeparator = "-@F_CAMPO@-";
constexpr std::string_view kRecordSeparator = "-@F_REGISTRO@-";
constexpr std::int64_t kMaxId = 2147483647; // the cheat table's numbers are signed 32 bits
constexpr std::size_t kMaxNameBytes = 255; // the name columns hold the cipher text of 255 bytes

// Number counts every physical line from 1, blank and comment lines included, so error messages
// point where an editor does.
struct Line {
    int number = 0;
    QString text; // as the person wrote it, without the line break
    std::string bytes; // the same in Windows-1252
};

class Source final {
public:
    // With an empty folder the label is the bare file name, as in "juegos.txt:7: ...".
    Source(const QString& folder, const char* fileName)
        : m_label(folder.isEmpty() ? QString::fromLatin1(fileName)
                                   : folder + QLatin1Char('/') + QString::fromLatin1(fileName))
    {
    }

    [[noreturn]] void fail(int line, const QString& what) const
    {
        throw CatalogError(QStringLiteral("%1:%2: %3").arg(m_label).arg(line).arg(what).toStdString());
    }

    // Only one empty piece after the final line break is dropped, so a file ending in two line
    // breaks keeps one empty last line. A CR before each LF is removed, and the first line alone
    // may lose three leading bytes before it is decoded.
    std::vector<Line> lines(const QByteArray& content) const
    {
        std::vector<Line> out;
        QList<QByteArray> raw = content.split('\n');
        if (!raw.isEmpty() && raw.back().isEmpty())
            raw.removeLast(); // the line break after the last line
        int number = 0;
        for (QByteArray bytes : raw) {
            ++number;
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            if (number == 1 && bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            // A fresh stateless decoder per line keeps an error on one line from carrying into the
            // next and lets hasError refer to this line only.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder(bytes);
            if (decoder.hasError())
                fail(number, QStringLiteral("el texto no es UTF-8 válido"));
            out.push_back(Line { number, text, cp1252(number, text) });
        }
        return out;
    }

    std::int64_t id(int line, const QString& text, const QString& what) const
    {
        // At most ten digits and nothing else: signs, spaces and eleven-digit texts fail, and
        // toLongLong cannot overflow. "0" and "2147483648" pass the digit test but fail the range
        // check.
        bool digitsOnly = !text.isEmpty() && text.size() <= 10;
        for (QChar c : text)
            digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const std::int64_t value = digitsOnly ? text.toLongLong() : 0;
        if (value < 1 || value > kMaxId)
            fail(line,
                QStringLiteral("%1 no válido «%2»: se espera un número de 1 a %3")
                    .arg(what, text)
                    .arg(kMaxId));
        return value;
    }

    // Works on the converted bytes, as they will be sent. Callers check each cheat line on its
    // own; since neither separator holds a line break, no separator can appear only once lines are
    // joined.
    void checkSendable(int line, const std::string& bytes) const
    {
        for (std::string_view separator : { kFieldSeparator, kRecordSeparator })
            if (bytes.find(separator) != std::string::npos)
                fail(line,
                    QStringLiteral("el texto contiene el separador «%1» de las respuestas del servidor")
                        .arg(QString::fromLatin1(separator.data(), qsizetype(separator.size()))));
    }

private:
    // The whole text must convert and convert back unchanged. Otherwise the first character that
    // fails that round trip alone is named with its code point.
    std::string cp1252(int line, const QString& text) const
    {
        std::string bytes = toCp1252(text);
        if (fromCp1252(bytes) == text)
            return bytes;
        for (QChar c : text) {
            if (fromCp1252(toCp1252(QString(c))) != QString(c))
                fail(line,
                    QStringLiteral("el carácter «%1» (U+%2) no existe en Windows-1252")
                        .arg(c)
                        .arg(c.unicode(), 4, 16, QLatin1Char('0')));
        }
        fail(line, QStringLiteral("el texto no se puede pasar a Windows-1252")); // a lone surrogate
    }

    QString m_label;
};

// Leading whitespace is ignored, so an indented "#" line is a comment too.
bool isBlankOrComment(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char('#'));
}

// "ID<TAB>name" lines, as juegos.txt and plataformas.txt hold them.
template <typename Item>
std::vector<Item> parseNamed(const Source& source, const QByteArray& content, const QString& what)
{
    // seen maps each id to the line that first used it, so a repeat can name the earlier line.
    std::vector<Item> items;
    std::map<std::int64_t, int> seen; // id -> line
    for (const Line& line : source.lines(content)) {
        if (isBlankOrComment(line.text))
            continue;
        // Splits at the first tab only, so the name may itself hold tabs; both parts are trimmed.
        const qsizetype tab = line.text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            source.fail(line.number, QStringLiteral("se espera «ID<TAB>nombre»"));
        const std::int64_t id = source.id(line.number, line.text.left(tab).trimmed(), QStringLiteral("ID"));
        const QString name = line.text.mid(tab + 1).trimmed();
        if (name.isEmpty())
            source.fail(line.number, QStringLiteral("%1 %2 sin nombre").arg(what).arg(id));
        if (const auto it = seen.find(id); it != seen.end())
            source.fail(line.number,
                QStringLiteral("ID %1 repetido (ya está en la línea %2)").arg(id).arg(it->second));
        seen.emplace(id, line.number);
        std::string bytes = toCp1252(name);
        // The limit is counted in Windows-1252 bytes, one per character.
        if (bytes.size() > kMaxNameBytes)
            source.fail(line.number, QStringLiteral("nombre de más de %1 caracteres").arg(kMaxNameBytes));
        source.checkSendable(line.number, bytes);
        items.push_back(Item { id, std::move(bytes) });
    }
    return items;
}

std::vector<std::string> parseButtons(const Source& source, const QByteArray& content)
{
    // botones.txt is served as it stands, so it has no comments: every line is a name.
    std::vector<std::string> names;
    // Names are compared as bytes, and the character check before allows only lowercase letters,
    // digits and "_".
    std::map<std::string, int> seen;
    for (const Line& line : source.lines(content)) {
        const std::string& name = line.bytes;
        // A blank line is an error here, unlike in the other files, and that includes an empty
        // last line.
        if (name.empty())
            source.fail(line.number, QStringLiteral("línea vacía: cada línea es el nombre de un botón"));
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                source.fail(line.number,
                    QStringLiteral("nombre de botón no válido «%1»: solo minúsculas, cifras y «_»")
                        .arg(line.text));
        if (isReservedButtonName(name))
            source.fail(line.number,
                QStringLiteral("el nombre de botón «%1» choca con una etiqueta del texto de los trucos")
                    .arg(line.text));
        if (const auto it = seen.find(name); it != seen.end())
            source.fail(line.number,
                QStringLiteral("botón «%1» repetido (ya está en la línea %2)")
                    .arg(line.text)
                    .arg(it->second));
        seen.emplace(name, line.number);
        names.push_back(name);
    }
    return names;
}

struct CheatHeader {
    std::int64_t game = 0;
    std::int64_t platform = 0;
    QDate date;
};

CheatHeader parseHeader(const Source& source, const Line& line, const std::set<std::int64_t>& games,
    const std::set<std::int64_t>& platforms)
{
    std::map<QString, QString> values;
    // mid(6) skips the six characters of "@truco"; what remains is cut into space-separated
    // key=value words. A word without "=" or with another key fails, and a key given twice fails.
    const QStringList words = line.text.trimmed().mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        const QString key = word.left(eq);
        if (eq < 0 || (key != u"juego" && key != u"plataforma" && key != u"fecha"))
            source.fail(line.number,
                QStringLiteral("«%1» no se entiende: se espera juego=ID plataforma=ID fecha=aaaa-mm-dd")
                    .arg(word));
        if (!values.emplace(key, word.mid(eq + 1)).second)
            source.fail(line.number, QStringLiteral("«%1» aparece dos veces").arg(key));
    }
    for (const char* key : { "juego", "plataforma", "fecha" })
        if (!values.count(QString::fromLatin1(key)))
            source.fail(line.number, QStringLiteral("falta %1=").arg(QString::fromLatin1(key)));

    CheatHeader header;
    header.game = source.id(line.number, values[QStringLiteral("juego")], QStringLiteral("juego"));
    header.platform
        = source.id(line.number, values[QStringLiteral("plataforma")], QStringLiteral("plataforma"));
    // An id can be well formed and still unknown, so it must also appear among the ids parsed from
    // juegos.txt or plataformas.txt.
    if (!games.count(header.game))
        source.fail(line.number, QStringLiteral("el juego %1 no está en juegos.txt").arg(header.game));
    if (!platforms.count(header.platform))
        source.fail(
            line.number, QStringLiteral("la plataforma %1 no está en plataformas.txt").arg(header.platform));
    const QString date = values[QStringLiteral("fecha")];
    header.date = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // Besides a valid calendar date, exactly ten characters are required, which fixes the
    // aaaa-mm-dd form.
    if (!header.date.isValid() || date.size() != 10)
        source.fail(line.number, QStringLiteral("fecha no válida «%1»: se espera aaaa-mm-dd").arg(date));
    return header;
}

// Every picture named in a cheat must be among the buttons, or the viewer shows nothing there.
void checkPictures(const Source& source, const Line& line, const std::set<std::string>& buttons)
{
    const std::string& bytes = line.bytes;
    // Each ".gif" is searched for again just past the previous match. The name is the text between
    // the nearest "/" before it and the ".gif": "btns/cruz.gif" gives "cruz". A ".gif" with no "/"
    // before it on the line is not checked.
    for (std::size_t gif = bytes.find(".gif"); gif != std::string::npos; gif = bytes.find(".gif", gif + 4)) {
        const std::size_t slash = bytes.rfind('/', gif);
        if (slash == std::string::npos)
            continue;
        const std::string name = bytes.substr(slash + 1, gif - slash - 1);
        if (!buttons.count(name))
            source.fail(
                line.number, QStringLiteral("el botón «%1» no está en botones.txt").arg(fromCp1252(name)));
    }
}

std::vector<Cheat> parseCheats(const Source& source, const QByteArray& content,
    const std::set<std::int64_t>& games, const std::set<std::int64_t>& platforms,
    const std::set<std::string>& buttons)
{
    std::vector<Cheat> cheats;
    std::map<std::pair<std::int64_t, std::int64_t>, int> pairs; // (game, platform) -> line
    const std::vector<Line> lines = source.lines(content);
    // open points at the current block's opening line and is null between blocks; body holds
    // pointers into lines, which outlives the loop.
    const Line* open = nullptr;
    std::vector<const Line*> body;

    for (const Line& line : lines) {
        const QString trimmed = line.text.trimmed();
        // Only "@truco" alone or followed by a space opens a block, so "@trucos" is ordinary text.
        const bool opens = trimmed == u"@truco" || trimmed.startsWith(QStringLiteral("@truco "));
        if (!open) {
            if (opens) {
                open = &line;
                body.clear();
            } else if (!isBlankOrComment(line.text)) {
                source.fail(line.number, QStringLiteral("texto fuera de un bloque @truco ... @fin"));
            }
            continue;
        }
        if (opens)
            source.fail(open->number,
                QStringLiteral("bloque @truco sin @fin (empieza otro en la línea %1)").arg(line.number));
        // Inside a block, blank and "#" lines are not skipped: they become part of the cheat's
        // text.
        if (trimmed != u"@fin") {
            body.push_back(&line);
            continue;
        }

        // The header is parsed only when @fin is reached, so its errors surface after the block is
        // complete, but they still name the opening line.
        const CheatHeader header = parseHeader(source, *open, games, platforms);
        const auto pair = std::make_pair(header.game, header.platform);
        if (const auto it = pairs.find(pair); it != pairs.end())
            source.fail(open->number,
                QStringLiteral("ya hay un truco del juego %1 en la plataforma %2 (línea %3)")
                    .arg(header.game)
                    .arg(header.platform)
                    .arg(it->second));
        pairs.emplace(pair, open->number);

        Cheat cheat { header.game, header.platform, header.date, {} };
        for (const Line* bodyLine : body) {
            source.checkSendable(bodyLine->number, bodyLine->bytes);
            checkPictures(source, *bodyLine, buttons);
            // Body lines are joined with CR LF between them and none after the last.
            if (bodyLine != body.front())
                cheat.html += "\r\n";
            cheat.html += bodyLine->bytes;
        }
        // Rejects a body that is empty or only whitespace; the Latin-1 view is enough for the
        // whitespace test.
        if (QString::fromLatin1(cheat.html).trimmed().isEmpty())
            source.fail(open->number, QStringLiteral("truco sin texto"));
        cheats.push_back(std::move(cheat));
        open = nullptr;
    }
    // Reaching the end inside a block fails on the block's opening line.
    if (open)
        source.fail(open->number, QStringLiteral("bloque @truco sin @fin"));
    return cheats;
}

// The path is folder + "/" + name, and the message carries Qt's reason for the failure.
QByteArray readFile(const QString& folder, const char* name)
{
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogError(
            QStringLiteral("%1: no se puede leer: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

} // namespace

bool isReservedButtonName(const std::string& name)
{
    // The markup's own tags, and HTML tags a cheat text may hold, which a button of that name
    // would turn into pictures when shown.
    static const std::set<std::string> reserved
        = { "1", "2", "3", "b", "i", "u", "s", "p", "a", "br", "hr", "em", "tt", "li", "ul", "ol", "dl", "dt",
              "dd", "h1", "h2", "h3", "h4", "h5", "h6", "td", "tr", "th", "big", "sub", "sup", "pre", "div",
              "font", "span", "code", "small", "strong", "center", "table", "tbody", "strike" };
    // Matching is exact, and parseButtons already limits names to lowercase, so lowercase entries
    // cover every name it can accept.
    return reserved.count(name) != 0;
}

Catalog parseCatalog(const QByteArray& games, const QByteArray& platforms, const QByteArray& buttons,
    const QByteArray& cheats, const QString& folder)
{
    Catalog catalog;
    // The folder is used only to label error messages; the contents are already in memory.
    catalog.games = parseNamed<Game>(Source(folder, kGamesFile), games, QStringLiteral("juego"));
    catalog.platforms
        = parseNamed<Platform>(Source(folder, kPlatformsFile), platforms, QStringLiteral("plataforma"));
    catalog.buttons = parseButtons(Source(folder, kButtonsFile), buttons);

    // Only ids and names are needed to check cheats, so plain sets are built from the parsed
    // lists.
    std::set<std::int64_t> gameIds, platformIds;
    for (const Game& g : catalog.games)
        gameIds.insert(g.id);
    for (const Platform& p : catalog.platforms)
        platformIds.insert(p.id);
    const std::set<std::string> buttonNames(catalog.buttons.begin(), catalog.buttons.end());
    catalog.cheats = parseCheats(Source(folder, kCheatsFile), cheats, gameIds, platformIds, buttonNames);
    return catalog;
}

Catalog readCatalog(const QString& folder)
{
    // One after another, so that a missing file is reported in a fixed order.
    const QByteArray games = readFile(folder, kGamesFile);
    const QByteArray platforms = readFile(folder, kPlatformsFile);
    const QByteArray buttons = readFile(folder, kButtonsFile);
    const QByteArray cheats = readFile(folder, kCheatsFile);
    return parseCatalog(games, platforms, buttons, cheats, folder);
}

} // namespace quivandra::catalog
