#include "settings/VoiceCards.h"

#include "settings/CardPart.h"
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

#include <memory>
#include <optional>

namespace {
// The readiness of the speech services as the status line shows it.
struct Readiness
{
    bool supported = false;
    QString text;
    bool working = false;

    bool operator==(const Readiness&) const = default;
};

QWidget* readinessLine(const Readiness& shown, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* status = new QHBoxLayout(line);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    status->addWidget(
        shown.supported ? new SymbolLabel(QStringLiteral("checkmark.seal.fill"), CardWidgets::successGreen(), 12, line)
                        : new SymbolLabel(QStringLiteral("xmark.seal"), CardWidgets::systemRed(), 12, line),
        0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    QLabel* readiness = CardWidgets::label(shown.text, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), line);
    readiness->setObjectName(QStringLiteral("voiceReadiness"));
    readiness->setWordWrap(true);
    lines->addWidget(readiness);
    QLabel* about = CardWidgets::label(QStringLiteral("Transcription and dictation run on this computer's speech "
                                                      "models; read-aloud uses the system voices. Languages are used "
                                                      "as installed; nothing is downloaded."),
                                       AppFont::ui(10.5), QorvTheme::muted(), line);
    about->setWordWrap(true);
    lines->addWidget(about);
    status->addLayout(lines, 1);
    if (shown.working)
        status->addWidget(CardWidgets::spinner(line), 0, Qt::AlignVCenter);
    return line;
}
} // namespace

SettingsCard* VoiceCards::voice(SettingsController* controller, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* content = CardWidgets::column(10, 8, &column);
    auto* readiness = new CardPart<Readiness>(readinessLine, content);
    column->addWidget(readiness);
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
    QObject::connect(toggle, &QCheckBox::toggled, controller, [controller](bool on) {
        if (VoiceSource* voice = controller->voice())
            voice->setDictationEnabled(on);
    });
    dictationRow->addWidget(toggle);
    column->addWidget(new SettingsRow(
        QStringLiteral("Dictation"),
        QStringLiteral("Press Ctrl+Alt+D in any app, speak, then press Ctrl+Alt+D again to paste the transcript."),
        dictation, content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));

    // Without languages a note stands where the picker goes; the picker comes with the first list and then stays.
    auto* languageControl = new QWidget(content);
    auto* languageColumn = new QVBoxLayout(languageControl);
    languageColumn->setContentsMargins(0, 0, 0, 0);
    QLabel* none = CardWidgets::label(
        QStringLiteral("No dictation languages yet — appears when the speech services report them."),
        AppFont::ui(10.5, QFont::Medium), QorvTheme::muted(), languageControl);
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignRight);
    languageColumn->addWidget(none);
    column->addWidget(new SettingsRow(
        QStringLiteral("Language"),
        QStringLiteral("System follows this computer. Other languages need their speech model installed."),
        languageControl, content));
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 0.4, content));

    auto* engine = new CardPart<bool>(
        [](bool supported, QWidget* host) {
            return CardWidgets::label(QStringLiteral("On-device speech"), AppFont::ui(11.5, QFont::DemiBold),
                                      supported ? CardWidgets::successGreen() : QorvTheme::muted(), host);
        },
        content);
    column->addWidget(new SettingsRow(
        QStringLiteral("Transcription engine"),
        QStringLiteral("Uses on-device speech. Pavonet sends no audio off this computer."), engine, content));
    auto* failure = new CardPart<std::optional<QString>>(
        [](const std::optional<QString>& text, QWidget* host) -> QWidget* {
            if (!text)
                return nullptr;
            QLabel* failed = CardWidgets::clippedLabel(*text, AppFont::ui(10.5), CardWidgets::systemRed(), 3, host);
            failed->setObjectName(QStringLiteral("voiceFailure"));
            return failed;
        },
        content);
    column->addWidget(failure);
    SettingsCard* card = CardWidgets::card(SettingsCardHead::voice(), content, parent);

    // What the picker offers and shows chosen: filled again only when the list changed, set only when the choice did.
    struct Offered
    {
        QComboBox* picker = nullptr;
        std::optional<QList<VoiceSource::Language>> languages;
        std::optional<QString> selected;
    };
    auto offered = std::make_shared<Offered>();
    card->setRefresh([controller, readiness, toggle, languageControl, languageColumn, none, engine, failure, offered] {
        VoiceSource* voice = controller->voice();
        const bool supported = voice && voice->supportsOnDeviceWork();
        readiness->draw({ supported,
                          supported
                              ? QStringLiteral("On-device speech is ready.")
                              : (voice ? voice->statusText() : QStringLiteral("Speech services are not running.")),
                          voice && voice->working() });
        toggle->setEnabled(voice != nullptr);
        if (const bool on = voice && voice->dictationEnabled(); toggle->isChecked() != on) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(on);
        }

        const QList<VoiceSource::Language> languages = voice ? voice->languages() : QList<VoiceSource::Language>();
        if (!languages.isEmpty() && !offered->picker) {
            offered->picker = new QComboBox(languageControl);
            offered->picker->setObjectName(QStringLiteral("dictationLanguage"));
            // The choice shows whole ("System (no language set) default · ○ not installed"): the row's usual cap on
            // its control cut it after the dot.
            offered->picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            languageControl->setMaximumWidth(QWIDGETSIZE_MAX);
            QObject::connect(offered->picker, &QComboBox::activated, controller,
                             [controller, picker = offered->picker](int index) {
                                 VoiceSource* source = controller->voice();
                                 const QString id = picker->itemData(index).toString();
                                 if (source && id != source->selectedLanguageId())
                                     source->setLanguage(id);
                             });
            languageColumn->addWidget(offered->picker);
        }
        none->setVisible(languages.isEmpty());
        if (QComboBox* picker = offered->picker) {
            picker->setVisible(!languages.isEmpty());
            if (offered->languages != languages) {
                const QSignalBlocker quiet(picker);
                picker->clear();
                for (const VoiceSource::Language& language : languages)
                    picker->addItem(VoiceSource::itemText(language), language.id);
                offered->languages = languages;
                offered->selected.reset();
            }
            // A stored language that is not offered leaves the picker without a choice; it is not rewritten.
            const QString selected = voice ? voice->selectedLanguageId() : QString();
            if (offered->selected != selected) {
                const QSignalBlocker quiet(picker);
                picker->setCurrentIndex(picker->findData(selected));
                offered->selected = selected;
            }
        }
        engine->draw(supported);
        failure->draw(voice ? voice->failure() : std::nullopt);
    });
    card->refresh();
    return card;
}
