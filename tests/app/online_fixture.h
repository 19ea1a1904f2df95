#pragma once

#include "window_fixture.h"

#include "online/banner.h"
#include "online/update_tab.h"
#include "support/http_server.h"

#include <QFile>
#include <QTabWidget>

#include <initializer_list>
#include <memory>
#include <vector>

namespace quivandra::test {

// The moment the tests live in: a start-up update is due for any date before 11 March 2024.
inline const QDateTime kAhora(QDate(2024, 3, 14), QTime(10, 30, 5, 7));
inline constexpr const char* kHoy = "14/03/2024";
inline constexpr const char* kHace4Dias = "10/03/2024";

// A record answer: every record, fields joined, followed by the record separator.
inline QByteArray registros(std::initializer_list<std::vector<QByteArray>> list)
{
    QByteArray body;
    for (const auto& fields : list) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            body += (i ? "-@F_CAMPO@-" : "") + fields[i];
        body += "-@F_REGISTRO@-\r\n";
    }
    return body;
}

inline QByteArray contenido(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<sin archivo>");
}

// The real main window on the sample collection of the window tests, with its update server
// on the loopback: every page answers, the record scripts answer 404 until a test sets them.
class OnlineFixture {
public:
    OnlineFixture()
    {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        registry = std::make_unique<platform::SettingsRegistry>(
            configDir.filePath(QStringLiteral("Quivandra.ini")));
        settings = testSettings(server.url().toStdString());
        settings.imageHost = server.url(QStringLiteral("img/")).toStdString();
        {
            TBD writer(settings);
            writer.conectar();
            fillCollection(writer);
        }
        bd = std::make_unique<TBD>(settings);
        registry->write(QStringLiteral("U_act"), QString::fromLatin1(kHoy));
        server.setAnswer("/connect.txt", HttpAnswer::ok("ok"));
        server.setAnswer("/recomendados.html", HttpAnswer::ok(kRecomendados));
        server.setAnswer("/publicidad.html", HttpAnswer::ok(kPublicidad));
        server.setAnswer("/botones.txt", HttpAnswer::ok(""));
        server.setAnswer("/version.txt", HttpAnswer::ok("2.1;http://descargas.example/;"));
    }
    ~OnlineFixture() { QLocale::setDefault(QLocale::c()); }

    TPrincipal& window()
    {
        if (!principal) {
            principal
                = std::make_unique<TPrincipal>(*bd, platform::Services { *registry, player, shell, boxes });
            principal->reloj = [] { return kAhora; };
            principal->banner()->reloj = [] { return kAhora; };
            principal->updateTab()->pausa = [this](int ms) {
                pausas.push_back(ms);
                if (enPausa)
                    enPausa();
            };
        }
        return *principal;
    }

    UpdateTab& tab() { return *window().updateTab(); }

    // The targets the server was asked for, in order.
    QStringList pedidos() const
    {
        QStringList list;
        for (const RecordedRequest& r : server.requests())
            list.append(QString::fromLatin1(r.target));
        return list;
    }

    static constexpr const char* kRecomendados = "<html><body><p>Los mejores trucos</p></body></html>";
    static constexpr const char* kPublicidad
        = "<html><body><a href=\"http://tienda.example/\">Oferta</a></body></html>";

    HttpServer server;
    TempDataFolder folder;
    QTemporaryDir configDir;
    std::unique_ptr<platform::SettingsRegistry> registry;
    Settings settings;
    std::unique_ptr<TBD> bd;
    RecordingWavePlayer player;
    RecordingShellOpener shell;
    RecordingMessageBoxes boxes;
    std::vector<int> pausas;
    std::function<void()> enPausa; // runs in every pause of a tab update
    std::unique_ptr<TPrincipal> principal;
};

} // namespace quivandra::test
