#include "engines/ContactsBridge.h"

#include "platform/ContactsBackend.h"

namespace {
using Index = QHash<QString, ContactsBridge::Entry>;

constexpr qsizetype suffixDigits = 9;

qsizetype digitCount(const QString& digits)
{
    return digits.toUcs4().size();
}

// The last `count` characters; numbers outside the Basic Multilingual Plane take two UTF-16 units.
QString lastCharacters(const QString& digits, qsizetype count)
{
    qsizetype start = digits.size();
    for (qsizetype taken = 0; taken < count && start > 0; ++taken) {
        --start;
        if (start > 0 && digits.at(start).isLowSurrogate() && digits.at(start - 1).isHighSurrogate())
            --start;
    }
    return digits.mid(start);
}

QString displayName(const ContactCard& card)
{
    QStringList parts;
    for (const QString& part : { card.givenName, card.familyName }) {
        if (!part.isEmpty())
            parts << part;
    }
    QString name = parts.join(QLatin1Char(' '));
    if (name.isEmpty())
        name = card.organization;
    // A card that names neither person nor organisation still has its formatted name (FN is the one name vCard
    // requires).
    if (name.isEmpty())
        name = card.formattedName;
    return name;
}

// Later cards replace earlier ones under the same number.
std::optional<Index> buildIndex(const ContactsBackend::Fetch& fetch)
{
    if (!fetch.accessGranted)
        return std::nullopt;
    Index index;
    for (const ContactCard& card : fetch.cards) {
        const ContactsBridge::Entry entry { displayName(card), card.photo };
        for (const QString& phone : card.phones) {
            const QString digits = ContactsBridge::normalize(phone);
            if (digitCount(digits) >= ContactsBridge::minimumDigits)
                index.insert(digits, entry);
        }
    }
    return index;
}
} // namespace

ContactsBridge::ContactsBridge(std::unique_ptr<ContactsBackend> backend, QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
}

QString ContactsBridge::normalize(const QString& text)
{
    QList<char32_t> digits;
    for (const uint c : text.toUcs4()) {
        if (QChar::isNumber(char32_t(c)))
            digits << char32_t(c);
    }
    return QString::fromUcs4(digits.constData(), digits.size());
}

void ContactsBridge::load(std::function<void()> completion)
{
    m_build.start([backend = m_backend] { return buildIndex(backend->fetch()); },
                  [this, completion](std::optional<Index> index) {
                      if (index) {
                          m_index = std::move(*index);
                          qInfo("ContactsBridge.load: %lld numbers indexed", qint64(m_index.size()));
                          if (!m_ready) {
                              m_ready = true;
                              emit readyChanged(true);
                          }
                      }
                      if (completion)
                          completion();
                  });
}

std::optional<ContactsBridge::Entry> ContactsBridge::match(const QString& phone) const
{
    const QString digits = normalize(phone);
    if (digitCount(digits) < minimumDigits)
        return std::nullopt;
    if (const auto exact = m_index.constFind(digits); exact != m_index.constEnd())
        return exact.value();

    // Several keys can qualify; the longest wins, then the smallest, so the answer does not depend on hash order.
    const QString last = lastCharacters(digits, suffixDigits);
    const QString* bestKey = nullptr;
    const Entry* best = nullptr;
    for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it) {
        const QString& key = it.key();
        if (!key.endsWith(last) && !last.endsWith(lastCharacters(key, suffixDigits)))
            continue;
        if (!bestKey || key.size() > bestKey->size() || (key.size() == bestKey->size() && key < *bestKey)) {
            bestKey = &key;
            best = &it.value();
        }
    }
    return best ? std::optional<Entry>(*best) : std::nullopt;
}
