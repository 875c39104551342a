#pragma once

#include "platform/Translator.h"

// No Debian translation engine covers the languages offered, so on Linux translation is unavailable at once and the
// composer falls back to the assistant.
class UnavailableTranslator final : public Translator
{
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override;
    void pairStatus(const QString& text, const QString& targetCode, StatusDone done) override;
    void prepare(const QString& targetCode, ReadyDone done) override;
    void translate(const QString& text, const QString& targetCode, OutputDone done) override;
};
