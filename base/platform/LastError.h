#pragma once

#include <string>

namespace platform {

/// Why a file, share or module call failed. The numbers are fixed: listings return them and the log shows
/// them. Zero is success, so a code is a plain `int` wherever it is passed on.
enum ErrorCode : int {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorNotSameDevice = 17,
    kErrorNoMoreFiles = 18,
    kErrorWriteProtect = 19,
    kErrorNotReady = 21,
    kErrorGeneralFailure = 31,
    kErrorSharingViolation = 32,
    kErrorNotSupported = 50,
    kErrorBadNetPath = 53,
    kErrorNetNameDeleted = 64,
    kErrorBadNetName = 67,
    kErrorInvalidPassword = 86,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorTimeout = 121,
    kErrorInvalidName = 123,
    kErrorModuleNotFound = 126,
    kErrorProcNotFound = 127,
    kErrorDirNotEmpty = 145,
    kErrorBusy = 170,
    kErrorAlreadyExists = 183,
    kErrorNameTooLong = 206,
    kErrorFileTooLarge = 223,
    kErrorIoDevice = 1117,
    kErrorCredentialConflict = 1219,
    kErrorLogonFailure = 1326,
    kErrorCannotResolveName = 1921,
};

/// The calling thread's last error. Successful calls leave it alone.
int GetLastError();
void SetLastError(int code);

/// The code that stands for a C library `errno` value.
int ErrorFromErrno(int errnoValue);

/// Sets the last error from the current `errno`.
void SetLastErrorFromErrno();

/// An English sentence for `code`; empty for a number that is not in the list above.
std::string ErrorText(int code);

}  // namespace platform
