#pragma once

#include "db/CRMRows.h"
#include "db/InboxRows.h"
#include "inbox/inspector/AddDealSheet.h"
#include "inbox/inspector/AskJexSheet.h"
#include "inbox/inspector/CRMPaneController.h"

#include <QPointer>
#include <QWidget>

class AvatarCache;
class ContactAvatar;
class InspectorCard;
class JexAI;
class MessageBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The contact inspector: a scrolling column on the panel colour with the contact's header, the multi-channel badge
// and the eight collapsible sections. It draws what its controller loaded and forwards the user's actions to it.
// The inbox builds one while the inspector is shown, passes a new contact or notes list to the same pane, and
// stores the notes the pane hands to `onAddNote`.
class CRMPane final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int paneWidth = 300;

    // The contact's picture comes from `avatars`; without it the tile is drawn.
    // `ai` answers Ask Jex; it outlives the pane.
    CRMPane(const JexAI& ai, InspectorEngine engine, const ContactRow& contact, const QList<NoteRow>& notes,
            CRMPaneController::AddNote onAddNote, AvatarCache* avatars = nullptr, QWidget* parent = nullptr);

    CRMPaneController* controller() const { return m_controller; }
    void setContact(const ContactRow& contact);
    void setNotes(const QList<NoteRow>& notes);

    // The frame of a section, its expanded state bound to the section's stored flag.
    InspectorCard* card(InspectorSection section, QWidget* content);
    InspectorCard* cardFor(InspectorSection section) const;
    // The add-deal sheet while it is shown.
    AddDealSheet* addDealSheet() const { return m_addDealSheet; }
    // The ask-about-this-contact sheet while it is shown.
    AskJexSheet* askJexSheet() const { return m_askJexSheet; }
    QLineEdit* noteField() const { return m_noteField; }
    QLineEdit* taskField() const { return m_taskField; }
    QPushButton* askJexButton() const { return m_askJex; }
    // The inline bar with the controller's error text, hidden while there is none.
    MessageBar* errorBar() const { return m_errorBar; }
    QPushButton* messageButton() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const JexAI& m_ai;
    void buildHeader(QVBoxLayout* column, AvatarCache* avatars);
    QWidget* buildActions();
    QWidget* buildNotesInput();
    QWidget* buildTasksInput();

    void refreshHeader();
    void refreshError();
    void refreshIdentity();
    void refreshMemories();
    void refreshInfo();
    void refreshDeals();
    void refreshNotes();
    void refreshActivity();
    void refreshTasks();
    void showAddDealSheet(bool show);
    void showAskJexSheet();

    CRMPaneController* m_controller;
    QList<InspectorCard*> m_cards;

    ContactAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_badgeText = nullptr;
    MessageBar* m_errorBar = nullptr;

    InspectorCard* m_identityCard = nullptr;
    QVBoxLayout* m_identityRows = nullptr;
    QVBoxLayout* m_memoryRows = nullptr;
    QVBoxLayout* m_infoRows = nullptr;
    QVBoxLayout* m_dealRows = nullptr;
    QVBoxLayout* m_noteRows = nullptr;
    QVBoxLayout* m_activityRows = nullptr;
    QVBoxLayout* m_taskRows = nullptr;
    QLineEdit* m_noteField = nullptr;
    QLineEdit* m_taskField = nullptr;
    QPushButton* m_askJex = nullptr;
    QPushButton* m_message = nullptr;
    QPointer<AddDealSheet> m_addDealSheet;
    QPointer<AskJexSheet> m_askJexSheet;
};
