#pragma once

#include "main_form/file_dialog.h"

namespace ondulo {

// The main window's file dialogs as laid out: what each shows and checks. The window keeps a
// copy of each, which remembers the name last confirmed in it.

// Pictures: the open dialog takes only existing files; saving a copy asks before replacing.
// Neither can be resized.
inline const FileDialog kOpenBMPDialog{.name = QStringLiteral("OpenBMPDialog"),
                                       .kind = FileDialog::Kind::Open,
                                       .filter = QStringLiteral("Windows bitmap (*.bmp)"),
                                       .defaultSuffix = QStringLiteral("bmp"),
                                       .mustExist = true,
                                       .confirmOverwrite = false,
                                       .resizable = false,
                                       .fileName = {}};
inline const FileDialog kSaveDialog1{.name = QStringLiteral("SaveDialog1"),
                                     .kind = FileDialog::Kind::Save,
                                     .filter = QStringLiteral("Windows bitmap (*.bmp)"),
                                     .defaultSuffix = QStringLiteral("bmp"),
                                     .mustExist = false,
                                     .confirmOverwrite = true,
                                     .resizable = false,
                                     .fileName = {}};

// Settings: neither asks whether the file exists or may be replaced: a typed name of a missing
// settings file is taken as it is, and a save replaces without a question.
inline const FileDialog kOpenSETDialog{.name = QStringLiteral("OpenSETDialog"),
                                       .kind = FileDialog::Kind::Open,
                                       .filter = QStringLiteral("Sample settings (*.set)"),
                                       .defaultSuffix = QStringLiteral("set"),
                                       .mustExist = false,
                                       .confirmOverwrite = false,
                                       .resizable = true,
                                       .fileName = {}};
inline const FileDialog kSaveSET{.name = QStringLiteral("SaveSET"),
                                 .kind = FileDialog::Kind::Save,
                                 .filter = QStringLiteral("Sample settings (*.set)"),
                                 .defaultSuffix = QStringLiteral("set"),
                                 .mustExist = false,
                                 .confirmOverwrite = false,
                                 .resizable = true,
                                 .fileName = {}};

// Sounds: the sound to play, and a copy of it under another name.
inline const FileDialog kOpenDialog2{.name = QStringLiteral("OpenDialog2"),
                                     .kind = FileDialog::Kind::Open,
                                     .filter = QStringLiteral("*.wav (*.wav)"),
                                     .defaultSuffix = {},
                                     .mustExist = false,
                                     .confirmOverwrite = false,
                                     .resizable = true,
                                     .fileName = {}};
inline const FileDialog kSaveWAVasDialog{
    .name = QStringLiteral("SaveWAVasDialog"),
    .kind = FileDialog::Kind::Save,
    .filter = QString::fromUtf8(QT_TRANSLATE_NOOP("ondulo::FileDialog", "Звуковые файлы (*.wav)")),
    .defaultSuffix = QStringLiteral("wav"),
    .mustExist = false,
    .confirmOverwrite = false,
    .resizable = true,
    .fileName = {}};

// A sound of any kind to analyse into a picture and settings.
inline const FileDialog kOpenSoundDialog{
    .name = QStringLiteral("OpenSoundDialog"),
    .kind = FileDialog::Kind::Open,
    .filter = QString::fromUtf8(QT_TRANSLATE_NOOP(
        "ondulo::FileDialog", "Звуковые файлы (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff "
                              "*.aifc *.au *.snd *.caf *.w64 *.rf64)")),
    .defaultSuffix = {},
    .mustExist = true,
    .confirmOverwrite = false,
    .resizable = true,
    .fileName = {}};

} // namespace ondulo
