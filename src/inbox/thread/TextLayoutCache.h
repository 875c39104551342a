#pragma once

#include <QCache>
#include <QSize>
#include <QString>

#include <functional>

// The sizes message texts take when wrapped at a width, so that a bubble made again (scrolled back into view, or the
// list back at a width it had) does not lay its text out again. Keyed by the text and the width; the owner clears it
// when the font changes. GUI thread.
class TextLayoutCache final
{
public:
    // Sizes kept; the ones least recently asked for go first.
    static constexpr int capacity = 4096;

    // A text wrapped at a width: its size, and whether a word of it is wider than the width and breaks inside.
    struct Layout
    {
        QSize size;
        bool breaksWords = false;
    };

    TextLayoutCache();

    // `text` wrapped at `maxWidth`: remembered, or taken from `measure` and remembered.
    Layout layout(const QString& text, int maxWidth, const std::function<Layout()>& measure);
    void clear();

    // How many sizes were measured instead of found.
    int measured() const { return m_measured; }

private:
    struct Key
    {
        QString text;
        int width = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.text, key.width); }

    QCache<Key, Layout> m_layouts;
    int m_measured = 0;
};
