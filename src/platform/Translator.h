#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

// The system's on-device translation, when the platform has one. GUI thread only; callbacks run later on it.
class Translator
{
public:
    // How the pair of the text's language and the target stands on this machine.
    enum class PairStatus { Installed, Supported, Unsupported };

    struct Output
    {
        QString text;
        QString sourceCode; // the detected language of the text, e.g. "en"
        QString targetCode;
        QStringList warnings;
    };

    using StatusDone = std::function<void(Result<PairStatus>)>;
    using ReadyDone = std::function<void(Result<void>)>;
    using OutputDone = std::function<void(Result<Output>)>;

    virtual ~Translator() = default;

    // False when nothing can be translated here; the reason says why.
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;
    // The three steps of one translation: check the pair for this text, fetch its assets, translate.
    virtual void pairStatus(const QString& text, const QString& targetCode, StatusDone done) = 0;
    virtual void prepare(const QString& targetCode, ReadyDone done) = 0;
    virtual void translate(const QString& text, const QString& targetCode, OutputDone done) = 0;
};
