/*
 * Puts title, artist, comment and software name into sound files. Containers that TagLib can edit
 * in place go through write_tags once the encoder has finished and closed them; for MP3, id3v2_tag
 * renders the bytes that go in front of the audio. Both routes fill their tags with the same
 * helpers.
 */
#include "render/sound_tags.h"

#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace ondulo {

namespace {

TagLib::String utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// An option left empty is skipped, so that whatever the tag already holds in that field stays.
void setCommon(TagLib::Tag& tag, const EncodeOptions& options) {
    if (!options.title.empty())
        tag.setTitle(utf8(options.title));
    if (!options.artist.empty())
        tag.setArtist(utf8(options.artist));
    if (!options.comment.empty())
        tag.setComment(utf8(options.comment));
}

void setXiph(TagLib::Ogg::XiphComment& tag, const EncodeOptions& options) {
    setCommon(tag, options);
    // The last argument replaces any ENCODER field that is there, such as one the encoding library
    // wrote.
    tag.addField("ENCODER", utf8(software_tag()), true);
}

void setId3v2(TagLib::ID3v2::Tag& tag, const EncodeOptions& options) {
    // Text frames in UTF-8, which ID3v2.4 allows: without it TagLib writes Latin-1.
    TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF8);
    // Must come after the encoding is set, because the setters create their text frames with the
    // factory's default. That factory is one shared instance, so the setting outlasts this call.
    setCommon(tag, options);
    // addFrame appends, so an earlier TSSE frame is removed first to leave exactly one.
    tag.removeFrames("TSSE");
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(
        TagLib::ByteVector("TSSE"), TagLib::String::UTF8);
    frame->setText(utf8(software_tag()));
    // The tag takes ownership of the frame and deletes it, hence the release.
    tag.addFrame(frame.release());
}

// Hands back the file it was given, so the check can stand in the same expression that fetches the
// tag.
template <class File> File& opened(File& file) {
    if (!file.isValid())
        throw std::runtime_error("the finished file cannot be read back to write its tags");
    return file;
}

void saved(bool ok) {
    if (!ok)
        throw std::runtime_error("its tags could not be written");
}

} // namespace

std::string software_tag() {
    return std::string("Ondulo ") + ONDULO_VERSION;
}

void write_tags(const std::string& path, const SoundFormat& format, const EncodeOptions& options) {
    const char* name = path.c_str();
    // FLAC and AIFF are known by their major format, but Vorbis and Opus share the Ogg one and are
    // told apart by subtype. WAV and MP3 match no branch and are left as they are.
    if (format.major == SF_FORMAT_FLAC) {
        // The false skips reading the audio properties, which tagging does not need.
        TagLib::FLAC::File file(name, false);
        setXiph(*opened(file).xiphComment(true), options);
        saved(file.save());
    } else if (format.major == SF_FORMAT_AIFF) {
        TagLib::RIFF::AIFF::File file(name, false);
        setId3v2(*opened(file).tag(), options);
        saved(file.save());
    } else if (format.subtype == SF_FORMAT_VORBIS) {
        TagLib::Ogg::Vorbis::File file(name, false);
        setXiph(*opened(file).tag(), options);
        saved(file.save());
    } else if (format.subtype == SF_FORMAT_OPUS) {
        TagLib::Ogg::Opus::File file(name, false);
        setXiph(*opened(file).tag(), options);
        saved(file.save());
    }
}

std::string id3v2_tag(const EncodeOptions& options) {
    TagLib::ID3v2::Tag tag;
    setId3v2(tag, options);
    const TagLib::ByteVector bytes = tag.render();
    // The length is passed because a rendered tag contains zero bytes, at which a plain C string
    // would end.
    return std::string(bytes.data(), bytes.size());
}

} // namespace ondulo
