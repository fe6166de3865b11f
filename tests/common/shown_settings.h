#pragma once

#include "find_widget.h"
#include "main_form/main_form.h"
#include "settings/text2int.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QString>

/// What differs between the window's `SampleSettings` and what its controls show, by the
/// panel's rules: each edit holds the text of its field's number (read as typed numbers are),
/// each ticked button names its value, and a row's edits are enabled exactly when the row is
/// in use (the row switches are not set from loaded settings, so they may differ). Empty when
/// they agree.
inline QString settingsMismatch(const TF1& window) {
    const ondulo::SampleSettings& s = window.SampleSettings();
    QString found;
    const auto edit = [&](const char* name, std::int32_t value) {
        const auto* e = findWidget<QLineEdit>(window, name);
        const auto read = ondulo::Text2Int(e->text().toLatin1().toStdString()).value;
        if (read != value)
            found += QString("%1 shows \"%2\", holds %3; ").arg(name, e->text()).arg(value);
    };
    const auto ticked = [&](const char* name, bool expected) {
        if (findWidget<QRadioButton>(window, name)->isChecked() != expected)
            found += QString("%1 %2; ").arg(name, expected ? "not ticked" : "ticked");
    };
    edit("Duration_text", s.Duration);
    edit("Harm_quant", s.HarmonicCount);
    for (int k = 0; k < ondulo::SampleSettings::kRows; ++k) {
        const ondulo::Harmonic& h = s.Harmonics[static_cast<std::size_t>(k)];
        const QByteArray names[] = {"Edit" + QByteArray::number(k + 1),
                                    "Edit" + QByteArray::number(k + 11),
                                    "Edit" + QByteArray::number(k + 21)};
        edit(names[0], h.Frequency);
        edit(names[1], h.Amplitude);
        edit(names[2], h.Phase);
        const bool inUse = ondulo::row_in_use(s, k);
        for (const QByteArray& name : names)
            if (findWidget<QLineEdit>(window, name)->isEnabled() != inUse)
                found += name + (inUse ? " disabled in use; " : " enabled out of use; ");
    }
    for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        ticked(("RadioButton" + QByteArray::number(rate)).constData(), s.SampleRate == rate);
    ticked("RadioButtonMono", s.Channels == 1);
    ticked("RadioButtonStereo", s.Channels == 2);
    ticked("RadioButton8bit", s.BitsPerSample == 8);
    ticked("RadioButton16bit", s.BitsPerSample == 16);
    return found;
}
