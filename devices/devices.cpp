#include "devices/devices.h"

#include "base/run_error.h"
#include "devices/host_names.h"

namespace {
/// The identity of the file operator name `name` leads to now, or nullopt when it leads to
/// none (a name the host cannot take included: its error belongs to its own opening).
std::optional<FileIdentity> identityOfName(const Text& name) {
  try {
    return identityOfPath(mapOperatorName(name).path);
  } catch (const RunError&) {
    return std::nullopt;
  }
}
}  // namespace

void Devices::keepPrinterOffRunFiles(RunFileNames names) {
  printer.refuseFiles([this, names = std::move(names)](const FileIdentity& printed) {
    if (files.isOpenAnywhere(printed)) return true;
    // The source is known by its name before the survey opens it, the destination before
    // the pass does.
    if (identityOfName(names.source) == printed) return true;
    return names.destination && identityOfName(*names.destination) == printed;
  });
}
