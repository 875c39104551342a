#include "inbox/thread/TextLayoutCache.h"

TextLayoutCache::TextLayoutCache()
    : m_layouts(capacity)
{
}

TextLayoutCache::Layout TextLayoutCache::layout(const QString& text, int maxWidth,
                                                const std::function<Layout()>& measure)
{
    const Key key { text, maxWidth };
    if (const Layout* found = m_layouts.object(key))
        return *found;
    ++m_measured;
    const Layout measured = measure();
    m_layouts.insert(key, new Layout(measured));
    return measured;
}

void TextLayoutCache::clear()
{
    m_layouts.clear();
}
