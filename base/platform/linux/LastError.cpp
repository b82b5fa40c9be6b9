#include "base/platform/LastError.h"

#include <cerrno>
#include <utility>

namespace platform {
namespace {

thread_local int t_lastError = kErrorSuccess;

constexpr std::pair<int, ErrorCode> kErrnoCodes[] = {
    {0, kErrorSuccess},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ESTALE, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {EXDEV, kErrorNotSameDevice},
    {EROFS, kErrorWriteProtect},
    {ENODEV, kErrorNotReady},
    {ENXIO, kErrorNotReady},
    {ENOMEDIUM, kErrorNotReady},
    {ETXTBSY, kErrorSharingViolation},
    {ENOSYS, kErrorNotSupported},
    {ENOTSUP, kErrorNotSupported},
    {ECONNREFUSED, kErrorBadNetPath},
    {EHOSTDOWN, kErrorBadNetPath},
    {EHOSTUNREACH, kErrorBadNetPath},
    {ENETDOWN, kErrorBadNetPath},
    {ENETUNREACH, kErrorBadNetPath},
    {ECONNABORTED, kErrorNetNameDeleted},
    {ECONNRESET, kErrorNetNameDeleted},
    {ENETRESET, kErrorNetNameDeleted},
    {ENOTCONN, kErrorNetNameDeleted},
    {EPIPE, kErrorNetNameDeleted},
    {EINVAL, kErrorInvalidParameter},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {ETIMEDOUT, kErrorTimeout},
    {EILSEQ, kErrorInvalidName},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EBUSY, kErrorBusy},
    {EEXIST, kErrorAlreadyExists},
    {ENAMETOOLONG, kErrorNameTooLong},
    {EFBIG, kErrorFileTooLarge},
    {EIO, kErrorIoDevice},
    {ELOOP, kErrorCannotResolveName},
};

constexpr std::pair<ErrorCode, const char*> kTexts[] = {
    {kErrorSuccess, "No error."},
    {kErrorFileNotFound, "The file does not exist."},
    {kErrorPathNotFound, "The path does not exist."},
    {kErrorTooManyOpenFiles, "Too many files are open."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The file is not open."},
    {kErrorNotEnoughMemory, "There is not enough memory."},
    {kErrorNotSameDevice, "The target is on another file system."},
    {kErrorNoMoreFiles, "There are no further entries."},
    {kErrorWriteProtect, "The file system is read-only."},
    {kErrorNotReady, "The device is not ready."},
    {kErrorGeneralFailure, "The operation failed."},
    {kErrorSharingViolation, "The file is in use."},
    {kErrorNotSupported, "The operation is not supported."},
    {kErrorBadNetPath, "The server cannot be reached."},
    {kErrorNetNameDeleted, "The connection to the server was lost."},
    {kErrorBadNetName, "The server has no such share."},
    {kErrorInvalidPassword, "The password is wrong."},
    {kErrorInvalidParameter, "An argument is not valid."},
    {kErrorDiskFull, "The disk is full."},
    {kErrorTimeout, "The time ran out."},
    {kErrorInvalidName, "The name is not valid."},
    {kErrorModuleNotFound, "The library cannot be loaded."},
    {kErrorProcNotFound, "The library has no such function."},
    {kErrorDirNotEmpty, "The folder is not empty."},
    {kErrorBusy, "The resource is busy."},
    {kErrorAlreadyExists, "The name is already taken."},
    {kErrorNameTooLong, "The name is too long."},
    {kErrorFileTooLarge, "The file is too large."},
    {kErrorIoDevice, "The device reported an input or output error."},
    {kErrorCredentialConflict, "The server is already connected under another user name."},
    {kErrorLogonFailure, "The user name or the password is wrong."},
    {kErrorCannotResolveName, "The path leads through too many links."},
};

}  // namespace

int GetLastError() {
    return t_lastError;
}

void SetLastError(int code) {
    t_lastError = code;
}

int ErrorFromErrno(int errnoValue) {
    for (const auto& [value, code] : kErrnoCodes) {
        if (value == errnoValue) {
            return code;
        }
    }
    return kErrorGeneralFailure;
}

void SetLastErrorFromErrno() {
    SetLastError(ErrorFromErrno(errno));
}

std::string ErrorText(int code) {
    for (const auto& [value, text] : kTexts) {
        if (value == code) {
            return text;
        }
    }
    return {};
}

}  // namespace platform
