/*
 * Interprets text commands that open, play and control MP3 files through OpenAL.
 * Host_MciSendString splits a command into words, handles "open" and "close" itself and passes
 * other verbs to FileCommand with the file found under the alias. Opening decodes the complete
 * file into memory before anything is stored, so later commands work on an OpenAL source and no
 * longer touch the file on disk. The table of open files is shared by all of this without a lock,
 * and its entries hold OpenAL names that must be released through Close.
 */
#include "Host_MediaControl.h"
#include "Host_SharedLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <mpg123.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kMpg123Library[] = "libmpg123.so.0";

// libmpg123 is opened on the first MP3 file played rather than at program start.
struct Mpg123Library {
    decltype(&mpg123_close) close;
    decltype(&mpg123_delete) delete_handle;
    decltype(&mpg123_format) format;
    decltype(&mpg123_format_none) format_none;
    decltype(&mpg123_getformat) getformat;
    decltype(&mpg123_new) new_handle;
    decltype(&mpg123_open) open;
    decltype(&mpg123_param) param;
    decltype(&mpg123_read) read;
};
Mpg123Library libmpg123;

// Binds the table; false when the library or a function is missing.
bool LoadMpg123()
{
    static HostSharedLibrary library(kMpg123Library);
    return library.Open([](HostSymbolBinder& bind) {
        bind(libmpg123.close, "mpg123_close");
        bind(libmpg123.delete_handle, "mpg123_delete");
        bind(libmpg123.format, "mpg123_format");
        bind(libmpg123.format_none, "mpg123_format_none");
        bind(libmpg123.getformat, "mpg123_getformat");
        bind(libmpg123.new_handle, "mpg123_new");
        bind(libmpg123.open, "mpg123_open");
        bind(libmpg123.param, "mpg123_param");
        bind(libmpg123.read, "mpg123_read");
    });
}

// One open music file: its whole decoded sound in one buffer, on one source.
struct OpenFile {
    ALuint buffer = 0;
    ALuint source = 0;
};

// OpenFile has no destructor, so an entry must go through Close before it is erased, or its source
// and buffer stay allocated. Aliases are lowered both when stored and when looked up, which makes
// them case-insensitive.
std::map<std::string, OpenFile> s_files; // by alias, lower case

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold in UTF-8 text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Words separated by spaces; a word in double quotes may hold spaces.
// False for a quote that is not closed.
bool Split(const char* command, std::vector<std::string>& words)
{
    // A null command counts as empty and gives no words, which the caller rejects.
    const std::string text = command != nullptr ? command : "";
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
        } else if (text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos) return false;
            // The quotes are dropped: open "a b.mp3" alias M gives the four words open, a b.mp3,
            // alias and M. A quote inside an unquoted word is an ordinary character.
            words.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            const size_t end = std::min(text.find(' ', at), text.size());
            words.push_back(text.substr(at, end - at));
            at = end;
        }
    }
    return true;
}

// The whole file as 16-bit samples; false when libmpg123 cannot read it.
bool Decode(const std::string& path, std::vector<int16_t>& samples, long& rate, int& channels)
{
    if (!LoadMpg123()) return false;
    int error = MPG123_OK;
    mpg123_handle* handle = libmpg123.new_handle(nullptr, &error);
    if (handle == nullptr) return false;
    libmpg123.param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    bool ok = false;
    int encoding = 0;
    if (libmpg123.open(handle, path.c_str()) == MPG123_OK && libmpg123.getformat(handle, &rate, &channels, &encoding) == MPG123_OK) {
        // Clears the accepted output formats and then allows a single one, the file's own rate and
        // channel count in 16-bit samples, so the bytes read below can be taken as int16_t.
        libmpg123.format_none(handle);
        libmpg123.format(handle, rate, channels, MPG123_ENC_SIGNED_16);
        unsigned char chunk[16384];
        size_t done = 0;
        int result = MPG123_OK;
        // MPG123_NEW_FORMAT is an announcement and not a failure, and MPG123_DONE may still bring
        // the last bytes. Any other result ends the loop and makes the decode fail, even when
        // samples were already collected.
        while ((result = libmpg123.read(handle, chunk, sizeof chunk, &done)) == MPG123_OK || result == MPG123_NEW_FORMAT ||
               (result == MPG123_DONE && done > 0)) {
            const auto* first = reinterpret_cast<const int16_t*>(chunk);
            // The count is in bytes, two to a sample: a full chunk of 16,384 bytes adds 8,192
            // samples.
            samples.insert(samples.end(), first, first + done / 2);
            if (result == MPG123_DONE) break;
        }
        ok = (result == MPG123_DONE || result == MPG123_OK) && !samples.empty() && (channels == 1 || channels == 2);
        libmpg123.close(handle);
    }
    libmpg123.delete_handle(handle);
    return ok;
}

void Close(OpenFile& file)
{
    // The order matters: OpenAL refuses to change the buffer of a playing or paused source, and
    // refuses to delete a buffer that is still attached to one.
    alSourceStop(file.source);
    alSourcei(file.source, AL_BUFFER, 0);
    alDeleteSources(1, &file.source);
    alDeleteBuffers(1, &file.buffer);
}

// open "<path>" type mpegvideo alias <name>
uint32_t Open(const std::vector<std::string>& w)
{
    std::string alias;
    // Options come in pairs after the verb and the path; the value given for "type" is not looked
    // at.
    for (size_t i = 2; i + 1 < w.size(); i += 2) {
        const std::string key = Lower(w[i]);
        if (key == "alias") alias = Lower(w[i + 1]);
        else if (key != "type") return MCI_ERROR_BAD_ARGUMENT;
    }
    // Verb, path and complete pairs make an even count, so an odd one means an option without its
    // value. The example above has six words.
    if (w.size() % 2 != 0 || alias.empty()) return MCI_ERROR_BAD_ARGUMENT;
    if (s_files.count(alias) != 0) return MCI_ERROR_ALIAS_IN_USE;
    if (alcGetCurrentContext() == nullptr) return MCI_ERROR_NO_AUDIO_DEVICE;
    std::vector<int16_t> samples;
    long rate = 0;
    int channels = 0;
    if (!Decode(w[1], samples, rate, channels)) return MCI_ERROR_CANNOT_OPEN_FILE;
    OpenFile file;
    // Drops errors left by earlier OpenAL calls, so that the check below reports on these calls
    // alone.
    alGetError();
    alGenBuffers(1, &file.buffer);
    alBufferData(file.buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 ALsizei(samples.size() * sizeof(int16_t)), ALsizei(rate));
    alGenSources(1, &file.source);
    // Relative to the listener and at the default position, the music does not pan or fade when
    // the listener moves.
    alSourcei(file.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(file.source, AL_BUFFER, ALint(file.buffer));
    if (alGetError() != AL_NO_ERROR) {
        Close(file);
        return MCI_ERROR_NO_AUDIO_DEVICE;
    }
    s_files[alias] = file;
    return MCI_OK;
}

uint32_t Answer(const std::string& text, char* reply, uint32_t replySize)
{
    if (reply != nullptr && replySize > 0) std::snprintf(reply, replySize, "%s", text.c_str());
    return MCI_OK;
}

// A command to an open file: the verb, the alias, then its words.
uint32_t FileCommand(const std::vector<std::string>& w, OpenFile& file, char* reply, uint32_t replySize)
{
    const std::string verb = Lower(w[0]);
    std::string rest;
    // The words after the alias are joined and compared as a whole, so extra words make a command
    // unknown: "play bg repeat" is accepted, "play bg repeat now" is not.
    for (size_t i = 2; i < w.size(); ++i) rest += (i > 2 ? " " : "") + Lower(w[i]);
    ALint state = 0;
    alGetSourcei(file.source, AL_SOURCE_STATE, &state);
    if (verb == "play" && (rest.empty() || rest == "repeat")) {
        // Set on every play, so a plain "play" after "play repeat" no longer loops.
        alSourcei(file.source, AL_LOOPING, rest == "repeat" ? AL_TRUE : AL_FALSE);
        alSourcePlay(file.source);
    } else if (verb == "pause" && rest.empty()) {
        if (state == AL_PLAYING) alSourcePause(file.source);
    } else if (verb == "resume" && rest.empty()) {
        // Only a paused source may continue here; alSourcePlay on a stopped one would start it
        // from the beginning.
        if (state == AL_PAUSED) alSourcePlay(file.source);
    } else if (verb == "stop" && rest.empty()) {
        alSourceStop(file.source);
    } else if (verb == "seek" && rest == "to start") {
        alSourceRewind(file.source);
    } else if (verb == "set" && (rest == "time format milliseconds" || rest == "seek exactly on")) {
        // Positions are not asked for in other units; seeking is always exact.
    } else if (verb == "setaudio" && w.size() == 5 && rest.rfind("volume to ", 0) == 0) {
        char* end = nullptr;
        const long volume = std::strtol(w[4].c_str(), &end, 10);
        // Refuses a word without digits or with something after them, such as "50x".
        if (end == w[4].c_str() || *end != '\0') return MCI_ERROR_BAD_ARGUMENT;
        // Out-of-range volumes are clamped: 500 gives a gain of 0.5 and 1500 gives 1.0.
        alSourcef(file.source, AL_GAIN, float(std::clamp(volume, 0L, 1000L)) / 1000.0f);
    } else if (verb == "status" && rest == "mode") {
        // A source that was never played or has been rewound is in OpenAL's initial state and also
        // answers "stopped".
        return Answer(state == AL_PLAYING ? "playing" : state == AL_PAUSED ? "paused" : "stopped", reply, replySize);
    } else {
        return MCI_ERROR_UNKNOWN_COMMAND;
    }
    return MCI_OK;
}

} // namespace

uint32_t Host_MciSendString(const char* command, char* reply, uint32_t replySize)
{
    // Emptied first, so the caller finds no stale text after a failure or a command that has no
    // answer.
    if (reply != nullptr && replySize > 0) reply[0] = '\0';
    std::vector<std::string> words;
    if (!Split(command, words) || words.size() < 2) return MCI_ERROR_UNKNOWN_COMMAND;
    const std::string verb = Lower(words[0]);
    const std::string device = Lower(words[1]);
    // Tested before the verb, so "open cdaudio" also reports the missing drive instead of trying
    // to decode a file of that name.
    if (device == "cdaudio") return MCI_ERROR_NO_CD_DRIVE;
    if (verb == "open") return Open(words);
    auto found = s_files.find(device);
    if (found == s_files.end()) return MCI_ERROR_UNKNOWN_ALIAS;
    if (verb == "close" && words.size() == 2) {
        Close(found->second);
        s_files.erase(found);
        return MCI_OK;
    }
    return FileCommand(words, found->second, reply, replySize);
}

void Host_MciGetErrorString(uint32_t error, char* text, uint32_t size)
{
    // Stays in place for a code the switch does not know.
    const char* message = "The command failed.";
    switch (error) {
    case MCI_OK: message = "The command succeeded."; break;
    case MCI_ERROR_UNKNOWN_COMMAND: message = "The command is not understood."; break;
    case MCI_ERROR_UNKNOWN_ALIAS: message = "No file is open under that name."; break;
    case MCI_ERROR_NO_CD_DRIVE: message = "There is no CD audio drive."; break;
    case MCI_ERROR_CANNOT_OPEN_FILE: message = "The file cannot be opened or is not an MP3 file."; break;
    case MCI_ERROR_BAD_ARGUMENT: message = "A word of the command is not valid here."; break;
    case MCI_ERROR_ALIAS_IN_USE: message = "A file is already open under that name."; break;
    case MCI_ERROR_NO_AUDIO_DEVICE: message = "There is no audio device to play on."; break;
    }
    if (text != nullptr && size > 0) std::snprintf(text, size, "%s", message);
}

void Host_MciCloseAll()
{
    for (auto& [alias, file] : s_files) Close(file);
    s_files.clear();
}
