#pragma once

#include "platform/OnDeviceModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>

// An on-device model a test can make ready, answer with a scripted text or record, or fail; records every request.
class FakeOnDeviceModel final : public OnDeviceModel
{
public:
    struct Request
    {
        QString instructions;
        QString prompt;
        bool guided = false;
    };

    bool ready = true;
    QString reason = QStringLiteral("Fake model is switched off.");
    QString answer = QStringLiteral("On-device answer.");
    QJsonObject content;
    QString failure; // non-empty: every request fails with it
    QList<Request> requests;

    bool isReady() const override { return ready; }
    QString unavailableReason() const override { return ready ? QString() : reason; }
    void respond(const QString& instructions, const QString& prompt, TextDone done) override
    {
        requests << Request { instructions, prompt, false };
        QTimer::singleShot(0, [done, failure = failure, answer = answer] {
            if (failure.isEmpty())
                done(answer);
            else
                done(Failure { failure });
        });
    }
    void respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject&,
                           ContentDone done) override
    {
        requests << Request { instructions, prompt, true };
        QTimer::singleShot(0, [done, failure = failure, content = content] {
            if (failure.isEmpty())
                done(content);
            else
                done(Failure { failure });
        });
    }
};
