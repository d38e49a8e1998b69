/*
 * Turns an errno value into the program's error number by searching small tables, chosen by the
 * operation the host refused. The same errno can therefore mean different things: ENOSPC is a full
 * disk when writing, too many files when creating and no paper on a printer device. A value that
 * no searched table lists gets the fallback of its operation. hostFault works out the number, and
 * raiseHostFault raises it with the errno attached.
 */
#include "devices/host_faults.h"

#include <cerrno>
#include <span>

namespace {
struct FaultRow {
  int err;
  ErrorNumber number;
};

// Faults of the medium itself, the same whatever was being done.
constexpr FaultRow mediumFaults[] = {
    {EIO, errors::deviceIoError},
    {ENOMEDIUM, errors::diskNotReady},
    {EMEDIUMTYPE, errors::diskMediaError},
    {EROFS, errors::permissionDenied},    // write-protected disk
    {ETXTBSY, errors::permissionDenied},  // held by a running program
    {EAGAIN, errors::permissionDenied},   // a lock held by another program
};

// ENOENT has no row because openingFault settles it before any table is searched.
constexpr FaultRow openingFaults[] = {
    {ENOTDIR, errors::pathNotFound},      {EACCES, errors::pathFileAccessError},
    {EPERM, errors::pathFileAccessError}, {EISDIR, errors::pathFileAccessError},
    {EMFILE, errors::tooManyFiles},       {ENFILE, errors::tooManyFiles},
    {ENAMETOOLONG, errors::badFileName},
};

// A creation refused for want of room in the directory.
constexpr FaultRow creationFaults[] = {
    {ENOSPC, errors::tooManyFiles},
    {EDQUOT, errors::tooManyFiles},
    {EEXIST, errors::fileAlreadyExists},  // a new file asked for, and the name is taken
};

// isDiskFull searches this table too, so a row added here also changes its answer: a used-up quota
// or a file grown too large already counts as a full disk.
constexpr FaultRow writeFaults[] = {
    {ENOSPC, errors::diskFull},
    {EDQUOT, errors::diskFull},
    {EFBIG, errors::diskFull},
};

// Searched without mediumFaults, so these rows stand alone: EAGAIN is a timeout here but a refused
// permission there.
constexpr FaultRow printerDeviceFaults[] = {
    {ENOSPC, errors::outOfPaper},  // the parallel port driver's paper-out report
    {EIO, errors::deviceFault},     {ETIMEDOUT, errors::deviceTimeout},
    {EBUSY, errors::deviceTimeout}, {EAGAIN, errors::deviceTimeout},
};

const FaultRow* find(std::span<const FaultRow> rows, int err) {
  for (const FaultRow& row : rows) {
    if (row.err == err) return &row;
  }
  return nullptr;
}

ErrorNumber firstOf(std::span<const std::span<const FaultRow>> tables, int err,
                    ErrorNumber otherwise) {
  for (const auto rows : tables) {
    if (const FaultRow* row = find(rows, err)) return row->number;
  }
  return otherwise;
}

// Opening for writing can create the file, so ENOENT then points at the path even when
// directoryMissing is false; for reading it means the file unless directoryMissing is set.
ErrorNumber openingFault(bool writing, int err, bool directoryMissing) {
  if (err == ENOENT) {
    return directoryMissing || writing ? errors::pathNotFound : errors::fileNotFound;
  }
  if (writing) {
    const std::span<const FaultRow> tables[] = {openingFaults, creationFaults, mediumFaults};
    return firstOf(tables, err, errors::pathFileAccessError);
  }
  const std::span<const FaultRow> tables[] = {openingFaults, mediumFaults};
  return firstOf(tables, err, errors::fileNotFound);
}
}  // namespace

ErrorNumber hostFault(HostOperation operation, int err, bool directoryMissing) {
  switch (operation) {
    case HostOperation::openingForReading:
      return openingFault(false, err, directoryMissing);
    case HostOperation::openingForWriting:
      return openingFault(true, err, directoryMissing);
    case HostOperation::reading: {
      const std::span<const FaultRow> tables[] = {mediumFaults};
      return firstOf(tables, err, errors::pathFileAccessError);
    }
    case HostOperation::writingOut: {
      const std::span<const FaultRow> tables[] = {writeFaults, mediumFaults};
      return firstOf(tables, err, errors::pathFileAccessError);
    }
    case HostOperation::printingToDevice: {
      const std::span<const FaultRow> tables[] = {printerDeviceFaults};
      return firstOf(tables, err, errors::deviceUnavailable);
    }
  }
  // Each case returns, so only a value outside the enumerators gets here.
  return errors::deviceIoError;
}

void raiseHostFault(HostOperation operation, int err, bool directoryMissing) {
  raiseSystemError(hostFault(operation, err, directoryMissing), err);
}

bool isDiskFull(int err) {
  return find(writeFaults, err) != nullptr;
}
