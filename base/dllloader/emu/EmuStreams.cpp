#include "base/dllloader/emu/EmuStreams.h"

#include <cstring>

#include "base/dllloader/emu/EmuCommon.h"
#include "base/dllloader/emu/EmuDescriptors.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/utils/Log.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"

namespace emu {

using namespace zantobase;

namespace {

template <typename Result, typename Emulated, typename Real>
Result OnStream(const char* name, Result refusal, FILE* stream, Emulated emulated, Real real) {
    if (const auto file = CEmuFileTable::Get().Find(stream)) {
        return static_cast<Result>(emulated(*file));
    }
    return KindOf(stream) == StreamKind::Other ? real() : Refuse(name, refusal);
}

bool IsRealFile(FILE* stream) {
    return !CEmuFileTable::Get().Find(stream) && KindOf(stream) == StreamKind::Other;
}

int FlagsOfMode(const char* modeText) {
    const std::string_view mode = StringUtils::OrEmpty(modeText);
    const auto has = [mode](std::string_view letters) {
        return mode.find(letters) != std::string_view::npos;
    };
    const int flags = platform::kOpenBinary | (has("r+") ? platform::kOpenReadWrite : 0);
    if (has("w+")) {
        return flags | platform::kOpenTruncate | platform::kOpenReadWrite;
    }
    return has("w") ? flags | platform::kOpenCreate | platform::kOpenWriteOnly : flags;
}

}  // namespace

FILE* dll_fopen(const char* path, const char* mode) {
    const int flags = FlagsOfMode(mode);
    const int truncation = (flags & platform::kOpenCreate) != 0 ? platform::kOpenTruncate : 0;
    const auto file = CEmuFileTable::Get().Find(dll_open(path, flags | truncation));
    return file ? file->GetStream() : nullptr;
}

FILE* dll_freopen(const char* path, const char* mode, FILE* stream) {
    if (IsRealFile(stream)) {
        return std::freopen(path != nullptr ? SpecialPath::Resolve(path).c_str() : nullptr, mode, stream);
    }
    return dll_fclose(stream) == 0 ? dll_fopen(path, mode) : nullptr;
}

FILE* dll_fdopen(int descriptor, const char* mode) {
    if (const auto file = CEmuFileTable::Get().Find(descriptor)) {
        const int flags = FlagsOfMode(mode);
        if ((flags & ~file->GetFlags()) != 0) {
            QMSLog::Log(kLogWarning, "dll_fdopen - mode 0x%x differs from fd mode 0x%x", flags,
                        file->GetFlags());
        }
        return file->GetStream();
    }
    if (IsStandardDescriptor(descriptor)) {
        QMSLog::Log(kLogDebug, "%s", "msvcrt.dll incomplete function _fdopen(...) called\n");
        return nullptr;
    }
    return platform::StreamOfDescriptor(descriptor, mode);
}

int dll_fclose(FILE* stream) {
    return KindOf(stream) == StreamKind::Other ? std::fclose(stream) : Refuse("dll_fclose", EOF);
}

size_t dll_fread(void* buffer, size_t size, size_t count, FILE* stream) {
    const auto readItems = [&](CEmuFile& file) -> size_t {
        const auto total = TotalSize(size, count);
        const int64_t bytes = total ? file.Read(buffer, *total) : -1;
        if (bytes < 0) {
            LogFailure("dll_fread");
        }
        return bytes > 0 ? static_cast<size_t>(bytes) / size : 0;
    };
    return OnStream("dll_fread", size_t{0}, stream, readItems,
                    [&] { return std::fread(buffer, size, count, stream); });
}

int dll_getc(FILE* stream) {
    const auto readByte = [](CEmuFile& file) {
        unsigned char byte = 0;
        return file.Read(&byte, 1) == 1 ? byte : EOF;
    };
    return OnStream("dll_getc", EOF, stream, readByte, [&] { return std::getc(stream); });
}

int dll_ungetc(int character, FILE* stream) {
    const auto unread = [&](CEmuFile& file) {
        const bool taken = character != EOF && file.Unread(static_cast<char>(character));
        return taken ? static_cast<unsigned char>(character) : EOF;
    };
    return OnStream("dll_ungetc", EOF, stream, unread, [&] { return std::ungetc(character, stream); });
}

char* dll_fgets(char* line, int size, FILE* stream) {
    const auto readLine = [&](CEmuFile& file) -> char* {
        if (file.IsAtEnd()) {
            return nullptr;
        }
        if (size < 1 || !file.ReadLine(line, size)) {
            LogFailure("dll_fgets");
            return nullptr;
        }
        return line;
    };
    return OnStream<char*>("dll_fgets", nullptr, stream, readLine,
                           [&] { return std::fgets(line, size, stream); });
}

int dll_fscanf(FILE* /*stream*/, const char* /*format*/, ...) {
    QMSLog::Log(kLogWarning, "%s is not implemented", "dll_fscanf");
    return EOF;
}

int dll_feof(FILE* stream) {
    return OnStream(
        "dll_feof", 1, stream, [](CEmuFile& file) { return file.IsAtEnd(); },
        [&] { return std::feof(stream); });
}

int dll_fseek(FILE* stream, long offset, int whence) {
    return OnStream(
        "dll_fseek64", -1, stream, [&](CEmuFile& file) { return file.Seek(offset, whence) < 0 ? -1 : 0; },
        [&] { return std::fseek(stream, offset, whence); });
}

long dll_ftell(FILE* stream) {
    return OnStream(
        "dll_ftell64", -1L, stream, [](CEmuFile& file) { return file.GetPosition(); },
        [&] { return std::ftell(stream); });
}

void dll_rewind(FILE* stream) {
    const auto rewindReal = [&] {
        std::rewind(stream);
        return 0;
    };
    OnStream(
        "dll_rewind", 0, stream, [](CEmuFile& file) { return file.Seek(0, SEEK_SET); }, rewindReal);
}

// What `fpos_t` holds is the runtime's own business, so an emulated stream keeps a plain offset in it.
static_assert(sizeof(fpos_t) >= sizeof(int64_t));

int dll_fgetpos(FILE* stream, fpos_t* position) {
    const auto store = [&](CEmuFile& file) {
        const int64_t offset = file.GetPosition();
        *position = {};
        std::memcpy(position, &offset, sizeof offset);
        return 0;
    };
    return OnStream("dll_fgetpos64", EINVAL, stream, store, [&] { return std::fgetpos(stream, position); });
}

int dll_fsetpos(FILE* stream, const fpos_t* position) {
    const auto restore = [&](CEmuFile& file) {
        int64_t offset = 0;
        std::memcpy(&offset, position, sizeof offset);
        return file.Seek(offset, SEEK_SET) < 0 ? EINVAL : 0;
    };
    return OnStream("dll_fsetpos", EINVAL, stream, restore, [&] { return std::fsetpos(stream, position); });
}

int dll_fflush(FILE* stream) {
    if (const auto file = CEmuFileTable::Get().Find(stream)) {
        file->Flush();
        return 0;
    }
    return stream == nullptr || KindOf(stream) == StreamKind::Other ? std::fflush(stream) : 0;
}

int dll_ferror(FILE* stream) {
    return IsRealFile(stream) ? std::ferror(stream) : 0;
}

void dll_clearerr(FILE* stream) {
    if (IsRealFile(stream)) {
        std::clearerr(stream);
    }
}

int dll_fileno(FILE* stream) {
    if (stream == nullptr) {
        return FailWith(EBADF);
    }
    const int descriptor = CEmuFileTable::Get().DescriptorOf(stream);
    return descriptor >= 0 ? descriptor : platform::DescriptorOfStream(stream);
}

}  // namespace emu
