/*
 * Defines one file report and one disk report in static storage.
 */
#include "inspect/Report.h"

namespace d88info {

d88::FileReport fileReport;
d88::DiskReport diskReport;

}  // namespace d88info
