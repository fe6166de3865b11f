#include "preview/preview_form.h"

#include "audio/pulse_device.h"
#include "document/sound_document.h"
#include "look/look.h"
#include "player/player_time_text.h"
#include "preview/place_beside.h"
#include "preview/preview_midi.h"
#include "preview/preview_scope.h"
#include "synth/engine/frame_sums.h"
#include "texts/refusal_text.h"
#include <QComboBox>
#include <QSpinBox>

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <numbers>
#include <utility>

namespace {

// The two rows of the keyboard that play the note keys, by the key each produces in a Latin
// and in a Russian layout (the same physical keys), and by the physical key where the system
// tells it (X11 key codes).
struct NoteKey {
    Qt::Key latin;
    int cyrillic; ///< Qt's key code for a letter outside Latin-1: its capital's code point
    quint32 scanCode;
    const char* caption;
};
constexpr std::array<NoteKey, 14> kNoteKeys = {{
    {Qt::Key_Z, 0x42F, 52, "Z"},
    {Qt::Key_X, 0x427, 53, "X"},
    {Qt::Key_C, 0x421, 54, "C"},
    {Qt::Key_V, 0x41C, 55, "V"},
    {Qt::Key_B, 0x418, 56, "B"},
    {Qt::Key_N, 0x422, 57, "N"},
    {Qt::Key_M, 0x42C, 58, "M"},
    {Qt::Key_A, 0x424, 38, "A"},
    {Qt::Key_S, 0x42B, 39, "S"},
    {Qt::Key_D, 0x412, 40, "D"},
    {Qt::Key_F, 0x410, 41, "F"},
    {Qt::Key_G, 0x41F, 42, "G"},
    {Qt::Key_H, 0x420, 43, "H"},
    {Qt::Key_J, 0x41E, 44, "J"},
}};

// How long a key's release waits for the press of the same moment that makes it a repeat.
constexpr int kRepeatGapMs = 15;

} // namespace

int TPreviewForm::noteKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return -1;
    for (std::size_t k = 0; k < kNoteKeys.size(); ++k) {
        const NoteKey& note = kNoteKeys[k];
        if (event.key() == note.latin || event.key() == note.cyrillic ||
            (event.nativeScanCode() != 0 && event.nativeScanCode() == note.scanCode))
            return static_cast<int>(k);
    }
    return -1;
}

TPreviewForm::TPreviewForm(ondulo::SoundDocument& document, QWidget* owner,
                           std::unique_ptr<ondulo::AudioDevice> device)
    : QWidget(owner, Qt::Tool), document_(document),
      device_(device ? std::move(device) : std::make_unique<ondulo::PulseDevice>()) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(tr("Прослушивание"));
    ondulo::look::apply(this);

    // Narrow enough to stand beside the main window on a 1280-pixel screen: the note keys in
    // two rows of an octave each, the switches under the transport.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* transport = new QHBoxLayout;
    auto* switches = new QHBoxLayout;
    play_ = new QPushButton(tr("Играть (F5)"), this);
    play_->setObjectName(QStringLiteral("DirectPlay"));
    stop_ = new QPushButton(tr("Стоп"), this);
    stop_->setObjectName(QStringLiteral("DirectStop"));
    repeat_ = new QCheckBox(tr("Повтор"), this);
    repeat_->setObjectName(QStringLiteral("RepeatBox"));
    repeat_->setChecked(true);
    fromEdit_ = new QCheckBox(tr("С места правки"), this);
    fromEdit_->setObjectName(QStringLiteral("FromEditBox"));
    transport->addWidget(play_);
    transport->addWidget(stop_);
    switches->addWidget(repeat_);
    switches->addWidget(fromEdit_);
    layout->addLayout(transport);
    layout->addLayout(switches);
    midi_ = std::make_unique<PreviewMidi>(*device_, this);
    auto* midiRow = new QHBoxLayout;
    midiRow->addWidget(midi_->sourceList(), 1);
    midiRow->addWidget(midi_->noteBox());
    layout->addLayout(midiRow);
    connect(midi_.get(), &PreviewMidi::streamWanted, this, &TPreviewForm::startForOutside);

    auto* notes = new QGridLayout;
    notes->setSpacing(2);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        keys_[k] = new QPushButton(
            QStringLiteral("%1\n%2").arg(k + 1).arg(QLatin1String(kNoteKeys[k].caption)), this);
        keys_[k]->setObjectName(QStringLiteral("Button%1").arg(k + 1));
        keys_[k]->setFocusPolicy(Qt::NoFocus);
        keys_[k]->setFixedSize(40, 34);
        notes->addWidget(keys_[k], static_cast<int>(k / 7), static_cast<int>(k % 7));
        // Held, a key sounds its note; let go, the note fades out.
        connect(keys_[k], &QPushButton::pressed, this, [this, k] { noteOn(static_cast<int>(k)); });
        connect(keys_[k], &QPushButton::released, this,
                [this, k] { noteOff(static_cast<int>(k)); });
    }
    layout->addLayout(notes);
    scope_ = new PreviewScope(this);
    layout->addWidget(scope_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label5"));
    // Three lines, so that a refusal or the rows that fall silent show whole in the fixed width.
    status_->setWordWrap(true);
    status_->setMinimumHeight(3 * status_->fontMetrics().lineSpacing() + 2);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    where_ = new QLabel(this);
    where_->setObjectName(QStringLiteral("Label7"));
    layout->addWidget(status_);
    layout->addWidget(where_);

    connect(play_, &QPushButton::clicked, this, [this] { play(0); });
    connect(stop_, &QPushButton::clicked, this, &TPreviewForm::stop);
    connect(repeat_, &QCheckBox::toggled, this, [this](bool on) {
        if (engine().post(ondulo::InstrumentEvent::loop(on)))
            wake();
    });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &TPreviewForm::toggle);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TPreviewForm::stop);

    // The document says when the sound changed; the lines and the scope follow what is heard.
    connect(&document_, &ondulo::SoundDocument::changed, this, &TPreviewForm::follow);
    watch_.setInterval(30);
    connect(&watch_, &QTimer::timeout, this, &TPreviewForm::tick);
    releases_.setSingleShot(true);
    releases_.setInterval(kRepeatGapMs);
    connect(&releases_, &QTimer::timeout, this, &TPreviewForm::finishReleases);
    // A stream ends once the fade that ends its sound has been heard.
    closing_.setSingleShot(true);
    closing_.setInterval(ondulo::InstrumentEngine::kFadeMs + 35);
    connect(&closing_, &QTimer::timeout, this, [this] {
        closeStream();
        if (playing_)
            openStream(); // a stream of another format, for the newest sound
    });
    refresh();
    setFixedSize(sizeHint());
}

ondulo::InstrumentEngine& TPreviewForm::engine() const {
    // Made when first wanted: its buffers are megabytes that the window's first paint does
    // without.
    if (!engine_)
        engine_ = std::make_unique<ondulo::InstrumentEngine>();
    return *engine_;
}

int TPreviewForm::rootKey() const {
    return midi_->noteBox()->value();
}

bool TPreviewForm::repeats() const {
    return repeat_->isChecked();
}

void TPreviewForm::startInputs() {
    midi_->start(engine());
}

TPreviewForm::~TPreviewForm() {
    midi_.reset();
    device_->close();
}

void TPreviewForm::showEvent(QShowEvent* event) {
    // Showing the window enables its buttons, which the main window's start-up disabled.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(true);
    QWidget::showEvent(event);
}

// Closing the window ends what it plays: no sound goes on without its window.
void TPreviewForm::closeEvent(QCloseEvent* event) {
    stop();
    QWidget::closeEvent(event);
}

void TPreviewForm::keyPressEvent(QKeyEvent* event) {
    const int key = noteKey(*event);
    if (key < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        noteOn(key, event->timestamp());
}

void TPreviewForm::keyReleaseEvent(QKeyEvent* event) {
    const int key = noteKey(*event);
    if (key < 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        noteOff(key, event->timestamp());
}

void TPreviewForm::toggle() {
    // Keys let go, nothing heard: F5 starts the loop rather than closing a silent stream.
    if (playing_ && (!held_.empty() || engine().voices() > 0))
        stop();
    else
        play(0);
}

void TPreviewForm::showBeside() {
    if (isVisible())
        return;
    // Beside the main window the first time; after that where the user left it.
    const QWidget* owner = parentWidget();
    if (!placed_ && owner != nullptr) {
        // The frame the window manager adds, as it adds it to the owner.
        const QMargins frame(owner->geometry().left() - owner->frameGeometry().left(),
                             owner->geometry().top() - owner->frameGeometry().top(),
                             owner->frameGeometry().right() - owner->geometry().right(),
                             owner->frameGeometry().bottom() - owner->geometry().bottom());
        move(ondulo::place_beside(owner->frameGeometry(), (rect() + frame).size(),
                                  owner->screen()->availableGeometry()));
        placed_ = true;
    }
    show();
    raise();
}

// Everything one action posts is taken up by one wake, at its end: each wake may rewind, which
// renders the buffer again, and the device allows one rewind a request.
class TPreviewForm::OneWake {
public:
    explicit OneWake(TPreviewForm& form) : form_(form) { ++form_.wakeHeld_; }
    ~OneWake() {
        if (--form_.wakeHeld_ == 0 && std::exchange(form_.wakeWanted_, false))
            form_.device_->wake();
    }
    OneWake(const OneWake&) = delete;
    OneWake& operator=(const OneWake&) = delete;

private:
    TPreviewForm& form_;
};

void TPreviewForm::wake() {
    if (wakeHeld_ > 0)
        wakeWanted_ = true;
    else
        device_->wake();
}

void TPreviewForm::play(int key) {
    const OneWake once(*this);
    if (key != 0) {
        noteOn(key);
        return;
    }
    showBeside();
    startVoice(kLatchedKey);
}

void TPreviewForm::noteOn(int key, quint64 timestamp) {
    const OneWake once(*this);
    const auto released = releasing_.find(key);
    if (released != releasing_.end()) {
        const bool repeat = timestamp != 0 && released->second == timestamp;
        releasing_.erase(released);
        if (repeat)
            return; // the key never went up: its note goes on
        releaseKey(key);
    }
    if (held_.count(key) != 0)
        return;
    showBeside();
    // The keyboard takes over from the sound F5 holds.
    if (held_.erase(kLatchedKey) > 0 &&
        engine().post(ondulo::InstrumentEvent::noteOff(kLatchedKey)))
        wake();
    startVoice(key);
}

void TPreviewForm::noteOff(int key, quint64 timestamp) {
    if (held_.count(key) == 0)
        return;
    if (timestamp == 0) {
        releaseKey(key);
        return;
    }
    // A keyboard repeats a held key as a release and a press of the same moment, which come
    // together: the release waits for the press that may take it back.
    releasing_[key] = timestamp;
    releases_.start();
}

void TPreviewForm::finishReleases() {
    const auto keys = std::exchange(releasing_, {});
    for (const auto& [key, timestamp] : keys)
        releaseKey(key);
}

void TPreviewForm::releaseKey(int key) {
    const OneWake once(*this);
    if (held_.erase(key) == 0)
        return;
    if (engine().post(ondulo::InstrumentEvent::noteOff(key)))
        wake();
    refresh();
}

// A voice for `key` (F5's held one for kLatchedKey), the stream opened first when none plays.
void TPreviewForm::startVoice(int key) {
    resumeNode_ = 0; // a note starts at the beginning
    semitones_ = key == kLatchedKey ? 0 : kSemitones[static_cast<std::size_t>(key)];
    const bool streaming = device_->running();
    playing_ = true;
    held_.insert(key);
    startedAt_ = engine().tap().written();
    closing_.stop();
    makeSound(); // to the stream playing, else a stream opens with the voices held
    if (streaming && device_->running() && streamFormat_ == wantedFormat_ &&
        engine().post(ondulo::InstrumentEvent::noteOn(key, semitones_)))
        wake();
    if (playing_)
        watch_.start();
    refresh();
}

void TPreviewForm::startForOutside() {
    if (device_->running() || closing_.isActive())
        return;
    playing_ = true;
    makeSound(); // a stream opens; the notes waiting in the engine are heard in it
    watch_.start();
    refresh();
}

void TPreviewForm::stop() {
    const OneWake once(*this);
    held_.clear();
    releasing_.clear();
    releases_.stop();
    if (device_->running() && engine().post(ondulo::InstrumentEvent::stop())) {
        wake();
        closing_.start();
    } else {
        closing_.stop();
        closeStream();
    }
    if (device_->waiting())
        problem_.clear(); // nothing is waited for any more
    playing_ = false;
    watch_.stop();
    scope_->display({}, 0, false);
    refresh();
}

std::int32_t TPreviewForm::node() const {
    if (!playing_)
        return 0;
    const std::int64_t frame = heardFrame();
    return frames_ > 0 ? static_cast<std::int32_t>(std::min(frame, frames_ - 1) *
                                                   ondulo::kPictureColumns / frames_)
                       : 0;
}

std::int64_t TPreviewForm::heardIndex() const {
    // What is heard now was written the output's latency ago.
    return engine().tap().written() -
           static_cast<std::int64_t>(device_->latencyMs() * sampleRate_ / 1000.0 + 0.5);
}

std::int64_t TPreviewForm::heardFrame() const {
    // The frame after the last one heard; silence (no voice) is where the newest voice is.
    const std::int64_t last = engine().tap().frameAt(heardIndex() - 1);
    return last >= 0 ? last + 1 : engine().position();
}

void TPreviewForm::follow(const ondulo::DocumentChange& change) {
    // A name alone changes nothing that is heard.
    if (!change.settings && !change.picture)
        return;
    const OneWake once(*this);
    if (!playing_)
        return;
    // With "С места правки", each new stroke moves the playhead to the column it began at.
    makeSound(change.stroke && fromEdit_->isChecked() ? std::optional<int>(change.strokeColumn)
                                                      : std::nullopt);
}

void TPreviewForm::makeSound(std::optional<int> seekColumn) {
    // Where the sound heard now is, before the new one is taken as the newest.
    const std::int32_t heardNode = node();
    ondulo::PlanRefusal refusal{};
    auto sound = ondulo::make_preview_sound(document_.settings(), document_.nodes(), &refusal);
    if (!sound) {
        // The last sound that could be made goes on; the line says why this one cannot.
        problem_ = ondulo::refusalText(refusal);
        if (!device_->running() && !closing_.isActive()) {
            playing_ = false;
            held_.clear();
            watch_.stop();
        }
        refresh();
        return;
    }
    problem_.clear();
    const auto& rows = sound->rows(semitones_);
    const auto lowest = std::min_element(
        rows.begin(), rows.end(),
        [](const ondulo::TermRow& a, const ondulo::TermRow& b) { return a.step < b.step; });
    triggerStep_ = lowest == rows.end() ? 0 : lowest->step;
    triggerPhase_ = lowest == rows.end() ? 0 : lowest->phase;
    sampleRate_ = sound->plan.sampleRate;
    frames_ = sound->plan.frames;
    samplesPerNode_ = sound->plan.samplesPerNode;
    silentRows_ = ondulo::rows_above_half_rate(document_.settings(), sampleRate_,
                                               ondulo::note_scale(semitones_));
    wantedFormat_ = {sound->plan.sampleRate, sound->plan.channels, sound->plan.bitsPerSample};
    newest_ = std::move(sound);
    deliver(heardNode, seekColumn ? std::optional<std::int64_t>(
                                        std::clamp(*seekColumn, 0, ondulo::kPictureColumns - 1) *
                                        samplesPerNode_)
                                  : std::nullopt);
    refresh();
}

// The newest sound goes to the engine when a stream of its format plays; a stream of another
// format fades out first, and one of its format opens once the fade is heard.
void TPreviewForm::deliver(std::int32_t heardNode, std::optional<std::int64_t> seekFrame) {
    engine().collect();
    if (closing_.isActive())
        return; // the stream being closed opens again with the newest sound
    if (device_->running() && wantedFormat_ == streamFormat_) {
        if (seekFrame)
            engine().post(ondulo::InstrumentEvent::seek(*seekFrame));
        if (engine().publish(newest_))
            wake();
        return;
    }
    if (device_->running()) {
        // The stream of the new format goes on at the node heard now.
        resumeNode_ = heardNode;
        if (engine().post(ondulo::InstrumentEvent::stop()))
            wake();
        closing_.start();
        return;
    }
    openStream();
}

// A stream of the newest sound's format, its voices those held.
void TPreviewForm::openStream() {
    // A stream the server has not answered yet stays asked for: the device takes it up.
    if (device_->waiting())
        engine().clear();
    else
        closeStream();
    std::string error;
    if (device_->open(wantedFormat_, engine(), error)) {
        streamFormat_ = wantedFormat_;
        problem_.clear();
        engine().post(ondulo::InstrumentEvent::loop(repeat_->isChecked()));
        if (newest_)
            engine().publish(newest_);
        for (const int key : held_)
            engine().post(ondulo::InstrumentEvent::noteOn(
                key, key == kLatchedKey ? 0 : kSemitones[static_cast<std::size_t>(key)]));
        if (resumeNode_ > 0)
            engine().post(ondulo::InstrumentEvent::seek(resumeNode_ * samplesPerNode_));
        resumeNode_ = 0;
        wake();
    } else if (device_->waiting()) {
        // The server has not answered yet: the window goes on, and asks again as it ticks.
        problem_ = tr("Ждём звуковой сервер… (F5 — стоп)");
    } else {
        playing_ = false;
        held_.clear();
        watch_.stop();
        problem_ =
            tr("Звук не выводится: %1. F5 — попробовать снова").arg(QString::fromStdString(error));
    }
}

// Ends the stream; with no audio side running, the engine forgets what it played.
void TPreviewForm::closeStream() {
    device_->close();
    streamFormat_ = {};
    engine().clear();
}

void TPreviewForm::tick() {
    if (closing_.isActive())
        return;
    if (!device_->running() && device_->waiting()) {
        openStream(); // asked again, without waiting
        refresh();
        return;
    }
    if (!device_->running()) {
        playing_ = false;
        held_.clear();
        watch_.stop();
        problem_ = tr("Связь со звуковым сервером потеряна. F5 — попробовать снова");
        refresh();
        return;
    }
    engine().collect();
    // A sound the queue had no room for goes now.
    if (newest_ && streamFormat_ == wantedFormat_ && engine().publish(newest_))
        wake();
    if (engine().takeOverflow())
        wrapSeen_.start();
    refresh();
    showScope();
}
void TPreviewForm::showScope() {
    // Three periods of the lowest row (a fiftieth of a second when no row sounds), within what
    // the scope can show, up to what is heard now.
    const ondulo::PreviewTap& tap = engine().tap();
    const std::int64_t heard = heardIndex();
    const double periods =
        triggerStep_ > 0 ? 3 * 2 * std::numbers::pi / triggerStep_ : sampleRate_ / 50.0;
    const auto span = static_cast<std::size_t>(std::clamp(periods, 64.0, 8192.0));
    const bool wrapped = wrapSeen_.isValid() && wrapSeen_.elapsed() < 500;
    scope_->display(tap.trace(heard, span, triggerStep_, triggerPhase_),
                    tap.peakPercent(heard, static_cast<std::size_t>(sampleRate_ / 20)), wrapped);
}

QString TPreviewForm::playingText() const {
    QString text =
        semitones_ == 0 ? tr("Звучит") : tr("Звучит на %n полутонов выше", nullptr, semitones_);
    if (!silentRows_.empty()) {
        QStringList rows;
        for (const int row : silentRows_)
            rows << QString::number(row);
        text += (silentRows_.size() == 1 ? tr("; не слышна гармоника %1")
                                         : tr("; не слышны гармоники %1"))
                    .arg(rows.join(QStringLiteral(", "))) +
                tr(": выше половины частоты дискретизации");
    }
    return text + tr(" (F5 — стоп)");
}

void TPreviewForm::refresh() {
    // A problem stays in the line until a sound plays again; otherwise the line tells the state.
    if (!problem_.isEmpty())
        status_->setText(problem_);
    else if (playing_ && held_.empty())
        status_->setText(tr("Тихо: ноты отпущены (F5 — стоп)"));
    else if (playing_ && engine().voices() == 0 && engine().tap().written() > startedAt_)
        status_->setText(tr("Доиграно до конца (F5 — стоп)"));
    else if (playing_)
        status_->setText(playingText());
    else
        status_->setText(tr("Остановлено (F5 — играть)"));
    // A line too long for the window wraps; the whole of it is in the hint as well.
    status_->setToolTip(status_->text());
    const std::int64_t position = playing_ ? heardFrame() : 0;
    where_->setText(
        tr("%1 с, узел %2, задержка вывода %3 мс")
            .arg(ondulo::player_time_text(sampleRate_ > 0 ? position * 1000 / sampleRate_ : 0))
            .arg(node())
            .arg(playing_ ? qRound(device_->latencyMs()) : 0));
}
