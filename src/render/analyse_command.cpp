/*
 * Fits a sound file with the synthesis and leaves a settings file and a picture from which it can
 * be made again. run_analyse settles both output paths, refuses to replace files it was not told
 * to, reads the sound, fits it, saves the two files and then reports the result as one line of
 * text or one JSON object. Once the paths are settled, a failure goes through one lambda that
 * prints the reason and gives exit status 1. The helpers before it turn error reasons and fit
 * results into words, and both kinds of report take their list of shortfalls from the same
 * function.
 */
#include "render/analyse_command.h"

#include "fileio/path_parts.h"
#include "picture/envelope_drawing.h"
#include "render/input_files.h"
#include "render/render_report.h"
#include "settings/settings_file.h"
#include "synth/analysis/fit_input_file.h"
#include "synth/analysis/sound_fit.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace ondulo {

namespace {

// The renderer's words for a file that cannot be fitted.
std::string refusalText(const FitInputError& error) {
    // What the value means depends on the reason: an errno, a count of frames, a sample rate or
    // the number of a frame. It is made text once here, and the errno case goes back to the
    // number.
    const std::string value = std::to_string(error.value());
    switch (error.reason()) {
    case FitInputError::Reason::Unopened:
        return input_refusal(static_cast<int>(error.value()));
    case FitInputError::Reason::NotSound:
        return std::string("not a sound file that can be read") +
               (std::string(error.what()).empty() ? "" : " (" + std::string(error.what()) + ")");
    case FitInputError::Reason::NoFrames:
        return "the sound is empty: it has no frames";
    case FitInputError::Reason::TooShort:
        return "the sound is too short to fit: " + value + " frames, and the picture has " +
               std::to_string(kPictureColumns) + " columns";
    case FitInputError::Reason::TooLong:
        return "the sound is too long to fit: " + value + " frames, and at most " +
               std::to_string(kLongestFitFrames) + " frames (" +
               std::to_string(kLongestFitFrames / 44100) + " s at 44100 Hz) are fitted";
    case FitInputError::Reason::RateUnheld:
        return "a sample rate of " + value + " Hz cannot be held in the settings";
    case FitInputError::Reason::NotFinite:
        return "frame " + value + " holds a sample that is not a number (NaN or infinite)";
    }
    // Each case above returns, so this line serves a reason outside those listed and gives an
    // empty text.
    return {};
}

// The words come in this fixed order, whatever the sound. littleFits is left out, because both
// reports state it apart from this list.
std::vector<std::string> shortfallWords(const FitShortfalls& s) {
    std::vector<std::string> words;
    if (s.noise)
        words.emplace_back("noise");
    if (s.partialsApart)
        words.emplace_back("partials decaying apart");
    if (s.startAboveZero)
        words.emplace_back("a start above zero");
    if (s.pitchMoving)
        words.emplace_back("pitch moving");
    return words;
}

// The ratio is tested as "not above 0" so that a NaN counts as no fit too. A ratio of 23.46 gives
// "SNR 23.5 dB"; 0 or -3 gives the refusal; an exact fit skips the number altogether.
std::string snrText(const SoundFit& fit) {
    // Worse than silence: no fit at all.
    if (!fit.exact && !(fit.snrDb > 0))
        return "nothing of this sound can be made";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", fit.snrDb);
    return fit.exact ? "exact"
                     : std::string("SNR ") + text + " dB" +
                           (fit.shortfalls.littleFits ? " (too little of this sound fits)" : "");
}

std::string jsonReport(const std::string& input, const std::string& settings,
                       const std::string& picture, const SoundFit& fit) {
    // The format fields and rows come from the fitted settings, not from the input file, so they
    // tell what the written settings file holds.
    const SampleSettings& s = fit.sound.settings;
    // JSON has no infinity: a ratio that is none is null.
    char snr[32] = "null";
    if (!fit.exact && std::isfinite(fit.snrDb))
        std::snprintf(snr, sizeof snr, "%.2f", fit.snrDb);
    char gain[32];
    std::snprintf(gain, sizeof gain, "%.2f", fit.inputGainDb);
    std::string rows;
    // HarmonicCount bounds the list, so rows beyond those in use are not reported.
    for (int r = 0; r < s.HarmonicCount; ++r) {
        const Harmonic& h = s.Harmonics[static_cast<std::size_t>(r)];
        rows += std::string(r > 0 ? "," : "") + "{\"frequency\":" + std::to_string(h.Frequency) +
                ",\"amplitude\":" + std::to_string(h.Amplitude) +
                ",\"phase\":" + std::to_string(h.Phase) + "}";
    }
    std::string lacks;
    for (const std::string& word : shortfallWords(fit.shortfalls))
        lacks += (lacks.empty() ? "" : ",") + json_string(word);
    return "{\"input\":" + json_string(input) + ",\"settings\":" + json_string(settings) +
           ",\"picture\":" + json_string(picture) + ",\"exact\":" + (fit.exact ? "true" : "false") +
           ",\"snr_db\":" + snr + ",\"sample_rate\":" + std::to_string(s.SampleRate) +
           ",\"channels\":" + std::to_string(s.Channels) +
           ",\"bits\":" + std::to_string(s.BitsPerSample) +
           ",\"duration\":" + std::to_string(s.Duration) + ",\"rows\":[" + rows +
           "],\"not_carried\":[" + lacks +
           "],\"too_little_fits\":" + (fit.shortfalls.littleFits ? "true" : "false") +
           ",\"input_gain_db\":" + gain + ",\"error\":null,\"exit\":0}\n";
}

// The keys "input", "error" and "exit" are those of the success object as well, so a reader can
// test "error" for null before it looks for the others.
std::string jsonError(const std::string& input, const std::string& error) {
    return "{\"input\":" + json_string(input) + ",\"error\":" + json_string(error) +
           ",\"exit\":1}\n";
}

} // namespace

int run_analyse(const RenderOptions& args, std::ostream& out, std::ostream& err,
                bool showProgress) {
    const std::string& input = *args.analyse;
    const std::string settingsPath = args.writeSettings.value_or(change_extension(input, "set"));
    const std::string picturePath = args.writePicture.value_or(change_extension(input, "bmp"));
    // The message goes to the error stream even with --quiet. With --json the same text goes to
    // the output too, so that a failed run still yields an object there.
    const auto fail = [&](const std::string& text) {
        err << "ondulo-render: " << input << ": " << text << "\n";
        if (args.json)
            out << jsonError(input, text);
        return 1;
    };
    // Files beside the sound are not written over unasked: they may be the user's own.
    for (const auto& [named, path] : {std::pair{args.writeSettings.has_value(), settingsPath},
                                      std::pair{args.writePicture.has_value(), picturePath}}) {
        // A path named by its option is taken as permission to replace that file, and --force
        // permits both. Naming just one leaves the other guarded. When the test itself fails,
        // exists gives false and the run goes on.
        std::error_code ec;
        if (!named && !args.force && std::filesystem::exists(path, ec))
            return fail(path + " is there already; name the files to write with "
                               "--write-settings and --write-picture, or give --force");
    }

    FitInput sound;
    try {
        sound = read_fit_input(input);
    } catch (const FitInputError& error) {
        return fail(refusalText(error));
    }
    // A count above 0 means that the header promised more frames than were found. The fit goes on
    // with those present, so this is a warning and not a refusal.
    if (sound.promisedFrames > 0 && !args.quiet)
        err << "ondulo-render: warning: " << input << ": the file is cut short: its header says "
            << sound.promisedFrames << " frames, " << sound.samples.size()
            << " are there; the analysis takes those\n";
    // The gain is negative when the sound had to be turned down, and its sign is turned for the
    // sentence: -6 reads as "6.0 dB quieter".
    if (sound.gainDb < 0 && !args.quiet) {
        char gain[32];
        std::snprintf(gain, sizeof gain, "%.1f", -sound.gainDb);
        err << "ondulo-render: warning: " << input
            << ": the sound goes beyond full scale; it is fitted " << gain << " dB quieter\n";
    }
    FitProgress progress;
    // Without progress to show, the function stays empty, and the test after the fit then adds no
    // newline. Each call rewrites the line through the carriage return; a fraction of 0.519 shows
    // as 51%.
    if (showProgress && !args.quiet)
        progress = [&err, &input](double fraction) {
            err << "\r" << input << " " << static_cast<int>(fraction * 100) << "%" << std::flush;
            return true;
        };
    const std::optional<SoundFit> fit = fit_sound(sound, args.fitRows(), progress);
    if (progress)
        err << "\n";
    // Either file can fail to be saved, and both failures end in the same message and status 1,
    // before any success is reported.
    try {
        SaveSampleSettings(fit->sound.settings, settingsPath);
        save_envelope_picture(fit->sound.levels, picturePath);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    if (args.json) {
        out << jsonReport(input, settingsPath, picturePath, *fit);
        return 0;
    }
    out << settingsPath << " " << picturePath << ": " << snrText(*fit);
    const std::vector<std::string> lacks = shortfallWords(fit->shortfalls);
    // The first word brings the heading and later ones a comma, as in "; not carried: noise, pitch
    // moving"; an empty list adds nothing.
    for (std::size_t k = 0; k < lacks.size(); ++k)
        out << (k == 0 ? "; not carried: " : ", ") << lacks[k];
    out << "\n";
    return 0;
}

} // namespace ondulo
