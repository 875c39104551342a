#include "menubar/CallStatusSource.h"

CallRecordingRuleRow CallStatusSource::autoRecordRule() const
{
    CallRecordingRuleRow rule;
    rule.enabled = autoRecordEnabled();
    return rule;
}
