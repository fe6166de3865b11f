/*
 * Packs sounds into a SoundFont 2 bank held in memory and returns its bytes. For each sound,
 * `Bank::add` appends a preset, an instrument, and per channel a sample with its header and zone.
 * The lists refer to one another by index, taken from counters that advance with the records, so
 * the order of the appends matters. `Bank::bytes` then closes the lists with terminal records and
 * wraps them, innermost first, in the RIFF structure.
 */
#include "export/soundfont_writer.h"

#include "export/riff_builder.h"

#include <cmath>
#include <cstdint>

namespace ondulo {

namespace {

// SoundFont's fixed sizes and numbers (SoundFont 2.01).
constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kZeroSamplesAfter = 46;
enum Generator : std::uint16_t {
    kPan = 17,
    kReleaseVolEnv = 38,
    kInstrument = 41,
    kKeyRange = 43,
    kSampleId = 53,
    kSampleModes = 54,
    kOverridingRootKey = 58,
};
enum SampleType : std::uint16_t { kMono = 1, kRight = 2, kLeft = 4 };
constexpr std::int16_t kHardLeft = -500; // tenths of a per cent
constexpr std::int16_t kHardRight = 500;

// A zero-terminated string padded to an even length, as the INFO chunks hold text.
std::string infoText(const std::string& text) {
    // The padding is part of the counted size: "abc" with its zero takes 4 bytes, "abcd" takes 6.
    std::string out = text;
    out.push_back('\0');
    if (out.size() % 2 != 0)
        out.push_back('\0');
    return out;
}

// The time a release takes, in SoundFont's timecents.
std::int16_t timecents(double seconds) {
    // 1200 timecents are a doubling, and one second is 0: half a second gives -1200 and 0.01 s
    // gives -7973. The time must be above zero.
    return static_cast<std::int16_t>(std::lround(1200 * std::log2(seconds)));
}

// One channel's sample. `start` and `frames` count 16-bit samples, not bytes, and `link` is the
// header index of the other channel, 0 for mono.
struct SampleHeader {
    std::string name;
    std::uint32_t start = 0;
    std::uint32_t frames = 0;
    std::int32_t rate = 0;
    int rootKey = 0;
    std::uint16_t link = 0;
    SampleType type = kMono;
};

// Collects the bank's lists side by side. A record stores only the index of its first child, and
// its extent ends where the next record's begins. So a parent is written before its zones are
// counted, and a zone before its generators. `bytes` appends the terminal records to these same
// lists, so it is called once, after the last `add`.
class Bank {
public:
    void add(const InstrumentSound& sound) {
        const int channels = sound.sound.plan().channels;
        const auto firstSample = static_cast<std::uint16_t>(headers_.size());
        // The program number is also the instrument's index, since both lists grow by one per
        // sound. Index 130 becomes program 2 of bank 1, yet still names instrument 130.
        const std::uint16_t program = programs_++;
        // The preset: one zone, its instrument.
        presetRecord(sound.name, program % 128, program / 128);
        // The zone must take the generator count before the next call raises it, or it would start
        // one generator too late.
        bag(presetBags_, presetGenerators_);
        ++presetZones_;
        generator(presetGens_, presetGenerators_, kInstrument, program);

        // Written before the loop, so that it points at the first of the zones the channels add.
        instrumentRecord(sound.name);
        // Stereo becomes two mono samples in two zones over the same keys, so one key sounds both.
        for (int c = 0; c < channels; ++c) {
            const std::vector<std::int16_t> samples = sound.sound.channel(c);
            SampleHeader header;
            header.name = channels == 1 ? sound.name : sound.name + (c == 0 ? " L" : " R");
            // Two bytes make a sample, hence the halving.
            header.start = static_cast<std::uint32_t>(sampleData_.size() / 2);
            header.frames = static_cast<std::uint32_t>(samples.size());
            header.rate = sound.sound.plan().sampleRate;
            header.rootKey = sound.rootKey;
            header.type = channels == 1 ? kMono : (c == 0 ? kLeft : kRight);
            // The two channels point at each other: with a first header of 4, the left links to 5
            // and the right to 4.
            header.link = channels == 1 ? 0 : static_cast<std::uint16_t>(firstSample + 1 - c);
            headers_.push_back(header);
            for (const std::int16_t sample : samples) {
                // Low byte first, as RIFF stores its numbers.
                sampleData_.push_back(static_cast<char>(sample & 0xFF));
                sampleData_.push_back(static_cast<char>((sample >> 8) & 0xFF));
            }
            // These zeros are left out of `frames` but move the next start: after a first sample
            // of 1000 frames the next begins at 1046.
            sampleData_.append(2 * kZeroSamplesAfter, '\0');

            bag(instrumentBags_, instrumentGenerators_);
            ++instrumentZones_;
            // The key range comes first and the sample last, as SoundFont asks.
            generator(instrumentGens_, instrumentGenerators_, kKeyRange, 0 | (127 << 8));
            if (channels == 2)
                generator(instrumentGens_, instrumentGenerators_, kPan,
                          static_cast<std::uint16_t>(c == 0 ? kHardLeft : kHardRight));
            generator(instrumentGens_, instrumentGenerators_, kReleaseVolEnv,
                      static_cast<std::uint16_t>(timecents(InstrumentSound::kReleaseSeconds)));
            // Mode 1 loops for as long as the note sounds and 0 plays once; the loop points stand
            // in the header either way.
            generator(instrumentGens_, instrumentGenerators_, kSampleModes, sound.loop ? 1 : 0);
            generator(instrumentGens_, instrumentGenerators_, kOverridingRootKey,
                      static_cast<std::uint16_t>(sound.rootKey));
            generator(instrumentGens_, instrumentGenerators_, kSampleId,
                      static_cast<std::uint16_t>(firstSample + c));
        }
    }

    std::string bytes(const std::string& bankName) {
        // Each list ends with its terminal record, which points one past the last real one.
        presetRecord("EOP", 0, 0);
        // The terminal zone carries the final generator count, which closes the last real zone.
        bag(presetBags_, presetGenerators_);
        // A generator record is two 16-bit words, so one zero `u32` is a whole terminal record.
        presetGens_.u32(0);
        instrumentRecord("EOI");
        bag(instrumentBags_, instrumentGenerators_);
        instrumentGens_.u32(0);
        RiffBuilder samples;
        for (const SampleHeader& h : headers_)
            sampleHeader(samples, h);
        sampleHeader(samples, SampleHeader{"EOS", 0, 0, 0, 0, 0, SampleType{0}});

        RiffBuilder info;
        RiffBuilder version;
        version.u16(2);
        version.u16(1);
        info.chunk("ifil", version.bytes());
        info.chunk("isng", infoText("EMU8000"));
        info.chunk("INAM", infoText(bankName));
        info.chunk("ISFT", infoText(std::string("Ondulo ") + ONDULO_VERSION));

        RiffBuilder sdta;
        sdta.chunk("smpl", sampleData_);

        // With no modulators in use, both lists hold just a terminal record of ten zero bytes, at
        // the index 0 that `bag` writes.
        const std::string emptyModulator(10, '\0');
        RiffBuilder pdta;
        pdta.chunk("phdr", presets_.bytes());
        pdta.chunk("pbag", presetBags_.bytes());
        pdta.chunk("pmod", emptyModulator);
        pdta.chunk("pgen", presetGens_.bytes());
        pdta.chunk("inst", instruments_.bytes());
        pdta.chunk("ibag", instrumentBags_.bytes());
        pdta.chunk("imod", emptyModulator);
        pdta.chunk("igen", instrumentGens_.bytes());
        pdta.chunk("shdr", samples.bytes());

        // The form type comes first in the body, and the outer chunk is built last because its
        // size covers everything inside.
        RiffBuilder body;
        body.fourCC("sfbk");
        body.list("INFO", info.bytes());
        body.list("sdta", sdta.bytes());
        body.list("pdta", pdta.bytes());
        RiffBuilder file;
        file.chunk("RIFF", body.bytes());
        return file.take();
    }

private:
    // A preset's header, its zones from the next one on.
    void presetRecord(const std::string& name, std::uint16_t program, std::uint16_t bank) {
        presets_.fixedText(name, kNameWidth);
        presets_.u16(program);
        presets_.u16(bank);
        // The zone count is read before this preset's zone is added, which makes it the index of
        // that zone.
        presets_.u16(presetZones_);
        presets_.u32(0); // library, genre, morphology: unused
        presets_.u32(0);
        presets_.u32(0);
    }
    void instrumentRecord(const std::string& name) {
        instruments_.fixedText(name, kNameWidth);
        instruments_.u16(instrumentZones_);
    }
    // A zone, its generators from the next one on; no modulators.
    static void bag(RiffBuilder& bags, std::uint16_t generators) {
        bags.u16(generators);
        bags.u16(0);
    }
    // Writing and counting stay together here, so the next zone's start index matches the list.
    static void generator(RiffBuilder& list, std::uint16_t& count, Generator which,
                          std::uint16_t amount) {
        list.u16(which);
        list.u16(amount);
        ++count;
    }

    // A sample's header: it ends where its 46 zero samples begin; its loop is the whole sound,
    // ending (exclusively, as SoundFont counts) at the same place.
    static void sampleHeader(RiffBuilder& out, const SampleHeader& h) {
        out.fixedText(h.name, kNameWidth);
        out.u32(h.start);
        out.u32(h.start + h.frames);
        out.u32(h.start);
        out.u32(h.start + h.frames);
        out.u32(static_cast<std::uint32_t>(h.rate));
        out.u8(static_cast<std::uint8_t>(h.rootKey));
        // No pitch correction: the sample sounds its own frequencies exactly on the root key.
        out.u8(0);
        out.u16(h.link);
        out.u16(h.type);
    }

    RiffBuilder presets_, presetBags_, presetGens_;
    RiffBuilder instruments_, instrumentBags_, instrumentGens_;
    // The counters are 16 bits wide like the index fields they fill, and leave out the terminal
    // records.
    std::uint16_t programs_ = 0;
    std::uint16_t presetZones_ = 0, presetGenerators_ = 0;
    std::uint16_t instrumentZones_ = 0, instrumentGenerators_ = 0;
    std::vector<SampleHeader> headers_;
    std::string sampleData_;
};

} // namespace

// Presets are numbered in the order of `sounds`; an empty vector gives a bank of terminal records
// only.
std::string soundfont_bytes(const std::vector<InstrumentSound>& sounds,
                            const std::string& bankName) {
    Bank bank;
    for (const InstrumentSound& sound : sounds)
        bank.add(sound);
    return bank.bytes(bankName);
}

} // namespace ondulo
