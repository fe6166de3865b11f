#include "synth/sound_plan.h"

#include "synth/envelope_nodes.h"

namespace ondulo {

namespace {

std::optional<SoundPlan> refuse(std::string* problem, std::string text) {
    if (problem != nullptr)
        *problem = std::move(text);
    return std::nullopt;
}

} // namespace

std::optional<SoundPlan> plan_sound(const SampleSettings& s, std::string* problem) {
    if (s.BitsPerSample != 8 && s.BitsPerSample != 16)
        return refuse(problem, "Разрядность " + std::to_string(s.BitsPerSample) +
                                   " бит не поддерживается: звук может быть 8- или 16-битным.");
    if (s.Channels != 1 && s.Channels != 2)
        return refuse(problem, "Число каналов " + std::to_string(s.Channels) +
                                   " не поддерживается: звук может быть моно (1) или стерео (2).");
    if (s.SampleRate <= 0)
        return refuse(problem, "Частота дискретизации " + std::to_string(s.SampleRate) +
                                   " Гц недопустима: она должна быть больше нуля.");
    if (s.Duration < 0)
        return refuse(problem, "Длительность " + std::to_string(s.Duration) +
                                   " сек недопустима: она не может быть отрицательной.");

    if (std::uint64_t{static_cast<std::uint32_t>(s.SampleRate)} *
            (s.Channels * s.BitsPerSample / 8) >
        0xFFFFFFFFull)
        return refuse(problem, "Частота дискретизации " + std::to_string(s.SampleRate) +
                                   " Гц слишком велика для WAV-файла.");

    SoundPlan plan;
    plan.sampleRate = s.SampleRate;
    plan.channels = s.Channels;
    plan.bitsPerSample = s.BitsPerSample;
    plan.totalSamples = std::int64_t{s.Duration} * s.SampleRate;
    plan.samplesPerNode = plan.totalSamples / kPictureColumns;
    plan.frames = plan.samplesPerNode * kPictureColumns;
    plan.dataSize =
        static_cast<std::uint64_t>(plan.frames) * static_cast<std::uint64_t>(plan.blockAlign());
    if (plan.dataSize > kMaxDataSize)
        return refuse(problem,
                      "Звук слишком велик для WAV-файла: " + std::to_string(plan.dataSize) +
                          " байт данных, а WAV-файл вмещает не более " +
                          std::to_string(kMaxDataSize) +
                          ". Уменьшите длительность или частоту дискретизации.");
    return plan;
}

} // namespace ondulo
