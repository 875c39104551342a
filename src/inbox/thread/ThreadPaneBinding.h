#pragma once

#include "inbox/thread/IncrementalThreadBuilder.h"

#include <QObject>

class InboxController;
class ThreadPaneController;

// Keeps a thread pane and the inbox in step. The inbox's selected contact, its thread (built into items, extended
// rather than rebuilt as messages arrive), notes, the contact's identities and the forward targets go to the pane;
// the two-way values (composer, reply channel, inspector toggle, jump target, send error, editing flag) go both ways;
// the pane's requests become the inbox's actions. A child of the pane's controller; the inbox outlives it.
class ThreadPaneBinding final : public QObject
{
    Q_OBJECT

public:
    ThreadPaneBinding(InboxController& inbox, ThreadPaneController& pane);

private:
    void pushContact();
    void pushThread();
    void pushForwardTargets();

    InboxController& m_inbox;
    ThreadPaneController& m_pane;
    IncrementalThreadBuilder m_builder;
};
