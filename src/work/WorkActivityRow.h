#pragma once

#include "work/WorkBox.h"

#include <QColor>

class WorkText;

// A three-part row: a label in a 74 px monospaced column (wrapping inside it), then a one-line title over a subtitle
// of at most two lines; 10 px around, and a rule along its bottom. The accent is kept for callers that colour by
// status; the row draws nothing in it.
class WorkActivityRow : public WorkBox
{
    Q_OBJECT

public:
    WorkActivityRow(const QString& label, const QString& title, const QString& subtitle, const QColor& accent,
                    QWidget* parent = nullptr);

    void setTexts(const QString& label, const QString& title, const QString& subtitle);
    QString label() const;
    QString title() const;
    QString subtitle() const;
    QColor accent() const { return m_accent; }

protected:
    void setAccent(const QColor& accent) { m_accent = accent; }

private:
    WorkText* m_label;
    WorkText* m_title;
    WorkText* m_subtitle;
    QColor m_accent;
};
