#pragma once

#include "platform/Clipboard.h"

#include <QObject>

// The clipboard through QClipboard. Changes are counted from its change signal for the clipboard mode, so copies
// made by other applications count too.
class QtClipboard final : public QObject, public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(QObject* parent = nullptr);

    Contents contents() const override;
    void setText(const QString& text) override;
    void restore(const Contents& contents) override;
    quint64 changeCount() const override { return m_changes; }

private:
    quint64 m_changes = 0;
};
