/*
 * Wraps the Firebird OO API. A Connection owns an attachment, a lazily started read-only
 * transaction and a cache of prepared statements, all held in fb::Handles; a Query runs SQL text
 * against a connection. Reads open a Cursor that holds the result set and either its own
 * transaction or the borrowed reader, and fetches one row ahead. Writes go through executeMany, in
 * one write transaction that is rolled back on any error. Each engine call reports through a
 * Status that throws FbException, which guarded and explicit catches turn into DbError. Parameters
 * are bound through metadata built per call.
 */
#include "store/firebird.h"
#include "store/engine_sharing.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

using namespace Firebird;

namespace quivandra {

namespace fb {

struct Handles {
    // Null while no database is attached; isOpen and attachmentOf both test it.
    IAttachment* attachment = nullptr;
    // Read-only read-committed, started when first needed and committed when the connection
    // closes; see Query::openInConnectionReader.
    ITransaction* reader = nullptr;
    // Statements prepared on this attachment, by SQL text: the update asks the same few
    // questions thousands of times, and preparing costs as much as running.
    std::unordered_map<std::string, IStatement*> statements;
};

} // namespace fb

namespace {

// Used for creating, preparing and executing alike; the 32-bit integer binding in buildInput
// follows from it.
constexpr unsigned kDialect = 1;

IMaster* master()
{
    // Fetched once per process and never released; every status, builder and provider comes from
    // it.
    static IMaster* const m = fb_get_master_interface();
    return m;
}

// One status object per operation; it turns engine errors into DbError with the engine's text.
class Status final {
public:
    // getStatus gives a fresh status. Wrapping it in ThrowStatusWrapper makes every call that
    // reports an error throw FbException.
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    // Overloading & lets calls write &st where the API expects a ThrowStatusWrapper*, so the
    // wrapper is passed, not the raw status.
    ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    IStatus* m_status;
    ThrowStatusWrapper m_wrapper;
};

std::string describe(IStatus* status)
{
    // Messages longer than this buffer are cut to fit.
    char text[1024];
    master()->getUtilInterface()->formatStatus(text, sizeof text, status);
    return text;
}

// Another engine holds the file, or the lock folder's files are another user's and closed to us.
bool heldByAnother(IStatus* status)
{
    // Compared against the lock folder the engine really uses, so a lock-file path named in the
    // error can be recognised.
    const std::string lockFolder = engineLockFolder().string();
    bool ioError = false;
    bool lockFile = false;
    // Walks the status vector, where each entry is a kind followed by its arguments; the loop
    // advances by each entry's size.
    for (const ISC_STATUS* v = status->getErrors(); *v != isc_arg_end;) {
        const ISC_STATUS kind = v[0];
        // A counted string carries two arguments, a length and a pointer, so its entry takes three
        // slots.
        if (kind == isc_arg_cstring) {
            v += 3;
            continue;
        }
        if (kind == isc_arg_gds) {
            // Either of these two codes settles it: the file is open in another engine, or the
            // lock folder cannot be used.
            if (v[1] == isc_already_opened || v[1] == isc_lock_dir_access)
                return true;
            // An I/O or system-call failure counts only together with a string argument naming a
            // file in the lock folder; both must appear.
            if (v[1] == isc_io_error || v[1] == isc_sys_request)
                ioError = true;
        } else if (kind == isc_arg_string) {
            // isc_arg_string holds a pointer to a nul-terminated string in its ISC_STATUS slot.
            const std::string_view text(reinterpret_cast<const char*>(v[1]));
            if (!lockFolder.empty() && text.starts_with(lockFolder))
                lockFile = true;
        }
        // Every other kind, gds codes and plain strings included, is a kind plus one argument.
        v += 2;
    }
    return ioError && lockFile;
}

[[noreturn]] void rethrow(const FbException& e)
{
    // The second argument tells callers that the database is held by another program rather than
    // broken.
    throw DbError(describe(e.getStatus()), heldByAnother(e.getStatus()));
}

template <typename F>
auto guarded(F&& f)
{
    // Only FbException is converted; a DbError or any other exception thrown inside f passes
    // through unchanged.
    try {
        return f();
    } catch (const FbException& e) {
        rethrow(e);
    }
}

// Releases an interface unless ownership was handed back to the engine (commit, close...).
template <typename T>
struct Ref {
    // The owned interface, or null; take hands it out and leaves the Ref empty.
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* ptr) : p(ptr) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p(other.take()) {}
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            // Releases what this Ref held before taking over the other's pointer; the self check
            // keeps a self-move from releasing the pointer it would keep.
            reset();
            p = other.take();
        }
        return *this;
    }
    ~Ref() { reset(); }
    void reset()
    {
        if (p) {
            // Interfaces derived from IReferenceCounted drop a reference; disposable ones such as
            // IXpbBuilder are disposed.
            if constexpr (std::is_base_of_v<IReferenceCounted, T>)
                p->release();
            else
                p->dispose();
        }
        p = nullptr;
    }
    // Called after commit, rollback, close, detach or drop has already ended the interface, so
    // that reset does not release it a second time.
    T* take() { return std::exchange(p, nullptr); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Read-committed with record versions: readers see the latest committed data without waiting for
// rows that others are writing.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_wait};
// The same isolation as the readers, but writable; wait makes a conflicting write wait for the
// other transaction instead of failing at once.
const unsigned char kWriteTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                   isc_tpb_rec_version, isc_tpb_wait};

ITransaction* startTransaction(IAttachment* att, bool write)
{
    Status st;
    // Throws FbException through the Status wrapper; callers run it inside guarded or their own
    // catch.
    return write ? att->startTransaction(&st, sizeof kWriteTpb, kWriteTpb)
                 : att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
}

void rollbackQuietly(Ref<ITransaction>& tra)
{
    if (!tra)
        return;
    // A successful rollback ends the interface, hence take; if the rollback itself fails, reset
    // releases the reference and the error is dropped.
    try {
        Status st;
        tra->rollback(&st);
        tra.take();
    } catch (const FbException&) {
        tra.reset();
    }
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Case-insensitive byte comparison for field aliases: "idjuego" equals "IDJUEGO".
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string blobText(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    Status st;
    Ref<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
    std::string out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        // Reads in 32 KiB pieces; a segment longer than the buffer arrives over several calls, and
        // each piece is appended.
        const int rc = blob->getSegment(&st, sizeof buf, buf, &got);
        if (rc == IStatus::RESULT_NO_DATA)
            break;
        out.append(buf, got);
    }
    // close ends the blob interface on success, so it is taken rather than released; if close
    // throws, the Ref releases it.
    blob->close(&st);
    blob.take();
    return out;
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, std::string_view bytes)
{
    Status st;
    ISC_QUAD id{};
    Ref<IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
    constexpr std::size_t kSegment = 32768;
    // An empty text writes no segment and still creates an empty blob.
    for (std::size_t at = 0; at < bytes.size(); at += kSegment) {
        const auto n = static_cast<unsigned>(std::min(kSegment, bytes.size() - at));
        blob->putSegment(&st, n, bytes.data() + at);
    }
    blob->close(&st);
    blob.take();
    return id;
}

// The message holding the bound values, described by metadata of our own so that any text or
// number goes to any parameter and the engine does the conversion.
struct InputMessage {
    Ref<IMessageMetadata> meta;
    std::vector<unsigned char> buffer;
};

InputMessage buildInput(IAttachment* att, ITransaction* tra, IStatement* stmt, const std::vector<DbValue>& params)
{
    Status st;
    InputMessage msg;
    Ref<IMessageMetadata> declared(stmt->getInputMetadata(&st));
    // The declared parameter count must match exactly; too few or too many values throw before
    // anything runs.
    const unsigned count = declared->getCount(&st);
    if (count != params.size())
        throw DbError("Número de parámetros incorrecto: se esperaban " + std::to_string(count) + " y hay "
                      + std::to_string(params.size()));
    if (count == 0)
        return msg;
    Ref<IMetadataBuilder> builder(declared->getBuilder(&st));
    for (unsigned i = 0; i < count; ++i) {
        // The low bit of a type only marks nullability, so it is cleared before comparing; every
        // type set below adds 1, so any parameter can be NULL.
        const unsigned declaredType = declared->getType(&st, i) & ~1u;
        if (const auto* s = std::get_if<std::string>(&params[i])) {
            // A text bound to a BLOB parameter keeps the BLOB type and the declared subtype; the
            // text itself is written into a new blob in the second loop.
            if (declaredType == SQL_BLOB) {
                builder->setType(&st, i, SQL_BLOB + 1);
                builder->setSubType(&st, i, declared->getSubType(&st, i));
            } else {
                if (s->size() > std::numeric_limits<std::uint16_t>::max())
                    throw DbError("Texto demasiado largo para un parámetro");
                builder->setType(&st, i, SQL_VARYING + 1);
                // The field length is the text's size but at least 1, so an empty text still gets
                // a one-byte field and is sent with a stored length of 0.
                builder->setLength(&st, i, static_cast<unsigned>(std::max<std::size_t>(s->size(), 1)));
                builder->setCharSet(&st, i, 0); // NONE: the bytes pass as they are
            }
        } else if (std::holds_alternative<std::int64_t>(params[i])) {
            // Dialect 1 has no 64-bit integers; INTEGER columns take 32-bit values.
            builder->setType(&st, i, SQL_LONG + 1);
            builder->setScale(&st, i, 0);
        } else {
            // Any other kind of value keeps the declared type; the second loop marks it NULL.
            builder->setType(&st, i, declaredType + 1);
        }
    }
    msg.meta = Ref<IMessageMetadata>(builder->getMetadata(&st));
    // The buffer is zero-filled and sized by the engine's layout for the built metadata; the
    // offsets below come from the same metadata.
    msg.buffer.assign(msg.meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* data = msg.buffer.data() + msg.meta->getOffset(&st, i);
        auto* nullFlag = reinterpret_cast<short*>(msg.buffer.data() + msg.meta->getNullOffset(&st, i));
        *nullFlag = 0;
        if (const auto* s = std::get_if<std::string>(&params[i])) {
            // Decided from the built metadata, which matches the choice the first loop made for
            // this parameter.
            if ((msg.meta->getType(&st, i) & ~1u) == SQL_BLOB) {
                // The blob is written now, in the statement's transaction, and only its id goes
                // into the message.
                const ISC_QUAD id = writeBlob(att, tra, *s);
                std::memcpy(data, &id, sizeof id);
            } else {
                // VARYING layout is a 16-bit length followed by the bytes; the first loop already
                // refused texts over 65535 bytes, so this cast cannot truncate.
                const auto len = static_cast<std::uint16_t>(s->size());
                std::memcpy(data, &len, sizeof len);
                std::memcpy(data + sizeof len, s->data(), s->size());
            }
        } else if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
            // Out-of-range values are refused, not truncated: 3000000000 throws, while 2147483647
            // passes.
            if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
                throw DbError("Número fuera de rango: " + std::to_string(*n));
            const auto v = static_cast<std::int32_t>(*n);
            std::memcpy(data, &v, sizeof v);
        } else {
            *nullFlag = -1;
        }
    }
    return msg;
}

// The three connection parameters, in this order: user name, password, character set ASCII.
Ref<IXpbBuilder> connectionParameters(ThrowStatusWrapper* st, const std::string& user, const std::string& password)
{
    Ref<IXpbBuilder> dpb(master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(st, isc_dpb_user_name, user.c_str());
    dpb->insertString(st, isc_dpb_password, password.c_str());
    dpb->insertString(st, isc_dpb_lc_ctype, "ASCII");
    return dpb;
}

// The prepared statement for `sql`, from the connection's cache or prepared now. The cache owns it.
IStatement* preparedStatement(fb::Handles& h, ITransaction* tra, const std::string& sql)
{
    // The cache is looked up by exact SQL text, so texts that differ only in spacing or case are
    // prepared separately.
    if (auto it = h.statements.find(sql); it != h.statements.end())
        return it->second;
    Status st;
    // Prepared before any eviction, so a failed prepare leaves the cache as it was.
    IStatement* stmt = h.attachment->prepare(&st, tra, 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
    constexpr std::size_t kMaxCached = 64;
    if (h.statements.size() >= kMaxCached) { // texts built per call would otherwise pile up
        for (auto& [text, cached] : h.statements)
            cached->release();
        // Emptied all at once, not one entry at a time: the 65th distinct text clears the cache
        // and starts it again with itself.
        h.statements.clear();
    }
    h.statements.emplace(sql, stmt);
    return stmt;
}

} // namespace

// ---------------------------------------------------------------------------------------------

Connection::Connection() : m_h(std::make_unique<fb::Handles>()) {}

Connection::~Connection()
{
    // close is noexcept, so the destructor cannot throw.
    close();
}

fb::Handles& Connection::handles()
{
    return *m_h;
}

bool Connection::isOpen() const
{
    return m_h->attachment != nullptr;
}

void Connection::open(const std::string& path, const std::string& user, const std::string& password)
{
    // Any previous attachment is closed first, so a failed open leaves the connection closed
    // rather than still on the old database.
    close();
    guarded([&] {
        Status st;
        Ref<IXpbBuilder> dpb = connectionParameters(&st, user, password);
        Ref<IProvider> provider(master()->getDispatcher());
        // A failed attach throws before the assignment, leaving the attachment null, so isOpen
        // stays false.
        m_h->attachment = provider->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st),
                                                   dpb->getBuffer(&st));
    });
}

void Connection::close() noexcept
{
    if (!m_h || !m_h->attachment)
        return;
    // The cached statements belong to this attachment, so they are released before it goes away.
    for (auto& [text, stmt] : m_h->statements)
        stmt->release();
    m_h->statements.clear();
    if (m_h->reader) {
        try {
            Status st;
            // The reader only ever read, so committing just ends it; if the commit fails, the
            // interface is released instead.
            m_h->reader->commit(&st);
        } catch (const FbException&) {
            m_h->reader->release();
        }
        m_h->reader = nullptr;
    }
    try {
        Status st;
        // A successful detach ends the interface. On failure the reference is released, and either
        // way the connection counts as closed.
        m_h->attachment->detach(&st);
    } catch (const FbException&) {
        m_h->attachment->release();
    }
    m_h->attachment = nullptr;
}

void Connection::createDatabase(const std::string& path, const std::string& user, const std::string& password)
{
    static const char* const kSchema[] = {
        // A name of 255 bytes enciphers to 340 characters.
        "CREATE TABLE JUEGO (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(340))",
        "CREATE TABLE PLATAFORMA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(340))",
        ("CREATE TABLE TRUCO (ID INTEGER NOT NULL PRIMARY KEY, JUEGO INTEGER, PLATAFORMA INTEGER, "
         "TEXTO BLOB SUB_TYPE TEXT)"),
        "CREATE UNIQUE INDEX IX_TRUCO_JUEGO_PLATAFORMA ON TRUCO (JUEGO, PLATAFORMA)",
    };
    guarded([&] {
        Status st;
        Ref<IXpbBuilder> dpb = connectionParameters(&st, user, password);
        // Database character set ASCII; the names it stores are Base64 cipher text, which ASCII
        // holds.
        dpb->insertString(&st, isc_dpb_set_db_charset, "ASCII");
        dpb->insertInt(&st, isc_dpb_sql_dialect, static_cast<int>(kDialect));
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
        Ref<IProvider> provider(master()->getDispatcher());
        Ref<IAttachment> att(provider->createDatabase(&st, path.c_str(), dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st)));
        try {
            for (const char* ddl : kSchema) {
                // Each DDL statement runs and commits in its own transaction, so the unique index
                // is created only after TRUCO has been committed.
                Ref<ITransaction> tra(startTransaction(att.p, true));
                att->execute(&st, tra.p, 0, ddl, kDialect, nullptr, nullptr, nullptr, nullptr);
                tra->commit(&st);
                tra.take();
            }
            att->detach(&st);
            att.take();
        } catch (const FbException&) {
            // Leave no half-made database behind.
            try {
                Status dropStatus;
                // A successful drop ends the attachment, hence take; if dropping fails too, that
                // error is dropped and the original one is rethrown.
                att->dropDatabase(&dropStatus);
                att.take();
            } catch (const FbException&) {
            }
            // Rethrows the FbException, which guarded turns into DbError.
            throw;
        }
    });
}

// ---------------------------------------------------------------------------------------------

struct Query::Cursor {
    IAttachment* attachment = nullptr;
    // Owned by a plain open; empty when the query runs in the connection's reader.
    Ref<ITransaction> transaction;
    ITransaction* borrowed = nullptr; // the connection's reader, when the query runs in it
    IStatement* statement = nullptr; // borrowed from the connection's cache
    Ref<IMessageMetadata> outMeta;
    Ref<IResultSet> resultSet;
    // Holds the fetched current row, laid out according to outMeta.
    std::vector<unsigned char> row;
    // Where and how each output column sits in the row buffer, copied from outMeta once when the
    // cursor opens.
    struct Column {
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        int scale = 0;
    };
    std::vector<Column> columns;

    // Closes the result set and commits the read-only transaction; never throws.
    void finish() noexcept
    {
        // A borrowed reader is neither committed nor released here; it stays with the connection
        // until the connection closes.
        try {
            Status st;
            if (resultSet) {
                resultSet->close(&st);
                resultSet.take();
            }
            if (transaction) {
                transaction->commit(&st);
                transaction.take();
            }
        } catch (const FbException&) {
            // On failure the result set is released and the owned transaction rolled back, so no
            // exception leaves finish.
            resultSet.reset();
            rollbackQuietly(transaction);
        }
    }
    ~Cursor() { finish(); }
};

Query::Query(Connection& connection) : m_connection(connection) {}

Query::~Query()
{
    close();
}

void Query::setSql(std::string sql)
{
    // Changing the SQL closes any open cursor and drops the old parameters, so setParams must come
    // after it.
    close();
    m_sql = std::move(sql);
    m_params.clear();
}

void Query::setParams(std::vector<DbValue> params)
{
    m_params = std::move(params);
}

bool Query::isOpen() const
{
    return m_cursor != nullptr;
}

void Query::close() noexcept
{
    // Destroying the cursor closes its result set and commits its own transaction.
    m_cursor.reset();
    // With no cursor, m_eof is true, so next does nothing and every field read throws.
    m_eof = true;
}

static IAttachment* attachmentOf(Connection& c)
{
    if (!c.isOpen())
        throw DbError("La base de datos no está conectada");
    return c.handles().attachment;
}

void Query::open()
{
    openCursor(false);
}

void Query::openInConnectionReader()
{
    openCursor(true);
}

void Query::openCursor(bool inConnectionReader)
{
    // The previous cursor is finished before the new one starts.
    close();
    IAttachment* att = attachmentOf(m_connection);
    auto cursor = std::make_unique<Cursor>();
    cursor->attachment = att;
    guarded([&] {
        Status st;
        ITransaction* tra = nullptr;
        if (inConnectionReader) {
            fb::Handles& h = m_connection.handles();
            // The reader starts with the first query that asks for it, then serves every later
            // such query until the connection closes.
            if (!h.reader)
                h.reader = startTransaction(att, false);
            tra = cursor->borrowed = h.reader;
        } else {
            cursor->transaction = Ref<ITransaction>(startTransaction(att, false));
            tra = cursor->transaction.p;
        }
        cursor->statement = preparedStatement(m_connection.handles(), tra, m_sql);
        // Built before the cursor opens, so BLOB parameters are written in the same transaction
        // the cursor reads in.
        InputMessage in = buildInput(att, tra, cursor->statement, m_params);
        cursor->outMeta = Ref<IMessageMetadata>(cursor->statement->getOutputMetadata(&st));
        const unsigned count = cursor->outMeta->getCount(&st);
        std::vector<FieldDef> fields;
        for (unsigned i = 0; i < count; ++i) {
            Cursor::Column c;
            c.type = cursor->outMeta->getType(&st, i) & ~1u;
            c.offset = cursor->outMeta->getOffset(&st, i);
            c.nullOffset = cursor->outMeta->getNullOffset(&st, i);
            c.length = cursor->outMeta->getLength(&st, i);
            c.scale = cursor->outMeta->getScale(&st, i);
            cursor->columns.push_back(c);
            FieldDef f;
            f.name = cursor->outMeta->getAlias(&st, i);
            // A column is an integer only without a scale: NUMERIC(9,2), stored as SQL_LONG with
            // scale -2, is not an integer field.
            f.isInteger = (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64) && c.scale == 0;
            f.length = c.length;
            fields.push_back(std::move(f));
        }
        cursor->row.assign(cursor->outMeta->getMessageLength(&st), 0);
        // An empty input buffer, meaning no parameters, is passed as null.
        cursor->resultSet = Ref<IResultSet>(cursor->statement->openCursor(
            &st, tra, in.meta.p, in.buffer.empty() ? nullptr : in.buffer.data(),
            cursor->outMeta.p, 0));
        // Field definitions are replaced only when everything above succeeded; on failure the new
        // cursor is destroyed and the query stays closed.
        m_fields = std::move(fields);
    });
    m_cursor = std::move(cursor);
    m_eof = false;
    // The first row is fetched at once, so after opening the query sits on row one, or is already
    // at the end when there are no rows.
    next();
}

void Query::next()
{
    if (!m_cursor || m_eof)
        return;
    try {
        Status st;
        // Any result other than a row means the end; the buffer then still holds the last row, but
        // isNull refuses to read it.
        if (m_cursor->resultSet->fetchNext(&st, m_cursor->row.data()) != IStatus::RESULT_OK)
            m_eof = true;
    } catch (const FbException& e) {
        const std::string message = describe(e.getStatus());
        // A failed fetch closes the query before throwing, so it no longer counts as open.
        close();
        throw DbError(message);
    }
}

void Query::execute()
{
    // A single execution is a batch of one, run in its own write transaction.
    executeMany({m_params});
}

void Query::executeMany(const std::vector<std::vector<DbValue>>& rows)
{
    close();
    IAttachment* att = attachmentOf(m_connection);
    Ref<ITransaction> tra;
    try {
        Status st;
        tra = Ref<ITransaction>(startTransaction(att, true));
        IStatement* stmt = preparedStatement(m_connection.handles(), tra.p, m_sql);
        // All rows run in one transaction and commit together: if the third of five fails, none of
        // the five remain.
        for (const auto& params : rows) {
            InputMessage in = buildInput(att, tra.p, stmt, params);
            stmt->execute(&st, tra.p, in.meta.p, in.buffer.empty() ? nullptr : in.buffer.data(), nullptr, nullptr);
        }
        tra->commit(&st);
        tra.take();
    } catch (const FbException& e) {
        const std::string message = describe(e.getStatus());
        rollbackQuietly(tra);
        throw DbError(message);
    } catch (...) {
        rollbackQuietly(tra);
        throw;
    }
}

int Query::fieldIndex(std::string_view name) const
{
    // A linear search; when two aliases differ only in case, the first one wins.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (equalsNoCase(m_fields[i].name, name))
            return static_cast<int>(i);
    throw DbError("Campo desconocido: " + std::string(name));
}

bool Query::isNull(int field) const
{
    // Reading before open, after close or past the last row throws instead of returning stale
    // data.
    if (!m_cursor || m_eof)
        throw DbError("La consulta no tiene fila actual");
    // at checks the index, so a bad field number throws std::out_of_range here; the unchecked
    // reads in the callers come only after this check.
    const auto& c = m_cursor->columns.at(static_cast<std::size_t>(field));
    short flag;
    std::memcpy(&flag, m_cursor->row.data() + c.nullOffset, sizeof flag);
    return flag != 0;
}

std::string_view Query::textView(int field) const
{
    if (isNull(field))
        return {};
    const auto& c = m_cursor->columns[static_cast<std::size_t>(field)];
    const unsigned char* data = m_cursor->row.data() + c.offset;
    if (c.type == SQL_VARYING) {
        std::uint16_t len;
        std::memcpy(&len, data, sizeof len);
        // The view points into the row buffer and stays valid only until the next fetch or close.
        return {reinterpret_cast<const char*>(data + sizeof len), len};
    }
    // CHAR columns come back at their full declared length, padding included.
    if (c.type == SQL_TEXT)
        return {reinterpret_cast<const char*>(data), c.length};
    // Other types are converted into a member buffer, so this view lasts only until the next
    // textView call that converts.
    m_viewBuffer = text(field);
    return m_viewBuffer;
}

std::string Query::text(int field) const
{
    if (isNull(field))
        return {};
    const auto& c = m_cursor->columns[static_cast<std::size_t>(field)];
    const unsigned char* data = m_cursor->row.data() + c.offset;
    switch (c.type) {
    case SQL_VARYING: {
        std::uint16_t len;
        std::memcpy(&len, data, sizeof len);
        return std::string(reinterpret_cast<const char*>(data + sizeof len), len);
    }
    case SQL_TEXT:
        return std::string(reinterpret_cast<const char*>(data), c.length);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        return guarded([&] { return blobText(m_cursor->attachment, m_cursor->transaction.p, id); });
    }
    case SQL_DOUBLE: {
        double d;
        std::memcpy(&d, data, sizeof d);
        // Whole values print without decimals: 42.0 gives "42", while 42.5 gives "42.500000".
        if (d == static_cast<double>(static_cast<std::int64_t>(d)))
            return std::to_string(static_cast<std::int64_t>(d));
        return std::to_string(d);
    }
    default:
        // The remaining types go through integer, so a scaled number reads as its raw stored
        // integer.
        return std::to_string(integer(field));
    }
}

std::int64_t Query::integer(int field) const
{
    // NULL reads as 0, so a caller can tell it from a stored 0 only through isNull.
    if (isNull(field))
        return 0;
    const auto& c = m_cursor->columns[static_cast<std::size_t>(field)];
    const unsigned char* data = m_cursor->row.data() + c.offset;
    switch (c.type) {
    case SQL_SHORT: {
        std::int16_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_INT64: {
        std::int64_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_DOUBLE: {
        double d;
        std::memcpy(&d, data, sizeof d);
        // Truncates toward zero: 2.9 gives 2, and -2.9 gives -2.
        return static_cast<std::int64_t>(d);
    }
    default: {
        // The text is parsed: "12abc" gives 12, since stoll stops at the first non-digit, while a
        // text with no leading number throws DbError.
        const std::string t = text(field);
        try {
            return std::stoll(t);
        } catch (const std::exception&) {
            throw DbError("El campo " + m_fields[static_cast<std::size_t>(field)].name + " no es un número: " + t);
        }
    }
    }
}

} // namespace quivandra
