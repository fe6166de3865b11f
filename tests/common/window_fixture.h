#pragma once

#include "fake_audio_output.h"
#include "find_widget.h"
#include "main_form/main_form.h"
#include "recording_dialogs.h"
#include "work_folder.h"

#include <functional>
#include <memory>

/// A fresh main window, started in a fresh current folder, its boxes answered by
/// RecordingDialogs and its sounds played by a FakeAudioOutput. One per test function.
struct WindowFixture {
    WindowFixture() : WindowFixture([](WorkFolder&) {}) {}
    /// Starts the window after `prepare` has laid files in the folder, which the start-up reads.
    explicit WindowFixture(const std::function<void(WorkFolder&)>& prepare)
        : fake(new FakeAudioOutput),
          window((prepare(folder),
                  std::make_unique<TF1>(dialogs, std::unique_ptr<ondulo::AudioOutput>(fake)))) {}

    /// The window's control of that name and kind.
    template <typename T> T* get(const char* name) const { return findWidget<T>(*window, name); }

    WorkFolder folder; // first: the window starts in it
    RecordingDialogs dialogs;
    FakeAudioOutput* fake; // owned by the window
    std::unique_ptr<TF1> window;
};
