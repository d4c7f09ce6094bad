#include "core/auth/secure_token_store.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QThread>

#include <gcrypt.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// The Secret Service spoken to directly through QtDBus, which Qt's platform
// integration loads anyway, on the session bus connection the tray shares: the
// keyring library would bring GLib's object system, a second bus connection and
// three threads for one small read at start. Items are those the Qt keychain library
// (the Windows store, and this one's before) writes: schema "org.qt.keychain", the
// entry as "user", the service as "server", type "plaintext"; a stored session
// survives the change.

namespace {

// The Secret Service's secret: (oayays).
struct DBusSecret {
  QDBusObjectPath session;
  QByteArray parameters;
  QByteArray value;
  QString contentType;
};

using Attributes = QMap<QString, QString>;

}  // namespace

Q_DECLARE_METATYPE(DBusSecret)

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const DBusSecret& secret) {
  out.beginStructure();
  out << secret.session << secret.parameters << secret.value << secret.contentType;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusSecret& secret) {
  in.beginStructure();
  in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
  in.endStructure();
  return in;
}

}  // namespace

namespace qorvel {
namespace {

// Records a prompt's Completed signal (QtDBus delivers signals to slots).
class PromptWatcher : public QObject {
  Q_OBJECT

 public:
  bool done = false;
  bool dismissed = false;
  QVariant result;

 public slots:
  void completed(bool wasDismissed, const QDBusVariant& value) {
    dismissed = wasDismissed;
    result = value.variant();
    done = true;
    emit finished();
  }

 signals:
  void finished();
};

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kSchema = QStringLiteral("org.qt.keychain");
const QString kNoObject = QStringLiteral("/");
// A prompt waits for the user (unlocking or creating a keyring); sign-in gives up
// waiting much sooner and keeps the session in memory.
constexpr std::chrono::minutes kPromptLimit{5};
// Past QtDBus's own limit for a connection (launching a bus included).
constexpr std::chrono::seconds kConnectLimit{60};

void registerTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<DBusSecret>();
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    return true;
  }();
  (void)registered;
}

[[noreturn]] void fail(const std::string& what, const QString& why) {
  throw TokenStoreError(what + ": " + why.toStdString());
}

// Whether Qt's shared session bus connection stands already (on X11 the accessibility
// bridge opens it at the first widget), asked without connecting: looked up by the name Qt
// gives it. Should that name change, the answer is no and the thread below connects.
bool sessionBusAlreadyConnected() {
  return QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected();
}

// The session bus. Connecting blocks the caller (and without a bus, launches one), so
// the first connection is made on a thread of its own: the start-up read must not
// hold up the first frame. A connection that stands is used at once: the thread's hop
// would hold the start-up read's first request until after the first frame.
QCoro::Task<QDBusConnection> bus(const char* what) {
  static bool connectedOnce = false;
  if (!connectedOnce && sessionBusAlreadyConnected()) connectedOnce = true;
  if (!connectedOnce) {
    std::unique_ptr<QThread> connecting(
        QThread::create([] { (void)QDBusConnection::sessionBus().isConnected(); }));
    // Listening before the start, so the end cannot be missed.
    auto finished = qCoro(connecting.get(), &QThread::finished, kConnectLimit);
    connecting->start();
    co_await std::move(finished);
    connecting->wait();
    connectedOnce = true;
  }
  QDBusConnection connection = QDBusConnection::sessionBus();
  if (!connection.isConnected()) fail(what, QStringLiteral("no session bus"));
  co_return connection;
}

// One call, awaited without blocking the event loop; failures throw.
QCoro::Task<QDBusMessage> call(QDBusConnection connection, QDBusMessage message,
                               const char* what) {
  QDBusPendingCallWatcher watcher(connection.asyncCall(message));
  if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
  const QDBusMessage reply = watcher.reply();
  if (reply.type() != QDBusMessage::ReplyMessage) fail(what, reply.errorMessage());
  co_return reply;
}

QDBusMessage serviceCall(const QString& method) {
  return QDBusMessage::createMethodCall(kBusName, kServicePath, kServiceInterface, method);
}

QList<QDBusObjectPath> pathsOf(const QVariant& value) {
  return qdbus_cast<QList<QDBusObjectPath>>(value);
}

// Waits for a prompt (a keyring to unlock or create) and returns its result; throws
// when the user dismissed it. "/" means there is nothing to ask.
QCoro::Task<QVariant> runPrompt(QDBusConnection connection, QDBusObjectPath prompt,
                                const char* what) {
  if (prompt.path() == kNoObject || prompt.path().isEmpty()) co_return QVariant();
  PromptWatcher watcher;
  const QString path = prompt.path();
  connection.connect(kBusName, path, kPromptInterface, QStringLiteral("Completed"), &watcher,
                     SLOT(completed(bool, QDBusVariant)));
  QDBusMessage ask =
      QDBusMessage::createMethodCall(kBusName, path, kPromptInterface, QStringLiteral("Prompt"));
  ask << QString();  // no parent window id
  std::exception_ptr failure;
  try {
    co_await call(connection, ask, what);
    if (!watcher.done) co_await qCoro(&watcher, &PromptWatcher::finished, kPromptLimit);
  } catch (...) {
    failure = std::current_exception();
  }
  connection.disconnect(kBusName, path, kPromptInterface, QStringLiteral("Completed"), &watcher,
                        SLOT(completed(bool, QDBusVariant)));
  if (failure) std::rethrow_exception(failure);
  if (!watcher.done) fail(what, QStringLiteral("the keyring prompt got no answer"));
  if (watcher.dismissed) fail(what, QStringLiteral("the keyring prompt was dismissed"));
  co_return watcher.result;
}

// The matching items, unlocked (which may ask the user).
QCoro::Task<QList<QDBusObjectPath>> findItems(QDBusConnection connection, Attributes attributes,
                                              const char* what) {
  QDBusMessage search = serviceCall(QStringLiteral("SearchItems"));
  search << QVariant::fromValue(attributes);
  const QDBusMessage found = co_await call(connection, search, what);
  if (found.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
  QList<QDBusObjectPath> items = pathsOf(found.arguments().at(0));
  const QList<QDBusObjectPath> locked = pathsOf(found.arguments().at(1));
  if (locked.isEmpty()) co_return items;
  QDBusMessage unlock = serviceCall(QStringLiteral("Unlock"));
  unlock << QVariant::fromValue(locked);
  const QDBusMessage unlocked = co_await call(connection, unlock, what);
  if (unlocked.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
  items += pathsOf(unlocked.arguments().at(0));
  const QVariant prompted = co_await runPrompt(
      connection, qdbus_cast<QDBusObjectPath>(unlocked.arguments().at(1)), what);
  if (prompted.isValid()) items += pathsOf(prompted);
  co_return items;
}

// Secrets cross the bus encrypted, as the keyring library sends them: a Diffie-Hellman
// exchange in the 1024-bit group of RFC 2409, HKDF-SHA256 of the shared value for an
// AES-128 key, each secret in CBC mode with PKCS#7 padding and its own IV. libgcrypt is
// in the process already (the bus library's).
const char* const kTransferAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
const char* const kGroupPrime =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
constexpr int kGroupBytes = 128;
constexpr int kAesBytes = 16;

struct Mpi {
  gcry_mpi_t value = nullptr;
  Mpi() = default;
  explicit Mpi(gcry_mpi_t v) : value(v) {}
  Mpi(const Mpi&) = delete;
  Mpi& operator=(const Mpi&) = delete;
  ~Mpi() { gcry_mpi_release(value); }
};

bool cryptoReady() {
  static const bool ready = [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      if (!gcry_check_version(GCRYPT_VERSION)) return false;
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  return ready;
}

Mpi mpiFrom(const QByteArray& bytes) {
  gcry_mpi_t value = nullptr;
  gcry_mpi_scan(&value, GCRYMPI_FMT_USG, bytes.constData(), static_cast<size_t>(bytes.size()),
                nullptr);
  return Mpi(value);
}

// Unsigned big-endian, left-padded to `width` bytes.
QByteArray bytesOf(const Mpi& number, int width = 0) {
  size_t length = 0;
  gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &length, number.value);
  QByteArray bytes(static_cast<qsizetype>(length), '\0');
  gcry_mpi_print(GCRYMPI_FMT_USG, reinterpret_cast<unsigned char*>(bytes.data()), length,
                 &length, number.value);
  bytes.truncate(static_cast<qsizetype>(length));
  if (bytes.size() < width) bytes.prepend(QByteArray(width - bytes.size(), '\0'));
  return bytes;
}

Mpi groupPrime() {
  gcry_mpi_t prime = nullptr;
  gcry_mpi_scan(&prime, GCRYMPI_FMT_HEX, kGroupPrime, 0, nullptr);
  return Mpi(prime);
}

QByteArray randomBytes(int count) {
  QByteArray bytes(count, '\0');
  gcry_randomize(bytes.data(), static_cast<size_t>(count), GCRY_STRONG_RANDOM);
  return bytes;
}

// HKDF-SHA256 without salt or info, the first 16 bytes.
QByteArray deriveKey(const QByteArray& shared) {
  const QByteArray prk = QMessageAuthenticationCode::hash(
      shared, QByteArray(32, '\0'), QCryptographicHash::Sha256);
  return QMessageAuthenticationCode::hash(QByteArray(1, '\x01'), prk, QCryptographicHash::Sha256)
      .left(kAesBytes);
}

// AES-128-CBC one way or the other; empty on failure.
QByteArray aes(const QByteArray& key, const QByteArray& iv, const QByteArray& data, bool encrypt) {
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE))
    return {};
  QByteArray out(data.size(), '\0');
  const bool ok =
      !gcry_cipher_setkey(cipher, key.constData(), static_cast<size_t>(key.size())) &&
      !gcry_cipher_setiv(cipher, iv.constData(), static_cast<size_t>(iv.size())) &&
      !(encrypt ? gcry_cipher_encrypt(cipher, out.data(), static_cast<size_t>(out.size()),
                                      data.constData(), static_cast<size_t>(data.size()))
                : gcry_cipher_decrypt(cipher, out.data(), static_cast<size_t>(out.size()),
                                      data.constData(), static_cast<size_t>(data.size())));
  gcry_cipher_close(cipher);
  return ok ? out : QByteArray();
}

struct Session {
  QDBusObjectPath path;
  QByteArray key;  // empty: the service takes secrets as they are
};

DBusSecret seal(const Session& session, const QByteArray& value, const char* what) {
  DBusSecret secret{session.path, {}, value, QStringLiteral("text/plain")};
  if (session.key.isEmpty()) return secret;
  const int pad = kAesBytes - value.size() % kAesBytes;
  secret.parameters = randomBytes(kAesBytes);
  secret.value = aes(session.key, secret.parameters, value + QByteArray(pad, char(pad)), true);
  if (secret.value.isEmpty()) fail(what, QStringLiteral("the secret could not be encrypted"));
  return secret;
}

QByteArray unseal(const Session& session, const DBusSecret& secret, const char* what) {
  if (session.key.isEmpty()) return secret.value;
  const QByteArray padded =
      secret.parameters.size() == kAesBytes && !secret.value.isEmpty() &&
              secret.value.size() % kAesBytes == 0
          ? aes(session.key, secret.parameters, secret.value, false)
          : QByteArray();
  const int pad = padded.isEmpty() ? 0 : static_cast<unsigned char>(padded.back());
  if (pad < 1 || pad > kAesBytes || padded.size() < pad ||
      padded.right(pad) != QByteArray(pad, char(pad)))
    fail(what, QStringLiteral("the secret could not be decrypted"));
  return padded.left(padded.size() - pad);
}

// An encrypted session; a plain one only where the service offers no encryption (as
// the keyring library does).
QCoro::Task<Session> openSession(QDBusConnection connection, const char* what) {
  if (cryptoReady()) {
    const Mpi prime = groupPrime();
    Mpi secretExponent(gcry_mpi_new(kGroupBytes * 8));
    gcry_mpi_randomize(secretExponent.value, kGroupBytes * 8, GCRY_STRONG_RANDOM);
    Mpi ours(gcry_mpi_new(kGroupBytes * 8));
    const Mpi generator(gcry_mpi_set_ui(nullptr, 2));
    gcry_mpi_powm(ours.value, generator.value, secretExponent.value, prime.value);
    QDBusMessage open = serviceCall(QStringLiteral("OpenSession"));
    open << QString::fromLatin1(kTransferAlgorithm) << QVariant::fromValue(QDBusVariant(bytesOf(ours)));
    QDBusPendingCallWatcher watcher(connection.asyncCall(open));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage opened = watcher.reply();
    if (opened.type() == QDBusMessage::ReplyMessage) {
      if (opened.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
      const Mpi theirs =
          mpiFrom(qdbus_cast<QDBusVariant>(opened.arguments().at(0)).variant().toByteArray());
      const auto path = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
      Mpi shared(gcry_mpi_new(kGroupBytes * 8));
      gcry_mpi_powm(shared.value, theirs.value, secretExponent.value, prime.value);
      co_return Session{path, deriveKey(bytesOf(shared, kGroupBytes))};
    }
    if (opened.errorName() != QStringLiteral("org.freedesktop.DBus.Error.NotSupported"))
      fail(what, opened.errorMessage());
  }
  QDBusMessage open = serviceCall(QStringLiteral("OpenSession"));
  open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
  const QDBusMessage opened = co_await call(connection, open, what);
  if (opened.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
  co_return Session{qdbus_cast<QDBusObjectPath>(opened.arguments().at(1)), {}};
}

void closeSession(QDBusConnection connection, const QDBusObjectPath& session) {
  connection.call(QDBusMessage::createMethodCall(kBusName, session.path(),
                                                 QStringLiteral("org.freedesktop.Secret.Session"),
                                                 QStringLiteral("Close")),
                  QDBus::NoBlock);
}

// A call that carries a secret; its session is closed whatever the outcome.
QCoro::Task<QDBusMessage> callInSession(QDBusConnection connection, QDBusMessage message,
                                        Session session, const char* what) {
  std::optional<QDBusMessage> reply;
  std::exception_ptr failure;
  try {
    reply = co_await call(connection, message, what);
  } catch (...) {
    failure = std::current_exception();
  }
  closeSession(connection, session.path);
  if (failure) std::rethrow_exception(failure);
  co_return *reply;
}

// The collection new items go to ("default"), created when there is none, unlocked.
QCoro::Task<QDBusObjectPath> defaultCollection(QDBusConnection connection, const char* what) {
  QDBusMessage alias = serviceCall(QStringLiteral("ReadAlias"));
  alias << QStringLiteral("default");
  const QDBusMessage aliased = co_await call(connection, alias, what);
  QDBusObjectPath collection;
  if (!aliased.arguments().isEmpty())
    collection = qdbus_cast<QDBusObjectPath>(aliased.arguments().at(0));
  if (collection.path().isEmpty() || collection.path() == kNoObject) {
    QDBusMessage create = serviceCall(QStringLiteral("CreateCollection"));
    create << QVariant::fromValue(QVariantMap{
                  {QStringLiteral("org.freedesktop.Secret.Collection.Label"),
                   QStringLiteral("Default keyring")}})
           << QStringLiteral("default");
    const QDBusMessage created = co_await call(connection, create, what);
    if (created.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
    collection = qdbus_cast<QDBusObjectPath>(created.arguments().at(0));
    const QVariant prompted = co_await runPrompt(
        connection, qdbus_cast<QDBusObjectPath>(created.arguments().at(1)), what);
    if (prompted.isValid()) collection = qdbus_cast<QDBusObjectPath>(prompted);
  }
  if (collection.path().isEmpty() || collection.path() == kNoObject)
    fail(what, QStringLiteral("no keyring to store in"));
  QDBusMessage unlock = serviceCall(QStringLiteral("Unlock"));
  unlock << QVariant::fromValue(QList<QDBusObjectPath>{collection});
  const QDBusMessage unlocked = co_await call(connection, unlock, what);
  if (unlocked.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
  if (pathsOf(unlocked.arguments().at(0)).isEmpty()) {
    const QVariant prompted = co_await runPrompt(
        connection, qdbus_cast<QDBusObjectPath>(unlocked.arguments().at(1)), what);
    if (!pathsOf(prompted).contains(collection)) fail(what, QStringLiteral("the keyring stayed locked"));
  }
  co_return collection;
}

// Deletes the matching items but `keep`.
QCoro::Task<void> deleteItems(QDBusConnection connection, Attributes attributes,
                              QDBusObjectPath keep, const char* what) {
  const QList<QDBusObjectPath> items = co_await findItems(connection, attributes, what);
  for (const QDBusObjectPath& item : items) {
    if (item == keep) continue;
    const QDBusMessage deleted = co_await call(
        connection,
        QDBusMessage::createMethodCall(kBusName, item.path(), kItemInterface,
                                       QStringLiteral("Delete")),
        what);
    if (!deleted.arguments().isEmpty())
      co_await runPrompt(connection, qdbus_cast<QDBusObjectPath>(deleted.arguments().at(0)), what);
  }
}

Attributes entryAttributes(const QString& service) {
  return {{QStringLiteral("user"), SecureTokenStore::kEntry},
          {QStringLiteral("server"), service},
          {QStringLiteral("type"), QStringLiteral("plaintext")}};
}

}  // namespace

const state::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider([](state::Ref&) {
  return std::static_pointer_cast<TokenStore>(std::make_shared<SecureTokenStore>());
});

SecureTokenStore::SecureTokenStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> SecureTokenStore::read() {
  constexpr const char* what = "token read failed";
  registerTypes();
  const QString service = service_;
  QDBusConnection connection = co_await bus(what);
  const QList<QDBusObjectPath> items =
      co_await findItems(connection, entryAttributes(service), what);
  if (items.isEmpty()) co_return std::nullopt;
  const Session session = co_await openSession(connection, what);
  QDBusMessage get = QDBusMessage::createMethodCall(kBusName, items.first().path(), kItemInterface,
                                                    QStringLiteral("GetSecret"));
  get << QVariant::fromValue(session.path);
  const QDBusMessage got = co_await callInSession(connection, get, session, what);
  if (got.arguments().isEmpty()) fail(what, QStringLiteral("unexpected reply"));
  const auto secret = qdbus_cast<DBusSecret>(got.arguments().at(0));
  co_return QString::fromUtf8(unseal(session, secret, what));
}

QCoro::Task<void> SecureTokenStore::write(QString token) {
  constexpr const char* what = "token write failed";
  registerTypes();
  const QString service = service_;
  QDBusConnection connection = co_await bus(what);
  const QDBusObjectPath collection = co_await defaultCollection(connection, what);
  const Session session = co_await openSession(connection, what);
  Attributes attributes = entryAttributes(service);
  attributes.insert(QStringLiteral("xdg:schema"), kSchema);
  const QVariantMap properties{
      {QStringLiteral("org.freedesktop.Secret.Item.Label"), service},
      {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)}};
  const DBusSecret secret = seal(session, token.toUtf8(), what);
  QDBusMessage create = QDBusMessage::createMethodCall(
      kBusName, collection.path(), QStringLiteral("org.freedesktop.Secret.Collection"),
      QStringLiteral("CreateItem"));
  create << QVariant::fromValue(properties) << QVariant::fromValue(secret) << true;
  const QDBusMessage created = co_await callInSession(connection, create, session, what);
  if (created.arguments().size() < 2) fail(what, QStringLiteral("unexpected reply"));
  QDBusObjectPath item = qdbus_cast<QDBusObjectPath>(created.arguments().at(0));
  const QVariant prompted = co_await runPrompt(
      connection, qdbus_cast<QDBusObjectPath>(created.arguments().at(1)), what);
  if (prompted.isValid()) item = qdbus_cast<QDBusObjectPath>(prompted);
  // Replacing goes by the whole set of attributes; an entry stored with another set
  // (elsewhere, or in another keyring) would be read instead of this one.
  co_await deleteItems(connection, entryAttributes(service), item, what);
}

QCoro::Task<void> SecureTokenStore::clear() {
  constexpr const char* what = "token clear failed";
  registerTypes();
  const QString service = service_;
  QDBusConnection connection = co_await bus(what);
  // Every type of the entry, as the keychain library clears it.
  const Attributes attributes{{QStringLiteral("user"), kEntry},
                              {QStringLiteral("server"), service}};
  co_await deleteItems(connection, attributes, QDBusObjectPath(), what);
}

}  // namespace qorvel

#include "secure_token_store_linux.moc"
