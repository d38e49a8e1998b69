#include "devices/devices.h"

#include "base/run_error.h"
#include "devices/host_names.h"

namespace {
/// Whether run file `name` is the printed file `printed`: the file it leads to now, or, for
/// a printed file still to be made, the same name however spelled (the opening would make
/// the file that the run's name then finds). A name the host cannot take leads nowhere: its
/// error belongs to its own opening.
bool isPrintedFile(const FileName& name, const PrintedFile& printed) {
  try {
    const HostName host = mapFileName(name);
    if (printed.identity) return identityOfPath(host.path) == printed.identity;
    return !printed.fullName.empty() && host.fullName == printed.fullName;
  } catch (const RunError&) {
    return false;
  }
}
}  // namespace

void Devices::keepPrinterOffRunFiles(RunFileNames names) {
  printer.refuseFiles([this, names = std::move(names)](const PrintedFile& printed) {
    if (printed.identity && files.isOpenAnywhere(*printed.identity)) return true;
    // The source is known by its name before the survey opens it, the destination before
    // the pass does.
    if (isPrintedFile(names.source, printed)) return true;
    return names.destination && isPrintedFile(*names.destination, printed);
  });
}
