#include "settings/VoiceCards.h"

#include "settings/CardWidgets.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsController.h"
#include "settings/SettingsRow.h"
#include "settings/VoiceSource.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsCard* VoiceCards::voice(SettingsController* controller, QWidget* parent)
{
    VoiceSource* voice = controller->voice();
    const bool supported = voice && voice->supportsOnDeviceWork();
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(
        supported ? new SymbolLabel(QStringLiteral("checkmark.seal.fill"), CardWidgets::successGreen(), 12, content)
                  : new SymbolLabel(QStringLiteral("xmark.seal"), CardWidgets::systemRed(), 12, content),
        0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    QLabel* readiness = CardWidgets::label(
        supported ? QStringLiteral("On-device speech is ready.")
                  : (voice ? voice->statusText() : QStringLiteral("Speech services are not running.")),
        AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), content);
    readiness->setObjectName(QStringLiteral("voiceReadiness"));
    readiness->setWordWrap(true);
    lines->addWidget(readiness);
    QLabel* about = CardWidgets::label(QStringLiteral("Transcription and dictation run on this computer's speech "
                                                      "models; read-aloud uses the system voices. Languages are used "
                                                      "as installed; nothing is downloaded."),
                                       AppFont::ui(10.5), QorvTheme::muted(), content);
    about->setWordWrap(true);
    lines->addWidget(about);
    status->addLayout(lines, 1);
    if (voice && voice->working())
        status->addWidget(CardWidgets::spinner(content), 0, Qt::AlignVCenter);
    column->addLayout(status);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));

    auto* dictation = new QWidget(content);
    auto* dictationRow = new QHBoxLayout(dictation);
    dictationRow->setContentsMargins(0, 0, 0, 0);
    dictationRow->setSpacing(10);
    QLabel* chip = CardWidgets::label(QStringLiteral("Ctrl+Alt+D"), AppFont::ui(11.5, QFont::DemiBold),
                                      QorvTheme::primary(), dictation);
    chip->setFixedHeight(24);
    chip->setContentsMargins(8, 0, 8, 0);
    dictationRow->addWidget(chip);
    auto* toggle = new QCheckBox(dictation);
    toggle->setObjectName(QStringLiteral("dictationSwitch"));
    toggle->setAccessibleName(QStringLiteral("Dictation Anywhere"));
    toggle->setChecked(voice && voice->dictationEnabled());
    toggle->setEnabled(voice != nullptr);
    if (voice)
        QObject::connect(toggle, &QCheckBox::toggled, voice, &VoiceSource::setDictationEnabled);
    dictationRow->addWidget(toggle);
    column->addWidget(new SettingsRow(
        QStringLiteral("Dictation"),
        QStringLiteral("Press Ctrl+Alt+D in any app, speak, then press Ctrl+Alt+D again to paste the transcript."),
        dictation, content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));

    const QList<VoiceSource::Language> languages = voice ? voice->languages() : QList<VoiceSource::Language>();
    QWidget* languageControl = nullptr;
    if (languages.isEmpty()) {
        QLabel* none = CardWidgets::label(
            QStringLiteral("No dictation languages yet — appears when the speech services report them."),
            AppFont::ui(10.5, QFont::Medium), QorvTheme::muted(), content);
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignRight);
        languageControl = none;
    } else {
        auto* picker = new QComboBox(content);
        picker->setObjectName(QStringLiteral("dictationLanguage"));
        for (const VoiceSource::Language& language : languages)
            picker->addItem(VoiceSource::itemText(language), language.id);
        // A stored language that is not offered leaves the picker without a choice; it is not rewritten.
        picker->setCurrentIndex(picker->findData(voice->selectedLanguageId()));
        QObject::connect(picker, &QComboBox::activated, voice, [voice, picker](int index) {
            const QString id = picker->itemData(index).toString();
            if (id != voice->selectedLanguageId())
                voice->setLanguage(id);
        });
        languageControl = picker;
    }
    column->addWidget(new SettingsRow(
        QStringLiteral("Language"),
        QStringLiteral("System follows this computer. Other languages need their speech model installed."),
        languageControl, content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));

    column->addWidget(
        new SettingsRow(QStringLiteral("Transcription engine"),
                        QStringLiteral("Uses on-device speech. Pavonet sends no audio off this computer."),
                        CardWidgets::label(QStringLiteral("On-device speech"), AppFont::ui(11.5, QFont::DemiBold),
                                           supported ? CardWidgets::successGreen() : QorvTheme::muted(), content),
                        content));
    if (const std::optional<QString> failure = voice ? voice->failure() : std::nullopt) {
        QLabel* failed = CardWidgets::clippedLabel(*failure, AppFont::ui(10.5), CardWidgets::systemRed(), 3, content);
        failed->setObjectName(QStringLiteral("voiceFailure"));
        column->addWidget(failed);
    }
    return CardWidgets::card(SettingsCardHead::voice(), content, parent);
}
