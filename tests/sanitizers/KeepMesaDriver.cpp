// Linked into every executable of the sanitizer build, and nowhere else.
// Mesa unloads its GL driver when the X display closes, before
// LeakSanitizer looks at the heap at exit: the driver's own globals then no
// longer count as roots, and the tables they held show up as leaks of an
// "<unknown module>" that no suppression can name. Holding the driver open
// for good keeps it mapped, so those blocks stay reachable.

#include <dlfcn.h>

namespace {

const bool mesaDriverHeld = dlopen(MESA_DRIVER, RTLD_LAZY | RTLD_NODELETE) != nullptr;

} // namespace
