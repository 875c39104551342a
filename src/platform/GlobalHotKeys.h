#pragma once

#include <QObject>
#include <QString>

// Key chords the user can press in any application. Each registration carries an id, and a press reports the id it
// belongs to, so features that share the dispatcher (dictation, quick capture) each see only their own. The GUI
// thread only; pressed() is emitted on it.
class GlobalHotKeys : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Registers the chord (a Qt key with Qt keyboard modifiers) under the id, replacing an earlier chord of that id.
    // False, with the reason in errorString(), when the desktop does not let this process take the chord.
    virtual bool registerHotKey(int id, int key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void unregisterHotKey(int id) = 0;
    virtual bool isRegistered(int id) const = 0;
    virtual QString errorString() const = 0;

signals:
    void pressed(int id);
};
