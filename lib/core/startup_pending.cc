// Start-up steps whose tables are not part of the library yet. Each area
// that builds one of these tables removes its line here and defines the step
// beside the table.
#include "core/startup.h"

namespace kiv::startup {
}  // namespace kiv::startup
