// Who gets what: basic authentication on the update-server paths, open button pictures, and
// nothing else of the machine; one log line per request, without the credentials.
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quivandra::test;

namespace {

class AccessTest : public ::testing::Test {
protected:
    // Requests a path relative to the server's base address, with optional extra header lines.
    Reply get(const std::string& path, const std::vector<std::string>& headers = {})
    {
        return rawGet(m_server.base() + path, headers);
    }

    CatalogFolder m_catalog;
    // Declared after m_catalog so the server starts on a catalog folder that already exists.
    RunningServer m_server { m_catalog };
};

struct AuthCase {
    const char* what;
    std::vector<std::string> headers;
    long status;
};

TEST_F(AccessTest, UpdateServerPathsNeedTheConfiguredCredentials)
{
    const std::string user = kUser, password = kPassword;
    // basicAuthorization gives a whole header line. substr(21) keeps only the encoded credentials
    // after the 21 characters of "Authorization: Basic ", so the same credentials can be sent
    // under another scheme word.
    const std::vector<AuthCase> cases = {
        { "right", { basicAuthorization(user, password) }, 200 },
        { "scheme in lower case", { "Authorization: basic " + basicAuthorization(user, password).substr(21) },
            200 },
        { "none", {}, 401 },
        { "wrong password", { basicAuthorization(user, "clave") }, 401 },
        { "password one short", { basicAuthorization(user, password.substr(0, password.size() - 1)) }, 401 },
        { "password one long", { basicAuthorization(user, password + "x") }, 401 },
        { "wrong user", { basicAuthorization("Usuario", password) }, 401 },
        { "empty", { "Authorization: Basic " }, 401 },
        { "not base64", { "Authorization: Basic ¿?¿?" }, 401 },
        { "other scheme", { "Authorization: Bearer " + basicAuthorization(user, password).substr(21) }, 401 },
    };
    for (const AuthCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* path : { "quivandra/connect.txt", "quivandra/upd/update_truco.php?u_act=" }) {
            const Reply reply = get(path, c.headers);
            EXPECT_EQ(reply.status, c.status) << path;
            // Every refusal must ask for basic credentials and must not leak any record marker.
            if (c.status == 401) {
                EXPECT_NE(
                    reply.headers.find("WWW-Authenticate: Basic realm=\"Quivandra\""), std::string::npos);
                EXPECT_EQ(reply.body.find("@F_"), std::string::npos);
            }
        }
    }
    // An unknown path below the prefix tells a stranger nothing either.
    EXPECT_EQ(get("quivandra/no-existe.txt").status, 401);
    // With credentials, the same unknown path gives 404, so only an authenticated client learns
    // that a path does not exist.
    EXPECT_EQ(get("quivandra/no-existe.txt", { basicAuthorization(user, password) }).status, 404);
}

TEST_F(AccessTest, ButtonPicturesAreOpenToAnyone)
{
    const Reply picture = get("imagenes/botones/triangulo.gif");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.substr(0, 6), "GIF89a");
    EXPECT_NE(picture.headers.find("Content-Type: image/gif"), std::string::npos);
    EXPECT_EQ(get("imagenes/botones/circulo.gif").status, 200);
    // Pictures are served only for buttons that the catalog lists.
    EXPECT_EQ(get("imagenes/botones/estrella.gif").status, 404) << "not in botones.txt";
}

TEST_F(AccessTest, NothingOutsideTheServedFilesIsReachable)
{
    const std::string auth = basicAuthorization(kUser, kPassword);
    // Each path is sent with valid credentials, so a 404 comes from path handling, not from
    // authentication. Encoded dots, encoded slashes and a NUL byte must not lead to any other
    // file.
    for (const char* path : {
             "quivandra/juegos.txt", // the catalog's own files are not pages of the server
             "quivandra/trucos.txt",
             "quivandra/../quivandra/connect.txt",
             "quivandra/upd/../connect.txt",
             "quivandra/%2e%2e/quivandra/trucos.txt",
             "quivandra/%2E%2E/%2e%2e/etc/passwd",
             "quivandra/upd/%2e%2e%2f%2e%2e%2ftrucos.txt",
             "imagenes/botones/../../quivandra/trucos.txt",
             "imagenes/botones/%2e%2e%2f%2e%2e%2fquivandra%2ftrucos.txt",
             "imagenes/botones/%2e%2e/triangulo.gif",
             "imagenes/botones/triangulo.gif%00.txt",
             "trucos.txt",
             "etc/passwd",
             "",
         }) {
        SCOPED_TRACE(path);
        const Reply reply = get(path, { auth });
        EXPECT_EQ(reply.status, 404);
        // Neither catalog cheat text nor a system password file may appear in the body.
        EXPECT_EQ(reply.body.find("@truco"), std::string::npos);
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
    }
}

TEST_F(AccessTest, OneLogLinePerRequestWithoutCredentials)
{
    const std::string auth = basicAuthorization(kUser, kPassword);
    get("quivandra/connect.txt", { auth });
    get("quivandra/upd/update_juego.php?u_id=3", { auth });
    get("quivandra/connect.txt", { basicAuthorization(kUser, "adivina") });
    get("quivandra/no-existe%0d%0aFALSO", { auth });

    // The lines come back sorted, so the checks below follow text order rather than request order.
    const std::vector<std::string> log = m_server.waitForLog(4); // sorted
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "127.0.0.1 GET /quivandra/connect.txt 200 4");
    EXPECT_EQ(log[1], "127.0.0.1 GET /quivandra/connect.txt 401 31");
    // The compared prefix is exactly 50 characters, so the number after the status is not checked.
    // The encoded CR LF must stay encoded so it cannot split the line.
    EXPECT_EQ(log[2].substr(0, 50), "127.0.0.1 GET /quivandra/no-existe%0d%0aFALSO 404 ");
    EXPECT_EQ(log[3], "127.0.0.1 GET /quivandra/upd/update_juego.php?u_id=3 200 35");
    for (const std::string& line : log) {
        SCOPED_TRACE(line);
        // No line may contain the user, either password, the encoded credentials or the header
        // words.
        for (const std::string& secret : { std::string(kUser), std::string(kPassword), std::string("adivina"),
                 auth.substr(21), std::string("Authorization"), std::string("Basic") })
            EXPECT_EQ(line.find(secret), std::string::npos);
    }
}

} // namespace
