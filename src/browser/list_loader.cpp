/*
 * Reads the main list and the platform names through bd.consulta, a shared query object that each
 * call opens and closes, so the two calls must not overlap. Cheat names pass through NameCache,
 * which deciphers each distinct cipher text once and keeps the result for the cache's lifetime.
 */
#include "browser/list_loader.h"

namespace quivandra {

const std::string& NameCache::plain(std::string_view cipherText)
{
    // The lookup takes a string_view without building a string, because Hash and std::equal_to<>
    // are transparent.
    auto it = m_names.find(cipherText);
    if (it == m_names.end())
        it = m_names.emplace(std::string(cipherText), m_bd.desencriptar(cipherText)).first;
    return it->second;
}

void cargarTrucos(TBD& bd, NameCache& names)
{
    // The old size is read before emptying, so reserve can make room for a reload of similar size.
    const std::size_t previous = bd.trucos.size();
    bd.trucos.empty();
    bd.trucos.reserve(previous);
    Query& q = bd.consulta;
    q.setSql(kMainListQuery);
    q.open();
    bd.trucos.open(q.fields());
    // Column positions are looked up once, not once per row.
    const int id = q.fieldIndex("Id");
    const int plataforma = q.fieldIndex("Plataforma");
    const int juego = q.fieldIndex("Juego");
    const int idJuego = q.fieldIndex("IDjuego");
    for (; !q.eof(); q.next())
        bd.trucos.append(CheatRow{q.integer(id), names.plain(q.textView(plataforma)), names.plain(q.textView(juego)),
                                  q.integer(idJuego)});
    q.close();
    bd.trucos.first();
}

std::vector<std::string> leerPlataformas(TBD& bd)
{
    Query& q = bd.consulta;
    q.setSql(kPlatformQuery);
    q.open();
    const int nombre = q.fieldIndex("NOMBRE");
    std::vector<std::string> out;
    for (; !q.eof(); q.next())
        out.push_back(bd.desencriptar(q.text(nombre)));
    q.close();
    return out;
}

} // namespace quivandra
