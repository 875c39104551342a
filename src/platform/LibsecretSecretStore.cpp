#include "platform/LibsecretSecretStore.h"

#include "base/WorkerRead.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QStringDecoder>

// GLib's headers use "signals" as a member name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {
const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// Matching ignores the schema name, so items that other tools wrote without one (secret-tool does) are found too.
const SecretSchema* itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s {};
        s.name = "com.qorv.pavonet.Secret";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        s.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return s;
    }();
    return &schema;
}

struct GErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref
{
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref
{
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree
{
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

AttributesPtr attributes(const QString& service, const QString& account)
{
    AttributesPtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account.toUtf8().constData()));
    return table;
}

QString errorText(const GError* error)
{
    return error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}
// The blocking calls, each with what failed, if anything; they touch nothing but libsecret, so they run on any thread.
struct Lookup
{
    std::optional<QString> value;
    QString error; // empty when the service answered
};

Lookup blockingLookup(const QString& service, const QString& account, GCancellable* cancel)
{
    GError* rawError = nullptr;
    const SecretValuePtr value(
        secret_service_lookup_sync(nullptr, itemSchema(), attributes(service, account).get(), cancel, &rawError));
    const ErrorPtr error(rawError);
    if (error)
        return { std::nullopt, errorText(error.get()) };
    if (!value)
        return {};

    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(data, qsizetype(length)));
    if (decoder.hasError()) {
        qWarning().noquote() << "LibsecretSecretStore.lookup: the secret of" << account << "is not UTF-8 text";
        return {};
    }
    return { text, QString() };
}

// The error, empty on success.
QString blockingStore(const QString& service, const QString& account, const QString& label, const QString& secret,
                      GCancellable* cancel)
{
    const AttributesPtr attrs = attributes(service, account);
    const QByteArray bytes = secret.toUtf8();
    const SecretValuePtr value(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));

    // An existing item keeps its identity and only gets the new secret: deleting and adding again would lose the
    // secret if the add failed.
    GError* rawError = nullptr;
    const ItemListPtr items(secret_service_search_sync(nullptr, itemSchema(), attrs.get(),
                                                       SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                                       cancel, &rawError));
    ErrorPtr error(rawError);
    if (!error && items) {
        for (GList* node = items.get(); node && !error; node = node->next) {
            secret_item_set_secret_sync(SECRET_ITEM(node->data), value.get(), cancel, &rawError);
            error.reset(rawError);
        }
    } else if (!error) {
        // No schema here: the item then carries only the two attributes, exactly as `secret-tool store` writes it.
        secret_service_store_sync(nullptr, nullptr, attrs.get(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                  value.get(), cancel, &rawError);
        error.reset(rawError);
    }
    return error ? errorText(error.get()) : QString();
}

QString blockingRemove(const QString& service, const QString& account, GCancellable* cancel)
{
    GError* rawError = nullptr;
    // False without an error only says that nothing matched, which is what the caller wants.
    secret_service_clear_sync(nullptr, itemSchema(), attributes(service, account).get(), cancel, &rawError);
    const ErrorPtr error(rawError);
    return error ? errorText(error.get()) : QString();
}
} // namespace

LibsecretSecretStore::LibsecretSecretStore()
    : m_cancel(g_cancellable_new(), g_object_unref)
{
}

LibsecretSecretStore::~LibsecretSecretStore()
{
    // Quitting must not wait on a prompt nobody answers; a cancelled call ends at once and its answer goes nowhere.
    g_cancellable_cancel(m_cancel.get());
}

std::optional<QString> LibsecretSecretStore::lookup(const QString& service, const QString& account)
{
    if (availability() != Availability::Available)
        return std::nullopt;
    Lookup found = blockingLookup(service, account, m_cancel.get());
    noteFailure("lookup", account, found.error);
    return std::move(found.value);
}

bool LibsecretSecretStore::store(const QString& service, const QString& account, const QString& label,
                                 const QString& secret)
{
    if (!ready("store", account))
        return false;
    return noteFailure("store", account, blockingStore(service, account, label, secret, m_cancel.get()));
}

bool LibsecretSecretStore::remove(const QString& service, const QString& account)
{
    if (!ready("remove", account))
        return false;
    return noteFailure("remove", account, blockingRemove(service, account, m_cancel.get()));
}

void LibsecretSecretStore::lookupAsync(const QString& service, const QString& account, QObject* context, Found found)
{
    if (availability() != Availability::Available) {
        found(std::nullopt);
        return;
    }
    runOnWorker(
        context, [service, account, cancel = m_cancel] { return blockingLookup(service, account, cancel.get()); },
        [state = m_state, account, found = std::move(found)](Lookup result) {
            noteFailure(*state, "lookup", account, result.error);
            found(std::move(result.value));
        },
        WorkerLane::Secrets);
}

void LibsecretSecretStore::storeAsync(const QString& service, const QString& account, const QString& label,
                                      const QString& secret, QObject* context, Done done)
{
    if (!ready("store", account)) {
        if (done)
            done(false);
        return;
    }
    runOnWorker(
        context,
        [service, account, label, secret, cancel = m_cancel] {
            return blockingStore(service, account, label, secret, cancel.get());
        },
        [state = m_state, account, done = std::move(done)](const QString& error) {
            const bool stored = noteFailure(*state, "store", account, error);
            if (done)
                done(stored);
        },
        WorkerLane::Secrets);
}

void LibsecretSecretStore::removeAsync(const QString& service, const QString& account, QObject* context, Done done)
{
    if (!ready("remove", account)) {
        if (done)
            done(false);
        return;
    }
    runOnWorker(
        context, [service, account, cancel = m_cancel] { return blockingRemove(service, account, cancel.get()); },
        [state = m_state, account, done = std::move(done)](const QString& error) {
            const bool removed = noteFailure(*state, "remove", account, error);
            if (done)
                done(removed);
        },
        WorkerLane::Secrets);
}

bool LibsecretSecretStore::ready(const char* operation, const QString& account)
{
    const Availability state = availability();
    if (state == Availability::Available)
        return true;
    qWarning().noquote()
        << QStringLiteral("LibsecretSecretStore.%1: cannot %1 the secret of").arg(QLatin1String(operation)) << account
        << "-" << reason(state);
    return false;
}

bool LibsecretSecretStore::noteFailure(const char* operation, const QString& account, const QString& error)
{
    return noteFailure(*m_state, operation, account, error);
}

bool LibsecretSecretStore::noteFailure(Availability& state, const char* operation, const QString& account,
                                       const QString& error)
{
    if (error.isEmpty())
        return true;
    const QString verb
        = QLatin1String(operation) == QLatin1String("lookup") ? QStringLiteral("read") : QLatin1String(operation);
    qWarning().noquote()
        << QStringLiteral("LibsecretSecretStore.%1: cannot %2 the secret of").arg(QLatin1String(operation), verb)
        << account << "-" << error;
    // The service may have gone: the next call asks the bus again.
    state = Availability::Unknown;
    return false;
}

LibsecretSecretStore::Availability LibsecretSecretStore::availability()
{
    Availability& known = *m_state;
    if (known != Availability::Unknown)
        return known;

    // Without a session bus libsecret would try to start one and then wait; a process never gains a bus later.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return known = Availability::NoBus;

    if (!m_watcher) {
        m_watcher
            = std::make_unique<QDBusServiceWatcher>(secretServiceName, bus, QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watcher.get(),
                         [state = m_state] { *state = Availability::Unknown; });
    }

    // Both questions go to the bus daemon itself, which answers at once.
    QDBusConnectionInterface* daemon = bus.interface();
    const QDBusReply<bool> owned = daemon->isServiceRegistered(secretServiceName);
    if (owned.isValid() && owned.value())
        return known = Availability::Available;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    if (activatable.isValid() && activatable.value().contains(secretServiceName))
        return known = Availability::Available;
    return known = Availability::NoService;
}

QString LibsecretSecretStore::reason(Availability availability)
{
    switch (availability) {
    case Availability::NoBus:
        return QStringLiteral("no D-Bus session bus");
    case Availability::NoService:
        return QStringLiteral("no Secret Service (%1) on the session bus").arg(secretServiceName);
    case Availability::Unknown:
    case Availability::Available:
        break;
    }
    return QStringLiteral("the Secret Service failed");
}
