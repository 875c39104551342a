#include "inbox/thread/TextLayoutCache.h"

TextLayoutCache::TextLayoutCache()
    : m_sizes(capacity)
{
}

QSize TextLayoutCache::size(const QString& text, int maxWidth, const std::function<QSize()>& measure)
{
    const Key key { text, maxWidth };
    if (const QSize* found = m_sizes.object(key))
        return *found;
    ++m_measured;
    const QSize measuredSize = measure();
    m_sizes.insert(key, new QSize(measuredSize));
    return measuredSize;
}

void TextLayoutCache::clear()
{
    m_sizes.clear();
}
