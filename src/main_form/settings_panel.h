#pragma once

#include "settings/sample_settings.h"

#include <QObject>
#include <array>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace Ui {
class TF1;
}

namespace ondulo {

class SoundDocument;
class UserDialogs;

/// The settings panel: the rate, channel and bit buttons, the duration and the number of rows
/// with their spinners, the ten rows, and the three format labels that sum them up. Its
/// handlers read a control and give the value to the document; `DisplaySampleSettings` shows
/// the document's settings in the controls, through the same handlers.
class SettingsPanel : public QObject {
    Q_OBJECT
public:
    SettingsPanel(Ui::TF1& ui, SoundDocument& document, UserDialogs& dialogs, QWidget* window);

    /// The settings of a first start, put into the controls (whose handlers store them).
    void showFirstStart();

    void RadioButton8000Click(QRadioButton* sender);
    void RadioButtonMonoClick(QRadioButton* sender);
    void RadioButton8bitClick(QRadioButton* sender);
    void Duration_textChange();
    void UpDownDurationClick();
    void Harm_quantChange();
    void UpDownHarmClick();
    void Edit1Change(QLineEdit* sender);
    void EditEnabler1Click(QCheckBox* sender);
    /// Enables the edits of the rows in use, greys the others.
    void EditEnabler();
    /// Shows the settings in the panel's controls.
    void DisplaySampleSettings();
    /// The settings shown, the rows' switches included (a new or undone sound sets them).
    void showWholeSettings();

    /// The first letter of the rate's caption: small after a rate change, capital during a
    /// synthesis.
    enum class RateCaption { Small, Capital };
    void showSampleRate(RateCaption letter); ///< in `freque`

private:
    void buildControls();
    void connectHandlers();
    void showChannelsAndBits(); ///< in `Label1`
    void showDurationAndRows(); ///< in `Label16`
    /// Reads `edit` by the number rule, gives it to `store`, then warns of a fault.
    template <typename Store> void storeTypedNumber(const QLineEdit* edit, Store&& store);

    Ui::TF1& ui_;
    SoundDocument& document_;
    UserDialogs& dialogs_;
    QWidget* window_;
    std::array<QRadioButton*, 9> rateButtons_{};
    /// One harmonic row of the panel: its switch and its three edits.
    struct HarmonicRow {
        QCheckBox* enabled;
        QLineEdit* frequency;
        QLineEdit* amplitude;
        QLineEdit* phase;
    };
    std::array<HarmonicRow, SampleSettings::kRows> rows_{};
};

} // namespace ondulo
