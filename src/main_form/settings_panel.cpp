/*
 * Carries the sound's settings between the window's controls and the document, in both directions.
 * A change in a control runs its handler, which stores the value in the document and then redraws
 * the labels or the greying of the rows from what the document holds. The other way,
 * showFirstStart and DisplaySampleSettings set controls and let the same handlers run. A control
 * that already shows the value stays silent, so labels and rows are also refreshed outright where
 * that matters.
 */
#include "main_form/settings_panel.h"

#include "ui_main_form.h"

#include "document/sound_document.h"
#include "main_form/file_names.h"
#include "main_form/radio_group_focus.h"
#include "main_form/typing_limit.h"
#include "main_form/up_down.h"
#include "main_form/user_dialogs.h"
#include "settings/text2int.h"

#include <QApplication>
#include <QSignalBlocker>

namespace ondulo {

namespace {

// In the order of `rateButtons_`, which is indexed alongside it: position 7 is 44100 Hz here and
// RadioButton44100 there. A rate added or moved in one must be added or moved in the other.
constexpr std::array<std::int32_t, 9> kRates = {8000,  11025, 12000, 16000, 22050,
                                                24000, 32000, 44100, 48000};

} // namespace

// The controls come first: connectHandlers walks `rateButtons_` and `rows_`, which hold null
// pointers until buildControls fills them. It also means that no handler of the panel runs while
// the spinners get their first positions. The form, the document and the dialogs are kept by
// reference and must outlive the panel.
SettingsPanel::SettingsPanel(Ui::TF1& ui, SoundDocument& document, UserDialogs& dialogs,
                             QWidget* window)
    : ui_(ui), document_(document), dialogs_(dialogs), window_(window) {
    buildControls();
    connectHandlers();
}

void SettingsPanel::buildControls() {
    rateButtons_ = {ui_.RadioButton8000,  ui_.RadioButton11025, ui_.RadioButton12000,
                    ui_.RadioButton16000, ui_.RadioButton22050, ui_.RadioButton24000,
                    ui_.RadioButton32000, ui_.RadioButton44100, ui_.RadioButton48000};
    // The edits are numbered by column: 1 to 10 are frequencies, 11 to 20 amplitudes, 21 to 30
    // phases. Row 3 stands at index 2 and takes Edit3, Edit13 and Edit23. That index is also the
    // row number given to the document.
    rows_ = {{
        {ui_.EditEnabler1, ui_.Edit1, ui_.Edit11, ui_.Edit21},
        {ui_.EditEnabler2, ui_.Edit2, ui_.Edit12, ui_.Edit22},
        {ui_.EditEnabler3, ui_.Edit3, ui_.Edit13, ui_.Edit23},
        {ui_.EditEnabler4, ui_.Edit4, ui_.Edit14, ui_.Edit24},
        {ui_.EditEnabler5, ui_.Edit5, ui_.Edit15, ui_.Edit25},
        {ui_.EditEnabler6, ui_.Edit6, ui_.Edit16, ui_.Edit26},
        {ui_.EditEnabler7, ui_.Edit7, ui_.Edit17, ui_.Edit27},
        {ui_.EditEnabler8, ui_.Edit8, ui_.Edit18, ui_.Edit28},
        {ui_.EditEnabler9, ui_.Edit9, ui_.Edit19, ui_.Edit29},
        {ui_.EditEnabler10, ui_.Edit10, ui_.Edit20, ui_.Edit30},
    }};

    // Each radio group is one Tab stop, entered at its ticked button.
    new RadioGroupFocus({rateButtons_.begin(), rateButtons_.end()}, window_);
    new RadioGroupFocus({ui_.RadioButtonMono, ui_.RadioButtonStereo}, window_);
    new RadioGroupFocus({ui_.RadioButton8bit, ui_.RadioButton16bit}, window_);

    // At most 5 typed characters for a frequency, 3 for an amplitude or a phase.
    for (const HarmonicRow& row : rows_) {
        new TypingLimit(row.frequency, 5);
        new TypingLimit(row.amplitude, 3);
        new TypingLimit(row.phase, 3);
    }

    ui_.UpDownDuration->setBuddy(ui_.Duration_text);
    ui_.UpDownDuration->setRange(1, 100);
    ui_.UpDownDuration->setPosition(1);
    ui_.UpDownHarm->setBuddy(ui_.Harm_quant);
    ui_.UpDownHarm->setRange(1, 10);
    ui_.UpDownHarm->setPosition(1);

    // The row numbers sit one pixel from their boxes, so that "10." fits its 30 pixels.
    for (const HarmonicRow& row : rows_)
        row.enabled->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
}

void SettingsPanel::connectHandlers() {
    // A change of button sends `toggled` twice, from the one going off and from the one going on;
    // the test of `on` lets only the second store a value. The signal also follows setChecked,
    // which showFirstStart and DisplaySampleSettings rely on.
    for (QRadioButton* button : rateButtons_)
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButton8000Click(button);
        });
    for (QRadioButton* button : {ui_.RadioButtonMono, ui_.RadioButtonStereo})
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButtonMonoClick(button);
        });
    for (QRadioButton* button : {ui_.RadioButton8bit, ui_.RadioButton16bit})
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButton8bitClick(button);
        });
    connect(ui_.Duration_text, &QLineEdit::textChanged, this, &SettingsPanel::Duration_textChange);
    connect(ui_.UpDownDuration, &UpDown::clicked, this, &SettingsPanel::UpDownDurationClick);
    connect(ui_.Harm_quant, &QLineEdit::textChanged, this, &SettingsPanel::Harm_quantChange);
    connect(ui_.UpDownHarm, &UpDown::clicked, this, &SettingsPanel::UpDownHarmClick);
    for (const HarmonicRow& row : rows_) {
        // textChanged, unlike textEdited, also follows setText, so numbers put in by the program
        // are stored the way typed ones are.
        for (QLineEdit* edit : {row.frequency, row.amplitude, row.phase})
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { Edit1Change(edit); });
        // `clicked` comes from the user and not from setChecked, so code that sets a box has to
        // see to the document's switch itself.
        connect(row.enabled, &QCheckBox::clicked, this,
                [this, box = row.enabled] { EditEnabler1Click(box); });
    }
}

void SettingsPanel::showFirstStart() {
    ui_.RadioButton44100->setChecked(true);
    ui_.RadioButtonMono->setChecked(true);
    ui_.RadioButton16bit->setChecked(true);

    document_.setDuration(ui_.UpDownDuration->position());
    ui_.Duration_text->setText(QString::number(document_.settings().Duration));
    ui_.UpDownHarm->setPosition(1);
    document_.setHarmonicCount(ui_.UpDownHarm->position());
    ui_.Harm_quant->setText(QString::number(document_.settings().HarmonicCount));

    // The rows of a first start; only rows 1 and 2 show their numbers, the other edits stay
    // empty. Each text runs Edit1Change, which stores the same number again.
    const SampleSettings first = first_start_settings();
    // All ten rows go straight into the document, since the edits of rows 3 to 10 get no text here
    // and so store nothing. `Enabled` is a number, and only 1 counts as on.
    for (int k = 0; k < SampleSettings::kRows; ++k) {
        const Harmonic& row = first.Harmonics[static_cast<std::size_t>(k)];
        document_.setRow(k, SoundDocument::RowField::Frequency, row.Frequency);
        document_.setRow(k, SoundDocument::RowField::Amplitude, row.Amplitude);
        document_.setRow(k, SoundDocument::RowField::Phase, row.Phase);
        document_.setRowEnabled(k, row.Enabled == 1);
    }
    for (std::size_t k = 0; k < 2; ++k) {
        rows_[k].frequency->setText(QString::number(first.Harmonics[k].Frequency));
        rows_[k].amplitude->setText(QString::number(first.Harmonics[k].Amplitude));
    }
    // The switches were stored without EditEnabler1Click, so the greying has to be brought up to
    // date here.
    EditEnabler();

    // A button that was ticked already sends no signal, and its handler then writes no label, so
    // all three labels are written here whatever the handlers did.
    showSampleRate(RateCaption::Small);
    showChannelsAndBits();
    showDurationAndRows();
}

// ---------------------------------------------------------------------------------------------
// Format labels

void SettingsPanel::showSampleRate(RateCaption letter) {
    // Two texts that differ in their first letter: which one shows tells a synthesis ran.
    const QString head = letter == RateCaption::Capital ? tr("Частота дискретизации: ")
                                                        : tr("частота дискретизации: ");
    set_caption(ui_.freque, head + QString::number(document_.settings().SampleRate) + tr(" Гц"));
}

void SettingsPanel::showChannelsAndBits() {
    set_caption(ui_.Label1, tr("число каналов: %1; разрядность: %2 бит")
                                .arg(document_.settings().Channels)
                                .arg(document_.settings().BitsPerSample));
}

void SettingsPanel::showDurationAndRows() {
    set_caption(ui_.Label16, tr("длительность %1 сек, число гармоник %2")
                                 .arg(document_.settings().Duration)
                                 .arg(document_.settings().HarmonicCount));
}

// ---------------------------------------------------------------------------------------------
// Handlers

void SettingsPanel::RadioButton8000Click(QRadioButton* sender) {
    for (std::size_t i = 0; i < rateButtons_.size(); ++i)
        if (sender == rateButtons_[i])
            document_.setSampleRate(kRates[i]);
    showSampleRate(RateCaption::Small);
    showChannelsAndBits();
}

void SettingsPanel::RadioButtonMonoClick(QRadioButton* sender) {
    if (sender == ui_.RadioButtonMono)
        document_.setChannels(1);
    else if (sender == ui_.RadioButtonStereo)
        document_.setChannels(2);
    showChannelsAndBits();
}

void SettingsPanel::RadioButton8bitClick(QRadioButton* sender) {
    if (sender == ui_.RadioButton8bit)
        document_.setBitsPerSample(8);
    else if (sender == ui_.RadioButton16bit)
        document_.setBitsPerSample(16);
    showChannelsAndBits();
}

void SettingsPanel::Duration_textChange() {
    storeTypedNumber(ui_.Duration_text, [this](std::int32_t v) { document_.setDuration(v); });
    showDurationAndRows();
    EditEnabler();
}

void SettingsPanel::UpDownDurationClick() {
    document_.setDuration(ui_.UpDownDuration->position());
    showDurationAndRows();
}

void SettingsPanel::Harm_quantChange() {
    storeTypedNumber(ui_.Harm_quant, [this](std::int32_t v) { document_.setHarmonicCount(v); });
    showDurationAndRows();
    EditEnabler();
}

void SettingsPanel::UpDownHarmClick() {
    document_.setHarmonicCount(ui_.UpDownHarm->position());
    showDurationAndRows();
    EditEnabler();
}

// All thirty row edits share this handler; the place where `sender` is found gives both the row
// and the field. Edit13 is found at k = 2 as the amplitude, so its number v goes to setRow(2,
// Field::Amplitude, v).
void SettingsPanel::Edit1Change(QLineEdit* sender) {
    using Field = SoundDocument::RowField;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const std::pair<QLineEdit*, Field> fields[] = {{rows_[k].frequency, Field::Frequency},
                                                       {rows_[k].amplitude, Field::Amplitude},
                                                       {rows_[k].phase, Field::Phase}};
        for (const auto& [edit, field] : fields) {
            if (sender == edit) {
                storeTypedNumber(sender, [this, k, field = field](std::int32_t v) {
                    document_.setRow(static_cast<int>(k), field, v);
                });
                return;
            }
        }
    }
}

void SettingsPanel::EditEnabler1Click(QCheckBox* sender) {
    for (std::size_t k = 0; k < rows_.size(); ++k)
        if (sender == rows_[k].enabled)
            document_.setRowEnabled(static_cast<int>(k), sender->isChecked());
    EditEnabler();
}

void SettingsPanel::EditEnabler() {
    // The normal colour is taken from the application's palette, since the edit's own Base may
    // still be the grey of an earlier call.
    const QPalette standard = QApplication::palette();
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const bool usable = row_in_use(document_.settings(), static_cast<int>(k));
        for (QLineEdit* edit : {rows_[k].frequency, rows_[k].amplitude, rows_[k].phase}) {
            // A row out of use is greyed as the layout's disabled edits are.
            QPalette palette = edit->palette();
            // Without a colour group, setColor sets the role for all of them, so the grey also
            // shows once the edit is disabled. The edit's other colours are kept.
            palette.setColor(QPalette::Base, usable ? standard.color(QPalette::Base)
                                                    : standard.color(QPalette::Button));
            edit->setPalette(palette);
            edit->setEnabled(usable);
        }
    }
}

void SettingsPanel::showWholeSettings() {
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const QSignalBlocker quiet(rows_[k].enabled);
        rows_[k].enabled->setChecked(document_.settings().Harmonics[k].Enabled == 1);
    }
    DisplaySampleSettings();
}

void SettingsPanel::DisplaySampleSettings() {
    // Read afresh at every step: each control set runs its handler, which stores its value.
    const SampleSettings& s = document_.settings();
    // Numbers without a button, such as 3 channels or a rate outside kRates, tick nothing: no
    // handler runs for them, and the document keeps its value.
    if (s.Channels == 1)
        ui_.RadioButtonMono->setChecked(true);
    else if (s.Channels == 2)
        ui_.RadioButtonStereo->setChecked(true);
    if (s.BitsPerSample == 8)
        ui_.RadioButton8bit->setChecked(true);
    else if (s.BitsPerSample == 16)
        ui_.RadioButton16bit->setChecked(true);
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (s.SampleRate == kRates[i])
            rateButtons_[i]->setChecked(true);

    // A spinner's position is a signed 16-bit number: a loaded value reaches it by its low 16
    // bits (70000 puts it at 4464), while the edit shows the whole value.
    const auto low16 = [](std::int32_t v) {
        // The cut keeps the low 16 bits, and the signed reading turns 32768 to 65535 negative:
        // 40000 becomes 40000 - 65536 = -25536.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    };
    // Each edit is set after its spinner, so that what it shows in the end is the whole value and
    // not the spinner's 16-bit one.
    ui_.UpDownDuration->setPosition(low16(s.Duration));
    ui_.Duration_text->setText(QString::number(s.Duration));
    ui_.UpDownHarm->setPosition(low16(s.HarmonicCount));
    ui_.Harm_quant->setText(QString::number(s.HarmonicCount));
    // Needed even though the count has a handler that does the same: when the count is unchanged
    // its text sends no signal, while the switches of the rows may differ.
    EditEnabler();

    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const Harmonic& harmonic = s.Harmonics[k];
        rows_[k].frequency->setText(QString::number(harmonic.Frequency));
        rows_[k].amplitude->setText(QString::number(harmonic.Amplitude));
        rows_[k].phase->setText(QString::number(harmonic.Phase));
    }
}

// `store` runs once for every call, with a faulty or emptied text too, and receives whatever value
// Text2Int gives for it. Text set by the program takes the same path, so it can bring up the
// warning as well. A position of 0 means that no fault was found.
template <typename Store>
void SettingsPanel::storeTypedNumber(const QLineEdit* edit, Store&& store) {
    // The number rule reads one byte per character; anything outside Latin-1 is no digit anyway.
    const auto number = Text2Int(edit->text().toLatin1().toStdString());
    store(number.value); // stored even when faulty, before the warning
    if (number.position != 0)
        dialogs_.warningBox(window_,
                            tr("Введите цифру в позиции: ") + QString::number(number.position));
}

} // namespace ondulo
