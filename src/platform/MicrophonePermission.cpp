#include "platform/MicrophonePermission.h"

#include <QPointer>

namespace {
class GrantingPermission final : public MicrophonePermission
{
public:
    void request(QObject* context, std::function<void(bool granted)> answer) override
    {
        QMetaObject::invokeMethod(
            context, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
    }
};
} // namespace

MicrophonePermission& MicrophonePermission::system()
{
    static GrantingPermission permission;
    return permission;
}
