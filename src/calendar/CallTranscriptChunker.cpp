#include "calendar/CallTranscriptChunker.h"

#include "base/Graphemes.h"

#include <QTextBoundaryFinder>

namespace {

qsizetype length(const QString& text)
{
    return Graphemes::count(text);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// White space without line breaks, at both ends.
QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c.isSpace() && !isLineBreak(c); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// At every line feed that is a character of its own: a CR LF pair is one character and does not split.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r'))) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    lines << text.mid(start);
    return lines;
}

bool hasLetter(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if ((category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other)
            || (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing))
            return true;
    }
    return false;
}

bool isSpeakerTurnStart(const QString& line)
{
    const QString trimmed = trimSpaces(line);
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString head = trimSpaces(trimmed.left(colon));
    const qsizetype headLength = length(head);
    return headLength >= 1 && headLength <= 48 && !head.contains(QLatin1Char('.')) && !head.contains(QLatin1Char('/'))
        && !head.contains(QLatin1Char('\\')) && hasLetter(head);
}

// Packs pieces into segments with a separator; the length of the buffer is kept, not measured again.
class Packer
{
public:
    Packer(int limit, QString separator, QStringList& out)
        : m_limit(limit)
        , m_separator(std::move(separator))
        , m_separatorLength(length(m_separator))
        , m_out(out)
    {
    }

    bool fits(qsizetype pieceLength) const
    {
        return m_length + (m_buffer.isEmpty() ? 0 : m_separatorLength) + pieceLength <= m_limit;
    }
    void add(const QString& piece, qsizetype pieceLength)
    {
        if (m_buffer.isEmpty()) {
            m_buffer = piece;
            m_length = pieceLength;
        } else {
            m_buffer += m_separator + piece;
            m_length += m_separatorLength + pieceLength;
        }
    }
    void flush()
    {
        const QString trimmed = m_buffer.trimmed();
        if (!trimmed.isEmpty())
            m_out << trimmed;
    }
    void reset(const QString& piece = QString(), qsizetype pieceLength = 0)
    {
        m_buffer = piece;
        m_length = pieceLength;
    }
    bool isEmpty() const { return m_buffer.isEmpty(); }

private:
    int m_limit;
    QString m_separator;
    qsizetype m_separatorLength;
    QStringList& m_out;
    QString m_buffer;
    qsizetype m_length = 0;
};

QStringList chunked(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QStringList pieces;
    qsizetype start = 0;
    int taken = 0;
    qsizetype boundary;
    while ((boundary = finder.toNextBoundary()) > 0) {
        if (++taken == limit) {
            pieces << text.mid(start, boundary - start);
            start = boundary;
            taken = 0;
        }
    }
    if (start < text.size() || pieces.isEmpty())
        pieces << text.mid(start);
    return pieces;
}

QStringList splitByWords(const QString& text, int limit)
{
    QStringList out;
    Packer packer(limit, QStringLiteral(" "), out);
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const qsizetype wordLength = length(word);
        if (packer.fits(wordLength)) {
            packer.add(word, wordLength);
            continue;
        }
        packer.flush();
        if (wordLength > limit) {
            packer.reset();
            out << chunked(word, limit);
        } else {
            packer.reset(word, wordLength);
        }
    }
    packer.flush();
    return out;
}

// A sentence ends after ".", "!" or "?" that ends the text or is followed by white space; in a run of terminators
// only the last can end it.
QStringList splitAfterSentenceTerminators(const QString& text)
{
    QStringList sentences;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype position = 0;
    qsizetype next;
    auto isTerminator = [](const QString& g) {
        return g == QLatin1String(".") || g == QLatin1String("!") || g == QLatin1String("?");
    };
    while ((next = finder.toNextBoundary()) > 0) {
        const QString grapheme = text.mid(position, next - position);
        const bool atEnd = next >= text.size();
        if (isTerminator(grapheme) && (atEnd || text.at(next).isSpace())) {
            const QString sentence = text.mid(start, next - start).trimmed();
            if (!sentence.isEmpty())
                sentences << sentence;
            qsizetype after = next;
            while (after < text.size() && text.at(after).isSpace())
                ++after;
            start = after;
            if (after > next) {
                finder.setPosition(after);
                next = after;
            }
        }
        position = next;
    }
    const QString rest = text.mid(start).trimmed();
    if (!rest.isEmpty())
        sentences << rest;
    return sentences;
}

QStringList splitBySentences(const QString& line, int limit)
{
    const QStringList sentences = splitAfterSentenceTerminators(line);
    if (sentences.size() < 2)
        return splitByWords(line, limit);
    QStringList out;
    Packer packer(limit, QStringLiteral(" "), out);
    for (const QString& sentence : sentences) {
        const qsizetype sentenceLength = length(sentence);
        if (sentenceLength <= limit) {
            if (packer.fits(sentenceLength)) {
                packer.add(sentence, sentenceLength);
            } else {
                packer.flush();
                packer.reset(sentence, sentenceLength);
            }
            continue;
        }
        packer.flush();
        packer.reset();
        out << splitByWords(sentence, limit);
    }
    packer.flush();
    return out;
}

QStringList splitLongTurn(const QString& turn, int limit)
{
    QStringList out;
    Packer packer(limit, QStringLiteral("\n"), out);
    for (const QString& line : splitLines(turn)) {
        const qsizetype lineLength = length(line);
        if (packer.fits(lineLength)) {
            packer.add(line, lineLength);
            continue;
        }
        packer.flush();
        if (lineLength > limit) {
            packer.reset();
            out << splitBySentences(line, limit);
        } else {
            packer.reset(line, lineLength);
        }
    }
    packer.flush();
    return out;
}

QStringList speakerTurns(const QString& text)
{
    QStringList turns;
    QStringList current;
    auto appendTurn = [&turns](const QString& turn) {
        const QString trimmed = turn.trimmed();
        if (!trimmed.isEmpty())
            turns << trimmed;
    };
    for (const QString& line : splitLines(text)) {
        if (isSpeakerTurnStart(line) && !current.isEmpty()) {
            appendTurn(current.join(QLatin1Char('\n')));
            current = { line };
        } else {
            current << line;
        }
    }
    appendTurn(current.join(QLatin1Char('\n')));
    return turns;
}

} // namespace

QStringList CallTranscriptChunker::chunks(const QString& text, int maxCharacters)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (length(trimmed) <= maxCharacters)
        return { trimmed };
    QStringList out;
    Packer packer(maxCharacters, QStringLiteral("\n\n"), out);
    for (const QString& turn : speakerTurns(trimmed)) {
        const qsizetype turnLength = length(turn);
        if (turnLength <= maxCharacters) {
            if (!packer.isEmpty() && packer.fits(turnLength)) {
                packer.add(turn, turnLength);
            } else {
                packer.flush();
                packer.reset(turn, turnLength);
            }
            continue;
        }
        packer.flush();
        packer.reset();
        out << splitLongTurn(turn, maxCharacters);
    }
    packer.flush();
    return out;
}
